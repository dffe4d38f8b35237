// Publication to TAB_TRANSP_WEB on a real Firebird database: embedded here, and the
// test server when built as publication_server_test (VELMORA_SERVER_TEST). The
// statement printed is Quadro 1 of the print fixture (PrintFixture.cpp lists the
// journal rows behind each amount); the stored PDF's text is checked for its title,
// its period and the stored signature names.

#include "publication/PortalPublication.h"
#include "publication/SignatureBlocks.h"
#include "publication/XmlStore.h"

#include "PrintFixture.h"
#include "TempDatabase.h"
#include "TestFiles.h"
#include "platform/cipher/TextCipher.h"
#include "statements/print/QuadroReport.h"
#include "suitedb/SuiteDatabase.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QUuid>

#include <gtest/gtest.h>

using velmora::testing::pdfText;

using namespace velmora;
using namespace velmora::publication;
using namespace velmora::statements;
using namespace velmora::statements::printtest;

namespace {

const QByteArray kChave = "K3Y9";
const QString kLogin = QStringLiteral("MARIA SILVA");

QString win1252(const QByteArray& bytes)
{
    QStringDecoder d("windows-1252");
    return d.decode(bytes);
}

// A permission text whose 20th character is `direito`.
QByteArray permissao(char direito)
{
    QByteArray p(30, 'N');
    p[19] = direito;
    return p;
}

class Publicacao : public ::testing::Test {
protected:
    void SetUp() override
    {
#ifdef VELMORA_SERVER_TEST
        const QString server = qEnvironmentVariable("VELMORA_TEST_SERVER");
        const QString password = qEnvironmentVariable("VELMORA_TEST_SERVER_PASSWORD");
        if (server.isEmpty() || password.isEmpty())
            GTEST_SKIP() << "no test server: start one with scripts/fbserver.sh start";
        QString dir = qEnvironmentVariable("VELMORA_TEST_SERVER_DIR");
        if (dir.isEmpty())
            dir = velmora::testing::testTmpDir();
        params_ = fb::ConnectParams{server + QLatin1Char(':') + dir + QStringLiteral("/pub-")
                                        + QUuid::createUuid().toString(QUuid::Id128).left(12) + QStringLiteral(".fdb"),
                                    QStringLiteral("SYSDBA"), password};
        att_ = fb::Attachment::create(params_);
#else
        db_ = std::make_unique<velmora::testing::TempDatabase>(QStringLiteral("publicacao"));
        params_ = db_->params();
        att_ = fb::Attachment::attach(params_);
#endif
        prepareDatabase(att_);
        att_.execute(QStringLiteral("UPDATE CADCLI SET TRANSP_WEB = 'S'"));
        addUser(kLogin, 'S');
        addUser(QStringLiteral("CONSULTA"), 'N');

        tmp_ = velmora::testing::testTmpDir() + QStringLiteral("/pubtmp-")
               + QUuid::createUuid().toString(QUuid::Id128).left(8);
        QDir().mkpath(tmp_);
        oldTmp_ = qgetenv("TMPDIR");
        qputenv("TMPDIR", QFile::encodeName(tmp_));
    }

    void TearDown() override
    {
        // A skipped or failed SetUp leaves no folder: QDir("") would be the working folder.
        if (!tmp_.isEmpty()) {
            qputenv("TMPDIR", oldTmp_);
            QDir(tmp_).removeRecursively();
        }
        if (att_.isConnected()) {
#ifdef VELMORA_SERVER_TEST
            att_.dropDatabase();
#else
            att_.detach();
#endif
        }
    }

    void addUser(const QString& login, char direito)
    {
        att_.execute(QStringLiteral("INSERT INTO SENHA (PK_SENHA, CODIGO, LOGIN, PERMISSAO) VALUES (-1, ?, ?, ?)"),
                     {win1252(cipher::encipherText(login.toLatin1(), kChave)), login,
                      win1252(cipher::encipherText(permissao(direito), kChave))});
    }

