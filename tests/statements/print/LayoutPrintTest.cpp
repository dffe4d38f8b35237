// Stored layouts as the printed statements use them: the built-in layout stored and
// printed gives the same text, an edited one prints its change over the statement's
// real rows, broken bytes are refused before anything is printed, and the command
// line's --layout-importar / --layout-exportar act on what later prints use.
//
// Amounts: Quadro 1 of PrintFixture.cpp, TOTAL DE RECEITAS collected 213.684,96
// (journal rows R1 to R6).
#include "PrintFixture.h"
#include "RunProgram.h"

#include "relatorios/LayoutStore.h"
#include "statements/print/QuadroReport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <gtest/gtest.h>

using namespace velmora;
using namespace velmora::statements;
using namespace velmora::statements::printtest;

namespace {

const QString kNota = QStringLiteral("Nota: valores conferidos pela contabilidade");

QString freshDir(const QString& name)
{
    QDir dir(velmora::testing::testTmpDir() + QLatin1Char('/') + name);
    dir.removeRecursively();
    QDir().mkpath(dir.path());
    return dir.path();
}

QString pdfText(const QString& pdf)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return QStringLiteral("<pdftotext failed>");
    return QString::fromUtf8(p.readAllStandardOutput());
}

relatorios::LayoutStore quadro1Store(fb::Attachment& att)
{
    return relatorios::LayoutStore(att, {layouts::layoutForm(1), layouts::kLayoutComponent, -1});
}

// Quadro 1's built-in layout with the collected column 20 mm to the left and a note.
report::Template editedQuadro1()
{
    report::Template t = layouts::builtIn(1);
    t.findElement(QStringLiteral("dbACUMULADO"))->rect.translate(-20.0, 0);
    t.pageHeader.add(report::Element::makeText(QStringLiteral("lblNota"), {20, 30, 150, 0}, kNota));
    return t;
}

struct Printed {
    report::Document doc;
    QString text;
    bool stored = false;
};

Printed printQuadro1(const QString& pdf)
{
    QuadroReport m(statementDef(1), PrintDatabase::instance().params());
    m.device = pdfFile(pdf);
    Printed p;
    m.device = [&](const report::PagedDocument& doc, const report::PdfOptions& options) {
        p.doc = doc.toDocument();
        pdfFile(pdf)(doc, options);
    };
    EXPECT_TRUE(m.print(kInicioTexto, kFimMarcoTexto, kInicio, kFimMarco, true, {}, 0));
    p.text = pdfText(pdf);
    p.stored = m.storedLayoutLoaded();
    return p;
}

double leftOf(const report::Document& doc, const QString& element)
{
    const auto items = doc.pages.at(0).byElement(element);
    return items.empty() ? -1 : items.front()->rect.left();
}

class LayoutPrint : public ::testing::Test {
protected:
    void SetUp() override
    {
        PrintDatabase::instance().reload();
        PrintDatabase::instance().att().execute(QStringLiteral("DELETE FROM RB_RELATORIOS"));
    }
};

}  // namespace

TEST_F(LayoutPrint, StoredBuiltInLayoutPrintsTheSameText)
{
    const QString dir = freshDir(QStringLiteral("layout-roundtrip"));
    const Printed builtIn = printQuadro1(dir + QStringLiteral("/builtin.pdf"));
    EXPECT_FALSE(builtIn.stored);

    auto store = quadro1Store(PrintDatabase::instance().att());
    store.insertAsDefault(QStringLiteral("cópia"), layouts::builtIn(1).save());
    PrintDatabase::instance().reload();
    const Printed stored = printQuadro1(dir + QStringLiteral("/stored.pdf"));
    EXPECT_TRUE(stored.stored);
    EXPECT_EQ(stored.text, builtIn.text);
    EXPECT_TRUE(stored.text.contains(QStringLiteral("213.684,96")));
}

TEST_F(LayoutPrint, EditedLayoutPrintsItsChangeOverTheRealRows)
{
    const QString dir = freshDir(QStringLiteral("layout-edited"));
    const Printed builtIn = printQuadro1(dir + QStringLiteral("/builtin.pdf"));
    auto store = quadro1Store(PrintDatabase::instance().att());
    store.insertAsDefault(QStringLiteral("com nota"), editedQuadro1().save());
    PrintDatabase::instance().reload();
    const Printed edited = printQuadro1(dir + QStringLiteral("/edited.pdf"));

    EXPECT_TRUE(edited.text.contains(kNota));
    EXPECT_FALSE(builtIn.text.contains(kNota));
    EXPECT_NEAR(leftOf(edited.doc, QStringLiteral("dbACUMULADO")),
                leftOf(builtIn.doc, QStringLiteral("dbACUMULADO")) - 20.0, 0.01);
    EXPECT_TRUE(edited.text.contains(QStringLiteral("213.684,96")));  // R1-R6 collected
    // "Original": no default any more, the built-in layout prints again.
    store.clearPadrao();
    PrintDatabase::instance().reload();
    EXPECT_FALSE(printQuadro1(dir + QStringLiteral("/again.pdf")).text.contains(kNota));
}

