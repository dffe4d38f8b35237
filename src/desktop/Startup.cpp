/*
 * Takes the program from its command line to a running main window. runDesktop() answers help,
 * version and bad arguments first, then blocks the signals, creates the application and calls
 * startDataModules(). That function checks the client library, lets abreBase() find a database
 * that opens, obtains a session and starts the year database; a null yearDatabase in its result
 * tells runDesktop() to stop with the status beside it. abreBase() tests a candidate with a real
 * connection and goes on asking the user until one opens or the dialog is cancelled.
 */
#include "desktop/Startup.h"

#include "config/ConfigFolder.h"
#include "config/DatabaseLogin.h"
#include "config/DatabasePaths.h"
#include "config/IniFile.h"
#include "desktop/ClientLibraryCheck.h"
#include "desktop/DatabaseChoice.h"
#include "desktop/DatabaseChoiceDialog.h"
#include "desktop/MainWindow.h"
#include "desktop/PageViews.h"
#include "desktop/ShutdownSignals.h"
#include "desktop/VelmoraApplication.h"
#include "platform/version/Version.h"
#include "suitedb/DemoGenerator.h"
#include "ui/FocusHighlight.h"
#include "ui/Messages.h"
#include "ui/QtTranslation.h"

#include <QFileInfo>
#include <QIcon>
#include <QMessageBox>
#include <QProgressDialog>

#include <iostream>

