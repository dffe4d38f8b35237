// velmora-quadros preparing signatures and publishing, as a user runs it on its own
// demo database: the signature file in and out, the printed blocks, the publication
// with its refusals and their exit statuses.

#include "CipheredText.h"
#include "RunProgram.h"
#include "TempDatabase.h"
#include "TestFiles.h"
#include "platform/cipher/TextCipher.h"
#include "platform/firebird/Firebird.h"
#include "suitedb/SuiteDatabase.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringDecoder>

#include <gtest/gtest.h>

#include <sys/stat.h>

using velmora::testing::pdfText;

using namespace velmora;

namespace {

using CliRun = velmora::testing::ProgramRun;

// Root of what these tests write themselves: SetUpTestSuite wipes it in one call, and the demo
// database, the session files and the PDFs all lie below it.
QString workDir()
{
    return velmora::testing::testTmpDir() + QStringLiteral("/cli-publicacao");
}

// The file lies in the directory that runCli passes as VELMORA_DEMO_DIR, so a test can open what
// the program has just written. It does not exist until a --demo run has made it.
QString demoDatabase()
{
    return workDir() + QStringLiteral("/demo/VORN2025.FDB");
}

// Runs the program as a child process that inherits the system environment, with the demo, home
// and temporary directories redirected below workDir(). The tests on the demo database all go
// through here.
CliRun runCli(const QStringList& args)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("VELMORA_DEMO_DIR"), workDir() + QStringLiteral("/demo"));
    env.insert(QStringLiteral("VELMORA_HOME"), workDir() + QStringLiteral("/home-empty"));
    // A temporary directory used by nothing else, which lets the publication test demand that it
    // is empty afterwards.
    env.insert(QStringLiteral("TMPDIR"), workDir() + QStringLiteral("/tmp"));
    // A key set in the shell that starts the tests would otherwise reach the demo runs. The test
    // that needs a key builds its own environment.
    env.remove(QStringLiteral("VELMORA_CHAVE_SENHA"));
    return velmora::testing::runProgram(QStringLiteral(VELMORA_QUADROS_BIN), args, env);
}

// Writes below workDir() and returns the full path. The name may hold a subdirectory, as
// "demo/..." does, but that directory must already exist, since opening a file creates none. An
// existing file is truncated, and the data is flushed and closed when f goes out of scope, before
// a caller hands the path on.
QString writeFile(const QString& name, const QByteArray& bytes)
{
    const QString path = workDir() + QLatin1Char('/') + name;
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
    return path;
}

// The tests share one demo database for the whole suite, so what one publishes stays visible to
// the next. They keep apart by statement and period: Quadro 1 and Quadro 5 for T1, the run of all
// statements for T2. The check that no row exists yet relies on no earlier test having published.
class QuadrosPublicacaoCli : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // Wiping at the start also removes the demo database of an earlier run, whose published
        // rows would break the checks for an empty table.
        QDir(workDir()).removeRecursively();
        for (const char* sub : {"/demo", "/home-empty", "/tmp"})
            QDir().mkpath(workDir() + QLatin1String(sub));
        // Sessions of the demo's two users: SAUDE may publish, CONSULTA may not.
        for (const char* login : {"SAUDE", "CONSULTA"})
            writeFile(QStringLiteral("%1.sessao").arg(QLatin1String(login)),
                      QByteArray("LoginUsuario=") + login
                          + "\nNomeUsuario=Teste\nCodigoUsuario=1\nSituacaoAcesso=A\n"
                            "PermissaoModulo=T\nLoginSenha="
                          + login + "\n");
    }
    // Gives only the path; the file is written by SetUpTestSuite, so the login must be one of the
    // two listed there.
    static QString sessao(const char* login)
    {
        return workDir() + QStringLiteral("/%1.sessao").arg(QLatin1String(login));
    }
};