    // Prints Quadro 1 for the first quarter (January to March of the fixture journal).
    std::unique_ptr<QuadroReport> printed()
    {
        // Entity 1's stored signatures, as the programs apply them.
        static struct : PrintSteps {
            void applySignatures(QuadroReport& q) override
            {
                applyStoredSignatures(q, {QString(), QStringLiteral("1"), false});
            }
        } signatures;
        auto m = std::make_unique<QuadroReport>(statementDef(1), params_);
        m->setSteps(&signatures);
        EXPECT_TRUE(
            buildAndPrint(*m, requestUpTo(kFimMarco), [](const report::PagedDocument&, const report::PdfOptions&) {}));
        return m;
    }

    PublicationRequest request(const QString& periodo = kReferencePeriodT1)
    {
        return publicationRequest(statementDef(1), requestUpTo(kFimMarco, periodo));
    }

    std::vector<fb::Row> portalRows()
    {
        return att_.query(QStringLiteral("SELECT CODIGO, EXERCICIO, ENTIDADE, GRUPO, SUBGRUPO, CODIGOREL, RELATORIO, "
                                         "ITEM, PERIODO, PDF FROM TAB_TRANSP_WEB ORDER BY CODIGO"));
    }

    static QByteArray pdfOf(const fb::Row& r)
    {
        return std::get<fb::Binary>(r[QStringLiteral("PDF")]).bytes;
    }

    bool tmpIsEmpty()
    {
        return QDir(tmp_).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden).isEmpty();
    }

    std::unique_ptr<velmora::testing::TempDatabase> db_;
    fb::ConnectParams params_;
    fb::Attachment att_;
    QString tmp_;
    QByteArray oldTmp_;
    const PublicationClient cliente_{QStringLiteral("2025"), QStringLiteral("1"), -1};
};

TEST_F(Publicacao, PermissionOfInstallationAndUser)
{
    EXPECT_TRUE(checkPublicationAllowed(att_, -1, kLogin, kChave).liberada);
    const auto usuario = checkPublicationAllowed(att_, -1, QStringLiteral("CONSULTA"), kChave);
    EXPECT_FALSE(usuario.liberada);
    EXPECT_TRUE(usuario.motivo.contains(QStringLiteral("não tem permissão"))) << usuario.motivo.toStdString();
    EXPECT_FALSE(checkPublicationAllowed(att_, -1, QStringLiteral("NINGUEM"), kChave).liberada);
    EXPECT_FALSE(checkPublicationAllowed(att_, -1, kLogin, "ABCD").liberada) << "another key deciphers nonsense";
    EXPECT_FALSE(checkPublicationAllowed(att_, -1, kLogin, QByteArray()).liberada);
    att_.execute(QStringLiteral("UPDATE CADCLI SET TRANSP_WEB = 'N'"));
    const auto portal = checkPublicationAllowed(att_, -1, kLogin, kChave);
    EXPECT_FALSE(portal.liberada);
    EXPECT_TRUE(portal.motivo.contains(QStringLiteral("TRANSP_WEB"))) << portal.motivo.toStdString();
}

