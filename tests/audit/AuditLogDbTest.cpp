// Audit entries on two real databases built from the suite's scripts: one without
// the log triggers (the program writes each LOG_DB row) and one with TLOG_CADCLI
// (the program describes its session and adds entries through ADDLOG).

#include "TempDatabase.h"

#include "audit/AuditLog.h"
#include "data/ReopenableConnection.h"
#include "publication/PortalPublication.h"
#include "publication/SignatureBlocks.h"
#include "publication/XmlStore.h"
#include "suitedb/SuiteDatabase.h"

#include <QDate>

#include <functional>

#include <gtest/gtest.h>

using namespace velmora;
using namespace velmora::audit;

namespace {

const QString kCrLf = QStringLiteral("\r\n");
const QString kUsuarioSessao = QStringLiteral("MARIA DA SESSÃO");

// A suite database plus a small table whose key, unique constraint and column types
// the record-change texts are built from. SENHA holds MARIA's CPF.
struct Banco {
    explicit Banco(bool triggers) : db(triggers ? QStringLiteral("log-trg") : QStringLiteral("log"))
    {
        suitedb::SchemaOptions options;
        options.logTrigger = triggers;
        suitedb::applySchema(db.att(), options);
        db.att().execute(QStringLiteral("CREATE TABLE T_AUD (ID INTEGER NOT NULL, COD VARCHAR(10), VALOR DOUBLE "
                                        "PRECISION, DATA DATE, CONSTRAINT PK_T_AUD PRIMARY KEY (ID), "
                                        "CONSTRAINT IXU_T_AUD UNIQUE (COD))"));
        db.att().execute(QStringLiteral("INSERT INTO SENHA (PK_SENHA, CODIGO, LOGIN, NOME, CPF) VALUES "
                                        "(1, 'X', 'maria', 'MARIA', '123.456.789-00')"));
    }

    std::int64_t linhas()
    {
        return fb::toInt64(db.att().queryOne(QStringLiteral("SELECT COUNT(*) FROM LOG_DB"))->at(0));
    }
    fb::Row ultima()
    {
        return *db.att().queryOne(QStringLiteral("SELECT FIRST 1 ACAO, TABELA, LOG, USUARIO, CPF, COMPUTADOR, NOMEARQ "
                                                 "FROM LOG_DB ORDER BY PK_LOG_DB DESC"));
    }
    QString contexto(const QString& nome) { return contextoEm(db.att(), nome); }
    static QString contextoEm(fb::Attachment& att, const QString& nome)
    {
        return att
            .queryOne(QStringLiteral(
                          "SELECT CAST(RDB$GET_CONTEXT('USER_SESSION', :N) AS VARCHAR(255) CHARACTER SET WIN1252) AS V "
                          "FROM RDB$DATABASE"),
                      fb::Params().set(QStringLiteral("N"), nome))
            ->toString(QStringLiteral("V"));
    }

