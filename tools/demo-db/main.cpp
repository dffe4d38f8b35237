// velmora-demo-db: creates a fiscal-year database with the suite's objects and a
// synthetic, reproducible journal of one municipality, or summarises an existing one.

#include "platform/firebird/Firebird.h"
#include "suitedb/DemoGenerator.h"

#include "platform/cli/CommandLine.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QString>

#include <cstdio>
#include <exception>
#include <optional>
#include <stdexcept>
#include <string>

namespace {

using velmora::suitedb::DemoOptions;

void printErr(const QString& text)
{
    std::fputs(text.toUtf8().constData(), stderr);
    std::fflush(stderr);
}

void printOut(const QString& text)
{
    std::fputs(text.toUtf8().constData(), stdout);
    std::fflush(stdout);
}

qint64 parseNumber(const std::string& text, const char* option, qint64 min, qint64 max)
{
    bool ok = false;
    const QString t = QString::fromStdString(text).trimmed().remove(QLatin1Char('.')).remove(QLatin1Char('_'));
    const qint64 value = t.toLongLong(&ok);
    if (!ok || value < min || value > max)
        throw std::invalid_argument(QStringLiteral("Valor inválido para %1: \"%2\" (use um número de %3 a %4).")
                                        .arg(QLatin1String(option), QString::fromStdString(text))
                                        .arg(min)
                                        .arg(max)
                                        .toStdString());
    return value;
}

// Progress on one line of stderr, rewritten when the percentage changes.
class ProgressLine {
public:
    void operator()(qint64 done, qint64 total)
    {
        const int percent = total > 0 ? static_cast<int>(done * 100 / total) : 100;
        if (percent == last_)
            return;
        last_ = percent;
        printErr(QStringLiteral("\rGerando o diário: %1% (%2 de %3 linhas)").arg(percent, 3).arg(done).arg(total));
    }
    void finish() const
    {
        if (last_ >= 0)
            printErr(QStringLiteral("\n"));
    }

private:
    int last_ = -1;
};

int printSummary(const QString& path)
{
    velmora::fb::ConnectParams params;
    params.database = path;
    params.user = qEnvironmentVariable("ISC_USER", QStringLiteral("SYSDBA"));
    params.password = qEnvironmentVariable("ISC_PASSWORD");
    velmora::fb::Attachment att = velmora::fb::Attachment::attach(params);
    printOut(QStringLiteral("Base de dados: %1\n").arg(path));
    printOut(velmora::suitedb::formatSummary(velmora::suitedb::summarizeDatabase(att)));
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);

    CLI::App cli{"Cria uma base de dados de demonstração do exercício (VORN<ano>.FDB) com as tabelas do sistema\n"
                 "e um diário contábil sintético de um município. A mesma semente gera sempre a mesma base.",
                 "velmora-demo-db"};
    velmora::cli::prepare(cli);

    std::string saida;
    std::string ano = "2025";
    std::string linhas = "20000";
    std::string semente = "20250101";
    std::string chave;
    std::string usuario = "SAUDE";
    std::string resumo;
    bool compartilhada = false;
    bool comLog = false;
    cli.add_option("--saida", saida, "Arquivo a criar (padrão: VORN<ano>.FDB na pasta atual); não pode existir")
        ->type_name("ARQUIVO");
    cli.add_option("--ano", ano, "Exercício do diário (padrão: 2025)")->type_name("ANO");
    cli.add_option("--linhas", linhas,
                   "Linhas do diário CONDIA_TCE (padrão: 20000; mínimo: "
                       + std::to_string(velmora::suitedb::minimumJournalRows()) + ")")
        ->type_name("N");
    cli.add_option("--semente", semente, "Semente dos números aleatórios (padrão: 20250101)")->type_name("N");
    cli.add_flag("--compartilhada", compartilhada,
                 "Base compartilhada por várias entidades (coluna DB, NROSCRIPT 15344)");
    cli.add_flag("--com-log", comLog, "Cria a trigger TLOG_CADCLI (a base registra o log por conta própria)");
    cli.add_option("--chave", chave, "Chave da cifra dos usuários em SENHA (padrão: a chave de demonstração)")
        ->type_name("TEXTO");
    cli.add_option("--usuario", usuario, "Login do usuário que pode publicar no portal (padrão: SAUDE)")
        ->type_name("LOGIN");
    cli.add_option("--resumo", resumo, "Não cria nada: mostra o que a base informada contém")->type_name("ARQUIVO");

    if (const int status = velmora::cli::parseMain(cli, argc, argv); status >= 0)
        return status;

    try {
        if (!resumo.empty())
            return printSummary(QString::fromStdString(resumo));

        DemoOptions options;
        options.year = static_cast<int>(parseNumber(ano, "--ano", 2000, 2099));
        options.journalRows = parseNumber(linhas, "--linhas", velmora::suitedb::minimumJournalRows(), 100'000'000);
        options.seed = static_cast<quint32>(parseNumber(semente, "--semente", 0, 4'294'967'295LL));
        options.schema.sharedDatabase = compartilhada;
        options.schema.logTrigger = comLog;
        if (!chave.empty())
            options.cipherKey = QString::fromStdString(chave);
        options.userLogin = QString::fromStdString(usuario);
        const QString path =
            saida.empty() ? velmora::suitedb::demoFileName(options.year) : QString::fromStdString(saida);

        ProgressLine progress;
        QElapsedTimer timer;
        timer.start();
        velmora::suitedb::createDemoDatabase(path, options, [&](qint64 done, qint64 total) { progress(done, total); });
        progress.finish();
        const double seconds = static_cast<double>(timer.elapsed()) / 1000.0;
        printErr(QStringLiteral("Base criada em %1 s (%2 linhas por segundo).\n")
                     .arg(QString::number(seconds, 'f', 1).replace(QLatin1Char('.'), QLatin1Char(',')))
                     .arg(seconds > 0 ? static_cast<qint64>(static_cast<double>(options.journalRows) / seconds) : 0));
        return printSummary(path);
    } catch (const velmora::fb::Error& e) {
        printErr(QStringLiteral("\nErro do banco de dados: %1\n").arg(e.message()));
        return 1;
    } catch (const std::invalid_argument& e) {
        printErr(QStringLiteral("\n%1\n").arg(QString::fromUtf8(e.what())));
        return 2;
    } catch (const std::exception& e) {
        printErr(QStringLiteral("\nErro: %1\n").arg(QString::fromUtf8(e.what())));
        return 1;
    }
}