TEST_F(LayoutPrint, BrokenOrForeignStoredLayoutIsRefusedBeforePrinting)
{
    QByteArray newer = layouts::builtIn(1).save();
    newer.replace("\"version\": 1", "\"version\": 2");
    const struct {
        const char* what;
        QByteArray bytes;
        const char* message;
    } cases[] = {
        {"not a layout", QByteArray("PK\x03\x04 not json"), "Layout de relatório inválido"},
        {"newer format", newer, "versão 2"},
        {"another statement's layout", layouts::builtIn(3).save(), "não é do QUADRO 1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        quadro1Store(PrintDatabase::instance().att()).insertAsDefault(QStringLiteral("x"), c.bytes);
        const QString pdf = freshDir(QStringLiteral("layout-broken")) + QStringLiteral("/q1.pdf");
        QuadroReport m(statementDef(1), PrintDatabase::instance().params());
        m.device = pdfFile(pdf);
        try {
            m.print(kInicioTexto, kFimMarcoTexto, kInicio, kFimMarco, true, {}, 0);
            ADD_FAILURE() << "printed with a refused layout";
        } catch (const report::ReportError& e) {
            EXPECT_TRUE(e.message().contains(QString::fromUtf8(c.message))) << e.message().toStdString();
        }
        EXPECT_FALSE(QFileInfo::exists(pdf));
    }
}

#ifdef VELMORA_QUADROS_BIN

namespace {

velmora::testing::ProgramRun runCli(const QStringList& args)
{
    return velmora::testing::runProgram(
        QStringLiteral(VELMORA_QUADROS_BIN), args,
        {{QStringLiteral("VELMORA_HOME"), freshDir(QStringLiteral("layout-cli-home"))}});
}

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

}  // namespace

TEST(LayoutCli, ImportedLayoutIsExportedAndPrinted)
{
    // The tool opens the database in its own process: the file must not stay open here.
    velmora::testing::TempDatabase db(QStringLiteral("layout-cli"));
    prepareDatabase(db.att());
    db.att().detach();
    const QString dir = freshDir(QStringLiteral("layout-cli"));
    const QStringList base{QStringLiteral("--banco"), db.path(), QStringLiteral("--quadro"), QStringLiteral("1")};

    // Without a stored layout the export is the built-in one.
    auto r = runCli(base + QStringList{QStringLiteral("--layout-exportar"), dir + QStringLiteral("/orig.vrl")});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    EXPECT_EQ(readAll(dir + QStringLiteral("/orig.vrl")), layouts::builtIn(1).save());

    // A broken file is refused with status 2 and changes nothing.
    QFile bad(dir + QStringLiteral("/bad.vrl"));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write("{ \"format\": \"velmora-report\", \"version\": 9 }");
    bad.close();
    r = runCli(base + QStringList{QStringLiteral("--layout-importar"), bad.fileName()});
    EXPECT_EQ(r.status, 2);
    EXPECT_TRUE(r.err.contains(QStringLiteral("versão 9"))) << r.err.toStdString();

    const QString edited = dir + QStringLiteral("/nota.vrl");
    QFile out(edited);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(editedQuadro1().save());
    out.close();
    r = runCli(base + QStringList{QStringLiteral("--layout-importar"), edited});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    r = runCli(base + QStringList{QStringLiteral("--layout-exportar"), dir + QStringLiteral("/back.vrl")});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    EXPECT_EQ(readAll(dir + QStringLiteral("/back.vrl")), readAll(edited));

    r = runCli(base
               + QStringList{QStringLiteral("--periodo"), QStringLiteral("T1"), QStringLiteral("--formato"),
                             QStringLiteral("pdf"), QStringLiteral("--saida"), dir + QStringLiteral("/q1.pdf")});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    const QString text = pdfText(dir + QStringLiteral("/q1.pdf"));
    EXPECT_TRUE(text.contains(kNota));
    EXPECT_TRUE(text.contains(QStringLiteral("213.684,96")));  // R1-R6 collected
}

#endif
