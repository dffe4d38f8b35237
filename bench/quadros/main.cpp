// velmora-bench-quadros: builds each statement on generated journals (100 000 and
// 1 000 000 rows by default, generated once and kept in a cache folder) and reports,
// per measure, one line: the median wall time of a build, its ratio to the floor (one
// plain scan of the journal with the same end-date condition, measured in the same
// run), the statements it issued and the peak memory of the process that ran it. The
// measures: each statement on the one-scan path, the four of --quadro todos (Quadro 5
// taking Quadros 1 and 3 built once) and, with --literal, each statement on the
// literal path of the stage queries. With --geracao it also times the making of a
// demo database of each size against its floor: one EXECUTE BLOCK that inserts as many
// journal rows into a fresh database of the same schema, loaded the way the generator
// loads (synchronous writes, the transaction's undo log and the journal's indexes off,
// the indexes rebuilt at the end).
//
// Each measurement runs in a child process of its own (this program started again
// with an internal option), so peak memory belongs to one statement and the
// embedded engine starts fresh each time.

#include "platform/dataset/MemTable.h"
#include "platform/firebird/Firebird.h"
#include "statements/AplicacaoMinima.h"
#include "statements/StatementRegistry.h"
#include "suitedb/DemoGenerator.h"

#include "platform/cli/CommandLine.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

