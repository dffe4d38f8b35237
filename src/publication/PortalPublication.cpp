/*
 * Puts printed statements into the portal table as PDF rows and answers whether a user may do so.
 * publishReport drives the chain: documentFromReport prints the report to a temporary PDF and
 * reads it back, then storeTranspWeb passes that one document to storeDocuments. There, an attempt
 * is one transaction that locks the entity's client record, writes an audit entry and a row per
 * document, and commits at the end. A lock conflict discards the attempt and starts a new
 * transaction until a deadline has passed. The permission check is a separate call that the
 * writing functions do not make, so it belongs before them.
 */
#include "publication/PortalPublication.h"

#include "platform/cipher/TextCipher.h"
#include "platform/error/Error.h"
#include "platform/firebird/ErrorCodes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QTemporaryDir>

#include <chrono>
#include <thread>

namespace velmora::publication {

namespace {

// The catalogue stores unquoted identifiers in upper case, so both names must be passed that way.
// Its name columns are padded with blanks, which SQL equality ignores, so the bare name matches.
bool hasColumn(fb::Transaction& tr, const QString& table, const QString& column)
{
    return tr
        .queryOne(QStringLiteral("SELECT 1 FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME = ? "
                                 "AND RDB$FIELD_NAME = ?"),
                  {table, column})
        .has_value();
}

// SENHA keeps the cipher's character form as WIN1252 text.
QString win1252Text(const QByteArray& bytes)
{
    QStringDecoder decoder("windows-1252");
    return decoder.decode(bytes);
}

// The inverse of win1252Text. Windows-1252 uses one byte per character, so a byte position in the
// deciphered permission text is also a character position.
QByteArray win1252Bytes(const QString& text)
{
    QStringEncoder encoder("windows-1252");
    return encoder.encode(text);
}

}  // namespace

QString localDataFolder(const fb::ConnectParams& params)
{
    const QFileInfo arquivo(params.database);
    // A relative name, such as a database alias, gives an empty result, and so does an absolute
    // path that does not exist on this machine, because it may be meaningful only to the server. A
    // local "/dados/base.fdb" gives "/dados/", with the slash that lets signaturesPath append a
    // file name directly.
    if (!arquivo.isAbsolute() || !arquivo.exists())
        return {};
    return arquivo.absolutePath() + QLatin1Char('/');
}

QString publicationErrorMessage(const QString& erro)
{
    return QStringLiteral("O seguinte erro ocorreu:") + erro;
}

// Conditions are read first and judged afterwards, so the order of the returns decides which
// reason the user sees: missing key, portal not enabled, unknown user, user without permission.
// With the portal off and no key configured, the answer speaks of the key, since the SENHA lookup
// cannot be made without it.
PublicationAllowance checkPublicationAllowed(fb::Attachment& conexao, int db, const QString& loginSenha,
                                             const QByteArray& chave)
{
    try {
        const QString filtro = db >= 0 ? QStringLiteral(" WHERE DB = ?") : QString();
        fb::Params p;
        if (db >= 0)
            p.add(db);
        const auto cliente = conexao.queryOne(QStringLiteral("SELECT TRANSP_WEB FROM CADCLI") + filtro, p);
        // No client row counts as not enabled. Trimming lets a blank-padded "S" match; a
        // lower-case "s" does not.
        const bool portal = cliente && cliente->toString(QStringLiteral("TRANSP_WEB")).trimmed() == u"S";

        if (chave.isEmpty())
            return {false, QStringLiteral("A chave de senhas da instalação não está configurada "
                                          "(Chave_Senha na seção [VELMORA] do VORN.INI ou VELMORA_CHAVE_SENHA).")};
        // CODIGO holds the login in enciphered form, so the login is enciphered too and compared
        // for equality. This relies on the same login and key giving the same text each time.
        const QString codigo = win1252Text(cipher::encipherText(win1252Bytes(loginSenha), chave));
        fb::Params ps{codigo};
        if (db >= 0)
            ps.add(db);
        const auto senha = conexao.queryOne(QStringLiteral("SELECT CODIGO, PERMISSAO FROM SENHA WHERE CODIGO = ?")
                                                + (db >= 0 ? QStringLiteral(" AND DB = ?") : QString()),
                                            ps);
        const QByteArray permissao =
            senha ? cipher::decipherText(win1252Bytes(senha->toString(QStringLiteral("PERMISSAO"))), chave)
                  : QByteArray();
        // Index 19 is the 20th character. The size is tested first because at() needs an index
        // inside the array; a text of 19 bytes, or the empty one left when no SENHA row was found,
        // gives false.
        const bool usuario = permissao.size() >= 20 && permissao.at(19) == 'S';

        if (!portal)
            return {false, QStringLiteral("A publicação no Portal da Transparência não está habilitada para esta "
                                          "entidade (TRANSP_WEB do cadastro do cliente).")};
        if (!senha)
            return {false,
                    QStringLiteral("O usuário \"%1\" não foi encontrado no cadastro de senhas.").arg(loginSenha)};
        if (!usuario)
            return {false, QStringLiteral("O usuário \"%1\" não tem permissão para publicar no Portal da "
                                          "Transparência.")
                               .arg(loginSenha)};
        return {true, {}};
    } catch (const std::exception& e) {
        // A failed query or decipherment becomes a refusal with its text, so a caller never takes
        // an unreadable permission for a granted one.
        return {false, QStringLiteral("Não foi possível verificar a permissão de publicação: %1")
                           .arg(QString::fromUtf8(e.what()))};
    }
}

namespace {

// Which of the two optional columns this database's table has, looked up once per attempt in
// storeDocuments. `pk` selects the key column used to update a found row; `db` decides whether
// rows are told apart by entity number.
struct ColunasPortal {
    bool pk = false;  // PK_TAB_TRANSP_WEB
    bool db = false;  // DB
};

// Finds the document's row (one of the exact period first, else one with no period,
// which is taken over) and updates it, or inserts one.
void gravaDocumento(fb::Transaction& tr, const PortalDocument& d, int db, const ColunasPortal& tem)
{
    // Needs both a number and a column to compare it with; otherwise the document's own fields
    // alone identify the row.
    const bool filtraDb = db >= 0 && tem.db;
    const QString chave = tem.pk ? QStringLiteral("PK_TAB_TRANSP_WEB") : QStringLiteral("CODIGO");

    // An empty entity is never written, so it is looked for as a missing one: otherwise
    // every republication would add another row.
    fb::Params busca{d.exercicio};
    if (!d.entidade.isEmpty())
        busca.add(d.entidade);
    // Parameters are bound by position, so this sequence has to follow the question marks of the
    // query below: year, entity if any, group, subgroup, acronym, period, and DB last when it is
    // filtered.
    for (const QString* v : {&d.grupo, &d.subgrupo, &d.sigla, &d.periodo})
        busca.add(*v);
    if (filtraDb)
        busca.add(db);
    // With one row for the exact period and one whose PERIODO is NULL, the CASE gives 0 and 1, and
    // FIRST 1 takes the exact one. The result is the key alone, which the UPDATE then uses.
    const auto existente = tr.queryOne(
        QStringLiteral("SELECT FIRST 1 %1 AS CHAVE FROM TAB_TRANSP_WEB WHERE EXERCICIO = ? AND %2 "
                       "AND GRUPO = ? AND SUBGRUPO = ? AND CODIGOREL = ? AND (PERIODO = ? OR PERIODO IS NULL)%3 "
                       "ORDER BY CASE WHEN PERIODO IS NULL THEN 1 ELSE 0 END")
            .arg(chave,
                 d.entidade.isEmpty() ? QStringLiteral("COALESCE(ENTIDADE, '') = ''") : QStringLiteral("ENTIDADE = ?"),
                 filtraDb ? QStringLiteral(" AND DB = ?") : QString()),
        busca);

    // `colunas` and `valores` grow in step: the nth name belongs to the nth value. Both the UPDATE
    // and the INSERT rely on that, so an addition to one needs its partner in the other at the
    // same place.
    QStringList colunas{QStringLiteral("EXERCICIO"), QStringLiteral("GRUPO"),     QStringLiteral("SUBGRUPO"),
                        QStringLiteral("RELATORIO"), QStringLiteral("CODIGOREL"), QStringLiteral("PDF")};
    fb::Params valores{d.exercicio, d.grupo, d.subgrupo, d.titulo, d.sigla, fb::Binary{d.pdf}};
    const std::pair<const char*, const QString*> opcionais[] = {
        {"ITEM", &d.item}, {"PERIODO", &d.periodo}, {"ENTIDADE", &d.entidade}};
    for (const auto& [coluna, valor] : opcionais) {
        // An empty text is left out altogether, so an update keeps what the row already has in
        // that column and an insert does not name it.
        if (valor->isEmpty())
            continue;
        colunas << QString::fromLatin1(coluna);
        valores.add(*valor);
    }

    if (existente) {
        QStringList sets;
        for (const QString& c : colunas)
            sets << c + QStringLiteral(" = ?");
        // Added after the SET values because the WHERE placeholder ends the statement. A row taken
        // over without a period receives the document's period through this update, so the next
        // publication finds it as an exact match.
        valores.add((*existente)[QStringLiteral("CHAVE")]);
        tr.execute(
            QStringLiteral("UPDATE TAB_TRANSP_WEB SET %1 WHERE %2 = ?").arg(sets.join(QStringLiteral(", ")), chave),
            valores);
        return;
    }
    // Placeholder keys: the database's trigger gives the real ones.
    QStringList novas{QStringLiteral("CODIGO")};
    fb::Params todos{0};
    if (tem.pk) {
        novas << QStringLiteral("PK_TAB_TRANSP_WEB");
        todos.add(static_cast<std::int64_t>(-1));
    }
    // Where the column exists it is filled even without an entity number, with -1.
    if (tem.db) {
        novas << QStringLiteral("DB");
        todos.add(db >= 0 ? db : -1);
    }
    // The key values come first and the document's values after them, matching `novas`, where
    // `colunas` is appended last. With both optional columns and all three optional texts that
    // makes 3 + 6 + 3 = 12 names, 12 marks and 12 values.
    for (const fb::Value& v : valores.positional())
        todos.add(v);
    novas += colunas;
    QStringList marcas;
    for (qsizetype i = 0; i < novas.size(); ++i)
        marcas << QStringLiteral("?");
    tr.execute(QStringLiteral("INSERT INTO TAB_TRANSP_WEB (%1) VALUES (%2)")
                   .arg(novas.join(QStringLiteral(", ")), marcas.join(QStringLiteral(", "))),
               todos);
}

// The mutex of an entity's publications: its client record, locked until the
// transaction ends (a row that does not exist yet cannot be locked). A database
// without CADCLI has nothing to lock and is written unserialised.
void travaEntidade(fb::Transaction& tr, int db)
{
    // With an entity number one client record is locked, so different entities can publish side by
    // side. Without one the statement covers the whole table, and publications on that database
    // exclude one another.
    try {
        if (db >= 0)
            tr.query(QStringLiteral("SELECT DB FROM CADCLI WHERE DB = ? WITH LOCK"), {db});
        else
            tr.query(QStringLiteral("SELECT MEXER FROM CADCLI WITH LOCK"));
    } catch (const fb::Error& e) {
        // A lock held by another publication also arrives here as an fb::Error; it has to be
        // rethrown, since storeDocuments starts its retry from it.
        if (!e.hasCode(fb::codes::relationUnknown) && !e.hasCode(fb::codes::fieldUnknown))
            throw;
    }
}

// Tells the errors caused by another transaction being in the way, which are worth a new attempt,
// from the rest, which storeDocuments passes on at once.
bool conflito(const fb::Error& e)
{
    for (const std::intptr_t c :
         {fb::codes::deadlock, fb::codes::lockConflict, fb::codes::updateConflict, fb::codes::lockTimeout})
        if (e.hasCode(c))
            return true;
    return false;
}

// How long a publication waits for the others of its entity before giving up.
constexpr auto kEsperaConflito = std::chrono::seconds(30);

}  // namespace

// The lock must come before gravaDocumento searches: two runs that both found no row would
// otherwise both insert one. The column lookup is repeated in each attempt, so nothing read in a
// failed transaction is carried into the next.
void storeDocuments(fb::Attachment& conexao, const std::vector<PortalDocument>& documentos, int db,
                    const Authorship& autoria)
{
    if (documentos.empty())
        return;
    if (autoria.escopo.compartilhado && db < 0)
        throw Error(ErrorCategory::Refused,
                    QStringLiteral("O conjunto consolidado das entidades não tem lugar no Portal da Transparência, "
                                   "cujos documentos são de uma entidade: publique cada entidade."));
    const audit::EscopoLog escopo = audit::escopoDaEntidade(autoria.escopo, db);
    // Set once, outside the loop, so that all attempts share the same 30 seconds. The steady clock
    // keeps a change of the system time from stretching or cutting the wait.
    const auto limite = std::chrono::steady_clock::now() + kEsperaConflito;
    for (int tentativa = 1;; ++tentativa) {
        try {
            // No wait: a conflict is retried from the start, never waited on inside the transaction.
            fb::Transaction tr(conexao, fb::Transaction::Mode::ReadCommittedNoWait);
            travaEntidade(tr, db);
            const QString tabela = QStringLiteral("TAB_TRANSP_WEB");
            const ColunasPortal tem{hasColumn(tr, tabela, QStringLiteral("PK_TAB_TRANSP_WEB")),
                                    hasColumn(tr, tabela, QStringLiteral("DB"))};
            for (const PortalDocument& d : documentos) {
                // Written in the same transaction as the row, so an attempt that is rolled back
                // takes its audit entries with it and a retry does not leave them twice.
                audit::registraPublicacao(tr, escopo, autoria.usuario, autoria.login, d.titulo, d.inicio, d.fim);
                gravaDocumento(tr, d, db, tem);
            }
            tr.commit();
            return;
        } catch (const fb::Error& e) {
            if (!conflito(e))
                throw;
            // Tested after a failed attempt, so at least one attempt is made and a running one is
            // not cut short.
            if (std::chrono::steady_clock::now() >= limite) {
                // The engine's codes and SQL state are carried into the new error, so a caller
                // testing hasCode still recognises a conflict, while the message becomes one the
                // user can read.
                fb::Error ocupado(QStringLiteral("O Portal da Transparência desta entidade está sendo gravado por "
                                                 "outra publicação há mais de %1 segundos; nada foi publicado. "
                                                 "Tente de novo em instantes.")
                                      .arg(std::chrono::seconds(kEsperaConflito).count()),
                                  e.codes(), e.sqlCode(), e.sqlState());
                ocupado.setDetail(e.message());
                throw ocupado;
            }
        }
        // A random pause, longer as the attempts add up, so that the waiting runs do not meet again.
        const int teto = 20 * std::min(tentativa, 10);
        // bounded(teto) gives 0 to teto - 1: the first pause lasts 10 to 29 ms, and from the tenth
        // attempt on 10 to 209 ms. The transaction went out of scope with the try block, so no
        // lock is held while sleeping.
        std::this_thread::sleep_for(std::chrono::milliseconds(10 + QRandomGenerator::global()->bounded(teto)));
    }
}

void storeTranspWeb(fb::Attachment& conexao, const PortalDocument& d, int db, const Authorship& autoria)
{
    storeDocuments(conexao, {d}, db, autoria);
}

PortalDocument documentFromReport(statements::QuadroReport& modulo, const statements::PublicationRequest& pedido,
                                  const PublicationClient& cliente)
{
    PortalDocument d;
    d.exercicio = cliente.exercicio;
    // The entity is part of what gravaDocumento searches by, so a different choice of name here
    // would miss the earlier row and add a new one.
    d.entidade = pedido.entidade.isEmpty() ? cliente.empresa : pedido.entidade;
    d.grupo = pedido.grupo;
    d.subgrupo = pedido.subgrupo;
    d.sigla = pedido.sigla;
    d.titulo = pedido.titulo;
    d.periodo = pedido.periodo;
    d.item = pedido.item;
    d.inicio = pedido.request.start;
    d.fim = pedido.request.end;

    // Owner-only and with an unpredictable name; removed with its content on every path.
    QTemporaryDir pasta(QDir::tempPath() + QStringLiteral("/velmora-publicacao-XXXXXX"));
    if (!pasta.isValid())
        throw Error(ErrorCategory::Output,
                    QStringLiteral("Não foi possível criar uma pasta temporária: %1").arg(pasta.errorString()));
    const QString arquivo = pasta.filePath(QStringLiteral("publicacao.pdf"));
    modulo.printRun(statements::pdfFile(arquivo));
    // Declared after `pasta`, hence destroyed and closed before the folder is removed; some
    // platforms refuse to delete an open file.
    QFile pdf(arquivo);
    // When nothing was printed there is no file, the open fails and `pdf` stays empty, which
    // publishReport takes as the sign to store nothing.
    if (pdf.open(QIODevice::ReadOnly))
        d.pdf = pdf.readAll();
    return d;
}

void publishReport(statements::QuadroReport& modulo, const statements::PublicationRequest& pedido,
                   fb::Attachment& conexao, const PublicationClient& cliente, const Authorship& autoria)
{
    const PortalDocument d = documentFromReport(modulo, pedido, cliente);
    if (d.pdf.isEmpty())
        return;  // nothing printed, nothing stored
    storeTranspWeb(conexao, d, cliente.db, autoria);
}

}  // namespace velmora::publication
