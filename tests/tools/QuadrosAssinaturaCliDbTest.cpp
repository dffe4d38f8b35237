// velmora-quadros signing its PDFs with a PKCS#12 certificate made here by openssl, on
// its own demo database: the signed file verifies with pdfsig and reads as the
// unsigned one, a changed byte breaks it, each bad certificate is refused with one line
// and no file, the published blob keeps its signature, and the password shows nowhere
// (output, pk12util's arguments and environment).

#include "RunProgram.h"
#include "TempDatabase.h"
#include "TestFiles.h"
#include "platform/firebird/Firebird.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>

using velmora::testing::pdfText;

using namespace velmora;

namespace {

using CliRun = velmora::testing::ProgramRun;

// Protects the .p12 files made below and is passed to the tool in its environment. The tests
// search outputs and logs for this exact text, so it must be a string that would not turn up there
// by chance.
const QString kSenha = QStringLiteral("Senha-Secreta-42");
// The database's password in the tool's environment: the NSS tools must not inherit it.
const QString kSenhaBanco = QStringLiteral("Banco-Secreto-77");

// Holds everything the suite makes: certificates, wrappers, logs, the demo database and the PDFs.
// SetUpTestSuite deletes it first, so nothing that must outlast a run belongs here.
QString workDir()
{
    return velmora::testing::testTmpDir() + QStringLiteral("/cli-assinatura");
}

QString at(const QString& name)
{
    return workDir() + QLatin1Char('/') + name;
}

// Returns standard output and error together but not the exit code. A program that cannot start
// gives an empty string, so callers judge by the text or by the files produced. Bare names such as
// k.pem resolve in the work folder.
QString run(const QString& program, const QStringList& args, const QString& dir = workDir())
{
    QProcess p;
    p.setWorkingDirectory(dir);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    p.waitForFinished(120000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Starts from the caller's environment, so the tool still finds its libraries, and then redirects
// the folders it uses into the work folder.
QProcessEnvironment cliEnv(const QString& senha)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("VELMORA_DEMO_DIR"), at(QStringLiteral("demo")));
    env.insert(QStringLiteral("VELMORA_HOME"), at(QStringLiteral("home-empty")));
    // Temporary folders land where the tests can look for leftovers.
    env.insert(QStringLiteral("TMPDIR"), at(QStringLiteral("tmp")));
    env.insert(QStringLiteral("VELMORA_CERTIFICADO_SENHA"), senha);
    // pk12util through a wrapper that records its arguments.
    env.insert(QStringLiteral("PATH"),
               at(QStringLiteral("bin")) + QLatin1Char(':') + env.value(QStringLiteral("PATH")));
    // A value set in the developer's own shell must not reach the tool and change the result.
    env.remove(QStringLiteral("VELMORA_CHAVE_SENHA"));
    env.insert(QStringLiteral("VELMORA_DB_PASSWORD"), kSenhaBanco);
    return env;
}

// An empty senha leaves the variable set but empty, which is what the empty password case relies
// on.
CliRun runCli(const QStringList& args, const QString& senha = kSenha)
{
    return velmora::testing::runProgram(QStringLiteral(VELMORA_QUADROS_BIN), args, cliEnv(senha));
}

// SetUpTestSuite leaves the demo folder empty, so a run with --demo must come before this attach.
fb::Attachment demo()
{
    fb::ConnectParams params;
    params.database = at(QStringLiteral("demo/VORN2025.FDB"));
    params.user = QStringLiteral("SYSDBA");
    return fb::Attachment::attach(params);
}

// One statement for one period as PDF; callers append the signing options to the list.
QStringList q1T1(const QString& saida)
{
    return {QStringLiteral("--demo"),    QStringLiteral("--quadro"), QStringLiteral("1"),
            QStringLiteral("--periodo"), QStringLiteral("T1"),       QStringLiteral("--formato"),
            QStringLiteral("pdf"),       QStringLiteral("--saida"),  saida};
}

QString pdfsig(const QString& pdf)
{
    return run(QStringLiteral("pdfsig"), {pdf});
}

// A missing file reads as empty, so one isEmpty() check covers both a file never written and a
// file without content.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

// Replaces any earlier content. The bytes are flushed when the QFile is destroyed on return, so
// callers can use the file at once.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
}