TEST_F(QuadrosPublicacaoCli, SignaturesSetUpFromAFilePrintOnTheStatement)
{
    // The centre block has a name but "mostrar" false, so its absence from the PDF shows that the
    // flag is obeyed, not that there was nothing to print.
    const QString file = writeFile(QStringLiteral("assinaturas.json"), R"({"assinaturas": [{"entidade": "0",
        "esquerda": {"mostrar": true, "nome": "JOSÉ DA SILVA", "cpf": "111.222.333-44", "cargo": "PREFEITO", "papel": "AUTORIDADE"},
        "centro": {"mostrar": false, "nome": "NÃO IMPRESSO"},
        "direita": {"mostrar": true, "nome": "ANA SOUZA", "cpf": "", "cargo": "CONTADORA", "papel": "CONTADOR"}}]})");
    CliRun r = runCli({QStringLiteral("--demo"), QStringLiteral("--assinaturas-importar"), file});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(QStringLiteral("1 entidade"))) << r.err.toStdString();

    const QString pdf = workDir() + QStringLiteral("/q3.pdf");
    // Import and print are separate processes, so the names can reach the PDF only through what
    // the import stored.
    r = runCli({QStringLiteral("--demo"), QStringLiteral("--quadro"), QStringLiteral("3"), QStringLiteral("--periodo"),
                QStringLiteral("T1"), QStringLiteral("--formato"), QStringLiteral("pdf"), QStringLiteral("--saida"),
                pdf});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    const QString text = pdfText(pdf);
    for (const char* shown : {"JOSÉ DA SILVA", "111.222.333-44", "PREFEITO", "ANA SOUZA", "CONTADORA"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(shown))) << shown;
    EXPECT_FALSE(text.contains(QStringLiteral("NÃO IMPRESSO")));

    // With "-" the export goes to standard output, hence the checks on r.out, while the messages
    // of the other runs are looked for in r.err.
    r = runCli({QStringLiteral("--demo"), QStringLiteral("--assinaturas-exportar"), QStringLiteral("-")});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("\"nome\": \"JOSÉ DA SILVA\""))) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("\"papel\": \"CONTADOR\"")));

    // Valid JSON whose entity is a word instead of a number: the refusal comes from the content,
    // not from the JSON syntax.
    const QString bad = writeFile(QStringLiteral("ruim.json"), R"({"assinaturas": [{"entidade": "PREFEITURA"}]})");
    r = runCli({QStringLiteral("--demo"), QStringLiteral("--assinaturas-importar"), bad});
    EXPECT_EQ(r.status, 2);
    EXPECT_TRUE(r.err.contains(QStringLiteral("Arquivo de assinaturas inválido"))) << r.err.toStdString();
}

