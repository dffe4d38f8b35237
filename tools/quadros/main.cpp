// velmora-quadros: builds the health statements without a screen.

#include "Arguments.h"
#include "OutputFile.h"
#include "QuadrosJob.h"
#include "QuadrosLayout.h"
#include "QuadrosPdf.h"
#include "QuadrosPublicacao.h"

#include "chart/MinimumChart.h"
#include "checks/Checks.h"
#include "checks/ChecksOutput.h"
#include "config/ConfigFolder.h"
#include "config/DatabaseLogin.h"
#include "data/Session.h"
#include "data/YearDatabase.h"
#include "publication/PortalPublication.h"
#include "publication/SignatureBlocks.h"
#include "signing/PdfSigner.h"
#include "statements/StatementRequest.h"
#include "suitedb/DemoDatabase.h"
#include "trace/Trace.h"
#include "trace/TraceOutput.h"

#include <QApplication>
#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <cstdio>
#include <iostream>
#include <memory>

#include <termios.h>
#include <unistd.h>

using namespace velmora;
using namespace velmora::quadros;

namespace {

// What the user sees while the tool works: progress on a terminal only, and the files
// written, unless --silencioso.
class Progress {
public:
    explicit Progress(bool silencioso) : told_(!silencioso), shown_(!silencioso && ::isatty(STDERR_FILENO)) {}
    ~Progress() { clear(); }
    Progress(const Progress&) = delete;
    Progress& operator=(const Progress&) = delete;