// A text entry of the signature dictionary: "/Key <FEFF...>" (UTF-16BE) or "/Key (...)".
QString signatureEntry(const QByteArray& pdf, const char* key)
{
    // Latin-1 turns each byte into exactly one character, so the pattern can search the binary PDF
    // without losing or merging bytes.
    const QRegularExpression hex(QStringLiteral("/%1\\s*<([0-9A-Fa-f]+)>").arg(QLatin1String(key)));
    const QString latin = QString::fromLatin1(pdf);
    if (const auto m = hex.match(latin); m.hasMatch()) {
        // mid(2) drops the byte order mark: <FEFF00FA> leaves the bytes 00 FA, which the loop
        // joins into U+00FA, "ú". A lone last byte is ignored.
        const QByteArray bytes = QByteArray::fromHex(m.captured(1).toLatin1()).mid(2);
        QString text;
        for (qsizetype i = 0; i + 1 < bytes.size(); i += 2)
            text += QChar(char16_t((uchar(bytes[i]) << 8) | uchar(bytes[i + 1])));
        return text;
    }
    // The text ends at the first closing parenthesis. Without a match the result is empty, so a
    // caller comparing it with another value must know that value is not empty.
    const QRegularExpression literal(QStringLiteral("/%1\\s*\\(([^)]*)\\)").arg(QLatin1String(key)));
    return literal.match(latin).captured(1);
}