TEST_F(QuadrosPublicacaoCli, PublishesAfterThePermissionAndPeriodChecks)
{
    // Complete but for --sessao, so it serves as the first refusal as it stands and as the second
    // once CONSULTA's session is appended.
    const QStringList t1{QStringLiteral("--demo"),    QStringLiteral("--quadro"), QStringLiteral("1"),
                         QStringLiteral("--periodo"), QStringLiteral("T1"),       QStringLiteral("--publicar")};
    struct Refusal {
        const char* label;
        QStringList args;
        int status;
        const char* message;
    };
    // The first two cases share status 9, and only the message tells them apart. The third uses
    // SAUDE's session, which may publish, so that the dates remain the only ground for refusal:
    // 15/03 ends inside the first quarter.
    const Refusal refusals[] = {
        {"no session", t1, 9, "informe em --sessao"},
        {"user without the right", t1 + QStringList{QStringLiteral("--sessao"), sessao("CONSULTA")}, 9,
         "não tem permissão"},
        {"dates of no period",
         {QStringLiteral("--demo"), QStringLiteral("--quadro"), QStringLiteral("1"), QStringLiteral("--inicio"),
          QStringLiteral("01/01/2025"), QStringLiteral("--fim"), QStringLiteral("15/03/2025"),
          QStringLiteral("--publicar"), QStringLiteral("--sessao"), sessao("SAUDE")},
         2,
         "não estão em acordo"},
    };
    for (const Refusal& c : refusals) {
        SCOPED_TRACE(c.label);
        const CliRun r = runCli(c.args);
        EXPECT_EQ(r.status, c.status) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(QString::fromUtf8(c.message))) << r.err.toStdString();
    }
    // Attaches anew at each call, after the child process has ended, and returns all the rows of
    // the table, unfiltered, so a row under an unexpected statement or period is noticed too.
    auto portalRows = [] {
        fb::Attachment att = fb::Attachment::attach(fb::ConnectParams{demoDatabase(), QStringLiteral("SYSDBA"), {}});
        return att.query(QStringLiteral("SELECT CODIGOREL, PERIODO, PDF FROM TAB_TRANSP_WEB"));
    };
    // Has to come before the successful run below, which leaves a row in the same table.
    EXPECT_TRUE(portalRows().empty()) << "a refusal publishes nothing";

    // Dates of the first quarter, given as dates, publish under that quarter's label.
    const CliRun r =
        runCli({QStringLiteral("--demo"), QStringLiteral("--quadro"), QStringLiteral("1"), QStringLiteral("--inicio"),
                QStringLiteral("01/01/2025"), QStringLiteral("--fim"), QStringLiteral("31/03/2025"),
                QStringLiteral("--publicar"), QStringLiteral("--sessao"), sessao("SAUDE")});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    const auto rows = portalRows();
    // An assertion that stops the test, because rows.front() on an empty result would be undefined
    // behaviour.
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows.front().toString(QStringLiteral("CODIGOREL")), QStringLiteral("QUADRO 1_SAÚDE"));
    EXPECT_EQ(rows.front().toString(QStringLiteral("PERIODO")), QStringLiteral("1 - Janeiro - Fevereiro - Março"));
    // std::get throws if the column holds anything but binary data, so a null PDF fails the test
    // here instead of becoming an empty file.
    const QString pdf =
        writeFile(QStringLiteral("publicado.pdf"), std::get<fb::Binary>(rows.front()[QStringLiteral("PDF")]).bytes);
    EXPECT_TRUE(pdfText(pdf).contains(QStringLiteral("Receitas de Impostos"))) << pdfText(pdf).toStdString();
    // Covers the refused runs as well as the published one, since they all had this directory as
    // TMPDIR.
    EXPECT_TRUE(QDir(workDir() + QStringLiteral("/tmp")).isEmpty()) << "the temporary PDF is gone";
}

