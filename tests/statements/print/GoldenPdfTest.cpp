// The printed statements as a reader gets them: each Quadro of the fixture database
// printed to PDF, its text (pdftotext -layout) compared with a checked-in golden file;
// the amounts are traced to their journal rows in PrintFixture.cpp.
// VELMORA_UPDATE_GOLDEN=1 writes the golden files anew (review them before committing).
//
// Also the command-line tool's PDF output: files per Quadro, and nothing on a refusal.
#include "PrintFixture.h"

#include "TestFiles.h"
#include "platform/version/Version.h"
#include "statements/print/QuadroReport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

using velmora::testing::freshDir;
using velmora::testing::pdfText;

using namespace velmora;
using namespace velmora::statements;
using namespace velmora::statements::printtest;

namespace {

QString golden(const QString& name)
{
    return QStringLiteral(VELMORA_GOLDEN_DIR) + QLatin1Char('/') + name;
}

void compareWithGolden(const QString& text, const QString& name)
{
    const QString path = golden(name);
    if (qEnvironmentVariable("VELMORA_UPDATE_GOLDEN") == QLatin1String("1")) {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile out(path);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
        out.write(text.toUtf8());
        return;
    }
    QFile in(path);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly))
        << "missing golden file " << path.toStdString() << " (run with VELMORA_UPDATE_GOLDEN=1)";
    const QStringList want = QString::fromUtf8(in.readAll()).split(QLatin1Char('\n'));
    const QStringList got = text.split(QLatin1Char('\n'));
    for (qsizetype i = 0; i < std::max(want.size(), got.size()); ++i) {
        const QString w = i < want.size() ? want[i] : QStringLiteral("<end>");
        const QString g = i < got.size() ? got[i] : QStringLiteral("<end>");
        ASSERT_EQ(g.toStdString(), w.toStdString()) << name.toStdString() << " line " << i + 1;
    }
}

class PrintedStatements : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override { PrintDatabase::instance().reload(); }
};

TEST_P(PrintedStatements, TextMatchesTheGoldenFile)
{
    const int quadro = GetParam();
    const QString pdf = freshDir(QStringLiteral("print-golden")) + QStringLiteral("/quadro%1.pdf").arg(quadro);
    auto m = std::make_unique<QuadroReport>(statementDef(quadro), PrintDatabase::instance().params());
    m->versionLabel().text += version::versionLabelSuffix(QStringLiteral("2025"));
    ASSERT_TRUE(buildAndPrint(*m, requestUpTo(kFimMarco, kReferencePeriodT1), pdfFile(pdf)));
    ASSERT_TRUE(QFileInfo::exists(pdf));
    compareWithGolden(pdfText(pdf), QStringLiteral("quadro%1.txt").arg(quadro));
}

INSTANTIATE_TEST_SUITE_P(Quadros, PrintedStatements, ::testing::Values(1, 2, 3, 5),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return "Quadro" + std::to_string(info.param);
                         });

#ifdef VELMORA_QUADROS_BIN

struct CliRun {
    int status = -1;
    QString err;
};

CliRun runCli(const QStringList& args)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("VELMORA_HOME"), freshDir(QStringLiteral("print-cli-home")));
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(VELMORA_QUADROS_BIN), args);
    p.waitForFinished(600000);
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromUtf8(p.readAllStandardError())};
}

class QuadrosPdfCli : public ::testing::Test {
protected:
    // The tool opens the database in its own process: the file must not stay open here.
    static void SetUpTestSuite()
    {
        db_ = new velmora::testing::TempDatabase(QStringLiteral("print-cli"));
        prepareDatabase(db_->att());
        db_->att().detach();
    }
    static void TearDownTestSuite()
    {
        delete db_;
        db_ = nullptr;
    }
    static QStringList base(const QString& periodo)
    {
        return {QStringLiteral("--banco"),   db_->path(),          QStringLiteral("--periodo"), periodo,
                QStringLiteral("--formato"), QStringLiteral("pdf")};
    }
    static inline velmora::testing::TempDatabase* db_ = nullptr;
};

TEST_F(QuadrosPdfCli, OnePdfPerQuadroInTheFolder)
{
    const QString dir = freshDir(QStringLiteral("print-cli-all"));
    const CliRun r =
        runCli(base(QStringLiteral("T1"))
               + QStringList{QStringLiteral("--quadro"), QStringLiteral("todos"), QStringLiteral("--saida"), dir,
                             QStringLiteral("--unidade"), QStringLiteral("1000")});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    EXPECT_EQ(QDir(dir).entryList(QDir::Files, QDir::Name),
              (QStringList{"quadro1-T1-2025-mil.pdf", "quadro2-T1-2025-mil.pdf", "quadro3-T1-2025-mil.pdf",
                           "quadro5-T1-2025-mil.pdf"}));
    const struct {
        int quadro;
        const char* annex;
    } files[] = {{1, "Anexo I\n"}, {2, "Anexo II\n"}, {3, "Anexo III\n"}, {5, "Anexo V\n"}};
    for (const auto& f : files) {
        const QString text = pdfText(dir + QStringLiteral("/quadro%1-T1-2025-mil.pdf").arg(f.quadro));
        EXPECT_TRUE(text.contains(QLatin1String(f.annex))) << f.quadro;
        EXPECT_TRUE(text.contains(QStringLiteral("R$ 1000"))) << f.quadro;
        EXPECT_TRUE(text.contains(QStringLiteral("Planilha Saúde - Versão 2025"))) << f.quadro;
    }
}

TEST_F(QuadrosPdfCli, OneQuadroToTheNamedFile)
{
    const QString file = freshDir(QStringLiteral("print-cli-one")) + QStringLiteral("/saude-q3.pdf");
    const CliRun r =
        runCli(base(QStringLiteral("T1"))
               + QStringList{QStringLiteral("--quadro"), QStringLiteral("3"), QStringLiteral("--saida"), file});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    // E1 paid 80.000,00, E2 40.000,00, E4 20.000,00, E6 22.000,00
    EXPECT_TRUE(pdfText(file).contains(QStringLiteral("162.000,00")));
}

TEST_F(QuadrosPdfCli, RefusalAndBadOutputWriteNothing)
{
    const struct {
        const char* what;
        QStringList args;
        int status;
        const char* message;
    } cases[] = {
        // The journal ends in April (R7): the second quarter is refused, after Quadro 1 printed.
        {"refused period", base(QStringLiteral("T2")) + QStringList{"--quadro", "todos"}, 6, "Diário AUDESP"},
        {"standard output", base(QStringLiteral("T1")) + QStringList{"--quadro", "1", "--saida", "-"}, 2,
         "arquivo ou de uma pasta"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString dir = freshDir(QStringLiteral("print-cli-none"));
        QStringList args = c.args;
        if (!args.contains(QStringLiteral("--saida")))
            args << QStringLiteral("--saida") << dir;
        const CliRun r = runCli(args);
        EXPECT_EQ(r.status, c.status) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(QString::fromUtf8(c.message))) << r.err.toStdString();
        EXPECT_TRUE(QDir(dir).entryList(QDir::Files).isEmpty())
            << QDir(dir).entryList(QDir::Files).join(' ').toStdString();
    }
}

#endif

}  // namespace
