#include "statements/JournalCheck.h"

#include "platform/firebird/Firebird.h"

#include <variant>

namespace velmora::statements {

QString journalCheckSql()
{
    return QStringLiteral("SELECT MAX(DATAE) AS \"DATA\" FROM CONDIA_TCE");
}

bool journalReaches(const std::optional<QDate>& lastEntry, const QDate& dataFim)
{
    if (!lastEntry || !lastEntry->isValid())
        return false;
    return lastEntry->month() >= dataFim.month();
}

bool journalAllows(fb::Attachment& conexao, const QDate& dataFim)
{
    const auto row = conexao.queryOne(journalCheckSql());
    std::optional<QDate> last;
    if (row && !row->isNull(QStringLiteral("DATA"))) {
        const fb::Value& v = (*row)[QStringLiteral("DATA")];
        if (const auto* d = std::get_if<QDate>(&v))
            last = *d;
        else if (const auto* dt = std::get_if<QDateTime>(&v))
            last = dt->date();
    }
    return journalReaches(last, dataFim);
}

QString journalRefusalMessage()
{
    return QStringLiteral(
        "A data final informada para calculo do relatório é maior que a ultima data encontrada "
        "nos lançamentos do Diário AUDESP, esse quadro só poderá ser gerado no período informado "
        "após efetuar os lançamentos de rotina para o mesmo período!");
}

bool statementChecksJournal(int statementNumber)
{
    return statementNumber == 2 || statementNumber == 3 || statementNumber == 5;
}

QString revenueCodeRefreshSql()
{
    return QStringLiteral(
        "UPDATE RECTAB SET RECTAB.CODRENUMERO = CAST(SUBSTRING(RECTAB.CODRE FROM 1 FOR 4)||  "
        "SUBSTRING(RECTAB.CODRE FROM 6 FOR 2)||  SUBSTRING(RECTAB.CODRE FROM 9 FOR 2)||  "
        "SUBSTRING(RECTAB.CODRE FROM 12 FOR 2) AS VARCHAR(13))");
}

void refreshRevenueCodes(fb::Attachment& conexao)
{
    conexao.execute(revenueCodeRefreshSql());
}

}  // namespace velmora::statements