TEST_F(Publicacao, FirstPublicationCreatesTheRowAndRepublicationReplacesItsPdf)
{
    // Signatures stored for entity 1 print in the published statement.
    {
        XmlStore store(att_);
        ds::MemTable t;
        loadSignatures(store, t, kSignatureDocument);
        EntidadeSignatures a;
        a.codEmpresa = QStringLiteral("1");
        a.blocos[Esquerda] = {true, QStringLiteral("JOÃO PREFEITO"), QStringLiteral("PREFEITO"),
                              QStringLiteral("111.111.111-11"), 1};
        a.blocos[Centro].mostra = false;
        a.blocos[Direita] = {true, QStringLiteral("MARIA CONTADORA"), QStringLiteral("CONTADORA"), QString(), 2};
        storeSignatures(t, a);
        store.save(t, kSignatureDocument);
    }
    auto m = printed();
    publishReport(*m, request(), att_, cliente_, {});
    auto rows = portalRows();
    ASSERT_EQ(rows.size(), 1u);
    const fb::Row& r = rows.front();
    const int codigo = r.toString(QStringLiteral("CODIGO")).toInt();
    EXPECT_GT(codigo, 0);
    EXPECT_EQ(r.toString(QStringLiteral("EXERCICIO")), QStringLiteral("2025"));
    EXPECT_EQ(r.toString(QStringLiteral("ENTIDADE")), QStringLiteral("1"));
    EXPECT_EQ(r.toString(QStringLiteral("GRUPO")), QStringLiteral("PRESTACAO"));
    EXPECT_EQ(r.toString(QStringLiteral("SUBGRUPO")), QStringLiteral("RELPRESTACAO"));
    EXPECT_EQ(r.toString(QStringLiteral("CODIGOREL")), QStringLiteral("QUADRO 1_SAÚDE"));
    EXPECT_EQ(r.toString(QStringLiteral("RELATORIO")), QStringLiteral("QUADRO 1 - RECEITAS DE IMPOSTOS"));
    EXPECT_EQ(r.toString(QStringLiteral("ITEM")), QStringLiteral("Anexos da Saúde - Audesp"));
    EXPECT_EQ(r.toString(QStringLiteral("PERIODO")), kReferencePeriodT1);
    const QByteArray first = pdfOf(r);
    ASSERT_TRUE(first.startsWith("%PDF-"));
    const QString text = pdfText(first);
    EXPECT_TRUE(text.contains(QStringLiteral("RECEITAS"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("01/01/2025"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("JOÃO PREFEITO"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("MARIA CONTADORA"))) << text.toStdString();
    EXPECT_TRUE(tmpIsEmpty());
    // The very PDF a save from the preview gives, apart from its creation time and identifier.
    auto comparable = [](QByteArray pdf) {
        static const QRegularExpression variable(QStringLiteral("/CreationDate ?\\(D:[^)]*\\)|/ID ?\\[[^\\]]*\\]"));
        return QString::fromLatin1(pdf).replace(variable, QStringLiteral("*"));
    };
    EXPECT_EQ(comparable(first), comparable(report::pdfBytes(m->layout(), m->pdfOptions())));

    // Republication in R$ 1000 replaces the document in the same row.
    m->unit = MoneyUnit::Mil;
    publishReport(*m, request(), att_, cliente_, {});
    rows = portalRows();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows.front().toString(QStringLiteral("CODIGO")).toInt(), codigo);
    EXPECT_NE(pdfOf(rows.front()), first);
    EXPECT_TRUE(pdfText(pdfOf(rows.front())).contains(QStringLiteral("1000")));

    // Another period is another document.
    publishReport(*m, request(QStringLiteral("2 - Abril - Maio - Junho")), att_, cliente_, {});
    EXPECT_EQ(portalRows().size(), 2u);
}

TEST_F(Publicacao, SharedDatabaseKeepsEachEntitysDocument)
{
    // A database shared by several entities: rows carry DB and PK_TAB_TRANSP_WEB.
    velmora::testing::TempDatabase shared(QStringLiteral("publicacao-shared"));
    suitedb::SchemaOptions options;
    options.sharedDatabase = true;
    suitedb::applySchema(shared.att(), options);
    PortalDocument d{QStringLiteral("2025"),
                     QStringLiteral("1"),
                     QStringLiteral("PRESTACAO"),
                     QStringLiteral("RELPRESTACAO"),
                     QStringLiteral("QUADRO 3_SAÚDE"),
                     QStringLiteral("QUADRO 3"),
                     kReferencePeriodT1,
                     QStringLiteral("Anexos da Saúde - Audesp"),
                     QByteArray("%PDF-db3"),
                     {},
                     {}};
    storeTranspWeb(shared.att(), d, 3, {});
    d.pdf = "%PDF-db4";
    storeTranspWeb(shared.att(), d, 4, {});
    d.pdf = "%PDF-db3-again";
    storeTranspWeb(shared.att(), d, 3, {});
    const auto rows =
        shared.att().query(QStringLiteral("SELECT DB, PK_TAB_TRANSP_WEB, PDF FROM TAB_TRANSP_WEB ORDER BY DB"));
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].toString(QStringLiteral("DB")), QStringLiteral("3"));
    EXPECT_EQ(pdfOf(rows[0]), QByteArray("%PDF-db3-again"));
    EXPECT_EQ(rows[1].toString(QStringLiteral("DB")), QStringLiteral("4"));
    EXPECT_EQ(pdfOf(rows[1]), QByteArray("%PDF-db4"));
    EXPECT_GT(rows[0].toString(QStringLiteral("PK_TAB_TRANSP_WEB")).toLongLong(), 0);

    // Without an entity number the placeholder -1 stays, as the suite writes it.
    d.entidade.clear();
    storeTranspWeb(shared.att(), d, -1, {});
    EXPECT_TRUE(shared.att()
                    .queryOne(QStringLiteral("SELECT 1 FROM TAB_TRANSP_WEB WHERE DB = -1 AND ENTIDADE IS NULL"))
                    .has_value());
    // ... and republishing it replaces that row rather than adding one.
    d.pdf = "%PDF-no-entity-again";
    storeTranspWeb(shared.att(), d, -1, {});
    const auto semEntidade =
        shared.att().query(QStringLiteral("SELECT PDF FROM TAB_TRANSP_WEB WHERE ENTIDADE IS NULL"));
    ASSERT_EQ(semEntidade.size(), 1u);
    EXPECT_EQ(pdfOf(semEntidade.front()), QByteArray("%PDF-no-entity-again"));
}