// Has no state per test. The certificates, wrappers, logs and demo database are made once and
// shared, so a test that needs a clean folder or marker resets it itself.
class QuadrosAssinaturaCli : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // The wrappers append to their logs, so lines from an earlier run would otherwise count as
        // evidence in this one.
        QDir(workDir()).removeRecursively();
        for (const char* sub : {"/demo", "/home-empty", "/tmp", "/bin", "/ca/newcerts", "/saida"})
            QDir().mkpath(workDir() + QLatin1String(sub));
        const QString openssl = QStringLiteral("openssl");
        const QString pass = QStringLiteral("pass:") + kSenha;
        // A valid self-signed certificate with its key, and the same certificate alone.
        run(openssl,
            {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("rsa:2048"),
             QStringLiteral("-nodes"), QStringLiteral("-keyout"), QStringLiteral("k.pem"), QStringLiteral("-out"),
             QStringLiteral("c.pem"), QStringLiteral("-days"), QStringLiteral("30"), QStringLiteral("-subj"),
             QStringLiteral("/CN=Contadora Teste/O=Prefeitura")});
        // The -name value is the label stored with the key. The last test asks pk12util for the
        // key by that same label, so the two must change together.
        run(openssl,
            {QStringLiteral("pkcs12"), QStringLiteral("-export"), QStringLiteral("-inkey"), QStringLiteral("k.pem"),
             QStringLiteral("-in"), QStringLiteral("c.pem"), QStringLiteral("-out"), QStringLiteral("valido.p12"),
             QStringLiteral("-passout"), pass, QStringLiteral("-name"), QStringLiteral("Contadora Teste")});
        // -nokeys leaves the private key out, giving a well-formed file that opens with the right
        // password but cannot sign.
        run(openssl, {QStringLiteral("pkcs12"), QStringLiteral("-export"), QStringLiteral("-nokeys"),
                      QStringLiteral("-in"), QStringLiteral("c.pem"), QStringLiteral("-out"),
                      QStringLiteral("semchave.p12"), QStringLiteral("-passout"), pass});
        // A certificate valid during 2020 only, signed by itself through a minimal CA.
        writeFile(at(QStringLiteral("ca.cnf")),
                  "[ca]\ndefault_ca = d\n[d]\ndir = ca\ndatabase = ca/index.txt\nnew_certs_dir = ca/newcerts\n"
                  "serial = ca/serial\ndefault_md = sha256\npolicy = p\nunique_subject = no\n[p]\n"
                  "commonName = supplied\n");
        // openssl ca needs its index and serial files to exist before the first certificate: an
        // empty index and a starting serial number in hex.
        writeFile(at(QStringLiteral("ca/index.txt")), {});
        writeFile(at(QStringLiteral("ca/serial")), "01\n");
        run(openssl,
            {QStringLiteral("req"), QStringLiteral("-newkey"), QStringLiteral("rsa:2048"), QStringLiteral("-nodes"),
             QStringLiteral("-keyout"), QStringLiteral("ek.pem"), QStringLiteral("-out"), QStringLiteral("e.csr"),
             QStringLiteral("-subj"), QStringLiteral("/CN=Vencido")});
        // The ca command takes explicit start and end dates, which places the whole validity in
        // the past. The end, midnight UTC on 1 January 2021, is the 01/01/2021 expected in the
        // refusal message.
        run(openssl,
            {QStringLiteral("ca"), QStringLiteral("-batch"), QStringLiteral("-config"), QStringLiteral("ca.cnf"),
             QStringLiteral("-selfsign"), QStringLiteral("-keyfile"), QStringLiteral("ek.pem"), QStringLiteral("-in"),
             QStringLiteral("e.csr"), QStringLiteral("-out"), QStringLiteral("ec.pem"), QStringLiteral("-startdate"),
             QStringLiteral("20200101000000Z"), QStringLiteral("-enddate"), QStringLiteral("20210101000000Z")});
        run(openssl, {QStringLiteral("pkcs12"), QStringLiteral("-export"), QStringLiteral("-inkey"),
                      QStringLiteral("ek.pem"), QStringLiteral("-in"), QStringLiteral("ec.pem"), QStringLiteral("-out"),
                      QStringLiteral("vencido.p12"), QStringLiteral("-passout"), pass});
        // A certificate for a web server (key encipherment, server authentication), and
        // one whose name has CJK characters, an emoji and a right-to-left override.
        const struct {
            const char* nome;
            QString subject;
            QStringList extras;
        } outros[] = {
            {"servidor",
             QStringLiteral("/CN=Servidor Web"),
             {QStringLiteral("-addext"), QStringLiteral("keyUsage=keyEncipherment"), QStringLiteral("-addext"),
              QStringLiteral("extendedKeyUsage=serverAuth")}},
            {"nome-raro", QStringLiteral("/CN=会计 Contadora \U0001F9FE \u202ETeste"), {QStringLiteral("-utf8")}},
        };
        // Each name serves as the base of the key, certificate and bundle files and as the label
        // inside the bundle.
        for (const auto& o : outros) {
            const QString nome = QString::fromLatin1(o.nome);
            run(openssl,
                QStringList{QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"),
                            QStringLiteral("rsa:2048"), QStringLiteral("-nodes"), QStringLiteral("-keyout"),
                            nome + QStringLiteral(".key"), QStringLiteral("-out"), nome + QStringLiteral(".pem"),
                            QStringLiteral("-days"), QStringLiteral("30"), QStringLiteral("-subj"), o.subject}
                    + o.extras);
            run(openssl, {QStringLiteral("pkcs12"), QStringLiteral("-export"), QStringLiteral("-inkey"),
                          nome + QStringLiteral(".key"), QStringLiteral("-in"), nome + QStringLiteral(".pem"),
                          QStringLiteral("-out"), nome + QStringLiteral(".p12"), QStringLiteral("-passout"), pass,
                          QStringLiteral("-name"), nome});
            // run() reports no exit code, so a bundle with content is the sign that the openssl
            // steps worked.
            ASSERT_FALSE(readAll(at(nome + QStringLiteral(".p12"))).isEmpty()) << o.nome;
        }
        writeFile(at(QStringLiteral("texto.p12")), "isto não é um certificado\n");
        ASSERT_FALSE(readAll(at(QStringLiteral("valido.p12"))).isEmpty());
        ASSERT_FALSE(readAll(at(QStringLiteral("vencido.p12"))).isEmpty());

        for (const QString tool : {QStringLiteral("pk12util"), QStringLiteral("certutil")}) {
            const QString wrapper = at(QStringLiteral("bin/") + tool);
            // The wrapper logs its arguments and environment, then calls the real tool by its full
            // path, since the bare name would find the wrapper again through PATH. It saves the
            // exit status before touch and returns it, so the caller sees the tool's own result.
            // The .feito file appears only once the tool has ended.
            writeFile(wrapper, QStringLiteral("#!/bin/sh\necho \"$@\" >> '%1'\nenv >> '%2'\n/usr/bin/%3 \"$@\"\n"
                                              "status=$?\ntouch '%4'\nexit $status\n")
                                   .arg(at(tool + QStringLiteral(".args")), at(tool + QStringLiteral(".env")), tool,
                                        at(tool + QStringLiteral(".feito")))
                                   .toUtf8());
            // Without the execute permission, the search through PATH would pass over the wrapper
            // and find the system's tool.
            QFile::setPermissions(wrapper, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }
        writeFile(at(QStringLiteral("SAUDE.sessao")), "LoginUsuario=SAUDE\nNomeUsuario=Teste\nCodigoUsuario=1\n"
                                                      "SituacaoAcesso=A\nPermissaoModulo=T\nLoginSenha=SAUDE\n");
    }
};