namespace {

using namespace velmora;

void out(const QString& text)
{
    std::fputs(text.toUtf8().constData(), stdout);
    std::fflush(stdout);
}

void err(const QString& text)
{
    std::fputs(text.toUtf8().constData(), stderr);
    std::fflush(stderr);
}

fb::ConnectParams connectParams(const QString& path)
{
    fb::ConnectParams p;
    p.database = path;
    p.user = qEnvironmentVariable("ISC_USER", QStringLiteral("SYSDBA"));
    p.password = qEnvironmentVariable("ISC_PASSWORD");
    return p;
}

double peakMemoryMiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024.0;  // kilobytes on Linux
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// What one measure builds: the floor, a statement on the one-scan path, the same on the
// literal path (the stage queries), or the four statements of --quadro todos.
constexpr int kFloor = 0;
constexpr int kAll = 9;
constexpr int kLiteral = 100;  // added to a statement number

QString measureName(int which)
{
    if (which == kFloor)
        return QStringLiteral("piso: uma leitura do diário");
    if (which == kAll)
        return QStringLiteral("todos (1, 2, 3 e 5; o 5 com o 1 e o 3 já feitos)");
    if (which > kLiteral)
        return QStringLiteral("Quadro %1, consultas literais").arg(which - kLiteral);
    return QStringLiteral("Quadro %1").arg(which);
}

// One build of a statement in one snapshot transaction, as every print and export
// runs it; `which` is a measure (above).
void runOnce(int which, fb::Attachment& att, const statements::QuadroParams& params)
{
    fb::Transaction tr(att, fb::Transaction::Mode::SnapshotReadOnly);
    if (which == kFloor) {
        tr.query(
            QStringLiteral("SELECT COUNT(*), SUM(P.DEBIT), SUM(P.CREDI) FROM CONDIA_TCE P WHERE P.DATAE <= :DATAFIM"),
            fb::Params().set(QStringLiteral("DATAFIM"), params.dataFim));
    } else if (which == kAll) {
        // As `velmora-quadros --quadro todos` does: Quadro 5 from the Quadros 1 and 3 built before it.
        std::vector<statements::StatementTables> built;
        for (const int numero : {1, 2, 3}) {
            const statements::StatementDef& def = statements::statementDef(numero);
            built.emplace_back(def);
            def.build(tr, params, built.back());
        }
        statements::StatementTables q5(statements::statementDef(5));
        statements::buildAplicacaoMinima(built[0].table(QStringLiteral("QUADRO1")),
                                         built[2].table(QStringLiteral("QUADRO3")),
                                         q5.table(QStringLiteral("QUADRO5A")), q5.table(QStringLiteral("QUADRO5B")),
                                         q5.table(QStringLiteral("QUADRO5C")));
    } else if (which > kLiteral) {
        statements::QuadroParams literal = params;
        literal.path = statements::JournalPath::Literal;
        const statements::StatementDef& def = statements::statementDef(which - kLiteral);
        statements::StatementTables tables(def);
        def.build(tr, literal, tables);
    } else {
        const statements::StatementDef& def = statements::statementDef(which);
        statements::StatementTables tables(def);
        def.build(tr, params, tables);
    }
    tr.commit();
}

// Child: measures one statement and prints "median_ms queries peak_mib".
int measure(const QString& path, int which, int repeat, const QDate& fim)
{
    fb::Attachment att = fb::Attachment::attach(connectParams(path));
    const statements::QuadroParams params{QDate(fim.year(), 1, 1), fim, 1};
    std::vector<double> ms;
    std::uint64_t queries = 0;
    for (int i = 0; i < repeat; ++i) {
        fb::resetExecutedStatementCount();
        QElapsedTimer timer;
        timer.start();
        runOnce(which, att, params);
        ms.push_back(timer.nsecsElapsed() / 1e6);
        queries = fb::executedStatementCount();
    }
    out(QStringLiteral("%1 %2 %3\n").arg(median(ms), 0, 'f', 1).arg(queries).arg(peakMemoryMiB(), 0, 'f', 1));
    return 0;
}

// Child: generates the journal into a temporary file, then gives it its final name,
// so an interrupted run leaves no half-made database in the cache. Prints the
// milliseconds it took.
int create(const QString& path, qint64 rows, int year, bool quiet)
{
    QElapsedTimer timer;
    timer.start();
    const QString partial = path + QStringLiteral(".partial");
    QFile::remove(partial);
    suitedb::DemoOptions options;
    options.year = year;
    options.journalRows = rows;
    int lastPercent = -1;
    suitedb::createDemoDatabase(partial, options, [&](qint64 done, qint64 total) {
        const int percent = total > 0 ? int(done * 100 / total) : 100;
        if (!quiet && percent != lastPercent) {
            lastPercent = percent;
            err(QStringLiteral("\r  gerando %1 linhas: %2%").arg(rows).arg(percent, 3));
        }
    });
    if (!quiet)
        err(QStringLiteral("\n"));
    if (!QFile::rename(partial, path))
        throw std::runtime_error("cannot rename the generated database");
    out(QStringLiteral("%1 0 %2\n").arg(timer.nsecsElapsed() / 1e6, 0, 'f', 1).arg(peakMemoryMiB(), 0, 'f', 1));
    return 0;
}

// Child: the floor of a generation. A fresh database of the same schema, loaded as
// createDemoDatabase loads it, and one EXECUTE BLOCK that inserts `rows` journal rows
// of every column, their values computed in the block. Prints the milliseconds.
int insertFloor(const QString& path, qint64 rows, int year)
{
    QFile::remove(path);
    QElapsedTimer timer;
    timer.start();
    fb::ConnectParams params = connectParams(path);
    params.forcedWrites = false;
    {
        fb::Attachment att = fb::Attachment::create(params);
        suitedb::applySchema(att);
        const QStringList indexes = {"IX_CONDIA_TCE_BALCO", "IX_CONDIA_TCE_DATAE", "IX_CONDIA_TCE_CODRE"};
        for (const QString& index : indexes)
            att.execute(QStringLiteral("ALTER INDEX %1 INACTIVE").arg(index));
        att.execute(QStringLiteral("ALTER TRIGGER TBI_CONDIA_TCE INACTIVE"));
        {
            fb::Transaction tr(att, fb::Transaction::Mode::BulkLoad);
            fb::Statement block(
                tr,
                QStringLiteral(
                    "EXECUTE BLOCK AS DECLARE I BIGINT = 0; BEGIN WHILE (I < %1) DO BEGIN "
                    "INSERT INTO CONDIA_TCE (PK_CONDIA_TCE, NRLAN, DATAE, BALCO, IE, DEBIT, CREDI, CODRE, FONGRUPO, "
                    "VINGRUPO, VINCODIGO, CDFUNCAO, CDSUBFUNCAO, CDCATEC, FICHA_DES, PKEMP) VALUES (:I + 1, :I / 3, "
                    "DATEADD(MOD(:I, 365) DAY TO DATE '%2-01-01'), '62213010' || MOD(:I, 10), 1, MOD(:I, 100000) / "
                    "100.0, 0, '111250' || MOD(:I, 100), '01', '310', '000', '10', '30' || MOD(:I, 7), "
                    "'3.3.90.39.' || MOD(:I, 90), MOD(:I, 50) + 1, :I / 4 + 1); I = I + 1; END END")
                    .arg(rows)
                    .arg(year),
                fb::Statement::Markers::None);
            block.execute();
            tr.commit();
        }
        att.execute(QStringLiteral("ALTER TRIGGER TBI_CONDIA_TCE ACTIVE"));
        for (const QString& index : indexes)
            att.execute(QStringLiteral("ALTER INDEX %1 ACTIVE").arg(index));
        att.detach();
    }
    params.forcedWrites = true;
    fb::Attachment::attach(params).detach();
    out(QStringLiteral("%1 0 %2\n").arg(timer.nsecsElapsed() / 1e6, 0, 'f', 1).arg(peakMemoryMiB(), 0, 'f', 1));
    QFile::remove(path);
    return 0;
}

struct Result {
    double medianMs = 0;
    qint64 queries = 0;
    double peakMiB = 0;
};

Result runChild(const QStringList& args)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start(QCoreApplication::applicationFilePath(), args);
    if (!p.waitForFinished(-1) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        throw std::runtime_error(QString(QStringLiteral("child failed: ") + args.join(u' ')).toStdString());
    const QStringList parts = QString::fromUtf8(p.readAllStandardOutput()).trimmed().split(u' ');
    Result r;
    if (parts.size() == 3) {
        r.medianMs = parts[0].toDouble();
        r.queries = parts[1].toLongLong();
        r.peakMiB = parts[2].toDouble();
    }
    return r;
}

QString ensureDatabase(const QString& cacheDir, qint64 rows, int year)
{
    const QString path = QStringLiteral("%1/VORN%2-%3.FDB").arg(cacheDir).arg(year).arg(rows);
    if (!QFileInfo::exists(path)) {
        err(QStringLiteral("Gerando %1 (uma vez; fica no cache)...\n").arg(path));
        QElapsedTimer t;
        t.start();
        runChild({QStringLiteral("--internal-create"), path, QString::number(rows), QString::number(year)});
        err(QStringLiteral("  pronto em %1 s\n").arg(t.elapsed() / 1000.0, 0, 'f', 1));
    }
    return path;
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);

