/*
 * Runs YearDatabase against real database files in a temporary installation and checks what a
 * start yields: the connection, the scoped client record, the messages and the masked parameters.
 * A test usually writes the settings file, creates the year's database, builds a new YearDatabase
 * and starts it with a session, in that order, because the start looks for what the earlier steps
 * left on disk. The fixture owns the folder, the databases and the object under test. The process
 * environment and the current YearDatabase pointer are shared beyond a single object, so the
 * fixture clears the variables it uses before and after a test.
 */
#include "config/ConfigFolder.h"
#include "data/TrataErros.h"
#include "data/YearDatabase.h"
#include "platform/error/Error.h"

#include "ClientFixture.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

using namespace velmora;
using data::SessionContext;
using data::YearDatabase;
using velmora::UserMessage;

namespace {

// Defaults give a session that start() admits. Tests vary the entity number, where an empty string
// means no entity, or the permission, where "t" is refused although "T" passes.
SessionContext sessao(const QString& numeroDB, const QString& permissao = QStringLiteral("T"))
{
    SessionContext c;
    c.LoginUsuario = QStringLiteral("jsilva");
    c.NomeUsuario = QStringLiteral("José da Silva");
    c.CodigoUsuario = QStringLiteral("17");
    c.SituacaoAcesso = QStringLiteral("A");
    c.PermissaoModulo = permissao;
    c.NumeroDB = numeroDB;
    return c;
}

// An installation in a folder of its own: VELMORA_HOME with its settings file in
// local mode, and the year's databases under dados/ARQ<year>/.
class Instalacao : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Stops here if the folder could not be created, since the paths below are built from it.
        ASSERT_TRUE(home_.isValid());
        qputenv("VELMORA_HOME", home_.path().toUtf8());
        // Credentials inherited from the developer's shell or the build machine would otherwise
        // take the place of those in the settings file.
        qunsetenv("VELMORA_DB_USER");
        qunsetenv("VELMORA_DB_PASSWORD");
        // The trailing slash matters: later code appends "ARQ2025/..." directly to this string.
        dados_ = home_.path() + QStringLiteral("/dados/");
    }
    void TearDown() override
    {
        dm_.reset();  // detaches before the databases go
        bases_.clear();
        qunsetenv("VELMORA_HOME");
        qunsetenv("VELMORA_DB_USER");
        qunsetenv("VELMORA_DB_PASSWORD");
    }

    // Replaces the whole settings file, so a second call in one test drops the earlier year. The
    // argument must be empty or end in a line break, because the path entry is appended straight
    // after it: "Ano=2025\r\n" gives a section with Ano first and Caminho_Base_Dados second.
    void configura(const QByteArray& vorn)
    {
        QFile f(home_.path() + QStringLiteral("/VORN.INI"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("[VORN]\r\n" + vorn + "Caminho_Base_Dados=" + dados_.toUtf8() + "\r\n");
    }

    // The year's database, a shared one with entities 3 and 5.
    velmora::testing::CopiaSuite& base(int ano)
    {
        suitedb::SchemaOptions o;
        o.sharedDatabase = true;
        // Both %1 markers take the same value, so 2025 gives ARQ2025/VORN2025.FDB.
        const QString caminho = dados_ + QStringLiteral("ARQ%1/VORN%1.FDB").arg(ano);
        // Held by pointer so that the returned reference stays valid when a later call makes the
        // vector grow.
        bases_.push_back(std::make_unique<velmora::testing::CopiaSuite>(o, caminho));
        velmora::testing::CopiaSuite& b = *bases_.back();
        // Two entities are needed for scoping to show: with a single one, a query lacking its
        // filter would return the same row.
        for (const auto& [db, nome] : {std::pair{3, "ENTIDADE TRES"}, std::pair{5, "ENTIDADE CINCO"}}) {
            b.att().execute(QStringLiteral("INSERT INTO CADCLI (DB, MEXER, CLNT1, ORDCRE) VALUES (?, ?, ?, 'N')"),
                            {db, QString::number(ano), QString::fromLatin1(nome)});
            b.att().execute(QStringLiteral("INSERT INTO LOGO (PK_LOGO, DB, MOSTRA) VALUES (-1, ?, 'S')"), {db});
        }
        // The blanks around S are deliberate; the parameter test expects the value back without
        // them.
        b.att().execute(QStringLiteral("INSERT INTO CONFIG_VORN (PK_CONFIG_VORN, DB, MODULO, PARAMETRO, VALOR) "
                                       "VALUES (-1, 3, 'CONTABIL', 'RECEITA_DETALHE', ' S ')"));
        return b;
    }

    // Builds the new object before the previous one is destroyed, so two exist for a moment.
    // References from an earlier call dangle afterwards.
    YearDatabase& novoDm()
    {
        dm_ = std::make_unique<YearDatabase>();
        return *dm_;
    }

    // Declared before the databases and the module, hence destroyed after them, so the folder
    // outlives the files in use.
    QTemporaryDir home_{velmora::testing::testTmpDir() + QStringLiteral("/yearDatabase-XXXXXX")};
    QString dados_;
    std::vector<std::unique_ptr<velmora::testing::CopiaSuite>> bases_;
    std::unique_ptr<YearDatabase> dm_;
};

const UserMessage kBaseNaoEncontrada{
    QStringLiteral("Erro na Base de Dados"),
    QStringLiteral("Base de Dados do sistema não encontrada !!! O Sistema será finalizado."), UserMessage::Icon::Error};

}  // namespace

