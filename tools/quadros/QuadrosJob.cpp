#include "QuadrosJob.h"

#include "app/Erros.h"
#include "data/CadCli.h"
#include "data/TrataErros.h"
#include "platform/firebird/ErrorCodes.h"
#include "statements/StatementBuild.h"
#include "statements/StatementRequest.h"

#include <QRegularExpression>

#include <optional>

namespace velmora::quadros {

namespace {

// The server says "-Table unknown" and the name on the next line; the structure
// messages read "Table unknown NAME" / "Column unknown NAME".
std::optional<data::ErroClassificado> structureError(const fb::Error& e)
{
    const bool table = e.hasCode(fb::codes::relationUnknown);
    if (!table && !e.hasCode(fb::codes::fieldUnknown))
        return std::nullopt;
    const QString label = table ? QStringLiteral("Table unknown") : QStringLiteral("Column unknown");
    const QStringList lines = e.message().split(QLatin1Char('\n'));
    for (qsizetype i = 0; i + 1 < lines.size(); ++i) {
        if (lines[i].contains(label, Qt::CaseInsensitive)) {
            QString name = lines[i + 1].trimmed();
            while (name.startsWith(QLatin1Char('-')))
                name.remove(0, 1);
            return data::ErroClassificado{data::TipoErro::Outro, label + QLatin1Char(' ') + name.trimmed(), e.code()};
        }
    }
    return std::nullopt;
}

QString oneLine(QString text)
{
    text.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    return text.simplified();
}

}  // namespace

exporting::StatementOutput BuiltStatement::output() const
{
    exporting::StatementOutput out;
    out.quadro = def->numero;
    out.titles = titles;
    out.inicio = inicio;
    out.fim = fim;
    out.divisor = divisor;
    for (const auto& [name, table] : tables.entries())
        out.tables.push_back({name, table.get()});
    return out;
}

ExitStatus exitStatus(ErrorCategory category)
{
    switch (category) {
    case ErrorCategory::Connection:
        return BaseNaoEncontrada;
    case ErrorCategory::Access:
        return AcessoNegado;
    case ErrorCategory::MissingObject:
    case ErrorCategory::Database:
        return ErroBancoDados;
    case ErrorCategory::Conversion:
    case ErrorCategory::InvalidInput:
        return ArgumentosInvalidos;
    case ErrorCategory::Refused:
        return QuadroRecusado;
    case ErrorCategory::Session:
        return SessaoRecusada;
    case ErrorCategory::Output:
        return FalhaGravacao;
    case ErrorCategory::Internal:
        break;
    }
    return ErroInesperado;
}

std::vector<const statements::StatementDef*> parseQuadros(const QString& text)
{
    const QString t = text.trimmed().toLower();
    std::vector<const statements::StatementDef*> defs;
    if (t == QLatin1String("todos")) {
        for (const auto& def : statements::statementRegistry())
            defs.push_back(&def);
        return defs;
    }
    bool ok = false;
    const int numero = t.toInt(&ok);
    if (const auto* def = ok ? statements::findStatement(numero) : nullptr)
        return {def};
    throw Error(ErrorCategory::InvalidInput,
                QStringLiteral("Quadro inválido: \"%1\". Use 1, 2, 3, 5 ou todos.").arg(text));
}

Periodo parsePeriodo(const QString& code, int year)
{
    static const QRegularExpression pattern(QStringLiteral("^([TQ])([1-4])$"));
    const auto match = pattern.match(code.trimmed().toUpper());
    const int kind =
        match.hasMatch() && match.captured(1) == QLatin1String("Q") ? statements::Quadrimestre : statements::Trimestre;
    if (match.hasMatch()) {
        const QStringList items = statements::referencePeriodItems(kind);
        const int index = match.captured(2).toInt() - 1;
        if (index < items.size()) {
            const auto dates = statements::datesForItem(kind, items.at(index), year);
            if (dates)
                return {dates->start, dates->end, items.at(index), kind};
        }
    }
    throw Error(
        ErrorCategory::InvalidInput,
        QStringLiteral("Período inválido: \"%1\". Use T1 a T4 (trimestres) ou Q1 a Q3 (quadrimestres).").arg(code));
}

QDate parseDataBR(const QString& text, const char* option)
{
    const QDate date = QDate::fromString(text.trimmed(), QStringLiteral("dd/MM/yyyy"));
    if (!date.isValid())
        throw Error(
            ErrorCategory::InvalidInput,
            QStringLiteral("Data inválida em %1: \"%2\". Use dd/mm/aaaa.").arg(QString::fromLatin1(option), text));
    return date;
}

ClientInfo readClient(data::ConexaoBanco& conexao, int db)
{
    data::TCadCli cadcli(conexao, db);
    if (cadcli.DB() >= 0) {
        // On a shared database the session's entity must be one of its entities.
        const auto row = conexao.att().queryOne(QStringLiteral("SELECT COUNT(*) AS N FROM CADCLI WHERE DB = ?"),
                                                fb::Params{std::int32_t(cadcli.DB())});
        if (!row || fb::toInt64((*row)[QStringLiteral("N")]) == 0)
            throw Error(ErrorCategory::Session,
                        QStringLiteral("A entidade %1 informada na sessão (NumeroDB) não está nesta base de dados.")
                            .arg(cadcli.DB()));
    }
    return {cadcli.CLNT1().trimmed(), cadcli.Exercicio().trimmed().toInt(), cadcli.DB()};
}

BuiltStatement buildStatement(fb::Attachment& att, const statements::StatementDef& def, const QDate& inicio,
                              const QDate& fim, int divisor, const ClientInfo& client, statements::SharedBuilds* shared)
{
    const auto params = statements::makeQuadroParams(inicio, fim, divisor == 1 ? 0 : 1);
    return {&def,
            statements::buildStatement(att, def, params, {}, shared),
            QStringList{client.nome} + def.titles,
            inicio,
            fim,
            divisor};
}

Failure translateError(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const fb::Error& e) {
        const ExitStatus status = exitStatus(e.category());
        const data::Traducao t =
            data::AppException(structureError(e).value_or(data::classificaErro(e)), data::ContextoErro{});
        QStringList texts;
        for (const auto& m : t.mensagens)
            texts << oneLine(m.text);
        QString line = texts.join(QLatin1Char(' '));
        if (line.isEmpty())
            line = oneLine(e.message());
        if (status == AcessoNegado)
            line = QStringLiteral("Acesso negado: usuário ou senha do banco de dados não conferem. ") + line;
        return {status, line.trimmed()};
    } catch (const Error& e) {
        const ExitStatus status = exitStatus(e.category());
        if (status != ErroInesperado && status != ErroBancoDados)
            return {status, oneLine(e.message())};
        const data::Traducao t = data::AppException(data::classificaErro(e), data::ContextoErro{});
        QStringList texts;
        for (const auto& m : t.mensagens)
            texts << oneLine(m.text);
        return {status, texts.isEmpty() ? oneLine(e.message()) : texts.join(QLatin1Char(' '))};
    } catch (const std::exception& e) {
        const data::Traducao t = data::AppException(data::classificaErro(e), data::ContextoErro{});
        QStringList texts;
        for (const auto& m : t.mensagens)
            texts << oneLine(m.text);
        return {ErroInesperado, texts.isEmpty() ? oneLine(QString::fromUtf8(e.what())) : texts.join(QLatin1Char(' '))};
    } catch (...) {
        return {ErroInesperado, QStringLiteral("Erro inesperado.")};
    }
}

}  // namespace velmora::quadros