TEST_F(QuadrosAssinaturaCli, SignedPdfVerifiesReadsAsTheStatementAndBreaksWhenChanged)
{
    // The same statement is printed without and with a signature, so any difference between the
    // two files comes from signing.
    const QString simples = at(QStringLiteral("saida/simples.pdf"));
    const QString assinado = at(QStringLiteral("saida/assinado.pdf"));
    CliRun r = runCli(q1T1(simples));
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    r = runCli(q1T1(assinado) + QStringList{QStringLiteral("--assinar-certificado"), at(QStringLiteral("valido.p12"))});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    // Nothing of NSS's own on standard error after the run.
    EXPECT_FALSE(r.err.contains(QStringLiteral("NSS"))) << r.err.toStdString();

    // pdfsig reports the signature's integrity separately from trust in the certificate, so a
    // self-signed one can still give this line. "Total document signed" means that the signed
    // range covers the whole file.
    const QString sig = pdfsig(assinado);
    EXPECT_TRUE(sig.contains(QStringLiteral("Signature is Valid."))) << sig.toStdString();
    EXPECT_TRUE(sig.contains(QStringLiteral("Total document signed"))) << sig.toStdString();
    EXPECT_TRUE(sig.contains(QStringLiteral("Common Name: Contadora Teste"))) << sig.toStdString();
    const QByteArray bytes = readAll(assinado);
    EXPECT_EQ(signatureEntry(bytes, "Reason"),
              QStringLiteral("Demonstrativo da Saúde - 1 - Janeiro - Fevereiro - Março"));
    fb::Attachment att = demo();
    const QString cidade =
        att.queryOne(QStringLiteral("SELECT CID FROM CADCLI"))->toString(QStringLiteral("CID")).trimmed();
    // signatureEntry returns an empty string when it finds no entry, so an empty city would let
    // the next comparison pass without a Location.
    EXPECT_FALSE(cidade.isEmpty());
    EXPECT_EQ(signatureEntry(bytes, "Location"), cidade);
    // The signature adds nothing to read: the text is the statement's.
    const QString texto = pdfText(assinado);
    EXPECT_TRUE(texto.contains(QStringLiteral("Receitas de Impostos"))) << texto.toStdString();
    EXPECT_EQ(texto, pdfText(simples));

    // One changed byte inside the signed range (the unsigned part of the file).
    QByteArray mudado = bytes;
    // The offset comes from the unsigned file's size: with 30000 bytes it is 10000. Flipping the
    // lowest bit always gives a different byte, for example 0x41 becomes 0x40.
    const qsizetype i = readAll(simples).size() / 3;
    mudado[i] = char(mudado[i] ^ 0x01);
    writeFile(at(QStringLiteral("saida/mudado.pdf")), mudado);
    const QString sigMudado = pdfsig(at(QStringLiteral("saida/mudado.pdf")));
    EXPECT_FALSE(sigMudado.contains(QStringLiteral("Signature is Valid."))) << sigMudado.toStdString();

    // The password reached no output and no process argument; the private NSS folder is gone.
    EXPECT_FALSE(r.err.contains(kSenha) || r.out.contains(kSenha));
    const QByteArray argumentos = readAll(at(QStringLiteral("pk12util.args")));
    // Shows that the tool went through the wrapper; without this, the password's absence from the
    // log would prove nothing.
    EXPECT_FALSE(argumentos.isEmpty()) << "pk12util was asked";
    EXPECT_FALSE(argumentos.contains(kSenha.toUtf8())) << argumentos.toStdString();
    // The whole environment of each tool was logged, so both passwords are searched for under any
    // variable name.
    for (const char* tool : {"pk12util.env", "certutil.env"}) {
        const QByteArray env = readAll(at(QString::fromLatin1(tool)));
        EXPECT_FALSE(env.isEmpty()) << tool;
        EXPECT_FALSE(env.contains(kSenha.toUtf8())) << tool << ": nor its environment";
        EXPECT_FALSE(env.contains(kSenhaBanco.toUtf8())) << tool << ": nor the database's password";
    }
    // TMPDIR points here, and hidden entries count too, so a leftover folder of any name fails the
    // check.
    EXPECT_TRUE(QDir(at(QStringLiteral("tmp"))).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden));
}

