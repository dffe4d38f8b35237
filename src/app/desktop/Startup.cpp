#include "app/desktop/Startup.h"

#include "app/BibliotecaCliente.h"
#include "app/Utilitarios.h"
#include "app/desktop/DatabaseChoice.h"
#include "app/desktop/MainWindow.h"
#include "app/desktop/PageViews.h"
#include "app/desktop/ScreenshotTour.h"
#include "app/desktop/VelmoraApplication.h"
#include "config/ConexaoBase.h"
#include "config/IniFile.h"
#include "config/PastaConfiguracao.h"
#include "suitedb/DemoGenerator.h"
#include "ui/FocusHighlight.h"
#include "ui/Messages.h"

#include <QFileInfo>
#include <QIcon>
#include <QMessageBox>
#include <QProgressDialog>

#include <iostream>

namespace velmora::desktop {

namespace {

void showAll(const std::vector<data::UserMessage>& mensagens)
{
    for (const auto& m : mensagens)
        ui::mostraMensagem(m);
}

data::ContextoErro errorContext()
{
    data::ContextoErro c;
    if (data::Tdm* m = data::dm(); m && m->Conexao().connected())
        c.conexao = m->conexaoPrincipal();
    try {
        const config::IniFile ini = config::IniFile::load(config::arquivoConfiguracao());
        c.contatoSuporte = ini.readString(QStringLiteral("VELMORA"), QStringLiteral("Contato_Suporte"));
    } catch (...) {}
    return c;
}

QString makeDemoDatabase()
{
    if (QFileInfo::exists(demoDatabasePath()))
        return demoDatabasePath();
    QProgressDialog progress(QStringLiteral("Criando a base de demonstração..."), QString(), 0, 100);
    progress.setWindowTitle(app::tituloAplicacao());
    progress.setMinimumDuration(0);
    progress.setWindowModality(Qt::ApplicationModal);
    progress.show();
    return ensureDemoDatabase([&progress](qint64 done, qint64 total) {
        if (total > 0)
            progress.setValue(int(done * 100 / total));
        QCoreApplication::processEvents();
    });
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

Inicio startDataModules(VelmoraApplication& app, const DesktopOptions& options)
{
    Inicio r;
    // 1. The client library.
    const app::VerificacaoBiblioteca biblioteca = app::verificaBibliotecaCliente();
    if (!biblioteca.disponivel) {
        QMessageBox box(QMessageBox::Critical, biblioteca.titulo, ui::textoParaTela(biblioteca.mensagem),
                        QMessageBox::Ok);
        box.exec();
        r.status = SaidaInicio;
        return r;
    }

    // 2.-3. Settings, test connection, database and session (main data module).
    std::optional<data::ContextoSessao> contexto;
    if (!options.sessao.isEmpty())
        contexto = data::lerArquivoSessao(options.sessao);
    else if (options.demo)
        contexto = demoSession();
    // The demo database's users are enciphered with the demo's own key.
    if (options.demo && config::chaveSenha().isEmpty())
        qputenv("VELMORA_CHAVE_SENHA", suitedb::DemoOptions().cipherKey.toLatin1());

    auto tdm = std::make_unique<data::Tdm>();
    try {
        if (options.demo || !options.banco.isEmpty()) {
            const fb::ConnectParams params = paramsFor(options.demo ? makeDemoDatabase() : options.banco);
            const bool remote = params.database.contains(QLatin1Char(':')) && !QFileInfo(params.database).isAbsolute();
            if (!remote && !QFileInfo::exists(params.database)) {
                ui::mostraMensagem(data::mensagemBaseNaoEncontrada());
                r.status = SaidaInicio;
                return r;
            }
            tdm->Conexao().beforeConnect = [params](data::ConexaoBanco& c) { c.params() = params; };
        }
        const data::ResultadoInicio inicio = tdm->DataModuleCreate(contexto);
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
    r.tdm = std::move(tdm);
    return r;
}

int runDesktop(int argc, char** argv)
{
    // Help, version and a wrong command line need no screen: they are answered first.
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    const DesktopOptions options = parseOptions(withoutQtOptions(arguments));
    if (options.help) {
        std::cout << helpText().toStdString();
        return SaidaOk;
    }
    if (options.version) {
        std::cout << "velmora " << app::VersaoExe().toStdString() << std::endl;
        return SaidaOk;
    }
    if (!options.error.isEmpty()) {
        std::cerr << options.error.toStdString() << std::endl;
        return SaidaArgumentos;
    }

    VelmoraApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("velmora"));
    QCoreApplication::setApplicationVersion(app::VersaoExe());
    QGuiApplication::setApplicationDisplayName(app::tituloAplicacao());
    QGuiApplication::setWindowIcon(
        QIcon::fromTheme(QStringLiteral("velmora"), QIcon(QStringLiteral(":/velmora/velmora.svg"))));

    ErrorReporter& errors = app.errors();
    errors.context = errorContext;
    errors.reconnect = [] {
        if (data::Tdm* m = data::dm())
            m->Conexao().reopen();
    };

    Inicio inicio = startDataModules(app, options);
    if (!inicio.tdm)
        return inicio.status;

    ui::FocusHighlight focus(&app);
    const PageViews pageViews(app, *inicio.tdm);
    MainWindow window(*inicio.tdm, errors);
    std::unique_ptr<ScreenshotTour> tour;
    if (!options.capturas.isEmpty()) {
        window.resize(1200, 760);
        window.show();
        tour = std::make_unique<ScreenshotTour>(window, options.capturas);
        tour->start();
    } else {
        window.showMaximized();
    }
    return app.exec();
}

}  // namespace velmora::desktop