TEST_F(Instalacao, SessionNumberScopesTheClientRecord)
{
    configura("Ano=2025\r\n");
    base(2025);
    YearDatabase& m = novoDm();
    const data::StartResult r = m.start(sessao(QStringLiteral("3")));
    ASSERT_TRUE(r.ok);
    EXPECT_TRUE(r.mensagens.empty());
    EXPECT_EQ(m.connection().params().database, dados_ + QStringLiteral("ARQ2025/VORN2025.FDB"));
    EXPECT_EQ(m.connection().params().charset, QStringLiteral("UTF8"));
    ASSERT_TRUE(m.clientRecord());
    EXPECT_EQ(m.clientRecord()->db(), 3);
    EXPECT_EQ(m.clientRecord()->clientName(), QStringLiteral("ENTIDADE TRES"));
    EXPECT_EQ(data::currentYearDatabase(), &m);
    EXPECT_EQ(data::filterByDb(QStringLiteral("A"), QStringLiteral("WHERE")), QStringLiteral("  WHERE A.DB = 3 "));
    EXPECT_EQ(m.parameter(QStringLiteral("CONTABIL"), QStringLiteral("RECEITA_DETALHE")), QStringLiteral("S"));
    EXPECT_EQ(m.userName(), QStringLiteral("José da Silva"));
    EXPECT_EQ(m.userCode(), QStringLiteral("17"));
    EXPECT_EQ(m.sessionLogin(), m.sessionEmpresa());

    // Report headers print only the entity's own rows.
    m.loadClient();
    // base() inserted a row for entity 3 and one for entity 5, so a count of 1 shows that the
    // filter was applied.
    EXPECT_EQ(m.clientTable().recordCount(), 1);
    EXPECT_EQ(m.clientTable().asString(QStringLiteral("CLNT1")), QStringLiteral("ENTIDADE TRES"));
    EXPECT_EQ(m.clientTable().asString(QStringLiteral("MEXER")), QStringLiteral("2025"));
    m.loadLogo();
    EXPECT_EQ(m.logoTable().recordCount(), 1);
    EXPECT_EQ(m.logoTable().asString(QStringLiteral("MOSTRA")), QStringLiteral("S"));
}

TEST_F(Instalacao, EmptySessionNumberLeavesTheRecordUnscoped)
{
    configura("Ano=2025\r\n");
    base(2025);
    YearDatabase& m = novoDm();
    ASSERT_TRUE(m.start(sessao(QString())).ok);
    // -1 marks a record without an entity; the filter then becomes an empty string and both
    // queries carry no WHERE clause.
    EXPECT_EQ(m.clientRecord()->db(), -1);
    EXPECT_EQ(data::filterByDb(QStringLiteral("A"), QStringLiteral("WHERE")), QString());
    EXPECT_EQ(m.clientSql(), QStringLiteral("select * from CADCLI"));
    EXPECT_EQ(m.logoSql(), QStringLiteral("select * from LOGO"));
}

TEST_F(Instalacao, MissingDatabaseEndsWithItsMessage)
{
    struct Caso {
        QByteArray vorn;
        const char* porque;
    };
    for (const Caso& c : {Caso{"", "no Ano: VORN2005.FDB"}, Caso{"Ano=2024\r\n", "VORN2024.FDB does not exist"}}) {
        configura(c.vorn);
        YearDatabase& m = novoDm();
        const data::StartResult r = m.start(sessao(QStringLiteral("3")));
        EXPECT_FALSE(r.ok) << c.porque;
        // Must be an assertion that stops the test, because front() on an empty list is undefined.
        ASSERT_EQ(r.mensagens.size(), 1u) << c.porque;
        EXPECT_EQ(r.mensagens.front(), kBaseNaoEncontrada) << c.porque;
        EXPECT_FALSE(m.connection().connected());
        // No record exists when the database is missing, unlike a refused session, which leaves an
        // unscoped one behind.
        EXPECT_EQ(m.clientRecord(), nullptr);
    }
    // Without Ano the file is VORN2005.FDB, while the folder codes place the empty
    // year: dados/ARQ/.
    configura("");
    suitedb::SchemaOptions o;
    o.sharedDatabase = true;
    // Created by hand because base() puts the same year in folder and file name, while here the
    // folder has none.
    velmora::testing::CopiaSuite semAno(o, dados_ + QStringLiteral("ARQ/VORN2005.FDB"));
    semAno.att().execute(QStringLiteral("INSERT INTO CADCLI (DB, MEXER, CLNT1, ORDCRE) VALUES (3, '2005', 'X', 'N')"));
    EXPECT_TRUE(novoDm().start(sessao(QString())).ok);
    // semAno is a local and goes before TearDown runs, so the module has to detach here first.
    dm_.reset();
}

