/*
 * Turns command-line text into statement definitions, periods, dates and targets, and builds
 * statements from them. parsePeriodo gives a request without dates, because the year comes from
 * the client's record, so setPeriodDates must fill them before the build. resolveTargets decides
 * which entities a run covers and reads each through readClient; the resulting ClientInfo gives
 * buildStatement its scope and first title. checkJournals stands apart from the build so that a
 * run can be refused before any statement is made.
 */
#include "QuadrosJob.h"

#include "data/ClientRecord.h"
#include "statements/JournalCheck.h"
#include "statements/StatementBuild.h"
#include "statements/StatementRequest.h"

#include <QRegularExpression>

#include <optional>

namespace velmora::quadros {

// def must be set: a default-constructed BuiltStatement has a null one, and it is dereferenced
// here. The tables go out as plain pointers from get(), so the output is good only while the
// tables live.
exporting::StatementOutput BuiltStatement::output() const
{
    exporting::StatementOutput out;
    out.quadro = def->numero;
    out.titles = titles;
    out.inicio = params.dataInicio;
    out.fim = params.dataFim;
    out.divisor = params.divisor;
    for (const auto& [name, table] : tables.entries())
        out.tables.push_back({name, table.get()});
    return out;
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
    QList<int> asked;
    for (const QString& part : t.split(QLatin1Char(','))) {
        bool ok = false;
        const int numero = part.trimmed().toInt(&ok);
        if (!ok || !statements::findStatement(numero))
            throw Error(
                ErrorCategory::InvalidInput,
                QStringLiteral("Quadro inválido: \"%1\". Use 1, 2, 3, 5, uma lista como 1,5 ou todos.").arg(text));
        asked << numero;
    }
    // Walking the registry instead of the asked numbers gives its order and drops duplicates:
    // "5,1,5" yields Quadros 1 and 5, once each.
    for (const auto& def : statements::statementRegistry())
        if (asked.contains(def.numero))
            defs.push_back(&def);
    return defs;
}

// Joins stem, period, unit mark and extension. Quadros 1 and 5 from 01/01/2025 to 31/05/2025 with
// divisor 1000 and "csv" give "quadros1-5-20250101-20250531-mil.csv".
QString outputFileName(const std::vector<const statements::StatementDef*>& quadros, const QString& periodo,
                       const QDate& inicio, const QDate& fim, int divisor, const QString& extension)
{
    QString stem;
    if (quadros.size() == 1) {
        stem = QStringLiteral("quadro%1").arg(quadros.front()->numero);
    } else {
        stem = QStringLiteral("quadros");
        // A full set keeps the bare "quadros"; a subset adds its numbers, so the two cannot
        // overwrite each other's file.
        if (quadros.size() != statements::statementRegistry().size()) {
            QStringList numbers;
            for (const auto* def : quadros)
                numbers << QString::number(def->numero);
            stem += numbers.join(QLatin1Char('-'));
        }
    }
    // A code needs only the year of the end date beside it, while free dates need both ends. Upper
    // case makes "t2" and "T2" name the same file.
    const QString period =
        periodo.isEmpty()
            ? inicio.toString(QStringLiteral("yyyyMMdd")) + QLatin1Char('-') + fim.toString(QStringLiteral("yyyyMMdd"))
            : periodo.trimmed().toUpper() + QLatin1Char('-') + QString::number(fim.year());
    return stem + QLatin1Char('-') + period + (divisor == 1000 ? QStringLiteral("-mil") : QString()) + QLatin1Char('.')
           + extension;
}

// The letter picks the kind and the digit, less one, the item in that kind's list: "T3" takes
// index 2 of the quarters. Case and outer blanks do not matter.
statements::StatementRequest parsePeriodo(const QString& code)
{
    static const QRegularExpression pattern(QStringLiteral("^([TQ])([1-4])$"));
    const auto match = pattern.match(code.trimmed().toUpper());
    const int kind =
        match.hasMatch() && match.captured(1) == QLatin1String("Q") ? statements::Quadrimestre : statements::Trimestre;
    if (match.hasMatch()) {
        const QStringList items = statements::referencePeriodItems(kind);
        const int index = match.captured(2).toInt() - 1;
        // "Q4" passes the pattern, but its index 3 lies past the three four-month periods, so it
        // falls through to the error below.
        if (index < items.size()) {
            statements::StatementRequest request;
            request.referencePeriod = items.at(index);
            request.periodKind = kind;
            return request;
        }
    }
    throw Error(
        ErrorCategory::InvalidInput,
        QStringLiteral("Período inválido: \"%1\". Use T1 a T4 (trimestres) ou Q1 a Q3 (quadrimestres).").arg(code));
}

// Expects the kind and item parsePeriodo has set, and changes only the start and end. A miss is
// Internal rather than InvalidInput because the user's code was already accepted by then.
void setPeriodDates(statements::StatementRequest& request, int year)
{
    const auto dates = statements::datesForItem(request.periodKind, request.referencePeriod, year);
    if (!dates)
        throw Error(ErrorCategory::Internal, QStringLiteral("Período sem datas: %1").arg(request.referencePeriod));
    request.start = dates->start;
    request.end = dates->end;
}

// A date that does not exist, such as 31/02/2025, is refused like a malformed one. `option` only
// names the argument in the message.
QDate parseDataBR(const QString& text, const char* option)
{
    const QDate date = QDate::fromString(text.trimmed(), QStringLiteral("dd/MM/yyyy"));
    if (!date.isValid())
        throw Error(
            ErrorCategory::InvalidInput,
            QStringLiteral("Data inválida em %1: \"%2\". Use dd/mm/aaaa.").arg(QString::fromLatin1(option), text));
    return date;
}

ClientInfo readClient(data::ReopenableConnection& conexao, int db)
{
    data::ClientRecord clientRecord(conexao, db);
    // The check uses the number the record settled on, not the argument, and is skipped when that
    // is negative, as there is then no entity to look for.
    if (clientRecord.db() >= 0) {
        // On a shared database the session's entity must be one of its entities.
        const auto row = conexao.att().queryOne(QStringLiteral("SELECT COUNT(*) AS N FROM CADCLI WHERE DB = ?"),
                                                fb::Params{std::int32_t(clientRecord.db())});
        if (!row || fb::toInt64((*row)[QStringLiteral("N")]) == 0)
            throw Error(ErrorCategory::Session,
                        QStringLiteral("A entidade %1 informada na sessão (NumeroDB) não está nesta base de dados.")
                            .arg(clientRecord.db()));
    }
    // The values are matched to ClientInfo's fields by position, so both must keep the same order.
    // A fiscal year that is not a number becomes 0.
    return {clientRecord.clientName().trimmed(),
            clientRecord.exercicio().trimmed().toInt(),
            clientRecord.db(),
            clientRecord.empresa().trimmed(),
            clientRecord.city().trimmed(),
            statements::Entidade{clientRecord.hasCurrentStructure(), clientRecord.db()}};
}

// An unshared database gives one target and accepts no --entidade. On a shared one, with entities
// 1 and 3 and no session, "3" gives one target, "todas" gives three (1, 3 and the consolidated
// set), and an empty request is refused as ambiguous. A session pins the run to its own entity:
// "todas" or another number then throws.
std::vector<Alvo> resolveTargets(data::ReopenableConnection& conexao, const QString& pedida, int sessao)
{
    // The record is opened with -1 because only the structure of the database is asked here,
    // before an entity is known.
    const bool compartilhada = data::ClientRecord(conexao, -1).hasCurrentStructure();
    if (!compartilhada) {
        if (!pedida.isEmpty())
            throw Error(ErrorCategory::InvalidInput,
                        QStringLiteral("Esta base de dados não é compartilhada por entidades: não use --entidade."));
        return {{readClient(conexao, sessao), QString()}};
    }
    QList<int> entidades;
    for (const data::RegisteredEntidade& e : data::registeredEntidades(conexao.att()))
        entidades << e.db;
    QStringList lista;
    for (int e : entidades)
        lista << QString::number(e);
    // Checks one number against the registered entities before reading its client, and adds the
    // suffix that keeps the files of several entities apart.
    const auto uma = [&](int db) {
        if (!entidades.contains(db))
            throw Error(ErrorCategory::InvalidInput, QStringLiteral("A entidade %1 não está nesta base de dados "
                                                                    "(entidades: %2).")
                                                         .arg(db)
                                                         .arg(lista.join(QStringLiteral(", "))));
        return Alvo{readClient(conexao, db), QStringLiteral("-entidade%1").arg(db)};
    };
    const QString texto = pedida.trimmed().toLower();
    if (texto.isEmpty()) {
        // The session's entity wins over the single-entity shortcut and gets no file suffix. It
        // skips the list check in `uma`; readClient looks it up in CADCLI.
        if (sessao >= 0)
            return {Alvo{readClient(conexao, sessao), QString()}};
        if (entidades.size() == 1)
            return {uma(entidades.front())};
        throw Error(ErrorCategory::InvalidInput,
                    QStringLiteral("Base de dados compartilhada pelas entidades %1: informe --entidade N ou --entidade "
                                   "todas.")
                        .arg(lista.join(QStringLiteral(", "))));
    }
    if (texto == QLatin1String("todas")) {
        if (sessao >= 0)
            throw Error(ErrorCategory::Session,
                        QStringLiteral("Com --sessao, os quadros são os da entidade da sessão (%1).").arg(sessao));
        std::vector<Alvo> alvos;
        for (int e : entidades)
            alvos.push_back(uma(e));
        // This must stay ahead of the consolidated target, which calls front() on the list.
        if (entidades.isEmpty())
            throw Error(ErrorCategory::InvalidInput,
                        QStringLiteral("Base de dados compartilhada sem nenhuma entidade no cadastro (CADCLI)."));
        // Consolidated: every entity's rows, under the first entity's fiscal year.
        Alvo todas{readClient(conexao, entidades.front()), QStringLiteral("-consolidado")};
        // The client was read from the first entity, so its name and number are replaced here.
        // Entidade{true, -1} means shared with no single entity, which is what sets the
        // consolidated set apart from an unshared database.
        todas.client.nome = QStringLiteral("CONSOLIDADO - ENTIDADES %1").arg(lista.join(QStringLiteral(", ")));
        todas.client.db = -1;
        todas.client.entidade = statements::Entidade{true, -1};
        alvos.push_back(todas);
        return alvos;
    }
    bool ok = false;
    const int db = texto.toInt(&ok);
    // Negative numbers are refused because -1 stands for "no entity" elsewhere in the job.
    if (!ok || db < 0)
        throw Error(ErrorCategory::InvalidInput,
                    QStringLiteral("Entidade inválida: \"%1\". Use o número da entidade ou todas.").arg(pedida));
    if (sessao >= 0 && db != sessao)
        throw Error(ErrorCategory::Session,
                    QStringLiteral("Com --sessao, os quadros são os da entidade da sessão (%1).").arg(sessao));
    Alvo alvo = uma(db);
    return {alvo};
}

// The entity is put into the parameters before the build, so that the statement reads that
// client's rows. The parameters buildStatement returns replace the ones passed in, and the result
// keeps those. The result also keeps the address of `def`, which must outlive it.
BuiltStatement buildStatement(fb::Attachment& att, const statements::StatementDef& def,
                              const statements::StatementRequest& request, const ClientInfo& client,
                              statements::SharedBuilds* shared)
{
    auto params = statements::quadroParamsFor(request);
    params.entidade = client.entidade;
    statements::StatementTables tables(def);
    params = statements::buildStatement(att, def, params, tables, {}, shared);
    return {&def, std::move(tables), params, QStringList{client.nome} + def.titles};
}

void checkJournals(fb::Attachment& att, const std::vector<const statements::StatementDef*>& quadros, const QDate& fim,
                   const statements::Entidade& entidade)
{
    // The outer optional tells whether the journal was asked, the inner one whether it has an
    // entry. With a single optional, an empty journal would be queried again for each statement
    // that checks.
    std::optional<std::optional<QDate>> last;  // asked once, when a statement checks
    for (const auto* def : quadros) {
        if (!def->journalCheck)
            continue;
        if (!last)
            last = statements::lastJournalEntry(att, entidade);
        // The first statement that fails ends the run's check with an error; statements without a
        // journal check were passed over above and cannot cause a refusal.
        if (statements::journalReaches(*last, fim))
            continue;
        const QString lastText =
            *last ? (*last)->toString(QStringLiteral("dd/MM/yyyy")) : QStringLiteral("(nenhum: o diário está vazio)");
        throw Error(ErrorCategory::Refused,
                    QStringLiteral("Quadro %1 recusado: o último lançamento do Diário AUDESP é de %2, antes do mês "
                                   "da data final %3; gere-o depois dos lançamentos do período.")
                        .arg(def->numero)
                        .arg(lastText, fim.toString(QStringLiteral("dd/MM/yyyy"))));
    }
}

}  // namespace velmora::quadros