TEST_F(QuadrosAssinaturaCli, EachBadCertificateIsOneLineAndNoFile)
{
    struct Caso {
        const char* label;
        const char* arquivo;
        QString senha;
        const char* mensagem;
    };
    // The wrong and the empty password use the valid file, so only the password can cause the
    // refusal. The other cases use the right password, so they fail because of the file.
    const Caso casos[] = {
        {"wrong password", "valido.p12", QStringLiteral("outra-senha-9"), "Senha do certificado incorreta"},
        {"expired", "vencido.p12", kSenha, "O certificado de Vencido venceu em 01/01/2021."},
        {"not PKCS#12", "texto.p12", kSenha, "não é um certificado PKCS#12"},
        {"no private key", "semchave.p12", kSenha, "não tem a chave privada"},
        {"missing file", "nenhum.p12", kSenha, "Arquivo de certificado não encontrado"},
        {"empty password", "valido.p12", QString(), "Senha do certificado incorreta"},
        {"cannot sign", "servidor.p12", kSenha, "não pode assinar documentos"},
    };
    // All cases share this path, and none may create it; a file left by one case would make the
    // following ones fail too.
    const QString saida = at(QStringLiteral("saida/recusado.pdf"));
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.label);
        const CliRun r = runCli(
            q1T1(saida) + QStringList{QStringLiteral("--assinar-certificado"), at(QString::fromLatin1(c.arquivo))},
            c.senha);
        EXPECT_EQ(r.status, 2) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(QString::fromUtf8(c.mensagem))) << r.err.toStdString();
        // Trimming removes the final line break, so any line break still present means more than
        // one line was printed.
        EXPECT_FALSE(r.err.trimmed().contains(QLatin1Char('\n'))) << r.err.toStdString();
        // Every string contains the empty string, so this check would fail for the empty password
        // case.
        if (!c.senha.isEmpty())
            EXPECT_FALSE(r.err.contains(c.senha));
        EXPECT_FALSE(QFile::exists(saida));
    }
}

TEST_F(QuadrosAssinaturaCli, PublishedDocumentKeepsItsSignature)
{
    const CliRun r = runCli({QStringLiteral("--demo"), QStringLiteral("--quadro"), QStringLiteral("5"),
                             QStringLiteral("--periodo"), QStringLiteral("T1"), QStringLiteral("--publicar"),
                             QStringLiteral("--sessao"), at(QStringLiteral("SAUDE.sessao")),
                             QStringLiteral("--assinar-certificado"), at(QStringLiteral("valido.p12"))});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    fb::Attachment att = demo();
    // Reads back what the tool stored, so the signature is checked after its passage through the
    // database and not on a file the tool wrote.
    const auto row = att.queryOne(QStringLiteral("SELECT PDF FROM TAB_TRANSP_WEB WHERE CODIGOREL LIKE 'QUADRO 5%'"));
    // Stops here when nothing was published, because the next step dereferences the row.
    ASSERT_TRUE(row.has_value());
    const QString blob = at(QStringLiteral("saida/publicado.pdf"));
    // std::get throws if the column does not hold binary data, and that fails the test. pdfsig
    // needs a file, hence the copy on disk.
    writeFile(blob, std::get<fb::Binary>((*row)[QStringLiteral("PDF")]).bytes);
    const QString sig = pdfsig(blob);
    EXPECT_TRUE(sig.contains(QStringLiteral("Signature is Valid."))) << sig.toStdString();
    EXPECT_TRUE(sig.contains(QStringLiteral("Total document signed"))) << sig.toStdString();
}

// A name the signature's font cannot show once made the signer loop without end.
TEST_F(QuadrosAssinaturaCli, ACertificateWithCjkEmojiAndDirectionMarksSigns)
{
    const QString assinado = at(QStringLiteral("saida/nome-raro.pdf"));
    const CliRun r = runCli(
        q1T1(assinado) + QStringList{QStringLiteral("--assinar-certificado"), at(QStringLiteral("nome-raro.p12"))});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    const QString sig = pdfsig(assinado);
    EXPECT_TRUE(sig.contains(QStringLiteral("Signature is Valid."))) << sig.toStdString();
    // Finding the Chinese characters shows that the name is kept in the signature's certificate
    // and not replaced by something the font can draw.
    EXPECT_TRUE(sig.contains(QStringLiteral("会计"))) << sig.toStdString();
}