TEST_F(Instalacao, RefusedSessionEndsWithTheSessionMessages)
{
    configura("Ano=2025\r\n");
    // The database must exist even though the session is refused: loading comes before the
    // admission check, and without the file the missing-database message would appear instead.
    base(2025);
    struct Caso {
        std::optional<SessionContext> contexto;
        const char* porque;
    };
    SessionContext semLogin = sessao(QStringLiteral("3"));
    semLogin.SituacaoAcesso = QStringLiteral("F");
    for (const Caso& c : {Caso{sessao(QStringLiteral("3"), QStringLiteral("t")), "permission t"},
                          Caso{semLogin, "not signed in"}, Caso{std::nullopt, "no context"}}) {
        YearDatabase& m = novoDm();
        const data::StartResult r = m.start(c.contexto);
        EXPECT_FALSE(r.ok) << c.porque;
        // Compares with admitSession() rather than fixed texts, so rewording a message there does
        // not break this test.
        EXPECT_EQ(r.mensagens, data::admitSession(c.contexto).mensagens) << c.porque;
        EXPECT_FALSE(r.mensagens.empty()) << c.porque;
        // Refused after the unscoped load: the record was never scoped.
        ASSERT_TRUE(m.clientRecord());
        EXPECT_EQ(m.clientRecord()->db(), -1) << c.porque;
    }
}

TEST_F(Instalacao, LoginFromSettingsOrEnvironmentAndNeverShown)
{
    // Written directly because configura() appends the path last, which would place it under the
    // second section.
    QFile f(home_.path() + QStringLiteral("/VORN.INI"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("[VORN]\r\nAno=2025\r\nCaminho_Base_Dados=" + dados_.toUtf8()
            + "\r\n[VELMORA]\r\nUsuario_Banco=SYSDBA\r\nSenha_Banco=segredo1\r\n");
    // Flushes the buffered text to disk before start() reads the file.
    f.close();
    base(2025);

    YearDatabase& m = novoDm();
    ASSERT_TRUE(m.start(sessao(QString())).ok);
    EXPECT_EQ(m.connection().params().user, QStringLiteral("SYSDBA"));
    EXPECT_EQ(m.connection().params().password, QStringLiteral("segredo1"));
    const QString mostrado = data::parametrosMascarados(m.conexaoPrincipal());
    EXPECT_FALSE(mostrado.contains(QStringLiteral("segredo1")));
    EXPECT_FALSE(mostrado.contains(QStringLiteral("SYSDBA")));
    EXPECT_TRUE(mostrado.contains(QStringLiteral("DataBase=") + dados_ + QStringLiteral("ARQ2025/VORN2025.FDB")));

    // The embedded engine checks no password, and the user must be one with rights.
    qputenv("VELMORA_DB_USER", "sysdba");
    qputenv("VELMORA_DB_PASSWORD", "ci-secret");
    YearDatabase& m2 = novoDm();
    ASSERT_TRUE(m2.start(sessao(QString())).ok);
    // The file still says SYSDBA, so the lower-case name proves that the environment takes
    // precedence.
    EXPECT_EQ(m2.connection().params().user, QStringLiteral("sysdba"));
    EXPECT_EQ(m2.connection().params().password, QStringLiteral("ci-secret"));
}

TEST_F(Instalacao, PreviousYearConnection)
{
    configura("Ano=2025\r\n");
    base(2025);
    YearDatabase& m = novoDm();
    ASSERT_TRUE(m.start(sessao(QString())).ok);
    // Nothing opens it at start; without last year's database it cannot open.
    EXPECT_FALSE(m.previousYearConnection().connected());
    // Caught by hand instead of with EXPECT_THROW because the messages inside the exception are
    // checked too.
    try {
        m.previousYearConnection().open();
        FAIL() << "opened a missing database";
    } catch (const data::StartFailure& f) {
        ASSERT_EQ(f.mensagens().size(), 1u);
        EXPECT_EQ(f.mensagens().front(), kBaseNaoEncontrada);
    }
    // The same connection object opens once the file exists, so an earlier failure must not stick.
    // The year is the configured one less one: 2025 gives 2024.
    base(2024);
    m.previousYearConnection().open();
    EXPECT_TRUE(m.previousYearConnection().connected());
    EXPECT_EQ(m.previousYearConnection().params().database, dados_ + QStringLiteral("ARQ2024/VORN2024.FDB"));
    m.previousYearConnection().close();

    // The module started with 2025, yet the next open must fail on "abc": the year is read from
    // the settings again at open, not remembered from the start.
    configura("Ano=abc\r\n");
    EXPECT_THROW(m.previousYearConnection().open(), ConversionError);
}

TEST_F(Instalacao, ModuleCode)
{
    EXPECT_EQ(YearDatabase::moduleName(), QStringLiteral("VELMORA"));
    EXPECT_FALSE(novoDm().publishWithoutAsking);
}