    void step(const QString& text)
    {
        if (!shown_)
            return;
        std::cerr << "\r\033[K" << text.toStdString() << std::flush;
        open_ = true;
    }
    void clear()
    {
        if (open_)
            std::cerr << "\r\033[K" << std::flush;
        open_ = false;
    }
    void written(const QString& path)
    {
        clear();
        if (told_)
            std::cerr << "Gravado: " << QDir::toNativeSeparators(path).toStdString() << std::endl;
    }

private:
    bool told_;
    bool shown_;
    bool open_ = false;
};

void printLine(const QString& text)
{
    std::cerr << text.toStdString() << std::endl;
}

QString ensureDemoDatabase(Progress& progress)
{
    return suitedb::ensureDemoDatabase([&progress](qint64 done, qint64 total) {
        if (total > 0 && (done == total || done % 5000 == 0))
            progress.step(
                QStringLiteral("Criando a base de demonstração: %1 de %2 lançamentos...").arg(done).arg(total));
    });
}

// The database the desktop program would open: the settings file's year and path
// code "B", tested first, with the installation's login.
fb::ConnectParams databaseFromSettings()
{
    const config::SettingsFiles arquivos = config::settingsFiles();
    const QString ini = arquivos.leitura.join(QStringLiteral(", "));
    if (!config::settingsExist(arquivos))
        throw Error(ErrorCategory::Connection,
                    QStringLiteral("Nenhuma base de dados indicada e nenhum arquivo de configuração existe (%1): use "
                                   "--banco /caminho/VORN<ano>.FDB, ou --demo para a base de demonstração.")
                        .arg(ini));
    data::YearDatabase yearDatabase;
    data::ReopenableConnection conexao;
    try {
        yearDatabase.configureConnection(conexao);
    } catch (const data::StartFailure& falha) {
        QStringList texts;
        for (const auto& m : falha.mensagens())
            texts << QString(m.text).replace(QLatin1Char('\r'), QLatin1Char(' ')).simplified();
        throw Error(ErrorCategory::Connection, texts.join(QLatin1Char(' '))
                                                   + QStringLiteral(" (configuração lida de %1; use --banco ou --demo "
                                                                    "para indicar outra base)")
                                                         .arg(ini));
    }
    return conexao.params();
}

fb::ConnectParams connectParams(const Options& o, Progress& progress)
{
    fb::ConnectParams params;
    const auto credenciais = config::databaseLogin();
    params.user = credenciais.usuario;
    params.password = credenciais.senha;
    if (o.demo) {
        params.database = ensureDemoDatabase(progress);
    } else if (!o.banco.empty()) {
        // The bytes as given: a file name need not be UTF-8 text.
        params.databaseBytes = QByteArray::fromStdString(o.banco);
        params.database = fb::displayPath(params.databaseBytes);
        const bool remote = params.database.contains(QLatin1Char(':')) && !QFileInfo(params.database).isAbsolute();
        if (!remote && ::access(params.databaseBytes.constData(), F_OK) != 0)
            throw Error(
                ErrorCategory::Connection,
                QStringLiteral("Base de dados não encontrada: %1. Confira o caminho em --banco.").arg(params.database));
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
    const auto contexto = data::readSessionFile(QString::fromStdString(o.sessao));
    const data::SessionAdmission aceite = data::admitSession(contexto);
    if (!aceite.aceito) {
        QStringList texts;
        for (const auto& m : aceite.mensagens)
            texts << QString(m.text).replace(QLatin1Char('\r'), QLatin1Char(' ')).simplified();
        throw Error(ErrorCategory::Session, texts.join(QLatin1Char(' ')));
    }
    return data::sessionDbNumber(*contexto).value_or(-1);
}

bool toStandardOutput(const Options& o)
{
    return o.saida == "-";
}

// Where a file goes: --saida as a file, or the name in --saida's folder (an existing
// folder, or a name ending in "/"), or the name in the current folder.
QString outputPath(const Options& o, const QString& name)
{
    if (o.saida.empty())
        return name;
    const QString saida = QString::fromStdString(o.saida);
    if (QFileInfo(saida).isDir() || saida.endsWith(QLatin1Char('/')))
        return QDir(saida).filePath(name);
    return saida;
}

struct Request {
    QString formato;
    std::vector<const statements::StatementDef*> quadros;
    QString periodo;  // the --periodo code, empty with dates
    // Dates, unit and reference period; a --periodo code's dates wait for the fiscal year.
    statements::StatementRequest statement;
    QString sufixo;         // the entity in the file names of a shared database
    bool arquivos = false;  // several entities: every output goes to a file
    int sessaoDb = -1;      // the session's entity number (-1: none)

    QString fileName(const Options& o, const QString& extension) const
    {
        return withSuffix(outputFileName(quadros, periodo, statement.start, statement.end, o.unidade, extension));
    }
    // "quadros-T2-2025.csv" -> "quadros-T2-2025-entidade3.csv"
    QString withSuffix(const QString& name) const
    {
        const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
        return dot < 0 ? QString(name + sufixo) : QString(name.left(dot) + sufixo + name.mid(dot));
    }
};

void writeOutputs(const Options& o, const Request& r, const std::vector<BuiltStatement>& built, Progress& progress)
{
    std::vector<exporting::StatementOutput> outputs;
    for (const auto& b : built)
        outputs.push_back(b.output());
    // Text, CSV and JSON go to standard output unless a file or folder is named.
    const bool toStdout = toStandardOutput(o) || (o.saida.empty() && r.formato != QLatin1String("xlsx") && !r.arquivos);

    QByteArray bytes;
    QString extension = r.formato;
    if (r.formato == QLatin1String("json")) {
        bytes = exporting::toJson(outputs) + '\n';
    } else if (r.formato == QLatin1String("csv")) {
        bytes = exporting::toCsv(outputs);
    } else if (r.formato == QLatin1String("texto")) {
        extension = QStringLiteral("txt");
        for (const auto& out : outputs)
            bytes += (bytes.isEmpty() ? QByteArray() : QByteArray("\n")) + exporting::toText(out).toUtf8();
    } else {
        const QString path = outputPath(o, r.fileName(o, QStringLiteral("xlsx")));
        QTemporaryDir work;
        if (!work.isValid())
            throw Error(ErrorCategory::Output,
                        QStringLiteral("Não foi possível criar uma pasta temporária: %1").arg(work.errorString()));
        const QString made = work.filePath(QStringLiteral("quadros.xlsx"));
        try {
            exporting::writeXlsx(outputs, made);
        } catch (const std::exception& e) {
            // Made in a private folder: a failure here is not the user's path.
            Error failure(ErrorCategory::Output, QStringLiteral("Não foi possível montar a planilha XLSX."));
            failure.setDetail(QString::fromUtf8(e.what()));
            throw failure;
        }
        tool::placeOutputFile(made, path);
        progress.written(path);
        return;
    }
    if (toStdout) {
        tool::writeStandardOutput(bytes);
        return;
    }
    const QString path = outputPath(o, r.fileName(o, extension));
    tool::writeOutputFile(path, bytes);
    progress.written(path);
}

Request readRequest(const Options& o)
{
    Request r;
    r.formato = QString::fromStdString(o.formato).trimmed().toLower();
    static const QStringList formatos{QStringLiteral("texto"), QStringLiteral("csv"), QStringLiteral("json"),
                                      QStringLiteral("xlsx"),  QStringLiteral("pdf"), QStringLiteral("png")};
    if (!formatos.contains(r.formato))
        throw Error(ErrorCategory::InvalidInput,
                    QStringLiteral("Formato inválido: \"%1\". Use texto, csv, json, xlsx, pdf ou png.")
                        .arg(QString::fromStdString(o.formato)));
    r.quadros = parseQuadros(QString::fromStdString(o.quadro));
    const bool hasPeriodo = !o.periodo.empty();
    const bool hasDatas = !o.inicio.empty() || !o.fim.empty();
    if (hasPeriodo == hasDatas)
        throw Error(ErrorCategory::InvalidInput,
                    QStringLiteral("Informe --periodo (T1 a T4, Q1 a Q3) ou então --inicio e --fim."));
    if (hasDatas && (o.inicio.empty() || o.fim.empty()))
        throw Error(ErrorCategory::InvalidInput, QStringLiteral("Informe as duas datas: --inicio e --fim."));
    if (hasDatas) {
        r.statement.start = parseDataBR(QString::fromStdString(o.inicio), "--inicio");
        r.statement.end = parseDataBR(QString::fromStdString(o.fim), "--fim");
        const QDate& start = r.statement.start;
        const QDate& end = r.statement.end;
        if (start > end)  // the year is not known yet; any year shows this fault
            throw Error(ErrorCategory::InvalidInput, statements::requestDatesProblem(start, end, end.year()));
    } else {
        r.periodo = QString::fromStdString(o.periodo).trimmed().toUpper();
        r.statement = parsePeriodo(r.periodo);  // the code is checked before any connection
    }
    r.statement.unit = statements::unitOfDivisor(o.unidade);
    if (o.demo && !o.banco.empty())
        throw Error(ErrorCategory::InvalidInput, QStringLiteral("Use --demo ou --banco, não os dois."));
    if (r.formato == QLatin1String("png") && r.periodo.isEmpty())
        throw Error(ErrorCategory::InvalidInput,
                    QStringLiteral("O gráfico dos 15 % precisa de --periodo (T1 a T4 ou Q1 a Q3): um ponto por período "
                                   "até o escolhido."));
    if (o.grafico) {
        const bool comQuadro5 = std::any_of(r.quadros.begin(), r.quadros.end(),
                                            [](const statements::StatementDef* d) { return d->chartPage; });
        if (!comQuadro5 || (r.formato != QLatin1String("pdf") && !o.publicar))
            throw Error(ErrorCategory::InvalidInput,
                        QStringLiteral("--grafico acrescenta uma página ao Quadro 5 impresso: use-o com --quadro 5 (ou "
                                       "todos) e --formato pdf ou --publicar."));
        if (r.periodo.isEmpty())
            throw Error(ErrorCategory::InvalidInput,
                        QStringLiteral("O gráfico dos 15 % precisa de --periodo (T1 a T4 ou Q1 a Q3): um ponto por "
                                       "período até o escolhido."));
    }
    if (!o.rastrear.empty()) {
        // The cell is checked before any connection: only its row needs the build.
        const trace::Celula celula = trace::parseCell(QString::fromStdString(o.rastrear));
        if (r.quadros.size() != 1)
            throw Error(ErrorCategory::InvalidInput,
                        QStringLiteral("Informe um só quadro em --quadro para rastrear uma célula."));
        if (o.criticas || o.publicar)
            throw Error(ErrorCategory::InvalidInput,
                        QStringLiteral("--rastrear não se combina com --criticas nem com --publicar."));
        if (r.formato != QLatin1String("texto") && r.formato != QLatin1String("csv")
            && r.formato != QLatin1String("json"))
            throw Error(ErrorCategory::InvalidInput, QStringLiteral("O rastreio sai em texto, csv ou json."));
        trace::checkCell(r.quadros.front()->numero, celula);
    }
    if (r.formato == QLatin1String("pdf") && toStandardOutput(o))
        throw Error(ErrorCategory::InvalidInput,
                    QStringLiteral("A saída em PDF precisa de um arquivo ou de uma pasta em --saida."));
    return r;
}

// One PDF per statement with its own name, or one PDF of all when --saida names a file.
QStringList pdfPaths(const Options& o, const Request& r)
{
    const QString saida = QString::fromStdString(o.saida);
    const bool folder = saida.isEmpty() || QFileInfo(saida).isDir() || saida.endsWith(QLatin1Char('/'));
    if (!folder)
        return {saida};
    QStringList paths;
    for (const auto* def : r.quadros)
        paths << outputPath(o, r.withSuffix(outputFileName({def}, r.periodo, r.statement.start, r.statement.end,
                                                           o.unidade, QStringLiteral("pdf"))));
    return paths;
}

QString stepText(const statements::StatementDef& def, std::size_t index, std::size_t count)
{
    return QStringLiteral("Quadro %1 (%2/%3)...").arg(def.numero).arg(index + 1).arg(count);
}

// --layout-exportar / --layout-importar: one statement, no period.
int runLayout(const Options& o, Progress& progress)
{
    const auto quadros = parseQuadros(QString::fromStdString(o.quadro));
    if (quadros.size() != 1)
        throw Error(ErrorCategory::InvalidInput,
                    QStringLiteral("Informe um só quadro em --quadro para exportar ou importar um layout."));
    if (o.demo && !o.banco.empty())
        throw Error(ErrorCategory::InvalidInput, QStringLiteral("Use --demo ou --banco, não os dois."));
    const int db = acceptSession(o);
    data::ReopenableConnection conexao;
    conexao.params() = connectParams(o, progress);
    conexao.open();
    const ClientInfo client = readClient(conexao, db);
    const statements::StatementDef& def = *quadros.front();
    if (!o.layoutExportar.empty()) {
        const QString path = QString::fromStdString(o.layoutExportar);
        const bool stored = exportLayout(conexao.att(), def, client.db, path, printLine);
        printLine(QStringLiteral("Layout %1 do QUADRO %2 gravado em %3")
                      .arg(stored ? QStringLiteral("padrão") : QStringLiteral("original"))
                      .arg(def.numero)
                      .arg(path));
    } else {
        const QString nome = importLayout(conexao.att(), def, client.db, QString::fromStdString(o.layoutImportar));
        printLine(QStringLiteral("Layout \"%1\" guardado como padrão do QUADRO %2").arg(nome).arg(def.numero));
    }
    return Sucesso;
}

// The suite's cipher key; the demo database is written with the demo's own key.
QByteArray cipherKey(const Options& o)
{
    QString chave = config::passwordKey();
    if (chave.isEmpty() && o.demo)
        chave = suitedb::DemoOptions().cipherKey;
    return chave.toLatin1();
}

// The certificate's password: VELMORA_CERTIFICADO_SENHA, else asked on the terminal
// without echo. Never an argument, so that no process list shows it.
QByteArray certificatePassword()
{
    if (qEnvironmentVariableIsSet("VELMORA_CERTIFICADO_SENHA")) {
        const QByteArray senha = qgetenv("VELMORA_CERTIFICADO_SENHA");
        qunsetenv("VELMORA_CERTIFICADO_SENHA");  // the NSS tools started later do not inherit it
        return senha;
    }
    FILE* tty = std::fopen("/dev/tty", "r+");
    if (!tty)
        throw Error(ErrorCategory::InvalidInput,
                    QStringLiteral("Informe a senha do certificado em VELMORA_CERTIFICADO_SENHA (não há terminal "
                                   "para pedi-la)."));
    std::fputs("Senha do certificado: ", tty);
    std::fflush(tty);
    termios antes{};
    const bool terminal = ::tcgetattr(fileno(tty), &antes) == 0;
    if (terminal) {
        termios semEco = antes;
        semEco.c_lflag &= ~tcflag_t(ECHO);
        ::tcsetattr(fileno(tty), TCSAFLUSH, &semEco);
    }
    QByteArray senha;
    for (int c = std::fgetc(tty); c != EOF && c != '\n'; c = std::fgetc(tty))
        senha.append(char(c));
    if (terminal)
        ::tcsetattr(fileno(tty), TCSAFLUSH, &antes);
    std::fputs("\n", tty);
    std::fclose(tty);
    return senha;
}

// --assinaturas-exportar / --assinaturas-importar: the signature document alone.
int runSignatures(const Options& o, Progress& progress)
{
    if (!o.assinaturasExportar.empty() && !o.assinaturasImportar.empty())
        throw Error(ErrorCategory::InvalidInput,
                    QStringLiteral("Use --assinaturas-exportar ou --assinaturas-importar, não os dois."));
    if (o.demo && !o.banco.empty())
        throw Error(ErrorCategory::InvalidInput, QStringLiteral("Use --demo ou --banco, não os dois."));
    const int db = acceptSession(o);
    const fb::ConnectParams params = connectParams(o, progress);
    data::ReopenableConnection conexao;
    conexao.params() = params;
    conexao.open();
    const QString pasta = publication::localDataFolder(params);
    if (!o.assinaturasExportar.empty()) {
        const int n = exportSignatures(conexao.att(), pasta, QString::fromStdString(o.assinaturasExportar));
        printLine(QStringLiteral("Assinaturas exportadas: %1 entidade(s).").arg(n));
    } else {
        const int n = importSignatures(conexao.att(), pasta, QString::fromStdString(o.assinaturasImportar),
                                       autoriaDaSessao(conexao, db, QString::fromStdString(o.sessao)));
        printLine(QStringLiteral("Assinaturas gravadas: %1 entidade(s).").arg(n));
    }
    return Sucesso;
}

// A report of the statements (the checks, a trace): standard output unless a file or
// folder is named or several entities run; its file is named as the statements' are,
// after `prefixo` ("criticas-quadro5-T1-2025.txt").
void writeReport(const Options& o, const Request& r, const QByteArray& bytes, const QString& extension,
                 const QString& prefixo, Progress& progress)
{
    if (toStandardOutput(o) || (o.saida.empty() && !r.arquivos)) {
        tool::writeStandardOutput(bytes);
        return;
    }
    const QString path =
        outputPath(o, r.fileName(o, extension).replace(QLatin1String("quadro"), prefixo + QLatin1String("quadro")));
    tool::writeOutputFile(path, bytes);
    progress.written(path);
}

// --criticas and --rastrear: one result in text, CSV or JSON, written as a report.
// comoJson, comoCsv and comoTexto are found in the result's own namespace.
template <typename Result>
void writeResult(const Options& o, const Request& r, const Result& result, const QString& prefix, Progress& progress)
{
    if (r.formato == QLatin1String("json"))
        writeReport(o, r, comoJson(result), r.formato, prefix, progress);
    else if (r.formato == QLatin1String("csv"))
        writeReport(o, r, comoCsv(result), r.formato, prefix, progress);
    else
        writeReport(o, r, comoTexto(result).toUtf8(), QStringLiteral("txt"), prefix, progress);
}

// --criticas: the findings instead of the statements; an error finding ends with its own status.
int runCriticas(const Options& o, const Request& r, fb::Attachment& att, const ClientInfo& client, Progress& progress)
{
    if (r.formato != QLatin1String("texto") && r.formato != QLatin1String("csv") && r.formato != QLatin1String("json"))
        throw Error(ErrorCategory::InvalidInput, QStringLiteral("As críticas saem em texto, csv ou json."));
    progress.step(QStringLiteral("Conferindo os quadros..."));
    const std::vector<checks::Achado> achados = checks::executaCriticas(
        att, checks::Pedido{r.statement.start, r.statement.end, o.unidade, client.exercicio, client.entidade});
    progress.clear();
    writeResult(o, r, achados, QStringLiteral("criticas-"), progress);
    return checks::temErro(achados) ? CriticasComErro : Sucesso;
}

// --rastrear: the entries (or the statement amounts) behind one cell.
int runRastreio(const Options& o, const Request& r, fb::Attachment& att, const ClientInfo& client, Progress& progress)
{
    const trace::Celula celula = trace::parseCell(QString::fromStdString(o.rastrear));
    statements::QuadroParams params = statements::quadroParamsFor(r.statement);
    params.entidade = client.entidade;
    progress.step(QStringLiteral("Rastreando %1...").arg(celula.texto()));
    const trace::Rastreio rastreio = trace::traceCell(att, r.quadros.front()->numero, params, celula);
    progress.clear();
    writeResult(o, r, rastreio, QStringLiteral("rastreio-"), progress);
    return Sucesso;
}

// The 15 % chart's points: Quadro 5 at the end of each period of the year up to the chosen one.
std::vector<chart::PontoMinimo> serieGrafico(const Options& o, const Request& r, fb::Attachment& att,
                                             const ClientInfo& client, Progress& progress)
{
    const int ate = r.periodo.mid(1).toInt();
    std::vector<chart::PontoMinimo> serie;
    for (chart::PontoMinimo p : chart::periodosAte(r.statement.periodKind, ate, client.exercicio)) {
        progress.step(QStringLiteral("Quadro 5 até %1...").arg(p.fim.toString(QStringLiteral("dd/MM/yyyy"))));
        serie.push_back(chart::serieMinimo(att, {p}, o.unidade, client.entidade).front());
    }
    progress.clear();
    return serie;
}

// --formato png: the 15 % chart alone, one bar per period of the year up to the chosen one.
int runGrafico(const Options& o, const Request& r, fb::Attachment& att, const ClientInfo& client, Progress& progress)
{
    checkJournals(att, {&statements::statementDef(5)}, r.statement.end, client.entidade);
    const QImage imagem = chart::imagemGrafico(serieGrafico(o, r, att, client, progress),
                                               chart::tituloGrafico(client.nome, client.exercicio));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!imagem.save(&buffer, "PNG"))
        throw Error(ErrorCategory::Output, QStringLiteral("Não foi possível desenhar o gráfico."));
    if (toStandardOutput(o)) {
        tool::writeStandardOutput(bytes);
        return Sucesso;
    }
    const QString nome = r.withSuffix(QStringLiteral("grafico15-%1-%2.png").arg(r.periodo).arg(client.exercicio));
    const QString path = outputPath(o, nome);
    tool::writeOutputFile(path, bytes);
    progress.written(path);
    return Sucesso;
}

int runFor(const Options& o, Request r, data::ReopenableConnection& conexao, const fb::ConnectParams& params,
           const ClientInfo& client, signing::PdfSigner* assinador, Progress& progress);

int run(const Options& o, Progress& progress)
{
    if (!o.assinaturasExportar.empty() || !o.assinaturasImportar.empty())
        return runSignatures(o, progress);
    if (!o.layoutExportar.empty() || !o.layoutImportar.empty())
        return runLayout(o, progress);
    Request r = readRequest(o);

    // The certificate is opened before anything prints: a bad one writes nothing.
    std::unique_ptr<signing::PdfSigner> assinador;
    if (!o.assinarCertificado.empty()) {
        if (r.formato != QLatin1String("pdf") && !o.publicar)
            throw Error(ErrorCategory::InvalidInput,
                        QStringLiteral("--assinar-certificado assina PDFs: use-o com --formato pdf ou --publicar."));
        assinador = signing::PdfSigner::fromPkcs12(QString::fromStdString(o.assinarCertificado), certificatePassword());
    }

    if (o.publicar && o.sessao.empty())
        throw PublicationRefused(QStringLiteral("Publicação não autorizada: informe em --sessao o arquivo de sessão do "
                                                "usuário que publica."));
    const int db = acceptSession(o);
    const fb::ConnectParams params = connectParams(o, progress);
    progress.step(QStringLiteral("Abrindo %1...").arg(params.database));
    data::ReopenableConnection conexao;
    conexao.params() = params;
    conexao.open();
    const std::vector<Alvo> alvos = resolveTargets(conexao, QString::fromStdString(o.entidade), db);
    // The portal keeps an entity's documents: the consolidated set has no row of its own there,
    // and in an entity's it would replace that entity's document. Refused before anything prints.
    if (o.publicar)
        for (const Alvo& alvo : alvos)
            if (alvo.client.entidade.compartilhada && alvo.client.db < 0)
                throw PublicationRefused(
                    QStringLiteral("Publicação não autorizada: o conjunto consolidado (--entidade todas) não tem lugar "
                                   "no Portal da Transparência, que guarda os documentos de cada entidade; publique "
                                   "com --entidade N, uma entidade por vez."));
    const QString saida = QString::fromStdString(o.saida);
    if (alvos.size() > 1 && !saida.isEmpty() && !QFileInfo(saida).isDir() && !saida.endsWith(QLatin1Char('/')))
        throw Error(ErrorCategory::InvalidInput,
                    QStringLiteral("Com --entidade todas, cada entidade vai para um arquivo: indique uma pasta em "
                                   "--saida."));
    int status = Sucesso;
    for (const Alvo& alvo : alvos) {
        Request pedido = r;
        pedido.sufixo = alvo.sufixo;
        pedido.arquivos = alvos.size() > 1;
        pedido.sessaoDb = db;
        const int s = runFor(o, pedido, conexao, params, alvo.client, assinador.get(), progress);
        status = status == Sucesso ? s : status;
    }
    return status;
}

// What velmora-quadros adds to each printed statement: the stored signatures, the 15 %
// chart's page after Quadro 5 (when asked), and notices on standard error.
class QuadrosSteps : public statements::PrintSteps {
public:
    QuadrosSteps(publication::SignatureSource assinaturas, Progress& progress)
        : assinaturas_(std::move(assinaturas)), progress_(progress)
    {}

