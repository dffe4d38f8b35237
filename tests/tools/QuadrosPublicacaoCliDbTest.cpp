// velmora-quadros preparing signatures and publishing, as a user runs it on its own
// demo database: the signature file in and out, the printed blocks, the publication
// with its refusals and their exit statuses.

#include "RunProgram.h"
#include "TempDatabase.h"
#include "platform/firebird/Firebird.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

using namespace velmora;

namespace {

using CliRun = velmora::testing::ProgramRun;

QString workDir()
{
    return velmora::testing::testTmpDir() + QStringLiteral("/cli-publicacao");
}

QString demoDatabase()
{
    return workDir() + QStringLiteral("/demo/VORN2025.FDB");
}

CliRun runCli(const QStringList& args)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("VELMORA_DEMO_DIR"), workDir() + QStringLiteral("/demo"));
    env.insert(QStringLiteral("VELMORA_HOME"), workDir() + QStringLiteral("/home-empty"));
    env.insert(QStringLiteral("TMPDIR"), workDir() + QStringLiteral("/tmp"));
    env.remove(QStringLiteral("VELMORA_CHAVE_SENHA"));
    return velmora::testing::runProgram(QStringLiteral(VELMORA_QUADROS_BIN), args, env);
}

QString writeFile(const QString& name, const QByteArray& bytes)
{
    const QString path = workDir() + QLatin1Char('/') + name;
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
    return path;
}

QString pdfText(const QString& pdf)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

class QuadrosPublicacaoCli : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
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
    static QString sessao(const char* login)
    {
        return workDir() + QStringLiteral("/%1.sessao").arg(QLatin1String(login));
    }
};

TEST_F(QuadrosPublicacaoCli, SignaturesSetUpFromAFilePrintOnTheStatement)
{
    const QString file = writeFile(QStringLiteral("assinaturas.json"), R"({"assinaturas": [{"entidade": "0",
        "esquerda": {"mostrar": true, "nome": "JOSÉ DA SILVA", "cpf": "111.222.333-44", "cargo": "PREFEITO", "papel": "AUTORIDADE"},
        "centro": {"mostrar": false, "nome": "NÃO IMPRESSO"},
        "direita": {"mostrar": true, "nome": "ANA SOUZA", "cpf": "", "cargo": "CONTADORA", "papel": "CONTADOR"}}]})");
    CliRun r = runCli({QStringLiteral("--demo"), QStringLiteral("--assinaturas-importar"), file});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(QStringLiteral("1 entidade"))) << r.err.toStdString();

    const QString pdf = workDir() + QStringLiteral("/q3.pdf");
    r = runCli({QStringLiteral("--demo"), QStringLiteral("--quadro"), QStringLiteral("3"), QStringLiteral("--periodo"),
                QStringLiteral("T1"), QStringLiteral("--formato"), QStringLiteral("pdf"), QStringLiteral("--saida"),
                pdf});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    const QString text = pdfText(pdf);
    for (const char* shown : {"JOSÉ DA SILVA", "111.222.333-44", "PREFEITO", "ANA SOUZA", "CONTADORA"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(shown))) << shown;
    EXPECT_FALSE(text.contains(QStringLiteral("NÃO IMPRESSO")));

    r = runCli({QStringLiteral("--demo"), QStringLiteral("--assinaturas-exportar"), QStringLiteral("-")});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("\"nome\": \"JOSÉ DA SILVA\""))) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("\"papel\": \"CONTADOR\"")));

    const QString bad = writeFile(QStringLiteral("ruim.json"), R"({"assinaturas": [{"entidade": "PREFEITURA"}]})");
    r = runCli({QStringLiteral("--demo"), QStringLiteral("--assinaturas-importar"), bad});
    EXPECT_EQ(r.status, 2);
    EXPECT_TRUE(r.err.contains(QStringLiteral("Arquivo de assinaturas inválido"))) << r.err.toStdString();
}

TEST_F(QuadrosPublicacaoCli, PublishesAfterThePermissionAndPeriodChecks)
{
    const QStringList t1{QStringLiteral("--demo"),    QStringLiteral("--quadro"), QStringLiteral("1"),
                         QStringLiteral("--periodo"), QStringLiteral("T1"),       QStringLiteral("--publicar")};
    struct Refusal {
        const char* label;
        QStringList args;
        int status;
        const char* message;
    };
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
    auto portalRows = [] {
        fb::Attachment att = fb::Attachment::attach(fb::ConnectParams{demoDatabase(), QStringLiteral("SYSDBA"), {}});
        return att.query(QStringLiteral("SELECT CODIGOREL, PERIODO, PDF FROM TAB_TRANSP_WEB"));
    };
    EXPECT_TRUE(portalRows().empty()) << "a refusal publishes nothing";

    // Dates of the first quarter, given as dates, publish under that quarter's label.
    const CliRun r =
        runCli({QStringLiteral("--demo"), QStringLiteral("--quadro"), QStringLiteral("1"), QStringLiteral("--inicio"),
                QStringLiteral("01/01/2025"), QStringLiteral("--fim"), QStringLiteral("31/03/2025"),
                QStringLiteral("--publicar"), QStringLiteral("--sessao"), sessao("SAUDE")});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    const auto rows = portalRows();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows.front().toString(QStringLiteral("CODIGOREL")), QStringLiteral("QUADRO 1_SAÚDE"));
    EXPECT_EQ(rows.front().toString(QStringLiteral("PERIODO")), QStringLiteral("1 - Janeiro - Fevereiro - Março"));
    const QString pdf =
        writeFile(QStringLiteral("publicado.pdf"), std::get<fb::Binary>(rows.front()[QStringLiteral("PDF")]).bytes);
    EXPECT_TRUE(pdfText(pdf).contains(QStringLiteral("Receitas de Impostos"))) << pdfText(pdf).toStdString();
    EXPECT_TRUE(QDir(workDir() + QStringLiteral("/tmp")).isEmpty()) << "the temporary PDF is gone";
}

TEST_F(QuadrosPublicacaoCli, TheChartPageIsPublishedWhenAsked)
{
    const CliRun r = runCli({QStringLiteral("--demo"), QStringLiteral("--quadro"), QStringLiteral("5"),
                             QStringLiteral("--periodo"), QStringLiteral("T1"), QStringLiteral("--publicar"),
                             QStringLiteral("--grafico"), QStringLiteral("--sessao"), sessao("SAUDE")});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    fb::Attachment att = fb::Attachment::attach(fb::ConnectParams{demoDatabase(), QStringLiteral("SYSDBA"), {}});
    const auto rows = att.query(
        QStringLiteral("SELECT PDF FROM TAB_TRANSP_WEB WHERE CODIGOREL = 'QUADRO 5_SAÚDE' AND PERIODO LIKE '1 %'"));
    ASSERT_EQ(rows.size(), 1u);
    const QString pdf =
        writeFile(QStringLiteral("publicado-q5.pdf"), std::get<fb::Binary>(rows.front()[QStringLiteral("PDF")]).bytes);
    const QString text = pdfText(pdf);
    EXPECT_TRUE(text.contains(QStringLiteral("Aplicação em saúde, exercício de 2025"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("1º trimestre"))) << text.toStdString();
}

}  // namespace