TEST_F(QuadrosPublicacaoCli, TheChartPageIsPublishedWhenAsked)
{
    // The same kind of run as in the publication test plus --grafico; the texts looked for at the
    // end are the chart's title and a quarter's label.
    const CliRun r = runCli({QStringLiteral("--demo"), QStringLiteral("--quadro"), QStringLiteral("5"),
                             QStringLiteral("--periodo"), QStringLiteral("T1"), QStringLiteral("--publicar"),
                             QStringLiteral("--grafico"), QStringLiteral("--sessao"), sessao("SAUDE")});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    fb::Attachment att = fb::Attachment::attach(fb::ConnectParams{demoDatabase(), QStringLiteral("SYSDBA"), {}});
    // Other tests publish into this table too, so the row is picked by statement and period.
    // PERIODO begins with the number of the quarter, as in "1 - Janeiro - Fevereiro - Março",
    // which LIKE '1 %' matches.
    const auto rows = att.query(
        QStringLiteral("SELECT PDF FROM TAB_TRANSP_WEB WHERE CODIGOREL = 'QUADRO 5_SAÚDE' AND PERIODO LIKE '1 %'"));
    ASSERT_EQ(rows.size(), 1u);
    const QString pdf =
        writeFile(QStringLiteral("publicado-q5.pdf"), std::get<fb::Binary>(rows.front()[QStringLiteral("PDF")]).bytes);
    const QString text = pdfText(pdf);
    EXPECT_TRUE(text.contains(QStringLiteral("Aplicação em saúde, exercício de 2025"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("1º trimestre"))) << text.toStdString();
}

// A signature file beside the database that is no signature document: the print goes
// on with the stored signatures, the file is set aside as refused, one line says why.
TEST_F(QuadrosPublicacaoCli, ABadSignatureFileBesideTheDatabaseIsNotImported)
{
    // A name used in no other test is stored first; finding it again after each bad file proves
    // that the stored signatures were neither replaced nor emptied.
    const QString json = writeFile(QStringLiteral("assinaturas-boas.json"), R"({"assinaturas": [{"entidade": "0",
        "esquerda": {"mostrar": true, "nome": "MARTA GUARDADA", "cpf": "", "cargo": "PREFEITA", "papel": ""}}]})");
    CliRun r = runCli({QStringLiteral("--demo"), QStringLiteral("--assinaturas-importar"), json});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();

    // The program takes up this file by itself when it prints, with no option naming it. The
    // refused file is expected under the same name with a _RECUSADO_ prefix, in the same
    // directory.
    const QString local = workDir() + QStringLiteral("/demo/ASSINATURA_RELATORIO_SAUDE.XML");
    const QString recusado = workDir() + QStringLiteral("/demo/_RECUSADO_ASSINATURA_RELATORIO_SAUDE.XML");
    // One input fails as XML at all. The other is a well-formed data packet with a single NOME
    // field, so parsing alone cannot be what decides.
    const struct {
        const char* label;
        QByteArray bytes;
    } ruins[] = {
        {"not XML", "nao e XML"},
        {"a packet of another document",
         R"(<?xml version="1.0" standalone="yes"?><DATAPACKET Version="2.0"><METADATA><FIELDS>)"
         R"(<FIELD attrname="NOME" fieldtype="string" WIDTH="10"/></FIELDS><PARAMS/></METADATA>)"
         R"(<ROWDATA><ROW NOME="X"/></ROWDATA></DATAPACKET>)"},
    };
    for (const auto& c : ruins) {
        SCOPED_TRACE(c.label);
        // Without this the second case could pass on the file set aside by the first.
        QFile::remove(recusado);
        writeFile(QStringLiteral("demo/ASSINATURA_RELATORIO_SAUDE.XML"), c.bytes);
        const QString pdf = workDir() + QStringLiteral("/assinatura-recusada.pdf");
        r = runCli({QStringLiteral("--demo"), QStringLiteral("--quadro"), QStringLiteral("1"),
                    QStringLiteral("--periodo"), QStringLiteral("T1"), QStringLiteral("--formato"),
                    QStringLiteral("pdf"), QStringLiteral("--saida"), pdf});
        // A refused signature file does not fail the print: the status stays 0 and only standard
        // error mentions it.
        ASSERT_EQ(r.status, 0) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(QStringLiteral("não foi importado"))) << r.err.toStdString();
        EXPECT_TRUE(pdfText(pdf).contains(QStringLiteral("MARTA GUARDADA"))) << "the stored signatures print";
        // Moved, not copied: left in place, the file would be met again by the next run.
        EXPECT_FALSE(QFile::exists(local));
        EXPECT_TRUE(QFile::exists(recusado));
        // The export reads the stored signatures back without a PDF in between.
        r = runCli({QStringLiteral("--demo"), QStringLiteral("--assinaturas-exportar"), QStringLiteral("-")});
        ASSERT_EQ(r.status, 0) << r.err.toStdString();
        EXPECT_TRUE(r.out.contains(QStringLiteral("MARTA GUARDADA"))) << r.out.toStdString();
    }
    // The demo directory is shared with the tests that follow.
    QFile::remove(recusado);

    // What --assinaturas-importar reads: a regular file, not a device or a pipe.
    const QString fifo = workDir() + QStringLiteral("/assinaturas.fifo");
    // mkfifo fails when the name is already taken.
    QFile::remove(fifo);
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    // Opening a FIFO that has no writer blocks, and /dev/zero never comes to an end. The program
    // must therefore look at the kind of file before reading; if that order were lost, this loop
    // would hang and not merely fail.
    for (const QString& origem : {fifo, QStringLiteral("/dev/zero")}) {
        r = runCli({QStringLiteral("--demo"), QStringLiteral("--assinaturas-importar"), origem});
        EXPECT_EQ(r.status, 2) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(QStringLiteral("não é um arquivo comum"))) << r.err.toStdString();
    }
}