    CLI::App cli{"Mede os construtores dos quadros em diários gerados.", "velmora-bench-quadros"};
    velmora::cli::prepare(cli);
    std::vector<long long> sizes;
    int repeat = 5;
    int year = 2025;
    std::string fimText;
    std::string cacheDir = VELMORA_BENCH_CACHE_DEFAULT;
    std::vector<int> quadros{1, 2, 3, 5};
    bool literal = false;
    bool generation = false;
    std::vector<std::string> internalCreate;
    std::vector<std::string> internalFloor;
    std::vector<std::string> internalGenerate;
    std::vector<std::string> internalMeasure;
    cli.add_option("--linhas", sizes, "tamanhos dos diários (padrão: 100000 1000000)")->type_name("N...");
    cli.add_option("--repeticoes", repeat, "construções por quadro; vale a mediana (padrão: 5)")
        ->check(CLI::Range(1, 100))
        ->type_name("N");
    cli.add_option("--ano", year, "exercício dos diários gerados (padrão: 2025)")->type_name("ANO");
    cli.add_option("--fim", fimText, "data final (padrão: 31/12 do ano)")->type_name("dd/mm/aaaa");
    cli.add_option("--cache", cacheDir, "pasta das bases geradas")->type_name("PASTA");
    cli.add_option("--quadros", quadros, "quadros a medir (padrão: 1 2 3 5)")->type_name("N...");
    cli.add_flag("--literal", literal, "também o caminho literal (as consultas das etapas) de cada quadro");
    cli.add_flag("--geracao", generation,
                 "também a geração da base de demonstração de cada tamanho, contra o seu piso (um EXECUTE BLOCK que "
                 "insere as mesmas linhas)");
    cli.add_option("--internal-create", internalCreate)->expected(3)->group("");
    cli.add_option("--internal-floor-insert", internalFloor)->expected(3)->group("");
    cli.add_option("--internal-generate", internalGenerate)->expected(3)->group("");
    cli.add_option("--internal-measure", internalMeasure)->expected(4)->group("");
    if (const int status = velmora::cli::parseMain(cli, argc, argv); status >= 0)
        return status;