namespace velmora::desktop {

namespace {

void showAll(const std::vector<UserMessage>& mensagens)
{
    for (const auto& m : mensagens)
        ui::showUserMessage(m);
}

data::ContextoErro errorContext()
{
    data::ContextoErro c;
    if (data::YearDatabase* m = data::currentYearDatabase(); m && m->connection().connected())
        c.conexao = m->conexaoPrincipal();
    // Unreadable settings just leave the support contact out; the connection set above is still
    // returned.
    try {
        const config::IniFile ini = config::readSettings();
        c.contatoSuporte = ini.readString(QStringLiteral("VELMORA"), QStringLiteral("Contato_Suporte"));
    } catch (...) {}
    return c;
}

QString makeDemoDatabase()
{
    // An existing demo file is reused as it is, without showing the progress dialog.
    if (QFileInfo::exists(demoDatabasePath()))
        return demoDatabasePath();
    // The null text in second place gives the dialog no cancel button, so the creation cannot be
    // interrupted from there.
    QProgressDialog progress(QStringLiteral("Criando a base de demonstração..."), QString(), 0, 100);
    progress.setWindowTitle(applicationTitle());
    progress.setMinimumDuration(0);
    progress.setWindowModality(Qt::ApplicationModal);
    progress.show();
    return ensureDemoDatabase([&progress](qint64 done, qint64 total) {
        // The multiplication comes before the division to keep the fraction: 50 of 200 gives 25. A
        // total of 0 leaves the bar where it is instead of dividing by zero.
        if (total > 0)
            progress.setValue(int(done * 100 / total));
        QCoreApplication::processEvents();
    });
}

// The database the desktop opens: given on the command line, remembered from an
// earlier choice (section VELMORA of the user's settings), or VORN.INI's year and
// path code B.
struct BaseInicio {
    std::optional<fb::ConnectParams> params;  // none: the year database's own rule
    bool demo = false;
};

// lembraEscolha() writes these keys and abreBase() reads them back, so renaming one forgets the
// choices users have already made.
const QString kSecaoVelmora = QStringLiteral("VELMORA");
const QString kChaveBanco = QStringLiteral("Banco");
const QString kChaveDemo = QStringLiteral("Demonstracao");

// The messages the desktop would show for `erro`, as one text.
QString textoDoErro(VelmoraApplication& app, std::exception_ptr erro)
{
    // The error is translated and not reported here, because the text goes into the database
    // dialog as the reason for asking.
    QStringList textos;
    for (const UserMessage& m : app.errors().translate(erro).mensagens)
        textos << m.text;
    return textos.join(QLatin1Char('\n'));
}

// Why `params` does not open, worded as every program words it; empty when it opens.
QString motivoFalha(VelmoraApplication& app, const fb::ConnectParams& params)
{
    // Attaches and detaches at once: the connection serves as a test, and the real one is opened
    // later by the year database. Whatever is thrown comes back as text, so an empty result means
    // success.
    try {
        fb::Attachment teste = fb::Attachment::attach(params);
        teste.detach();
        return {};
    } catch (...) {
        return textoDoErro(app, std::current_exception());
    }
}

// VORN.INI's database, or why there is none.
QString baseDoVorn(fb::ConnectParams& params)
{
    // `params` is filled only when the returned text is empty; callers must look at the text
    // first.
    const config::SettingsFiles arquivos = config::settingsFiles();
    if (!config::settingsExist(arquivos))
        return QStringLiteral("Nenhuma base de dados está configurada: não há VORN.INI em %1.")
            .arg(arquivos.leitura.join(QStringLiteral(", ")));
    try {
        // Without a year in the file 2005 is used, which gives the path of code B followed by
        // VORN2005.FDB. The path is joined as it stands, with no separator added.
        const QString ano = config::readSettings(arquivos).readString(QStringLiteral("VORN"), QStringLiteral("Ano"),
                                                                      QStringLiteral("2005"));
        params = paramsFor(config::databasePath(QStringLiteral("B")) + QStringLiteral("VORN") + ano
                           + QStringLiteral(".FDB"));
    } catch (const Error& e) {
        return e.message();
    }
    return {};
}

void lembraEscolha(const EscolhaBase& escolha)
{
    // Choosing the demo leaves the stored path untouched, but the flag "S" wins over it at the
    // next start. Choosing a database writes "N" as well as the path, since a leftover "S" would
    // hide the new path.
    const bool demo = escolha.tipo == EscolhaBase::Tipo::Demonstracao;
    try {
        const config::SettingsFiles arquivos = config::settingsFiles();
        config::writeSetting(arquivos, kSecaoVelmora, kChaveDemo, demo ? QStringLiteral("S") : QStringLiteral("N"));
        if (!demo)
            config::writeSetting(arquivos, kSecaoVelmora, kChaveBanco, escolha.caminho);
    } catch (const Error& e) {
        // Failing to save is a warning and no more: the chosen database has already opened and the
        // start-up goes on with it.
        ui::showUserMessage({QStringLiteral("Atenção"),
                             e.message() + QStringLiteral("\rA base escolhida não fica lembrada para a próxima vez."),
                             velmora::UserMessage::Icon::Warning});
    }
}

// Returns the first database that passes the connection test, or nothing when the user cancels. A
// result without `params` means that VORN.INI's database passed and the year database is to find
// it by its own rule.
std::optional<BaseInicio> abreBase(VelmoraApplication& app, const DesktopOptions& options)
{
    EscolhaBase escolha;  // the user's, once asked
    bool perguntou = false;
    const config::IniFile ini = config::readSettings();
    bool demo = options.demo;
    QString caminho = options.banco;
    // The remembered choice counts only when the command line names neither the demo nor a
    // database. Just "S" turns the demo on; a missing key or another value means no.
    if (!demo && caminho.isEmpty()) {
        demo = ini.readString(kSecaoVelmora, kChaveDemo).trimmed() == QLatin1String("S");
        caminho = ini.readString(kSecaoVelmora, kChaveBanco).trimmed();
    }
    for (;;) {
        BaseInicio base;
        base.demo = demo;
        QString motivo;
        // Creating the demo database can fail too; its error becomes the reason shown in the
        // dialog, like a connection that does not open.
        try {
            if (demo)
                base.params = paramsFor(makeDemoDatabase());
            else if (!caminho.isEmpty())
                base.params = paramsFor(caminho);
        } catch (...) {
            motivo = textoDoErro(app, std::current_exception());
        }
        if (motivo.isEmpty()) {
            // These local parameters serve the test of VORN.INI's database alone. base.params
            // stays empty, which is how the caller recognizes this case.
            fb::ConnectParams params;
            motivo = base.params ? motivoFalha(app, *base.params) : baseDoVorn(params);
            if (motivo.isEmpty() && !base.params)
                motivo = motivoFalha(app, params);
        }
        if (motivo.isEmpty()) {
            // Only an answer from the dialog is saved, and only after it has opened. A database
            // given on the command line is therefore used for this run without replacing the
            // remembered one.
            if (perguntou)
                lembraEscolha(escolha);
            return base;
        }
        EscolhaBaseDialog dialogo(ui::toScreenText(motivo));
        if (dialogo.exec() != QDialog::Accepted)
            return std::nullopt;
        // The answer replaces both inputs of the next round, so a choice that fails brings the
        // dialog back with its own reason.
        escolha = dialogo.escolha();
        perguntou = true;
        demo = escolha.tipo == EscolhaBase::Tipo::Demonstracao;
        caminho = escolha.caminho;
    }
}

UserMessage mensagemSemSessao()
{
    return {QStringLiteral("Atenção"),
            QStringLiteral("O Velmora abre com a sessão entregue pelo módulo principal do sistema, que o inicia "
                           "com velmora --sessao ARQUIVO (veja o guia, seção 6). Para conhecer o programa sem "
                           "sessão, abra a base de demonstração: velmora --demo."),
            UserMessage::Icon::Information};
}

// Qt's own options, which QApplication takes for itself.
QStringList withoutQtOptions(const QStringList& arguments)
{
    static const QStringList comValor{QStringLiteral("-platform"),
                                      QStringLiteral("-style"),
                                      QStringLiteral("-display"),
                                      QStringLiteral("-qwindowgeometry"),
                                      QStringLiteral("-qwindowtitle"),
                                      QStringLiteral("-qwindowicon"),
                                      QStringLiteral("-platformpluginpath"),
                                      QStringLiteral("-platformtheme"),
                                      QStringLiteral("-plugin"),
                                      QStringLiteral("-session")};
    static const QStringList semValor{QStringLiteral("-reverse"), QStringLiteral("-widgetcount"),
                                      QStringLiteral("-nograb")};
    QStringList out;
    // Index 0 is the program's name and is kept whatever it is. An option with a value takes the
    // next argument with it: "velmora -style fusion --demo" becomes "velmora --demo".
    for (int i = 0; i < arguments.size(); ++i) {
        if (i > 0 && comValor.contains(arguments[i])) {
            ++i;
            continue;
        }
        if (i > 0 && semValor.contains(arguments[i]))
            continue;
        out << arguments[i];
    }
    return out;
}

}  // namespace

// Each failing step shows its message and returns with yearDatabase null and status SaidaInicio.
// The order matters: the connection test in step 2 needs the client library, and the demo session
// in step 3 depends on the database found in step 2.
Inicio startDataModules(VelmoraApplication& app, const DesktopOptions& options)
{
    Inicio r;
    // 1. The client library.
    const ClientLibraryCheck biblioteca = checkClientLibrary();
    if (!biblioteca.available) {
        QMessageBox box(QMessageBox::Critical, biblioteca.title, ui::toScreenText(biblioteca.message), QMessageBox::Ok);
        box.exec();
        r.status = SaidaInicio;
        return r;
    }

    // 2. The database: tried first, and when it does not open the user picks another.
    std::optional<BaseInicio> base = abreBase(app, options);
    if (!base) {
        r.status = SaidaInicio;
        return r;
    }

    // 3. Settings, test connection, database and session (year database).
    std::optional<data::SessionContext> contexto;
    // A session file takes precedence, even with the demo database; the built-in session is used
    // for the demo alone. Any other database without a session file ends the start-up below.
    if (!options.sessao.isEmpty())
        contexto = data::readSessionFile(options.sessao);
    else if (base->demo)
        contexto = demoSession();
    if (!contexto) {
        ui::showUserMessage(mensagemSemSessao());
        r.status = SaidaInicio;
        return r;
    }
    // The demo database's users are enciphered with the demo's own key.
    if (base->demo && config::passwordKey().isEmpty())
        qputenv("VELMORA_CHAVE_SENHA", suitedb::DemoOptions().cipherKey.toLatin1());

    auto yearDatabase = std::make_unique<data::YearDatabase>();
    try {
        if (base->params) {
            const fb::ConnectParams params = *base->params;
            // The hook is stored in the connection and lives on after this function returns, so it
            // holds its own copy of the parameters; a reference to `base` would dangle.
            yearDatabase->connection().beforeConnect = [params](data::ReopenableConnection& c) { c.params() = params; };
        }
        const data::StartResult inicio = yearDatabase->start(contexto);
        if (!inicio.ok) {
            showAll(inicio.mensagens);
            r.status = SaidaInicio;
            return r;
        }
    } catch (...) {
        app.errors().report(std::current_exception());
        r.status = SaidaInicio;
        return r;
    }
    // Ownership passes to the caller only after start() has succeeded, so a non-null pointer means
    // a started database. On the earlier returns the local pointer destroys it.
    r.yearDatabase = std::move(yearDatabase);
    return r;
}

int runDesktop(int argc, char** argv, const std::function<void(MainWindow&)>& showWindow)
{
    // Help, version and a wrong command line need no screen: they are answered first.
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    // Qt's options are removed from this copy alone, so that parseOptions() does not meet them;
    // the application below still receives the original argv.
    const DesktopOptions options = parseOptions(withoutQtOptions(arguments));
    if (options.help) {
        std::cout << helpText().toStdString();
        return SaidaOk;
    }
    if (options.version) {
        std::cout << "velmora " << version::programVersion().toStdString() << std::endl;
        return SaidaOk;
    }
    if (!options.error.isEmpty()) {
        std::cerr << options.error.toStdString() << std::endl;
        return SaidaArgumentos;
    }

    // Before any thread (Qt's, the engine's) starts: they all inherit the blocked signals.
    SinaisEncerramento sinais;
    VelmoraApplication app(argc, argv);
    // The notifier needs the application's event dispatcher, hence after `app`; being set up
    // before start-up, it also works while the start-up dialogs run their loops.
    sinais.escuta();
    // Installing a translator does not hand over its ownership, so this pointer must stay alive as
    // long as translated texts are needed.
    const std::unique_ptr<QTranslator> traducao = ui::qtTranslation();
    if (traducao)
        QCoreApplication::installTranslator(traducao.get());
    QCoreApplication::setApplicationName(QStringLiteral("velmora"));
    QCoreApplication::setApplicationVersion(version::programVersion());
    // No display name: Qt would append it to every window's title ("Atenção — ...").
    QGuiApplication::setWindowIcon(
        QIcon::fromTheme(QStringLiteral("velmora"), QIcon(QStringLiteral(":/velmora/velmora.svg"))));

    ErrorReporter& errors = app.errors();
    errors.context = errorContext;
    // The hook is set before a year database exists and therefore looks it up at the moment of the
    // call; when there is none, it does nothing.
    errors.reconnect = [] {
        if (data::YearDatabase* m = data::currentYearDatabase())
            m->connection().reopen();
    };

    Inicio inicio = startDataModules(app, options);
    // A signal during start-up has only ended the dialog loop running then; app.exec() below would
    // begin afresh and lose it. Its status, 130 for SIGINT, goes before the start-up's own.
    if (sinais.statusRecebido() != 0)
        return sinais.statusRecebido();
    if (!inicio.yearDatabase)
        return inicio.status;

    // Locals are destroyed in reverse order: the window and the page views go before `inicio`,
    // whose year database they were given, and the application goes after them. Keep this order
    // when adding objects.
    ui::FocusHighlight focus(&app);
    const PageViews pageViews(app, *inicio.yearDatabase);
    MainWindow window(*inicio.yearDatabase, errors);
    if (showWindow)
        showWindow(window);
    else
        window.showMaximized();
    // The value given to QCoreApplication::exit() comes back here, so a signal's status becomes
    // the program's.
    return app.exec();
}

}  // namespace velmora::desktop
