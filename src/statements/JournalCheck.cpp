#include "statements/JournalCheck.h"

#include "platform/firebird/Catalogue.h"
#include "platform/firebird/ErrorCodes.h"
#include "platform/firebird/Firebird.h"

namespace velmora::statements {

QString journalCheckSql(const Entidade& entidade)
{
    return QStringLiteral("SELECT MAX(DATAE) AS \"DATA\" FROM CONDIA_TCE") + entitySuffix(entidade, QString(), true);
}

bool journalReaches(const std::optional<QDate>& lastEntry, const QDate& dataFim)
{
    if (!lastEntry || !lastEntry->isValid())
        return false;
    return lastEntry->month() >= dataFim.month();
}

bool journalAllows(fb::Attachment& conexao, const QDate& dataFim, const Entidade& entidade)
{
    return journalReaches(lastJournalEntry(conexao, entidade), dataFim);
}

std::optional<QDate> lastJournalEntry(fb::Attachment& conexao, const Entidade& entidade)
{
    const auto row = conexao.queryOne(journalCheckSql(entidade));
    std::optional<QDate> last;
    if (row)
        if (const QDate d = fb::dayOf((*row)[QStringLiteral("DATA")]); d.isValid())
            last = d;
    return last;
}

void checkAmountColumns(fb::Attachment& conexao)
{
    fb::Transaction tr(conexao, fb::Transaction::Mode::ReadCommittedReadOnly);
    for (const QString column : {QStringLiteral("DEBIT"), QStringLiteral("CREDI")}) {
        const std::optional<fb::ColumnType> type = fb::columnType(tr, QStringLiteral("CONDIA_TCE"), column);
        if (type && !type->isNumber()) {
            const QString line =
                QStringLiteral("A coluna %1 da tabela CONDIA_TCE é do tipo %2 e não guarda valores: os "
                               "lançamentos precisam de valores numéricos; corrija a estrutura da tabela.")
                    .arg(column, type->name());
            // Told like the database's own failures that the Firebird layer words: the line as it
            // is, the catalogue's fact in the detail.
            fb::Error error(ErrorCategory::MissingObject, line, {});
            error.setDetail(QStringLiteral("CONDIA_TCE.%1: %2").arg(column, type->name()));
            throw error;
        }
    }
    tr.commit();
}

QString journalRefusalMessage()
{
    return QStringLiteral("A data final informada para calculo do relatório é maior que a ultima data encontrada "
                          "nos lançamentos do Diário AUDESP, esse quadro só poderá ser gerado no período informado "
                          "após efetuar os lançamentos de rotina para o mesmo período!");
}

QString revenueCodeNumber(const QString& table)
{
    const QString c = table + QStringLiteral(".CODRE");
    return QStringLiteral("CAST(SUBSTRING(%1 FROM 1 FOR 4)||  SUBSTRING(%1 FROM 6 FOR 2)||  "
                          "SUBSTRING(%1 FROM 9 FOR 2)||  SUBSTRING(%1 FROM 12 FOR 2) AS VARCHAR(13))")
        .arg(c);
}

QString revenueCodeRefreshSql()
{
    const QString number = revenueCodeNumber(QStringLiteral("RECTAB"));
    return QStringLiteral("UPDATE RECTAB SET RECTAB.CODRENUMERO = ") + number
           + QStringLiteral(" WHERE RECTAB.CODRENUMERO IS DISTINCT FROM ") + number;
}

bool refreshRevenueCodes(fb::Attachment& conexao)
{
    try {
        // No waiting on a row another build is writing: it writes the same numbers.
        fb::Transaction tr(conexao, fb::Transaction::Mode::ReadCommittedNoWait);
        tr.execute(revenueCodeRefreshSql());
        tr.commit();
        return true;
    } catch (const fb::Error& e) {
        if (fb::isWriteRefusal(e.codes()))
            return false;
        throw;
    }
}

}  // namespace velmora::statements
