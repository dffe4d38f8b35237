#include "desktop/Startup.h"

#include "app/BibliotecaCliente.h"
#include "app/Utilitarios.h"
#include "config/Caminhos.h"
#include "config/ConexaoBase.h"
#include "config/IniFile.h"
#include "config/PastaConfiguracao.h"
#include "desktop/DatabaseChoice.h"
#include "desktop/DatabaseChoiceDialog.h"
#include "desktop/MainWindow.h"
#include "desktop/PageViews.h"
#include "desktop/ScreenshotTour.h"
#include "desktop/ShutdownSignals.h"
#include "desktop/VelmoraApplication.h"
#include "suitedb/DemoGenerator.h"
#include "ui/FocusHighlight.h"
#include "ui/Messages.h"
#include "ui/TraducaoQt.h"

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
        ui::mostraMensagem(m);
}

data::ContextoErro errorContext()
{
    data::ContextoErro c;
    if (data::Tdm* m = data::dm(); m && m->Conexao().connected())
        c.conexao = m->conexaoPrincipal();
    try {
        const config::IniFile ini = config::lerConfiguracao();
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

// The database the desktop opens: given on the command line, remembered from an
// earlier choice (section VELMORA of the user's settings), or VORN.INI's year and
// path code B.
struct BaseInicio {
    std::optional<fb::ConnectParams> params;  // none: the main data module's own rule
    bool demo = false;
};

const QString kSecaoVelmora = QStringLiteral("VELMORA");
const QString kChaveBanco = QStringLiteral("Banco");
const QString kChaveDemo = QStringLiteral("Demonstracao");

// The messages the desktop would show for `erro`, as one text.
QString textoDoErro(VelmoraApplication& app, std::exception_ptr erro)
{
    QStringList textos;
    for (const UserMessage& m : app.errors().translate(erro).mensagens)
        textos << m.text;
    return textos.join(QLatin1Char('\n'));
}

// Why `params` does not open, worded as every program words it; empty when it opens.
QString motivoFalha(VelmoraApplication& app, const fb::ConnectParams& params)
{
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
    const config::ArquivosConfiguracao arquivos = config::arquivosConfiguracao();
    if (!config::existeConfiguracao(arquivos))
        return QStringLiteral("Nenhuma base de dados está configurada: não há VORN.INI em %1.")
            .arg(arquivos.leitura.join(QStringLiteral(", ")));
    try {
        const QString ano = config::lerConfiguracao(arquivos).readString(QStringLiteral("VORN"), QStringLiteral("Ano"),
                                                                         QStringLiteral("2005"));
        params = paramsFor(config::RetornaCaminho(QStringLiteral("B")) + QStringLiteral("VORN") + ano
                           + QStringLiteral(".FDB"));
    } catch (const Error& e) {
        return e.message();
    }
    return {};
}

void lembraEscolha(const EscolhaBase& escolha)
{
    const bool demo = escolha.tipo == EscolhaBase::Tipo::Demonstracao;
    try {
        const config::ArquivosConfiguracao arquivos = config::arquivosConfiguracao();
        config::gravaConfiguracao(arquivos, kSecaoVelmora, kChaveDemo,
                                  demo ? QStringLiteral("S") : QStringLiteral("N"));
        if (!demo)
            config::gravaConfiguracao(arquivos, kSecaoVelmora, kChaveBanco, escolha.caminho);
    } catch (const Error& e) {
        ui::mostraMensagem({QStringLiteral("Atenção"),
                            e.message() + QStringLiteral("\rA base escolhida não fica lembrada para a próxima vez."),
                            UserMessage::Icon::Warning});
    }
}

std::optional<BaseInicio> abreBase(VelmoraApplication& app, const DesktopOptions& options)
{
    EscolhaBase escolha;  // the user's, once asked
    bool perguntou = false;
    const config::IniFile ini = config::lerConfiguracao();
    bool demo = options.demo;
    QString caminho = options.banco;
    if (!demo && caminho.isEmpty()) {
        demo = ini.readString(kSecaoVelmora, kChaveDemo).trimmed() == QLatin1String("S");
        caminho = ini.readString(kSecaoVelmora, kChaveBanco).trimmed();
    }
    for (;;) {
        BaseInicio base;
        base.demo = demo;
        QString motivo;
        try {
            if (demo)
                base.params = paramsFor(makeDemoDatabase());
            else if (!caminho.isEmpty())
                base.params = paramsFor(caminho);
        } catch (...) {
            motivo = textoDoErro(app, std::current_exception());
        }
        if (motivo.isEmpty()) {
            fb::ConnectParams params;
            motivo = base.params ? motivoFalha(app, *base.params) : baseDoVorn(params);
            if (motivo.isEmpty() && !base.params)
                motivo = motivoFalha(app, params);
        }
        if (motivo.isEmpty()) {
            if (perguntou)
                lembraEscolha(escolha);
            return base;
        }
        EscolhaBaseDialog dialogo(ui::textoParaTela(motivo));
        if (dialogo.exec() != QDialog::Accepted)
            return std::nullopt;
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

    // 2. The database: tried first, and when it does not open the user picks another.
    std::optional<BaseInicio> base = abreBase(app, options);
    if (!base) {
        r.status = SaidaInicio;
        return r;
    }

    // 3. Settings, test connection, database and session (main data module).
    std::optional<data::ContextoSessao> contexto;
    if (!options.sessao.isEmpty())
        contexto = data::lerArquivoSessao(options.sessao);
    else if (base->demo)
        contexto = demoSession();
    if (!contexto) {
        ui::mostraMensagem(mensagemSemSessao());
        r.status = SaidaInicio;
        return r;
    }
    // The demo database's users are enciphered with the demo's own key.
    if (base->demo && config::chaveSenha().isEmpty())
        qputenv("VELMORA_CHAVE_SENHA", suitedb::DemoOptions().cipherKey.toLatin1());

    auto tdm = std::make_unique<data::Tdm>();
    try {
        if (base->params) {
            const fb::ConnectParams params = *base->params;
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

    // Before any thread (Qt's, the engine's) starts: they all inherit the blocked signals.
    SinaisEncerramento sinais;
    VelmoraApplication app(argc, argv);
    sinais.escuta();
    const std::unique_ptr<QTranslator> traducao = ui::traducaoQt();
    if (traducao)
        QCoreApplication::installTranslator(traducao.get());
    QCoreApplication::setApplicationName(QStringLiteral("velmora"));
    QCoreApplication::setApplicationVersion(app::VersaoExe());
    // No display name: Qt would append it to every window's title ("Atenção — ...").
    QGuiApplication::setWindowIcon(
        QIcon::fromTheme(QStringLiteral("velmora"), QIcon(QStringLiteral(":/velmora/velmora.svg"))));

    ErrorReporter& errors = app.errors();
    errors.context = errorContext;
    errors.reconnect = [] {
        if (data::Tdm* m = data::dm())
            m->Conexao().reopen();
    };

    Inicio inicio = startDataModules(app, options);
    if (sinais.statusRecebido() != 0)
        return sinais.statusRecebido();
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