// A run stopped while it holds the certificate: SIGTERM removes its private folder; after
// SIGKILL (which nothing can catch) the folder's key is still closed to anyone without
// the run's random password.
TEST_F(QuadrosAssinaturaCli, AStoppedRunLeavesNoUsableKey)
{
    // The signals leave different traces: after SIGTERM no folder may remain, while after SIGKILL
    // exactly one must remain and its key must stay closed.
    for (const int sinal : {SIGTERM, SIGKILL}) {
        SCOPED_TRACE(sinal);
        // The folder and the marker are cleared for each signal; otherwise the second round would
        // see the first one's marker and stop the tool too early.
        QDir(at(QStringLiteral("tmp"))).removeRecursively();
        QDir().mkpath(at(QStringLiteral("tmp")));
        QFile::remove(at(QStringLiteral("pk12util.feito")));
        // Started directly and not through runCli, because the test needs the process id while the
        // tool is still running.
        QProcess p;
        p.setProcessEnvironment(cliEnv(kSenha));
        // Printing every statement keeps the tool busy after the import, so that the signal
        // reaches it before it ends by itself.
        p.start(QStringLiteral(VELMORA_QUADROS_BIN),
                QStringList{QStringLiteral("--quadro"), QStringLiteral("todos"), QStringLiteral("--periodo"),
                            QStringLiteral("T1"), QStringLiteral("--formato"), QStringLiteral("pdf"),
                            QStringLiteral("--demo"), QStringLiteral("--saida"), at(QStringLiteral("saida/")),
                            QStringLiteral("--assinar-certificado"), at(QStringLiteral("valido.p12"))});
        ASSERT_TRUE(p.waitForStarted());
        // Stopped once the certificate is in its private database, while the statements print.
        for (int i = 0; i < 6000 && !QFile::exists(at(QStringLiteral("pk12util.feito"))); ++i)
            QThread::msleep(10);
        // The loop waits at most 6000 times 10 ms, about 60 seconds. This check tells a marker
        // that appeared from a wait that ran out.
        ASSERT_TRUE(QFile::exists(at(QStringLiteral("pk12util.feito"))));
        ::kill(pid_t(p.processId()), sinal);
        ASSERT_TRUE(p.waitForFinished(60000));
        const QStringList pastas = QDir(at(QStringLiteral("tmp")))
                                       .entryList({QStringLiteral("velmora-certificado-*")}, QDir::Dirs | QDir::Hidden);
        if (sinal == SIGTERM) {
            EXPECT_TRUE(pastas.isEmpty()) << pastas.join(QLatin1Char(' ')).toStdString();
            continue;
        }
        // Exactly one folder must remain, since front() is used below; an empty list would also
        // leave nothing to test the key against.
        ASSERT_EQ(pastas.size(), 1);
        QProcess exporta;
        // Calls the real tool by its full path, so the wrapper's logs and marker stay untouched.
        // -K gives the empty password for the key database, and -W the one for the file to be
        // written.
        exporta.start(QStringLiteral("/usr/bin/pk12util"),
                      {QStringLiteral("-o"), at(QStringLiteral("tmp/roubado.p12")), QStringLiteral("-n"),
                       QStringLiteral("Contadora Teste"), QStringLiteral("-d"),
                       QStringLiteral("sql:") + at(QStringLiteral("tmp/")) + pastas.front() + QStringLiteral("/nss"),
                       QStringLiteral("-K"), QString(), QStringLiteral("-W"), QStringLiteral("x")});
        ASSERT_TRUE(exporta.waitForFinished(60000));
        EXPECT_NE(exporta.exitCode(), 0) << "the key is not exported with an empty password";
        // An empty output file is accepted, because it holds no key; only a file with content
        // counts as an export.
        EXPECT_FALSE(QFile::exists(at(QStringLiteral("tmp/roubado.p12")))
                     && !readAll(at(QStringLiteral("tmp/roubado.p12"))).isEmpty());
    }
    // Removes the folder left by SIGKILL, which would fail the first test's check for an empty
    // folder if the tests ran in another order.
    QDir(at(QStringLiteral("tmp"))).removeRecursively();
    QDir().mkpath(at(QStringLiteral("tmp")));
}

}  // namespace
