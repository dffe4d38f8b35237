// velmora-quadros: builds the health statements without a screen.

#include "Arguments.h"
#include "OutputFile.h"
#include "QuadrosJob.h"
#include "QuadrosPdf.h"

#include "config/ConexaoBase.h"
#include "data/Sessao.h"
#include "data/Tdm.h"
#include "suitedb/DemoGenerator.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cstdio>
#include <iostream>
#include <memory>

#include <unistd.h>

using namespace velmora;
using namespace velmora::quadros;

namespace {

void printLine(const QString& text)
{
    std::cerr << text.toStdString() << std::endl;
}

QString demoDatabasePath()
{
    QString dir = qEnvironmentVariable("VELMORA_DEMO_DIR");
    if (dir.isEmpty())
        dir = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/velmora/demo");
    QDir().mkpath(dir);
    return dir + QLatin1Char('/') + suitedb::demoFileName(2025);
}

// The demo database is made once; a half-made file is never left behind.
QString ensureDemoDatabase()
{
    const QString path = demoDatabasePath();
    if (QFileInfo::exists(path))
        return path;
    printLine(QStringLiteral("Criando a base de demonstração em %1 ...").arg(path));
    const QString partial = path + QStringLiteral(".criando");
    QFile::remove(partial);
    suitedb::DemoOptions options;
    suitedb::createDemoDatabase(partial, options, [](qint64 done, qint64 total) {
        if (total > 0 && (done == total || done % 5000 == 0))
            std::cerr << "\r  lançamentos: " << done << " de " << total << std::flush;
    });
    std::cerr << std::endl;
    if (!QFile::rename(partial, path))
        throw Error(ErrorCategory::Output,
                    QStringLiteral("Não foi possível gravar a base de demonstração em %1").arg(path));
    return path;
}

// The database the desktop program would open: the settings file's year and path
// code "B", tested first, with the installation's login.
fb::ConnectParams databaseFromSettings()
{
    data::Tdm tdm;
    data::ConexaoBanco conexao;
    try {
        tdm.ConexaoBeforeConnect(conexao);
    } catch (const data::FalhaInicio& falha) {
        QStringList texts;
        for (const auto& m : falha.mensagens())
            texts << QString(m.text).replace(QLatin1Char('\r'), QLatin1Char(' ')).simplified();
        throw Error(ErrorCategory::Connection, texts.join(QLatin1Char(' ')));
    }
    return conexao.params();
}

fb::ConnectParams connectParams(const Options& o)
{
    fb::ConnectParams params;
    const auto credenciais = config::credenciaisBanco();
    params.user = credenciais.usuario;
    params.password = credenciais.senha;
    if (o.demo) {
        params.database = ensureDemoDatabase();
    } else if (!o.banco.empty()) {
        // The bytes as given: a file name need not be UTF-8 text.
        params.databaseBytes = QByteArray::fromStdString(o.banco);
        params.database = fb::displayPath(params.databaseBytes);
        const bool remote = params.database.contains(QLatin1Char(':')) && !QFileInfo(params.database).isAbsolute();
        if (!remote && ::access(params.databaseBytes.constData(), F_OK) != 0)
            throw Error(ErrorCategory::Connection,
                        QStringLiteral("Base de dados não encontrada: %1").arg(params.database));
    } else {
        return databaseFromSettings();
    }
    return params;
}

// The session, when one is handed over, must be accepted; its entity number scopes
// the client record of a shared database. Without a session: -1 (not scoped).
int acceptSession(const Options& o)
{
    if (o.sessao.empty())
        return -1;
    const auto contexto = data::lerArquivoSessao(QString::fromStdString(o.sessao));
    const data::AceiteSessao aceite = data::aceitaSessao(contexto);
    if (!aceite.aceito) {
        QStringList texts;
        for (const auto& m : aceite.mensagens)
            texts << QString(m.text).replace(QLatin1Char('\r'), QLatin1Char(' ')).simplified();
        throw Error(ErrorCategory::Session, texts.join(QLatin1Char(' ')));
    }
    return data::numeroDBSessao(*contexto).value_or(-1);
}

QString outputPath(const Options& o, const QString& defaultName)
{
    if (o.saida.empty())
        return defaultName;
    const QString saida = QString::fromStdString(o.saida);
    if (QFileInfo(saida).isDir() || saida.endsWith(QLatin1Char('/')))
        return QDir(saida).filePath(defaultName);
    return saida;
}

void writeOutputs(const Options& o, const std::vector<BuiltStatement>& built)
{
    std::vector<exporting::StatementOutput> outputs;
    for (const auto& b : built)
        outputs.push_back(b.output());
    const QString formato = QString::fromStdString(o.formato);
    const bool toStdout = o.saida.empty() || o.saida == "-";

    if (formato == QLatin1String("json")) {
        const QByteArray json = exporting::toJson(outputs) + '\n';
        if (toStdout)
            writeStandardOutput(json);
        else
            writeOutputFile(outputPath(o, QStringLiteral("quadros.json")), json);
    } else if (formato == QLatin1String("texto") || formato == QLatin1String("csv")) {
        QByteArray all;
        for (const auto& out : outputs) {
            const QByteArray bytes =
                formato == QLatin1String("csv") ? exporting::toCsv(out) : exporting::toText(out).toUtf8();
            if (!toStdout && outputs.size() > 1 && QFileInfo(QString::fromStdString(o.saida)).isDir()) {
                writeOutputFile(outputPath(o, QStringLiteral("quadro%1.%2")
                                                  .arg(out.quadro)
                                                  .arg(formato == QLatin1String("csv") ? "csv" : "txt")),
                                bytes);
                continue;
            }
            all += bytes + (formato == QLatin1String("csv") ? QByteArray("\r\n") : QByteArray("\n"));
        }
        if (!all.isEmpty()) {
            if (toStdout)
                writeStandardOutput(all);
            else
                writeOutputFile(outputPath(o, formato == QLatin1String("csv") ? QStringLiteral("quadros.csv")
                                                                              : QStringLiteral("quadros.txt")),
                                all);
        }
    } else if (formato == QLatin1String("xlsx")) {
        const QString path = outputPath(o, QStringLiteral("quadros.xlsx"));
        QTemporaryDir work;
        if (!work.isValid())
            throw Error(ErrorCategory::Output,
                        QStringLiteral("Não foi possível criar uma pasta temporária: %1").arg(work.errorString()));
        const QString made = work.filePath(QStringLiteral("quadros.xlsx"));
        try {
            exporting::writeXlsx(outputs, made);
        } catch (const std::exception& e) {
            throw Error(ErrorCategory::Output, QString::fromUtf8(e.what()));
        }
        placeOutputFile(made, path);
    }
}

int run(const Options& o)
{
    const QString formato = QString::fromStdString(o.formato);
    static const QStringList formatos{QStringLiteral("texto"), QStringLiteral("csv"), QStringLiteral("json"),
                                      QStringLiteral("xlsx"), QStringLiteral("pdf")};
    if (!formatos.contains(formato))
        throw Error(ErrorCategory::InvalidInput,
                    QStringLiteral("Formato inválido: \"%1\". Use texto, csv, json, xlsx ou pdf.").arg(formato));
    if (o.unidade != 1 && o.unidade != 1000)
        throw Error(ErrorCategory::InvalidInput, QStringLiteral("Unidade inválida: %1. Use 1 ou 1000.").arg(o.unidade));
    const auto quadros = parseQuadros(QString::fromStdString(o.quadro));
    const bool hasPeriodo = !o.periodo.empty();
    const bool hasDatas = !o.inicio.empty() || !o.fim.empty();
    if (hasPeriodo == hasDatas)
        throw Error(ErrorCategory::InvalidInput, QStringLiteral("Informe --periodo ou então --inicio e --fim."));
    if (hasDatas && (o.inicio.empty() || o.fim.empty()))
        throw Error(ErrorCategory::InvalidInput, QStringLiteral("Informe as duas datas: --inicio e --fim."));
    QDate inicio, fim;
    if (hasDatas) {
        inicio = parseDataBR(QString::fromStdString(o.inicio), "--inicio");
        fim = parseDataBR(QString::fromStdString(o.fim), "--fim");
    }
    if (hasPeriodo)
        parsePeriodo(QString::fromStdString(o.periodo), 2000);  // the code is checked before any connection
    if (o.demo && !o.banco.empty())
        throw Error(ErrorCategory::InvalidInput, QStringLiteral("Use --demo ou --banco, não os dois."));

    const bool pdf = formato == QLatin1String("pdf");
    if (pdf && o.saida == "-")
        throw Error(ErrorCategory::InvalidInput,
                    QStringLiteral("A saída em PDF precisa de um arquivo ou de uma pasta em --saida."));
    const QStringList pdfFiles = pdf ? pdfPaths(QString::fromStdString(o.saida), quadros) : QStringList();

    const int db = acceptSession(o);
    const fb::ConnectParams params = connectParams(o);
    data::ConexaoBanco conexao;
    conexao.params() = params;
    conexao.open();
    fb::Attachment& att = conexao.att();
    const ClientInfo client = readClient(conexao, db);
    Periodo periodo;
    if (hasPeriodo) {
        periodo = parsePeriodo(QString::fromStdString(o.periodo), client.exercicio);
        inicio = periodo.inicio;
        fim = periodo.fim;
    }

    if (pdf) {
        printPdfs({params, quadros, inicio, fim, periodo.mesRef, periodo.periodoSelc, o.unidade,
                   QString::number(client.exercicio), client.db},
                  pdfFiles);
        return Sucesso;
    }

    // Everything is built before anything is written: a refusal or an error writes nothing.
    // Quadro 5 takes the Quadros 1 and 3 built before it (--quadro todos).
    std::vector<BuiltStatement> built;
    statements::SharedBuilds shared;
    for (const statements::StatementDef* def : quadros)
        built.push_back(buildStatement(att, *def, inicio, fim, o.unidade, client, &shared));
    writeOutputs(o, built);
    return Sucesso;
}

}  // namespace

int main(int argc, char** argv)
{
    Options o;
    try {
        o = parseArguments(argc > 1 ? std::vector<std::string>(argv + 1, argv + argc) : std::vector<std::string>());
    } catch (const HelpRequested& help) {
        std::cout << help.text << std::flush;
        return Sucesso;
    } catch (const InvalidArguments& e) {
        printLine(QStringLiteral("Argumentos inválidos: %1 (veja --help)").arg(QString::fromUtf8(e.what())));
        return ArgumentosInvalidos;
    }

    // Printing needs fonts and a painter: a GUI application, without a screen.
    std::unique_ptr<QCoreApplication> app;
    QTemporaryDir runtimeDir;  // without a desktop session Qt wants a private runtime folder
    if (o.formato == "pdf") {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR") && runtimeDir.isValid())
            qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtimeDir.path()));
        app = std::make_unique<QGuiApplication>(argc, argv);
    } else {
        app = std::make_unique<QCoreApplication>(argc, argv);
    }
    QCoreApplication::setApplicationName(QStringLiteral("velmora"));

    try {
        return run(o);
    } catch (...) {
        const Failure failure = translateError(std::current_exception());
        printLine(failure.line);
        return failure.status;
    }
}
