// Stored layouts as the printed statements use them: the built-in layout stored and
// printed gives the same text, an edited one prints its change over the statement's
// real rows, our own broken bytes are refused before anything is printed, another
// program's default is skipped and told, and the command line's --layout-importar /
// --layout-exportar act on what later prints use and refuse what would not print.
//
// Amounts: Quadro 1 of PrintFixture.cpp, TOTAL DE RECEITAS collected 213.684,96
// (journal rows R1 to R6).
#include "PrintFixture.h"
#include "RunProgram.h"

#include "TestFiles.h"
#include "layouts/LayoutStore.h"
#include "statements/print/QuadroReport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <sys/stat.h>

#include <gtest/gtest.h>

using velmora::testing::freshDir;
using velmora::testing::pdfText;

using namespace velmora;
using namespace velmora::statements;
using namespace velmora::statements::printtest;

namespace {

const QString kNota = QStringLiteral("Nota: valores conferidos pela contabilidade");

layouts::LayoutStore quadro1Store(fb::Attachment& att)
{
    return layouts::LayoutStore(att, {print::layoutForm(1), print::kLayoutComponent, -1});
}

// Quadro 1's built-in layout with the collected column 20 mm to the left and a note.
report::Template editedQuadro1()
{
    report::Template t = print::builtIn(1);
    t.findElement(QStringLiteral("dbACUMULADO"))->rect.translate(-20.0, 0);
    t.pageHeader.add(report::Element::makeText(QStringLiteral("lblNota"), {20, 30, 150, 0}, kNota));
    return t;
}

struct Printed {
    report::Document doc;
    QString text;
    bool stored = false;
};

// A template of the suite's own report designer: any bytes without our format's tag.
const QByteArray kAlheio("TPF0\x0bTppReport\x0bppRelatorio\x00\x01", 28);

Printed printQuadro1(const QString& pdf, QStringList* notices = nullptr)
{
    QuadroReport m(statementDef(1), PrintDatabase::instance().params());
    struct Notices : PrintSteps {
        QStringList* lines = nullptr;
        void notice(const QString& line) override
        {
            if (lines)
                *lines << line;
        }
    } steps;
    steps.lines = notices;
    m.setSteps(&steps);
    Printed p;
    EXPECT_TRUE(buildAndPrint(m, requestUpTo(kFimMarco),
                              [&](const report::PagedDocument& doc, const report::PdfOptions& options) {
                                  p.doc = doc.toDocument();
                                  pdfFile(pdf)(doc, options);
                              }));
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
    store.insertAsDefault(QStringLiteral("cópia"), print::builtIn(1).save());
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

TEST_F(LayoutPrint, BrokenStoredLayoutOfOursIsRefusedBeforePrinting)
{
    QByteArray newer = print::builtIn(1).save();
    newer.replace("\"version\": 1", "\"version\": 2");
    QByteArray damaged = print::builtIn(1).save();
    damaged.replace("\"format\": \"velmora-report\",", "\"format\": \"velmora-report\" ; ");
    const struct {
        const char* what;
        QByteArray bytes;
        const char* message;
    } cases[] = {
        {"our format, damaged", damaged, "Layout de relatório inválido: O modelo de relatório está danificado"},
        {"newer format", newer, "versão 2"},
        {"another statement's layout", print::builtIn(3).save(), "não é do QUADRO 1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        quadro1Store(PrintDatabase::instance().att()).insertAsDefault(QStringLiteral("x"), c.bytes);
        const QString pdf = freshDir(QStringLiteral("layout-broken")) + QStringLiteral("/q1.pdf");
        QuadroReport m(statementDef(1), PrintDatabase::instance().params());
        try {
            buildAndPrint(m, requestUpTo(kFimMarco), pdfFile(pdf));
            ADD_FAILURE() << "printed with a refused layout";
        } catch (const report::ReportError& e) {
            EXPECT_TRUE(e.message().contains(QString::fromUtf8(c.message))) << e.message().toStdString();
        }
        EXPECT_FALSE(QFileInfo::exists(pdf));
    }
}

// The suite's designer keeps its templates under the same names: such a default is not
// ours, so the print goes on with our own default, else the built-in layout, and says so once.
TEST_F(LayoutPrint, AnotherProgramsDefaultIsSkippedAndTold)
{
    const QString dir = freshDir(QStringLiteral("layout-alheio"));
    const Printed builtIn = printQuadro1(dir + QStringLiteral("/builtin.pdf"));
    auto store = quadro1Store(PrintDatabase::instance().att());
    store.insert(QStringLiteral("RELATORIO DO DESIGNER"), kAlheio, true);
    const QString told = QStringLiteral(
        "QUADRO 1: O layout guardado \"RELATORIO DO DESIGNER\" foi feito por outro programa e não foi usado.");

    QStringList notices;
    const Printed alone = printQuadro1(dir + QStringLiteral("/alone.pdf"), &notices);
    EXPECT_FALSE(alone.stored);
    EXPECT_EQ(alone.text, builtIn.text);
    EXPECT_EQ(notices, QStringList{told});

    store.insert(QStringLiteral("com nota"), editedQuadro1().save(), true);
    notices.clear();
    const Printed ours = printQuadro1(dir + QStringLiteral("/ours.pdf"), &notices);
    EXPECT_TRUE(ours.stored);
    EXPECT_TRUE(ours.text.contains(kNota));
    EXPECT_TRUE(ours.text.contains(QStringLiteral("213.684,96")));  // R1-R6 collected
    EXPECT_EQ(notices, QStringList{told});
    // Never changed by the print.
    const auto row = PrintDatabase::instance().att().queryOne(
        QStringLiteral("SELECT PADRAO, LAYOUT FROM RB_RELATORIOS WHERE NOME = 'RELATORIO DO DESIGNER'"));
    ASSERT_TRUE(row.has_value());
    EXPECT_EQ(row->toString(QStringLiteral("PADRAO")), QStringLiteral("S"));
    EXPECT_EQ(std::get<fb::Binary>((*row)[QStringLiteral("LAYOUT")]).bytes, kAlheio);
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
    EXPECT_EQ(readAll(dir + QStringLiteral("/orig.vrl")), print::builtIn(1).save());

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

// Imports that would break every print or hide the court's texts, and files that are no
// regular file or too large: status 2, one line, nothing stored. Then a print with
// another program's default beside: status 0 and one line on standard error.
TEST(LayoutCli, HostileImportsAreRefusedAndAnotherProgramsDefaultIsTold)
{
    velmora::testing::TempDatabase db(QStringLiteral("layout-cli-hostil"));
    prepareDatabase(db.att());
    db.att().detach();
    const QString dir = freshDir(QStringLiteral("layout-cli-hostil"));
    const QStringList base{QStringLiteral("--banco"), db.path(), QStringLiteral("--quadro"), QStringLiteral("1")};
    const auto write = [&](const QString& name, const QByteArray& bytes) {
        QFile f(dir + QLatin1Char('/') + name);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return f.fileName();
    };
    report::Template hugeFont = print::builtIn(1);
    hugeFont.findElement(QStringLiteral("lblExercicio"))->font.sizePt = 1e6;
    report::Template noPeriod = print::builtIn(1);
    noPeriod.findElement(QStringLiteral("ppPeriodo"))->visible = false;
    const QString fifo = dir + QStringLiteral("/fila.vrl");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    QByteArray big = print::builtIn(1).save();
    big.append(QByteArray(16 * 1024 * 1024, ' '));
    const struct {
        const char* what;
        QString file;
        const char* says;
    } cases[] = {
        {"a font of a million points", write(QStringLiteral("fonte.vrl"), hugeFont.save()), "tem fonte de 1e+06 pt"},
        {"the period hidden", write(QStringLiteral("periodo.vrl"), noPeriod.save()), "ppPeriodo ficam escondidos"},
        {"a pipe", fifo, "não é um arquivo comum"},
        {"a device", QStringLiteral("/dev/zero"), "não é um arquivo comum"},
        {"more than 16 MiB", write(QStringLiteral("grande.vrl"), big), "mais de 16 MiB"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto r = runCli(base + QStringList{QStringLiteral("--layout-importar"), c.file});
        EXPECT_EQ(r.status, 2);
        EXPECT_TRUE(r.err.contains(QString::fromUtf8(c.says))) << r.err.toStdString();
        EXPECT_EQ(r.err.trimmed().count(QLatin1Char('\n')), 0) << r.err.toStdString();
    }
    {
        fb::Attachment att = fb::Attachment::attach(db.params());
        EXPECT_TRUE(att.query(QStringLiteral("SELECT 1 FROM RB_RELATORIOS")).empty());  // nothing stored
        quadro1Store(att).insert(QStringLiteral("DO DESIGNER"), kAlheio, true);
    }

    const auto r =
        runCli(base
               + QStringList{QStringLiteral("--periodo"), QStringLiteral("T1"), QStringLiteral("--formato"),
                             QStringLiteral("pdf"), QStringLiteral("--saida"), dir + QStringLiteral("/q1.pdf")});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    const QString told =
        QStringLiteral("QUADRO 1: O layout guardado \"DO DESIGNER\" foi feito por outro programa e não foi usado.");
    EXPECT_EQ(r.err.count(told), 1) << r.err.toStdString();
    EXPECT_TRUE(pdfText(dir + QStringLiteral("/q1.pdf")).contains(QStringLiteral("213.684,96")));  // R1-R6 collected
}

#endif