    // The chart's page: its points are computed once, and the page takes the sheet of the
    // statement it follows.
    void addChart(std::vector<chart::PontoMinimo> serie, QString titulo)
    {
        chart_ = true;
        serie_ = std::move(serie);
        titulo_ = std::move(titulo);
    }

    void notice(const QString& line) override
    {
        progress_.clear();
        printLine(line);
    }
    void applySignatures(statements::QuadroReport& modulo) override
    {
        publication::applyStoredSignatures(modulo, assinaturas_);
    }
    void addPages(statements::QuadroReport& modulo, report::PagedDocument& doc) override
    {
        if (chart_ && modulo.def().chartPage && doc.pageCount() > 0)
            doc.append(chart::paginaGrafico(serie_, titulo_, doc.pageSizeMm(0)));
    }

private:
    publication::SignatureSource assinaturas_;
    Progress& progress_;
    bool chart_ = false;
    std::vector<chart::PontoMinimo> serie_;
    QString titulo_;
};

// One entity's (or the consolidated) statements, checks or chart.
int runFor(const Options& o, Request r, data::ReopenableConnection& conexao, const fb::ConnectParams& params,
           const ClientInfo& client, signing::PdfSigner* assinador, Progress& progress)
{
    fb::Attachment& att = conexao.att();
    statements::StatementRequest& request = r.statement;
    if (!r.periodo.isEmpty())
        setPeriodDates(request, client.exercicio);
    else if (const QString problem = statements::requestDatesProblem(request.start, request.end, client.exercicio);
             !problem.isEmpty())
        throw Error(ErrorCategory::InvalidInput, problem);
    if (o.criticas)
        return runCriticas(o, r, att, client, progress);
    if (!o.rastrear.empty())
        return runRastreio(o, r, att, client, progress);
    if (r.formato == QLatin1String("png"))
        return runGrafico(o, r, att, client, progress);
    checkJournals(att, r.quadros, request.end, client.entidade);

    if (o.publicar) {
        // Dates of their own must be those of a reference period, whose label the portal keeps.
        if (r.periodo.isEmpty()) {
            const statements::StatementRequest period = periodForDates(request.start, request.end, client.exercicio);
            request.referencePeriod = period.referencePeriod;
            request.periodKind = period.periodKind;
        }
        const auto contexto = data::readSessionFile(QString::fromStdString(o.sessao));
        checkPublicationRight(att, client.db, contexto ? data::effectiveLoginSenha(*contexto) : QString(),
                              cipherKey(o));
    }

    QuadrosSteps steps({publication::localDataFolder(params), client.empresa, client.db >= 0}, progress);
    if (o.grafico)
        steps.addChart(serieGrafico(o, r, att, client, progress), chart::tituloGrafico(client.nome, client.exercicio));
    PdfJob job{params, request, QString::number(client.exercicio), client.db, client.entidade.compartilhada};
    if (client.entidade.compartilhada && client.db < 0)
        job.nomeCliente = client.nome;
    job.steps = &steps;
    const signing::SignatureDetails dadosAssinatura{
        signing::signatureReason(!request.referencePeriod.isEmpty()
                                     ? request.referencePeriod
                                     : QStringLiteral("%1 a %2").arg(statements::dateText(request.start),
                                                                     statements::dateText(request.end))),
        client.cidade};
    if (assinador)
        job.finish = [&](const QString& arquivo) { assinador->signFile(arquivo, dadosAssinatura); };
    // Documents are stored only once every statement has printed: a refusal publishes nothing.
    std::vector<publication::PortalDocument> documentos;
    if (o.publicar) {
        const publication::PublicationClient cliente{QString::number(client.exercicio), client.empresa, client.db};
        job.publish = [&documentos, assinador, &dadosAssinatura,
                       cliente](statements::QuadroReport& modulo, const statements::PublicationRequest& pedido) {
            publication::PortalDocument d = publication::documentFromReport(modulo, pedido, cliente);
            if (assinador && !d.pdf.isEmpty())
                d.pdf = assinador->sign(d.pdf, dadosAssinatura);
            documentos.push_back(std::move(d));
        };
    }
    // The audit entries are the published entity's, whatever entity the session names.
    const publication::Authorship autoria =
        o.publicar ? autoriaDaSessao(conexao, client.db, QString::fromStdString(o.sessao)) : publication::Authorship{};
    // Every statement of the run in one transaction: all published, or none.
    auto publishAll = [&] {
        std::vector<publication::PortalDocument> impressos;
        for (publication::PortalDocument& d : documentos)
            if (!d.pdf.isEmpty())  // nothing was printed
                impressos.push_back(std::move(d));
        publication::storeDocuments(att, impressos, client.db, autoria);
        progress.clear();
        for (const publication::PortalDocument& d : impressos)
            printLine(QStringLiteral("Publicado no Portal da Transparência: %1 (%2)").arg(d.titulo, d.periodo));
    };

    // Everything is built, once, before anything is written: a refusal or an error writes
    // nothing. Quadro 5 takes the Quadros 1 and 3 built before it (--quadro todos), of this
    // entity only.
    std::vector<BuiltStatement> built;
    statements::SharedBuilds shared;
    for (std::size_t i = 0; i < r.quadros.size(); ++i) {
        progress.step(stepText(*r.quadros[i], i, r.quadros.size()));
        built.push_back(buildStatement(att, *r.quadros[i], request, client, &shared));
    }
    progress.clear();

    if (r.formato == QLatin1String("pdf")) {
        const QStringList paths = pdfPaths(o, r);
        printPdfs(job, built, paths);
        for (const QString& path : paths)
            progress.written(path);
        publishAll();
        return Sucesso;
    }

    writeOutputs(o, r, built, progress);
    // Publication prints the statements just built, to nowhere but the portal.
    if (o.publicar) {
        printPdfs(job, built, {});
        publishAll();
    }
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
        printLine(QString::fromUtf8(e.what()));
        return tool::exitStatus(e.category());
    }