    velmora::testing::TempDatabase db;
};

struct Esperado {
    QString acao;    // empty: no row at all
    QString tabela;  // empty: NULL
    QString log;
};

struct Caso {
    const char* nome;
    std::function<void(AuditLog&)> operacao;
    Esperado semTriggers;
    Esperado comTriggers;
};

std::vector<Caso> casos()
{
    const Maquina m = maquinaAtual();
    const QString login = QStringLiteral("Computador utilizado: ") + m.computador + QStringLiteral(" (") + m.ip
                          + QStringLiteral(")") + kCrLf + QStringLiteral("Usuário do Windows: ") + m.usuarioSo + kCrLf;
    const QString tentativa = QStringLiteral("Tentativa de acesso com usuário 'ZE' não cadastrado ou senha inválida.");
    const QString publicacao = textoPublicacao(QStringLiteral("Quadro 1"), QDate(2025, 1, 1), QDate(2025, 3, 31));
    // T_AUD row 7: VALOR 1234.5 changed to NULL, COD unchanged.
    const std::vector<CampoAlterado> alteracao = {
        {QStringLiteral("ID"), std::int32_t{7}, std::nullopt},
        {QStringLiteral("COD"), QStringLiteral("A1"), std::nullopt},
        {QStringLiteral("VALOR"), 1234.5, fb::Value{}},
    };
    return {
        {"login",
         [](AuditLog& a) { a.logLogin(QStringLiteral("MARIA")); },
         {QStringLiteral("ENTROU"), {}, login + kCrLf},
         {QStringLiteral("ENTROU"), {}, QStringLiteral("Entrou no sistema.")}},
        {"login completo",
         [](AuditLog& a) {
             a.logLoginCompleto(QStringLiteral("MARIA"), {}, QStringLiteral("PC1"), QStringLiteral("joao"),
                                QStringLiteral("10.0.0.5"));
         },
         {QStringLiteral("ENTROU"),
          {},
          QStringLiteral("Computador utilizado: PC1 (10.0.0.5)\r\nUsuário do Windows: joao\r\n\r\n")},
         {QStringLiteral("ENTROU"), {}, QStringLiteral("Entrou no sistema.")}},
        {"login com erro",
         [](AuditLog& a) { a.logLoginErro(QStringLiteral("ZE")); },
         {QStringLiteral("ACESSO"), {}, login + tentativa + kCrLf + kCrLf},
         {QStringLiteral("ACESSO"), {}, tentativa}},
        {"logout",
         [](AuditLog& a) { a.logLogout(QStringLiteral("MARIA")); },
         {QStringLiteral("SAIU"), {}, {}},
         {QStringLiteral("SAIU"), {}, QStringLiteral("Saiu do sistema.")}},
        {"sql",
         [](AuditLog& a) { a.logSql(QStringLiteral("MARIA"), {}, QStringLiteral(" Layout salvo "), AcaoLog::Layout); },
         {QStringLiteral("LAYOUT"), {}, QStringLiteral(" Layout salvo ")},
         {QStringLiteral("LAYOUT"), {}, QStringLiteral("Layout salvo")}},
        {"exec sql",
         [](AuditLog& a) {
             a.logExecSql(QStringLiteral("MARIA"), {}, QStringLiteral("UPDATE X SET A = :A"),
                          {{QStringLiteral("A"), QStringLiteral("5")}, {QStringLiteral("B"), QStringLiteral("x")}});
         },
         {QStringLiteral("EXECUTOU"),
          {},
          QStringLiteral("UPDATE X SET A = :A\r\n\r\n---[ Parâmetros ]---\r\n\r\nA=5\r\nB=x\r\n")},
         {QStringLiteral("EXECUTOU"), {}, QStringLiteral("UPDATE X SET A = :A")}},
        {"msg",
         [](AuditLog& a) { a.logMsg(QStringLiteral("MARIA"), {}, QStringLiteral("Aviso")); },
         {QStringLiteral("MSG"), {}, QStringLiteral("Aviso")},
         {QStringLiteral("MSG"), {}, QStringLiteral("Aviso")}},
        {"implanta",
         [](AuditLog& a) { a.logImplanta(QStringLiteral("MARIA"), {}, QStringLiteral("Implantou")); },
         {QStringLiteral("IMPLANTA"), {}, QStringLiteral("Implantou")},
         {QStringLiteral("IMPLANTA"), {}, QStringLiteral("Implantou")}},
        {"alteração de registro",
         [alteracao](AuditLog& a) {
             a.log(QStringLiteral("MARIA"), {}, QStringLiteral("t_aud"), alteracao, TipoAlteracao::Alteracao);
         },
         {QStringLiteral("ALTEROU"), QStringLiteral("T_AUD"),
          QStringLiteral("Old PK: ID=7\r\nOld UNQ_IXU: COD=A1\r\n\r\n---[ Campo(s) Alterado(s) ]---\r\n\r\n"
                         "VALOR -> Old=1234.50 -> New=Apagou\r\n")},
         {}},
        {"publicação",
         [publicacao](AuditLog& a) {
             a.logGravacao(QStringLiteral("MARIA"), QStringLiteral("TAB_TRANSP_WEB"), publicacao);
         },
         {QStringLiteral("EXECUTOU"), QStringLiteral("TAB_TRANSP_WEB"), publicacao},
         {}},
    };
}

void confere(bool triggers)
{
    Banco banco(triggers);
    for (const Caso& caso : casos()) {
        SCOPED_TRACE(std::string(caso.nome) + (triggers ? " (com gatilhos)" : " (sem gatilhos)"));
        AuditLog log(banco.db.att(), {}, kUsuarioSessao);
        const std::int64_t antes = banco.linhas();
        caso.operacao(log);
        const Esperado& e = triggers ? caso.comTriggers : caso.semTriggers;
        if (e.acao.isEmpty()) {
            EXPECT_EQ(banco.linhas(), antes);
            continue;
        }
        ASSERT_EQ(banco.linhas(), antes + 1);
        const fb::Row row = banco.ultima();
        EXPECT_EQ(row.toString(QStringLiteral("ACAO")), e.acao);
        EXPECT_EQ(row.isNull(QStringLiteral("TABELA")), e.tabela.isEmpty());
        EXPECT_EQ(row.toString(QStringLiteral("TABELA")), e.tabela);
        EXPECT_EQ(row.toString(QStringLiteral("LOG")).toStdString(), e.log.toStdString());
        if (triggers) {
            // The database read who works from the session the program described.
            EXPECT_EQ(row.toString(QStringLiteral("USUARIO")), kUsuarioSessao);
            EXPECT_EQ(row.toString(QStringLiteral("COMPUTADOR")),
                      textoComputador(maquinaAtual().computador, maquinaAtual().ip));
        } else {
            EXPECT_EQ(row.toString(QStringLiteral("NOMEARQ")), maquinaAtual().nome);
            if (row.toString(QStringLiteral("USUARIO")) == QLatin1String("MARIA"))
                EXPECT_EQ(row.toString(QStringLiteral("CPF")), QStringLiteral("123.456.789-00"));
        }
    }
    if (triggers) {
        EXPECT_EQ(banco.contexto(QStringLiteral("SESSION_USER")), kUsuarioSessao);
        EXPECT_EQ(banco.contexto(QStringLiteral("SESSION_LOG")), QStringLiteral("S"));
        EXPECT_TRUE(banco.contexto(QStringLiteral("SESSION_CONECTADO_FB")).contains(QStringLiteral("Firebird")));
    }
}

}  // namespace

