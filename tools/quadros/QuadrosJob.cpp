#include "QuadrosJob.h"

#include "app/Erros.h"
#include "data/CadCli.h"
#include "data/TrataErros.h"
#include "statements/EnsinoQ1.h"
#include "statements/EnsinoQ2.h"
#include "statements/EnsinoQ3.h"
#include "statements/EnsinoQ5.h"
#include "statements/JournalCheck.h"
#include "statements/StatementRequest.h"

#include <QRegularExpression>

#include <optional>

namespace velmora::quadros {

namespace {

// ISC numbers that say which kind of failure reached the tool.
constexpr std::intptr_t kLogin = 335544472;         // isc_login
constexpr std::intptr_t kIoError = 335544344;       // isc_io_error (file missing or unreadable)
constexpr std::intptr_t kUnavailable = 335544375;   // isc_unavailable
constexpr std::intptr_t kBadDbFormat = 335544323;   // isc_bad_db_format
constexpr std::intptr_t kNetworkError = 335544721;  // isc_network_error
constexpr std::intptr_t kBadConnString = 335544972;  // isc_bad_conn_str (a file name Firebird cannot take)

constexpr std::intptr_t kTableUnknown = 335544580;   // isc_dsql_relation_err
constexpr std::intptr_t kColumnUnknown = 335544578;  // isc_dsql_field_err

// The server says "-Table unknown" and the name on the next line; the structure
// messages read "Table unknown NAME" / "Column unknown NAME".
std::optional<data::ErroClassificado> structureError(const fb::Error& e)
{
    const bool table = e.hasCode(kTableUnknown);
    if (!table && !e.hasCode(kColumnUnknown))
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
    out.quadro = quadro;
    out.titles = titles;
    out.inicio = inicio;
    out.fim = fim;
    out.divisor = divisor;
    for (const auto& [name, table] : tables)
        out.tables.push_back({name, table.get()});
    return out;
}

std::vector<int> parseQuadros(const QString& text)
{
    const QString t = text.trimmed().toLower();
    if (t == QLatin1String("todos"))
        return {1, 2, 3, 5};
    if (t == QLatin1String("1") || t == QLatin1String("2") || t == QLatin1String("3") || t == QLatin1String("5"))
        return {t.toInt()};
    throw JobError(ArgumentosInvalidos,
                   QStringLiteral("Quadro inválido: \"%1\". Use 1, 2, 3, 5 ou todos.").arg(text));
}

QStringList statementTitles(int quadro)
{
    switch (quadro) {
    case 1:
        return {QStringLiteral("QUADRO 1"), QStringLiteral("Receitas de Impostos"),
                QStringLiteral("Base de Cálculo para Aplicação em Saúde")};
    case 2:
        return {QStringLiteral("QUADRO 2"), QStringLiteral("Relatório das Receitas Vinculadas da Saúde")};
    case 3:
        return {QStringLiteral("QUADRO 3"),
                QStringLiteral("Despesas Orçamentárias com Recursos Próprios e Vinculados do Exercício e de Exercícios Anteriores")};
    case 5:
        return {QStringLiteral("QUADRO 5"), QStringLiteral("Aplicação dos Recursos Próprios em Saúde")};
    default:
        return {};
    }
}

Periodo parsePeriodo(const QString& code, int year)
{
    static const QRegularExpression pattern(QStringLiteral("^([TQ])([1-4])$"));
    const auto match = pattern.match(code.trimmed().toUpper());
    const int kind = match.hasMatch() && match.captured(1) == QLatin1String("Q") ? statements::Quadrimestre
                                                                                  : statements::Trimestre;
    if (match.hasMatch()) {
        const QStringList items = statements::referencePeriodItems(kind);
        const int index = match.captured(2).toInt() - 1;
        if (index < items.size()) {
            const auto dates = statements::datesForItem(kind, items.at(index), year);
            if (dates)
                return {dates->start, dates->end, items.at(index), kind};
        }
    }
    throw JobError(ArgumentosInvalidos,
                   QStringLiteral("Período inválido: \"%1\". Use T1 a T4 (trimestres) ou Q1 a Q3 (quadrimestres).").arg(code));
}

QDate parseDataBR(const QString& text, const char* option)
{
    const QDate date = QDate::fromString(text.trimmed(), QStringLiteral("dd/MM/yyyy"));
    if (!date.isValid())
        throw JobError(ArgumentosInvalidos, QStringLiteral("Data inválida em %1: \"%2\". Use dd/mm/aaaa.")
                                                .arg(QString::fromLatin1(option), text));
    return date;
}

ClientInfo readClient(data::ConexaoBanco& conexao, int db)
{
    data::TCadCli cadcli(conexao, db);
    return {cadcli.CLNT1().trimmed(), cadcli.Exercicio().trimmed().toInt(), cadcli.DB()};
}

BuiltStatement buildStatement(fb::Attachment& att, int quadro, const QDate& inicio, const QDate& fim,
                              int divisor, const ClientInfo& client)
{
    using namespace statements;
    if (statementChecksJournal(quadro) && !journalAllows(att, fim))
        throw JobError(QuadroRecusado, oneLine(journalRefusalMessage()));

    BuiltStatement built;
    built.quadro = quadro;
    built.inicio = inicio;
    built.fim = fim;
    built.divisor = divisor;
    built.titles = QStringList{client.nome} + statementTitles(quadro);
    const QuadroParams params = makeQuadroParams(inicio, fim, divisor == 1 ? 0 : 1);

    auto table = [&built](const QString& name) -> ds::MemTable& {
        built.tables.emplace_back(name, std::make_unique<ds::MemTable>());
        return *built.tables.back().second;
    };
    switch (quadro) {
    case 1:
        refreshRevenueCodes(att);
        TEnsinoQ1::GeraQuadro(att, table(QStringLiteral("QUADRO1")), params);
        break;
    case 2:
        TEnsinoQ2::GeraQuadro(att, table(QStringLiteral("QUADRO2")), params);
        break;
    case 3:
        TEnsinoQ3::GeraQuadro(att, table(QStringLiteral("QUADRO3")), params);
        break;
    case 5:
        // C reads the bases that B leaves behind: the order matters.
        TEnsinoQ5::GeraQuadroA(att, table(QStringLiteral("QUADRO5A")), params);
        TEnsinoQ5::GeraQuadroB(att, table(QStringLiteral("QUADRO5B")), params);
        TEnsinoQ5::GeraQuadroC(att, table(QStringLiteral("QUADRO5C")), params);
        break;
    default:
        throw JobError(ArgumentosInvalidos, QStringLiteral("Quadro inválido: %1").arg(quadro));
    }
    return built;
}

JobError translateError(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const JobError& e) {
        return e;
    } catch (const fb::Error& e) {
        ExitStatus status = ErroBancoDados;
        if (e.hasCode(kLogin))
            status = AcessoNegado;
        else if (e.hasCode(kIoError) || e.hasCode(kUnavailable) || e.hasCode(kBadDbFormat) || e.hasCode(kNetworkError)
                 || e.hasCode(kBadConnString))
            status = BaseNaoEncontrada;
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
        return JobError(status, line.trimmed());
    } catch (const app::ConversionError& e) {
        return JobError(ArgumentosInvalidos, oneLine(e.what()));
    } catch (const std::exception& e) {
        const data::Traducao t = data::AppException(data::classificaErro(e), data::ContextoErro{});
        QStringList texts;
        for (const auto& m : t.mensagens)
            texts << oneLine(m.text);
        return JobError(ErroInesperado, texts.isEmpty() ? oneLine(QString::fromUtf8(e.what())) : texts.join(QLatin1Char(' ')));
    } catch (...) {
        return JobError(ErroInesperado, QStringLiteral("Erro inesperado."));
    }
}

}  // namespace velmora::quadros