TEST_F(Publicacao, RowWithoutPeriodIsTakenOver)
{
    att_.execute(
        QStringLiteral("INSERT INTO TAB_TRANSP_WEB (CODIGO, EXERCICIO, ENTIDADE, GRUPO, SUBGRUPO, CODIGOREL, "
                       "RELATORIO) VALUES (0, '2025', '1', 'PRESTACAO', 'RELPRESTACAO', 'QUADRO 1_SAÚDE', 'ANTIGO')"));
    const int codigo = portalRows().front().toString(QStringLiteral("CODIGO")).toInt();
    auto m = printed();
    publishReport(*m, request(), att_, cliente_, {});
    const auto rows = portalRows();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows.front().toString(QStringLiteral("CODIGO")).toInt(), codigo);
    EXPECT_EQ(rows.front().toString(QStringLiteral("PERIODO")), kReferencePeriodT1);
    EXPECT_TRUE(pdfOf(rows.front()).startsWith("%PDF-"));
}

TEST_F(Publicacao, ConnectionLostMidPublicationLeavesNoRowAndNoFile)
{
    auto m = printed();
    fb::Attachment publisher = fb::Attachment::attach(params_);
    const auto id = publisher.queryOne(QStringLiteral("SELECT CURRENT_CONNECTION AS ID FROM RDB$DATABASE"))
                        ->toString(QStringLiteral("ID"));
    // While the PDF is being made, the server drops the connection that will store it.
    fb::ConnectParams p = params_;
    m->report().setBeforeRun([p, id](report::HookContext&) {
        fb::Attachment admin = fb::Attachment::attach(p);
        admin.execute(QStringLiteral("DELETE FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID = ?"), {id.toLongLong()});
        admin.detach();
    });
    EXPECT_ANY_THROW(publishReport(*m, request(), publisher, cliente_, {}));
    EXPECT_TRUE(portalRows().empty());
    EXPECT_TRUE(tmpIsEmpty());
}

TEST_F(Publicacao, FailedWriteRollsBackAndRemovesTheFile)
{
    // The row is created, then the database refuses it: nothing half-written remains.
    att_.execute(QStringLiteral("CREATE EXCEPTION E_RECUSA 'recusado'"));
    att_.execute(
        QStringLiteral("CREATE TRIGGER T_RECUSA FOR TAB_TRANSP_WEB AFTER INSERT AS BEGIN EXCEPTION E_RECUSA; END"));
    auto m = printed();
    EXPECT_ANY_THROW(publishReport(*m, request(), att_, cliente_, {}));
    EXPECT_TRUE(portalRows().empty());
    EXPECT_TRUE(tmpIsEmpty());
}

}  // namespace