TEST(AuditLogDb, EntriesWithoutTriggers)
{
    confere(false);
}

TEST(AuditLogDb, EntriesWithTriggers)
{
    confere(true);
}

TEST(AuditLogDb, IgnoredLogWritesNothingAndSwitchesTriggersOff)
{
    for (const bool triggers : {false, true}) {
        Banco banco(triggers);
        AuditLog log(banco.db.att(), {}, kUsuarioSessao);
        log.ignoraLog = true;
        const std::int64_t antes = banco.linhas();
        log.logMsg(QStringLiteral("MARIA"), {}, QStringLiteral("não grava"));
        log.log(QStringLiteral("MARIA"), {}, QStringLiteral("T_AUD"), {}, TipoAlteracao::Inclusao);
        EXPECT_EQ(banco.linhas(), antes);
        if (triggers)
            EXPECT_EQ(banco.contexto(QStringLiteral("SESSION_LOG")), QStringLiteral("N"));
    }
}

TEST(AuditLogDb, RecordChangeTexts)
{
    Banco banco(false);
    AuditLog log(banco.db.att(), {}, kUsuarioSessao);
    struct Texto {
        const char* nome;
        QString tabela;
        std::vector<CampoAlterado> campos;
        TipoAlteracao tipo;
        QString esperado;
    };
    const QString incluido = QStringLiteral("\r\n---[ Registro Incluído ]---\r\n\r\n");
    const std::vector<Texto> textos = {
        {"inclusão: formatos de número, data e texto vazio",
         QStringLiteral("T_AUD"),
         {{QStringLiteral("ID"), {}, std::int32_t{8}},
          {QStringLiteral("COD"), {}, QStringLiteral("")},
          {QStringLiteral("VALOR"), {}, 0.125},
          {QStringLiteral("DATA"), {}, QDate(2025, 12, 25)}},
         TipoAlteracao::Inclusao,
         QStringLiteral(" -> New PK: ID=8\r\n -> New UNQ_IXU: COD=Em branco") + kCrLf + incluido
             + QStringLiteral("ID=8\r\nVALOR=0.125\r\nDATA=25/12/2025\r\n")},
        {"alteração da chave",
         QStringLiteral("T_AUD"),
         {{QStringLiteral("ID"), std::int32_t{8}, std::int32_t{9}}, {QStringLiteral("VALOR"), 2.0, 1234.5}},
         TipoAlteracao::Alteracao,
         QStringLiteral("Old PK: ID=8 -> New PK: ID=9\r\nOld UNQ_IXU: COD=-1 -> New UNQ_IXU: COD=-1\r\n\r\n---[ "
                        "Campo(s) Alterado(s) ]---"
                        "\r\n\r\nID -> Old=8 -> New=9\r\nVALOR -> Old=2.00 -> New=1234.50\r\n")},
        {"exclusão",
         QStringLiteral("T_AUD"),
         {{QStringLiteral("ID"), std::int32_t{9}, std::nullopt},
          {QStringLiteral("COD"), QStringLiteral("B2"), std::nullopt}},
         TipoAlteracao::Exclusao,
         QStringLiteral(
             "Old PK: ID=9\r\nOld UNQ_IXU: COD=B2\r\n\r\n---[ Registro Excluído ]---\r\n\r\nID=9\r\nCOD=B2\r\n")},
        {"tabela sem chave",
         QStringLiteral("NAO_EXISTE"),
         {{QStringLiteral("X"), {}, true}},
         TipoAlteracao::Inclusao,
         QStringLiteral("Tabela não existe... Erro no processo de LOG") + kCrLf + incluido
             + QStringLiteral("X=True\r\n")},
    };
    for (const Texto& t : textos)
        EXPECT_EQ(log.textoAlteracao(t.tabela, t.campos, t.tipo).toStdString(), t.esperado.toStdString()) << t.nome;
}