// A trigger refuses Quadro 3's row: a run of every statement publishes none of them,
// and all once the refusal is gone.
TEST_F(QuadrosPublicacaoCli, ARunPublishesAllItsStatementsOrNone)
{
    // The second quarter is published by no other test here, so its rows can be counted without
    // those of T1 getting in the way.
    const QStringList todosT2{
        QStringLiteral("--demo"), QStringLiteral("--quadro"),   QStringLiteral("todos"),    QStringLiteral("--periodo"),
        QStringLiteral("T2"),     QStringLiteral("--publicar"), QStringLiteral("--sessao"), sessao("SAUDE")};
    // The demo database is made by its first run.
    CliRun r =
        runCli({QStringLiteral("--demo"), QStringLiteral("--quadro"), QStringLiteral("1"), QStringLiteral("--periodo"),
                QStringLiteral("T1"), QStringLiteral("--formato"), QStringLiteral("json")});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    const auto demo = [] {
        return fb::Attachment::attach(fb::ConnectParams{demoDatabase(), QStringLiteral("SYSDBA"), {}});
    };
    {
        // The block limits the attachment's life, so it is gone before the program opens the same
        // database.
        fb::Attachment att = demo();
        // The exception comes first because the trigger's body refers to it; below they are
        // dropped in the reverse order for the same reason.
        att.execute(QStringLiteral("CREATE EXCEPTION E_RECUSA_Q3 'quadro 3 recusado'"));
        // Fires on insert and on update, so the refusal does not depend on how the program writes
        // the row. STARTING WITH is needed because CODIGOREL carries a suffix, as in 'QUADRO
        // 1_SAÚDE'.
        att.execute(QStringLiteral("CREATE TRIGGER T_RECUSA_Q3 FOR TAB_TRANSP_WEB ACTIVE BEFORE INSERT OR UPDATE "
                                   "POSITION 9 AS BEGIN IF (NEW.CODIGOREL STARTING WITH 'QUADRO 3') THEN "
                                   "EXCEPTION E_RECUSA_Q3; END"));
    }
    // Periods of the second quarter begin with "2 ", so the T1 rows of other tests stay out of the
    // count.
    const auto publicadosT2 = [&] {
        fb::Attachment att = demo();
        return att.query(QStringLiteral("SELECT CODIGOREL FROM TAB_TRANSP_WEB WHERE PERIODO STARTING WITH '2 '"));
    };
    r = runCli(todosT2);
    EXPECT_NE(r.status, 0);
    // No newline left after trimming means a single line of message, even though the run covered
    // several statements.
    EXPECT_EQ(r.err.trimmed().count(QLatin1Char('\n')), 0) << r.err.toStdString();
    EXPECT_TRUE(publicadosT2().empty()) << "Quadros 1 and 2 were not published without 3 and 5";
    {
        fb::Attachment att = demo();
        att.execute(QStringLiteral("DROP TRIGGER T_RECUSA_Q3"));
        att.execute(QStringLiteral("DROP EXCEPTION E_RECUSA_Q3"));
    }
    // The very same arguments as before, so the removed trigger is the only difference between the
    // two runs.
    r = runCli(todosT2);
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    // One row each for Quadros 1, 2, 3 and 5.
    EXPECT_EQ(publicadosT2().size(), 4u);
}