    try {
        const QString cache = QDir(QString::fromStdString(cacheDir)).absolutePath();
        QDir().mkpath(cache);

        if (!internalCreate.empty())
            return create(QString::fromStdString(internalCreate[0]), std::stoll(internalCreate[1]),
                          std::stoi(internalCreate[2]), false);
        if (!internalGenerate.empty())
            return create(QString::fromStdString(internalGenerate[0]), std::stoll(internalGenerate[1]),
                          std::stoi(internalGenerate[2]), true);
        if (!internalFloor.empty())
            return insertFloor(QString::fromStdString(internalFloor[0]), std::stoll(internalFloor[1]),
                               std::stoi(internalFloor[2]));
        if (!internalMeasure.empty())
            return measure(QString::fromStdString(internalMeasure[0]), std::stoi(internalMeasure[1]),
                           std::stoi(internalMeasure[2]),
                           QDate::fromString(QString::fromStdString(internalMeasure[3]), Qt::ISODate));

        if (sizes.empty())
            sizes = {100000, 1000000};
        const QDate fim = fimText.empty()
                              ? QDate(year, 12, 31)
                              : QDate::fromString(QString::fromStdString(fimText), QStringLiteral("dd/MM/yyyy"));
        if (!fim.isValid()) {
            err(QStringLiteral("Data final inválida: %1\n").arg(QString::fromStdString(fimText)));
            return 2;
        }

        out(QStringLiteral("Período: 01/01/%1 a %2; mediana de %3 execuções; cada linha num processo próprio.\n\n")
                .arg(year)
                .arg(fim.toString(QStringLiteral("dd/MM/yyyy")))
                .arg(repeat));
        out(QStringLiteral("| linhas do diário | medida | mediana (ms) | × piso | consultas ao diário | "
                           "pico de memória (MiB) |\n|---:|---|---:|---:|---:|---:|\n"));
        for (const long long rows : sizes) {
            const QString path = ensureDatabase(cache, rows, year);
            std::vector<int> which{kFloor};
            which.insert(which.end(), quadros.begin(), quadros.end());
            if (quadros.size() == 4)
                which.push_back(kAll);
            if (literal)
                for (const int q : quadros)
                    which.push_back(kLiteral + q);
            double floorMs = 0;
            for (const int w : which) {
                const Result r = runChild({QStringLiteral("--internal-measure"), path, QString::number(w),
                                           QString::number(repeat), fim.toString(Qt::ISODate)});
                if (w == kFloor)
                    floorMs = r.medianMs;
                // One line per measure, with its ratio to the floor of the same journal.
                out(QStringLiteral("| %1 | %2 | %3 | %4 | %5 | %6 |\n")
                        .arg(rows)
                        .arg(measureName(w))
                        .arg(r.medianMs, 0, 'f', 1)
                        .arg(floorMs > 0 ? r.medianMs / floorMs : 0.0, 0, 'f', 2)
                        .arg(r.queries)
                        .arg(r.peakMiB, 0, 'f', 1));
            }
            if (generation) {
                // Both into scratch files of the cache folder, removed afterwards.
                const QString scratch = QStringLiteral("%1/geracao-%2.FDB").arg(cache).arg(::getpid());
                const Result piso = runChild(
                    {QStringLiteral("--internal-floor-insert"), scratch, QString::number(rows), QString::number(year)});
                const Result demo = runChild(
                    {QStringLiteral("--internal-generate"), scratch, QString::number(rows), QString::number(year)});
                QFile::remove(scratch);
                for (const auto& [name, r] :
                     {std::pair{QStringLiteral("piso: um EXECUTE BLOCK insere as mesmas linhas"), piso},
                      std::pair{QStringLiteral("geração da base de demonstração"), demo}})
                    out(QStringLiteral("| %1 | %2 | %3 | %4 | %5 | %6 |\n")
                            .arg(rows)
                            .arg(name)
                            .arg(r.medianMs, 0, 'f', 1)
                            .arg(piso.medianMs > 0 ? r.medianMs / piso.medianMs : 0.0, 0, 'f', 2)
                            .arg(r.queries)
                            .arg(r.peakMiB, 0, 'f', 1));
            }
        }
        return 0;
    } catch (const fb::Error& e) {
        err(e.message() + u'\n');
    } catch (const std::exception& e) {
        err(QString::fromUtf8(e.what()) + u'\n');
    }
    return 1;
}