TEST(AuditLogDb, AnotherDatabaseIsCheckedForTriggersAgain)
{
    Banco sem(false);
    Banco com(true);
    AuditLog log(sem.db.att(), {}, kUsuarioSessao);
    EXPECT_FALSE(log.logPorTriggers());
    log.setConexao(com.db.att());
    EXPECT_TRUE(log.logPorTriggers());
    log.setConexao(sem.db.att());
    EXPECT_FALSE(log.logPorTriggers());
}

TEST(AuditLogDb, CpfGivenOnceIsKeptForTheSameUser)
{
    Banco banco(false);
    AuditLog log(banco.db.att(), {}, kUsuarioSessao);
    EXPECT_EQ(log.getUsuarioCPF(QStringLiteral("JOAO"), QStringLiteral("987.654.321-00")),
              QStringLiteral("987.654.321-00"));
    // JOAO is not in SENHA: the answer can only come from the cache.
    EXPECT_EQ(log.getUsuarioCPF(QStringLiteral(" joao "), {}), QStringLiteral("987.654.321-00"));
    EXPECT_EQ(log.getUsuarioCPF(QStringLiteral("Maria"), {}), QStringLiteral("123.456.789-00"));
    EXPECT_EQ(log.getUsuarioCPF(QStringLiteral("NINGUEM"), {}), std::nullopt);
    log.setUsuarioCPF(QStringLiteral("maria"), {}, {});
    EXPECT_EQ(log.getUsuarioCPF(QStringLiteral("MARIA"), {}), QStringLiteral("123.456.789-00"));
}