// A database shared by entities 1 and 3. Quadro 1 of the first quarter: entity 1
// collected 500.00 and entity 3 300.00 of own taxes on 31/03/2025 (one CONDIA_TCE row
// each). SENHA holds, for each entity, SAUDE (login of the session, may publish, CPF
// 111.111.111-11) and JOAO (CPF 999.999.999-99), which a "%" name matched before.
TEST_F(QuadrosPublicacaoCli, EachEntityPublishesToItsOwnRowAndTheConsolidatedSetIsRefused)
{
    // A database of its own instead of the demo one, as the test needs two entities and users it
    // has written itself.
    velmora::testing::TempDatabase db(QStringLiteral("cli-pub-entidades"));
    suitedb::SchemaOptions shared;
    shared.sharedDatabase = true;
    suitedb::applySchema(db.att(), shared);
    // Ciphers CODIGO and PERMISSAO below and is handed to the program in VELMORA_CHAVE_SENHA; the
    // two must agree for the program to read these columns.
    const QByteArray chave = "K3Y9";
    const auto cifrado = [&](const QByteArray& texto) { return velmora::testing::cipheredText(texto, chave); };
    // All flags are 'N' except the one at index 19, so a publication that goes through cannot owe
    // it to some other right.
    QByteArray permissao(30, 'N');
    permissao[19] = 'S';
    // Counts on across both entities, giving keys 1 to 4; restarting it for each entity would
    // repeat PK_SENHA.
    int pk = 0;
    for (const auto& [entidade, nome] : {std::pair{1, "ENTIDADE UM"}, std::pair{3, "ENTIDADE TRÊS"}}) {
        db.att().execute(QStringLiteral("INSERT INTO CADCLI (DB, CLNT1, MEXER, TRANSP_WEB) VALUES (?, ?, '2025', 'S')"),
                         {entidade, QString::fromUtf8(nome)});
        db.att().execute(QStringLiteral("INSERT INTO CONDIA_TCE (DB, CODRE, BALCO, DATAE, IE, DEBIT, CREDI) VALUES "
                                        "(?, '11130311', '621200000', '2025-03-31', 1, 0, ?)"),
                         {entidade, entidade == 1 ? 500 : 300});
        for (const auto& [login, cpf] : {std::pair{"SAUDE", "111.111.111-11"}, std::pair{"JOAO", "999.999.999-99"}})
            db.att().execute(QStringLiteral("INSERT INTO SENHA (PK_SENHA, DB, CODIGO, LOGIN, NOME, CPF, PERMISSAO) "
                                            "VALUES (?, ?, ?, ?, ?, ?, ?)"),
                             {++pk, entidade, cifrado(login), QString::fromLatin1(login), QString::fromLatin1(login),
                              QString::fromLatin1(cpf), cifrado(permissao)});
    }
    // Gives up the test's own attachment before the program opens the database; later queries
    // attach again through db.params().
    db.att().detach();
    // This local path hides the fixture's sessao() for the rest of the test. The name "%" would
    // match every user if taken as a LIKE pattern, JOAO included, while the login singles out
    // SAUDE; the CPF check at the end tells which one was used.
    const QString sessao = writeFile(QStringLiteral("entidades.sessao"),
                                     "LoginUsuario=SAUDE\nNomeUsuario=%\nCodigoUsuario=1\nSituacaoAcesso=A\n"
                                     "PermissaoModulo=T\nLoginSenha=SAUDE\n");
    // Not runCli's environment: the key is set here, and the database is named with --banco
    // instead of --demo.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("VELMORA_HOME"), workDir() + QStringLiteral("/home-empty"));
    env.insert(QStringLiteral("TMPDIR"), workDir() + QStringLiteral("/tmp"));
    env.insert(QStringLiteral("VELMORA_CHAVE_SENHA"), QString::fromLatin1(chave));
    // Statement, period and session are fixed, so the runs differ in nothing but the entity.
    const auto publica = [&](const QString& entidade) {
        return velmora::testing::runProgram(QStringLiteral(VELMORA_QUADROS_BIN),
                                            {QStringLiteral("--banco"), db.path(), QStringLiteral("--quadro"),
                                             QStringLiteral("1"), QStringLiteral("--periodo"), QStringLiteral("T1"),
                                             QStringLiteral("--publicar"), QStringLiteral("--sessao"), sessao,
                                             QStringLiteral("--entidade"), entidade},
                                            env);
    };
    const auto linhas = [&](const QString& sql) {
        fb::Attachment att = fb::Attachment::attach(db.params());
        return att.query(sql);
    };

    // Comes before the runs for single entities, because the check that follows needs the table
    // still empty.
    CliRun r = publica(QStringLiteral("todas"));
    EXPECT_EQ(r.status, 9) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(QStringLiteral("consolidado"))) << r.err.toStdString();
    EXPECT_EQ(r.err.trimmed().count(QLatin1Char('\n')), 0) << r.err.toStdString();
    EXPECT_TRUE(linhas(QStringLiteral("SELECT DB FROM TAB_TRANSP_WEB")).empty()) << "the refusal publishes nothing";

    // The consolidated set printed is headed as the consolidated set, no single entity's.
    const QString pasta = workDir() + QStringLiteral("/consolidado/");
    QDir().mkpath(pasta);
    // Only publishing the consolidated set is refused. Printing it works, here without a session,
    // and the program names the file itself inside the directory given to --saida.
    r = velmora::testing::runProgram(QStringLiteral(VELMORA_QUADROS_BIN),
                                     {QStringLiteral("--banco"), db.path(), QStringLiteral("--quadro"),
                                      QStringLiteral("1"), QStringLiteral("--periodo"), QStringLiteral("T1"),
                                      QStringLiteral("--formato"), QStringLiteral("pdf"), QStringLiteral("--entidade"),
                                      QStringLiteral("todas"), QStringLiteral("--saida"), pasta},
                                     env);
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    const QString consolidado = pdfText(pasta + QStringLiteral("quadro1-T1-2025-consolidado.pdf"));
    EXPECT_TRUE(consolidado.contains(QStringLiteral("CONSOLIDADO - ENTIDADES 1, 3"))) << consolidado.toStdString();
    EXPECT_FALSE(consolidado.contains(QStringLiteral("ENTIDADE UM"))) << consolidado.toStdString();

    // Two runs for the same statement and period: if the second replaced the row of the first, one
    // row would be left instead of two.
    for (const char* entidade : {"1", "3"}) {
        r = publica(QString::fromLatin1(entidade));
        ASSERT_EQ(r.status, 0) << entidade << ": " << r.err.toStdString();
    }
    const auto portal = linhas(QStringLiteral("SELECT DB, PDF FROM TAB_TRANSP_WEB ORDER BY DB"));
    ASSERT_EQ(portal.size(), 2u);
    // In the order of the DB column, as both queries sort by it, so index i means the same entity
    // in portal, in log and here.
    const std::pair<int, const char*> cabecalhos[] = {{1, "ENTIDADE UM"}, {3, "ENTIDADE TRÊS"}};
    for (std::size_t i = 0; i < portal.size(); ++i) {
        EXPECT_EQ(fb::toInt64(portal[i][QStringLiteral("DB")]), cabecalhos[i].first);
        const QString pdf = writeFile(QStringLiteral("entidade%1.pdf").arg(cabecalhos[i].first),
                                      std::get<fb::Binary>(portal[i][QStringLiteral("PDF")]).bytes);
        EXPECT_TRUE(pdfText(pdf).contains(QString::fromUtf8(cabecalhos[i].second))) << pdfText(pdf).toStdString();
    }
    // The audit entries carry the entity published and the CPF of the session's login.
    const auto log = linhas(QStringLiteral("SELECT DB, CPF FROM LOG_DB WHERE TABELA = 'TAB_TRANSP_WEB' ORDER BY DB"));
    // Guards the loop below, which indexes cabecalhos by position and would run past its two
    // entries if there were more rows.
    ASSERT_EQ(log.size(), 2u);
    for (std::size_t i = 0; i < log.size(); ++i) {
        EXPECT_EQ(fb::toInt64(log[i][QStringLiteral("DB")]), cabecalhos[i].first);
        EXPECT_EQ(log[i].toString(QStringLiteral("CPF")), QStringLiteral("111.111.111-11"));
    }
}

}  // namespace