    // Printing needs fonts and a painter: a GUI application, without a screen.
    std::unique_ptr<QCoreApplication> app;
    QTemporaryDir runtimeDir;  // without a desktop session Qt wants a private runtime folder
    const QString formato = QString::fromStdString(o.formato).trimmed().toLower();
    if (formato == QLatin1String("pdf") || formato == QLatin1String("png") || o.publicar || !o.layoutExportar.empty()
        || !o.layoutImportar.empty()) {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR") && runtimeDir.isValid())
            qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtimeDir.path()));
        // The chart is a graphics widget.
        if (formato == QLatin1String("png") || o.grafico)
            app = std::make_unique<QApplication>(argc, argv);
        else
            app = std::make_unique<QGuiApplication>(argc, argv);
    } else {
        app = std::make_unique<QCoreApplication>(argc, argv);
    }
    QCoreApplication::setApplicationName(QStringLiteral("velmora"));

    Progress progress(o.silencioso);
    try {
        return run(o, progress);
    } catch (...) {
        const Failure failure = translateError(std::current_exception());
        progress.clear();
        printLine(failure.line);
        if (o.detalhes && !failure.detail.isEmpty() && failure.detail != failure.line)
            printLine(QStringLiteral("Detalhes: %1").arg(failure.detail));
        return failure.status;
    }
}