TEST(SessionLogDb, ExcludedTablesAccumulatePerObjectAndBlankTextsAddNothing)
{
    Banco banco(true);
    SessionLog primeira(banco.db.att());
    primeira.addTabelaIgnoraLog(QStringLiteral(" A ")).addTabelaIgnoraLog(QStringLiteral("B"));
    EXPECT_EQ(banco.contexto(QStringLiteral("SESSION_EXCEPT_TABLES")), QStringLiteral("A;B"));
    SessionLog(banco.db.att()).addTabelaIgnoraLog(QStringLiteral("C"));
    EXPECT_EQ(banco.contexto(QStringLiteral("SESSION_EXCEPT_TABLES")), QStringLiteral("C"));

    const std::int64_t antes = banco.linhas();
    primeira.addTextoLog(QStringLiteral("   "), AcaoLog::Msg, -1);
    EXPECT_EQ(banco.linhas(), antes);
    primeira.logNomeUsuario(QStringLiteral("ANA"))
        .addTextoLog(QStringLiteral("nota"), AcaoLog::Termo, QStringLiteral("cadcli"), -1);
    const fb::Row row = banco.ultima();
    EXPECT_EQ(row.toString(QStringLiteral("ACAO")), QStringLiteral("TERMO"));
    EXPECT_EQ(row.toString(QStringLiteral("TABELA")), QStringLiteral("CADCLI"));
    EXPECT_EQ(row.toString(QStringLiteral("USUARIO")), QStringLiteral("ANA"));
}

TEST(SessionLogDb, DatabaseWithoutTheProceduresGivesAnError)
{
    velmora::testing::TempDatabase vazio(QStringLiteral("log-vazio"));
    EXPECT_THROW(SessionLog(vazio.att()).logLigado(), fb::Error);
    AuditLog log(vazio.att(), {}, kUsuarioSessao);
    EXPECT_THROW(log.logMsg(QStringLiteral("MARIA"), {}, QStringLiteral("x")), fb::Error);
    EXPECT_NO_THROW(log.logLogout(QStringLiteral("MARIA")));
}

TEST(SessionLogDb, BindingAClosedConnectionOpensAndDescribesItAnOpenOneIsLeftAlone)
{
    Banco banco(true);
    data::ReopenableConnection fechada;
    fechada.params() = banco.db.params();
    SessionLog aberta(fechada);
    ASSERT_TRUE(fechada.connected());
    EXPECT_EQ(Banco::contextoEm(fechada.att(), QStringLiteral("SESSION_PROCESSO_NOME")), maquinaAtual().nome);
    EXPECT_EQ(Banco::contextoEm(fechada.att(), QStringLiteral("SESSION_TIPOCNX")), QStringLiteral("TERMINAL"));
    EXPECT_EQ(Banco::contextoEm(fechada.att(), QStringLiteral("SESSION_WEB")), QStringLiteral("N"));

    data::ReopenableConnection jaAberta;
    jaAberta.params() = banco.db.params();
    jaAberta.open();
    SessionLog semDescricao(jaAberta);
    EXPECT_EQ(Banco::contextoEm(jaAberta.att(), QStringLiteral("SESSION_PROCESSO_NOME")), QString());
}

// The portal row and the signature document each carry their audit entry in their own
// transaction: one LOG_DB row without the triggers, the session described with them.
TEST(AuditLogDb, PublicationAndSignatureSavesLeaveTheirEntry)
{
    const publication::Authorship maria{{}, QStringLiteral("MARIA")};
    publication::PortalDocument doc;
    doc.exercicio = QStringLiteral("2025");
    doc.grupo = QStringLiteral("PRESTACAO");
    doc.subgrupo = QStringLiteral("RELPRESTACAO");
    doc.sigla = QStringLiteral("QUADRO 5_SAÚDE");
    doc.titulo = QStringLiteral("Quadro 5");
    doc.periodo = QStringLiteral("2 - Maio - Junho - Julho - Agosto");
    doc.pdf = QByteArray("%PDF-quadro5");
    doc.inicio = QDate(2025, 5, 1);
    doc.fim = QDate(2025, 8, 31);
    const auto portal = [](Banco& b) {
        return fb::toInt64(b.db.att().queryOne(QStringLiteral("SELECT COUNT(*) FROM TAB_TRANSP_WEB"))->at(0));
    };
    // One signature record, enough for the document to be stored.
    const auto saveSignatures = [](Banco& b, const publication::Authorship& autoria) {
        ds::MemTable tabela;
        publication::XmlStore store(b.db.att());
        publication::loadSignatures(store, tabela, publication::kSignatureDocument);
        publication::EntidadeSignatures a;
        a.blocos[0].nome = QStringLiteral("ANA");
        publication::storeSignatures(tabela, a);
        publication::saveSignatures(store, tabela, publication::kSignatureDocument, autoria.escopo, autoria.usuario);
    };

    Banco sem(false);
    const std::int64_t antes = sem.linhas();
    publication::storeTranspWeb(sem.db.att(), doc, -1, maria);
    ASSERT_EQ(sem.linhas(), antes + 1);
    EXPECT_EQ(portal(sem), 1);
    EXPECT_EQ(sem.ultima().toString(QStringLiteral("ACAO")), QStringLiteral("EXECUTOU"));
    EXPECT_EQ(sem.ultima().toString(QStringLiteral("TABELA")), QStringLiteral("TAB_TRANSP_WEB"));
    EXPECT_EQ(sem.ultima().toString(QStringLiteral("LOG")),
              QStringLiteral("Publicou Quadro 5 no portal da transparência: período de 01/05/2025 a 31/08/2025."));
    EXPECT_EQ(sem.ultima().toString(QStringLiteral("USUARIO")), QStringLiteral("MARIA"));
    saveSignatures(sem, maria);
    ASSERT_EQ(sem.linhas(), antes + 2);
    EXPECT_EQ(sem.ultima().toString(QStringLiteral("TABELA")), QStringLiteral("XMLFORFILES"));
    EXPECT_EQ(sem.ultima().toString(QStringLiteral("LOG")), QStringLiteral("Salvou as assinaturas dos relatórios."));

    // An entry the database refuses takes the publication with it.
    sem.db.att().execute(QStringLiteral("CREATE EXCEPTION E_LOG_RECUSADO 'log recusado'"));
    sem.db.att().execute(QStringLiteral("CREATE TRIGGER T_LOG_RECUSA FOR LOG_DB ACTIVE BEFORE INSERT POSITION 9 AS "
                                        "BEGIN EXCEPTION E_LOG_RECUSADO; END"));
    doc.periodo = QStringLiteral("3 - Setembro - Outubro - Novembro - Dezembro");
    EXPECT_THROW(publication::storeTranspWeb(sem.db.att(), doc, -1, maria), fb::Error);
    EXPECT_EQ(portal(sem), 1);
    EXPECT_EQ(sem.linhas(), antes + 2);

    // Without LOG_DB at all the document is stored, with no entry.
    for (const char* ddl :
         {"DROP TRIGGER T_LOG_RECUSA", "DROP TRIGGER TBI_LOG_DB", "DROP PROCEDURE ADDLOG", "DROP TABLE LOG_DB"})
        sem.db.att().execute(QString::fromLatin1(ddl));
    publication::storeTranspWeb(sem.db.att(), doc, -1, maria);
    EXPECT_EQ(portal(sem), 2);

    // With triggers: no entry of the program's own; the session is described and named.
    Banco com(true);
    const std::int64_t antesCom = com.linhas();
    publication::storeTranspWeb(com.db.att(), doc, -1, {{}, QStringLiteral("JOSÉ")});
    EXPECT_EQ(portal(com), 1);
    EXPECT_EQ(com.linhas(), antesCom);
    EXPECT_EQ(com.contexto(QStringLiteral("SESSION_USER")), QStringLiteral("JOSÉ"));
    EXPECT_EQ(com.contexto(QStringLiteral("SESSION_PROCESSO_NOME")), maquinaAtual().nome);
    com.db.att().execute(QStringLiteral("EXECUTE PROCEDURE SET_CONTEXTO('SESSION_USER', '')"));
    saveSignatures(com, {{}, QStringLiteral("ANA")});
    EXPECT_EQ(com.contexto(QStringLiteral("SESSION_USER")), QStringLiteral("ANA"));
}
