/*
 * Builds the main window and ties the program's parts together: banner, side bar, work area, menu
 * and status bar. The constructor only lays out widgets; the client record is read at the first
 * show. From the statement menu, control goes to openRequest(), whose form receives everything it
 * needs as values and callbacks from requestContext(). Those callbacks lead back here for signing,
 * publishing, checking and error reports. The year database and the error reporter are held by
 * reference, so both must outlive the window.
 */
#include "desktop/MainWindow.h"

#include "checks/forms/ChecksPanel.h"
#include "config/ConfigFolder.h"
#include "config/DatabaseLogin.h"
#include "config/DatabasePaths.h"
#include "config/IniFile.h"
#include "data/ClientRecord.h"
#include "data/Session.h"
#include "data/YearDatabase.h"
#include "desktop/ErrorReporter.h"
#include "desktop/Quadro2OptionDialog.h"
#include "desktop/StatementMenu.h"
#include "platform/version/Version.h"
#include "publication/SignatureBlocks.h"
#include "publication/forms/PublishPrompt.h"
#include "publication/forms/SignatureDialog.h"
#include "signing/forms/CertificateDialog.h"
#include "ui/Messages.h"

#include <QAction>
#include <QCoreApplication>
#include <QDateTime>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QLinearGradient>
#include <QLocale>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QPainter>
#include <QStatusBar>
#include <QStyle>
#include <QToolBox>
#include <QToolButton>
#include <QVBoxLayout>

namespace velmora::desktop {

namespace {

const QColor kTeal(0, 123, 123);
const QColor kGroupBar(0, 127, 127);

// The banner: the product's name on the suite's teal, drawn rather than shipped as a picture.
QPixmap bannerPixmap()
{
    QPixmap pix(900, 70);
    QPainter p(&pix);
    QLinearGradient g(0, 0, 900, 0);
    g.setColorAt(0, kTeal.darker(130));
    g.setColorAt(1, kTeal);
    // A new QPixmap holds undefined pixels, so the gradient has to cover the whole rectangle
    // before anything else is painted.
    p.fillRect(pix.rect(), g);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(255, 255, 255, 60), 2));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QPointF(38, 35), 24, 24);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    // The two bars form a cross centred on the circle at (38, 35). The upright one spans x 33 to
    // 43 and y 19 to 51, the other x 22 to 54 and y 30 to 40. Moving the emblem means changing all
    // three shapes together.
    p.drawRect(QRectF(33, 19, 10, 32));
    p.drawRect(QRectF(22, 30, 32, 10));
    p.setPen(Qt::white);
    QFont big(QStringLiteral("Tahoma"), 18, QFont::Bold);
    p.setFont(big);
    p.drawText(QRect(76, 6, 820, 34), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Velmora · Módulo Saúde"));
    QFont small(QStringLiteral("Tahoma"), 10);
    p.setFont(small);
    p.drawText(QRect(78, 38, 820, 24), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("Demonstrativos da saúde - Plano de Contas Audesp"));
    return pix;
}

// Caption used from construction until the first show, and afterwards too when the program file
// gives no valid modification time.
QString designCaption()
{
    return QStringLiteral("Módulo de Saúde - {PCASP}");
}

}  // namespace

QString captionFor(const QDateTime& programModified, const QString& versao)
{
    if (!programModified.isValid())
        return designCaption();
    // The locale is fixed to Brazil, so the date and time look the same whatever the machine's
    // regional settings are.
    const QLocale br(QLocale::Portuguese, QLocale::Brazil);
    return QStringLiteral("Módulo Saúde - {PCASP} - Atualizado dia ")
           + br.toString(programModified.date(), QLocale::ShortFormat) + QLatin1Char(' ')
           + br.toString(programModified.time(), QStringLiteral("HH:mm:ss")) + QStringLiteral(" - Versão : ") + versao;
}

MainWindow::MainWindow(data::YearDatabase& yearDatabase, ErrorReporter& errors, QWidget* parent)
    : QMainWindow(parent), yearDatabase_(yearDatabase), errors_(errors), mdi_(new QMdiArea(this)),
      demonstrativos_(new QToolButton(this)), fechar_(new QToolButton(this))
{
    setObjectName(QStringLiteral("FrmPrincipalVelmora"));
    setWindowTitle(designCaption());
    // The default publishing step. requestContext() copies this member into each form's context,
    // so a replacement set from outside applies to forms opened after it, not to one already open.
    publish = [this](statements::QuadroReport& modulo, const statements::PublicationRequest& pedido, QWidget* parent) {
        publishStatement(modulo, pedido, parent);
    };
    resize(905, 514 + 80);

    // Banner ----------------------------------------------------------------------
    auto* pBase = new QWidget(this);
    pBase->setObjectName(QStringLiteral("PBase"));
    pBase->setFixedHeight(70);
    // A plain child widget does not paint its own background; without this the teal set in the
    // palette below would not show.
    pBase->setAutoFillBackground(true);
    QPalette teal = pBase->palette();
    teal.setColor(QPalette::Window, kTeal);
    pBase->setPalette(teal);
    auto* image1 = new QLabel(pBase);
    image1->setPixmap(bannerPixmap());
    image1->setScaledContents(false);
    fechar_->setObjectName(QStringLiteral("SpeedButton1"));
    fechar_->setFixedSize(43, 60);
    fechar_->setAutoRaise(true);
    fechar_->setIcon(style()->standardIcon(QStyle::SP_DialogCloseButton));
    fechar_->setIconSize(QSize(32, 32));
    fechar_->setToolTip(QStringLiteral("Fechar"));
    connect(fechar_, &QToolButton::clicked, this, &MainWindow::closeActive);
    auto* bannerLayout = new QHBoxLayout(pBase);
    bannerLayout->setContentsMargins(0, 0, 4, 0);
    bannerLayout->addWidget(image1, 1, Qt::AlignLeft);
    bannerLayout->addWidget(fechar_);

    // Group bar ---------------------------------------------------------------------
    auto* groupBar = new QToolBox(this);
    groupBar->setObjectName(QStringLiteral("RzGroupBar1"));
    groupBar->setFixedWidth(127);
    groupBar->setAutoFillBackground(true);
    // QToolBox puts each page inside a scroll area with its own viewport. Both are named in the
    // style sheet, as is the page, because otherwise their default background would cover the
    // teal.
    groupBar->setStyleSheet(QStringLiteral(
        "QToolBox { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #007f7f, stop:1 #005a5a); }"
        "QToolBox::tab { background: #006a6a; color: white; font: bold 8pt 'Tahoma'; border: 1px solid #004c4c; }"
        "#RzGroupBar1 QScrollArea, #RzGroupBar1 QWidget#qt_scrollarea_viewport, #RzGroupBar1 QWidget#Rz1"
        " { background-color: #007f7f; border: none; }"));
    auto* rz1 = new QWidget(groupBar);
    rz1->setObjectName(QStringLiteral("Rz1"));
    demonstrativos_->setObjectName(QStringLiteral("SpeedButton9"));
    demonstrativos_->setText(QStringLiteral("&Demonstrativos"));
    demonstrativos_->setFixedSize(113, 88);
    demonstrativos_->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    demonstrativos_->setIcon(style()->standardIcon(QStyle::SP_FileDialogContentsView));
    demonstrativos_->setIconSize(QSize(40, 40));
    demonstrativos_->setAutoRaise(true);
    demonstrativos_->setStyleSheet(QStringLiteral("QToolButton { color: white; font: bold 8pt 'Tahoma'; }"
                                                  "QToolButton:hover { background: rgba(255,255,255,40); }"));
    demonstrativos_->setProperty("tag", 99);
    connect(demonstrativos_, &QToolButton::clicked, this, &MainWindow::openStatementMenu);
    auto* rzLayout = new QVBoxLayout(rz1);
    rzLayout->setContentsMargins(4, 4, 4, 4);
    rzLayout->addWidget(demonstrativos_, 0, Qt::AlignHCenter);
    rzLayout->addStretch();
    groupBar->addItem(rz1, QStringLiteral("Saúde"));

    // Work area -----------------------------------------------------------------------
    mdi_->setBackground(QColor(214, 226, 214));
    auto* corpo = new QHBoxLayout;
    corpo->setContentsMargins(0, 0, 0, 0);
    corpo->setSpacing(0);
    corpo->addWidget(groupBar);
    corpo->addWidget(mdi_, 1);
    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(pBase);
    layout->addLayout(corpo, 1);
    setCentralWidget(central);

    // Menu ---------------------------------------------------------------------------
    QMenu* config = menuBar()->addMenu(QStringLiteral("     Configurações e Parâmetros    "));
    config->setObjectName(QStringLiteral("ConfiguraeseParmetros1"));
    QAction* q2 = config->addAction(QStringLiteral("     Configuração para o Quadro 2    "));
    q2->setObjectName(QStringLiteral("ConfiguraoparaoQuadro21"));
    connect(q2, &QAction::triggered, this, &MainWindow::openQuadro2Option);
    QAction* assina = config->addAction(QStringLiteral("     Configurar Assinaturas"));
    assina->setObjectName(QStringLiteral("AcDefineAssina"));
    connect(assina, &QAction::triggered, this, &MainWindow::openSignatures);

    // Status bar ------------------------------------------------------------------------
    for (int i = 0; i < 3; ++i) {
        panels_[i] = new QLabel(this);
        panels_[i]->setFrameShape(QFrame::StyledPanel);
        panels_[i]->setContentsMargins(6, 0, 6, 0);
        // The stretch factors are 2, 1 and 1, so the client's name gets about half of the bar and
        // the user and version about a quarter each.
        statusBar()->addWidget(panels_[i], i == 0 ? 2 : 1);
    }
}

MainWindow::~MainWindow() = default;

QLabel* MainWindow::statusPanel(int index) const
{
    // Panels are numbered from 1 for callers but stored from 0: index 1 gives panels_[0], while 0
    // or 4 gives null.
    return index >= 1 && index <= 3 ? panels_[index - 1] : nullptr;
}

StatementMenu* MainWindow::statementMenu() const
{
    // Null while no menu window is open, so callers must test the result.
    return menuWindow_ ? qobject_cast<StatementMenu*>(menuWindow_->widget()) : nullptr;
}

void MainWindow::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    // Show events come again when a hidden window is shown once more. The flag is set before the
    // call, so a show event that arrives during firstShow() does not start it a second time.
    if (!shown_) {
        shown_ = true;
        firstShow();
    }
}

void MainWindow::firstShow()
{
    // The program's own file stands for the suite's "Velmora2025.exe".
    const QFileInfo programa(QCoreApplication::applicationFilePath());
    if (programa.exists())
        setWindowTitle(captionFor(programa.lastModified(), version::programVersion()));

    // Must run before the table and the client record are read below, since they are filled from
    // it. With no client row the first panel stays blank and the version suffix is worked out from
    // an empty year.
    yearDatabase_.loadClient();
    ds::MemTable& cliente = yearDatabase_.clientTable();
    const bool temCliente = cliente.isActive() && !cliente.isEmpty();
    if (temCliente)
        cliente.first();
    panels_[0]->setText(temCliente ? cliente.asString(QStringLiteral("CLNT1")).trimmed() : QString());
    // The session names the user in one of these; the suite fills the first.
    QString usuario = yearDatabase_.session().nomeExibicao().trimmed();
    // The first name that is not blank wins, in the order display name, user name, login. With a
    // display name of spaces, an empty user name and the login "SAUDE", the panel reads "Usuário:
    // SAUDE".
    for (const QString& outro : {yearDatabase_.session().userName(), yearDatabase_.session().loginUsuario()})
        if (usuario.isEmpty())
            usuario = outro.trimmed();
    panels_[1]->setText(usuario.isEmpty() ? QString() : QStringLiteral("Usuário: ") + usuario);
    panels_[2]->setText(QStringLiteral("Versão: ") + version::programVersion());
    // Worked out once here and passed to every request form by requestContext(). A context made
    // before the window's first show would carry the member's initial value instead.
    versionLabelSuffix_ =
        version::versionLabelSuffix(temCliente ? cliente.asString(QStringLiteral("MEXER")).trimmed() : QString());
}

void MainWindow::closeActive()
{
    // One click closes one thing: the active inner window if it is visible, otherwise the main
    // window. With the statement menu open, the first click closes the menu and the second ends
    // the window.
    QMdiSubWindow* active = mdi_->activeSubWindow();
    // The work area may have no active window although the menu exists, so the menu is tried
    // before the main window is closed.
    if (!active && menuWindow_)
        active = menuWindow_;
    if (active && active->isVisible()) {
        active->close();
        return;
    }
    close();
}

void MainWindow::openStatementMenu()
{
    // A connection lost earlier is restored before the menu opens. If that fails, the error has
    // already been shown and the menu opens all the same.
    errors_.reconnectIfPending();
    if (QMdiSubWindow* active = mdi_->activeSubWindow(); active && active->isVisible())
        active->close();
    // The menu need not have been the active window closed above, so it is closed by itself to
    // keep two menus from standing side by side.
    if (menuWindow_)
        menuWindow_->close();

    // The settings are read at each opening, so a changed address is used the next time the menu
    // is opened, without a restart.
    const config::IniFile ini = config::readSettings();
    const QString endereco =
        ini.readString(QStringLiteral("VELMORA"), QStringLiteral("Endereco_Planilha_Audesp"), defaultDownloadAddress());
    auto* menu = new StatementMenu(QUrl(endereco), version::productYear());
    menu->openRequest = [this](const statements::StatementDef& def) { openRequest(def); };

    // Painting is held back until the inner window is maximized, which avoids showing it first at
    // its small default size. Every path out of this block must turn updates on again, or the
    // window stays frozen.
    setUpdatesEnabled(false);
    QMdiSubWindow* sub = mdi_->addSubWindow(menu, Qt::FramelessWindowHint);
    // Closing then destroys the inner window together with the menu inside it, instead of leaving
    // it hidden in the work area.
    sub->setAttribute(Qt::WA_DeleteOnClose);
    sub->setWindowTitle(menu->windowTitle());
    sub->showMaximized();
    menuWindow_ = sub;
    setUpdatesEnabled(true);
}

// Gathers what one request form needs. Plain values are fixed at this moment, while several
// callbacks hold this window and read its state when called, so the context must not outlive the
// window. A new one is made for each form, which picks up a client record that has changed since.
RequestContext MainWindow::requestContext()
{
    RequestContext c;
    c.connectParams = yearDatabase_.connection().params();
    // The client record's number: -1 on a database without the DB column, whatever
    // the session says, so no query names a column the database lacks.
    c.db = yearDatabase_.clientRecord() ? yearDatabase_.clientRecord()->db() : -1;
    // Reloads the client before reading the year, so a change made elsewhere is seen. It returns 0
    // when there is no client row, and also when the stored text is not a number, because toInt()
    // gives 0 for that.
    c.refreshExercicio = [this] {
        errors_.reconnectIfPending();
        yearDatabase_.loadClient();
        ds::MemTable& cliente = yearDatabase_.clientTable();
        if (!cliente.isActive() || cliente.isEmpty())
            return 0;
        cliente.first();
        return cliente.asString(QStringLiteral("MEXER")).trimmed().toInt();
    };
    c.sufixoPlanilha = versionLabelSuffix_;
    // Read here, on the window's thread: the signature step runs on the print's worker.
    data::ClientRecord* clientRecord = yearDatabase_.clientRecord();
    c.cliente = clientRecord ? clientRecord->clientName().trimmed() : QString();
    const bool compartilhada = clientRecord && clientRecord->hasCurrentStructure();
    // Each entity of a shared database prints its own signature record.
    QHash<int, QString> empresas;
    // One pass over the registered entities fills both the list for the form and the map that the
    // signature step consults later, so that step needs no query of its own.
    if (compartilhada) {
        for (const data::RegisteredEntidade& e : data::registeredEntidades(yearDatabase_.connection().att())) {
            c.entidades.push_back({e.db, e.nome});
            empresas.insert(e.db, e.empresa);
        }
    }
    const publication::SignatureSource assinaturas{publication::localDataFolder(yearDatabase_.connection().params()),
                                                   clientRecord ? clientRecord->empresa().trimmed() : QString(),
                                                   compartilhada};
    // Captures copies only, not the window, because it runs on the print's worker thread. Adding
    // this to the capture would let that thread reach the window and the main connection.
    c.applySignatures = [assinaturas, empresas](statements::QuadroReport& modulo) {
        // A lambda that is not mutable cannot change what it captured, so a copy is adjusted. It
        // also keeps one statement's entity from carrying over to the next. A module whose number
        // is not in the map uses the client record's own code.
        publication::SignatureSource origem = assinaturas;
        if (empresas.contains(modulo.db))
            origem.codEmpresa = empresas.value(modulo.db);
        publication::applyStoredSignatures(modulo, origem);
    };
    c.publish = publish;
    c.rememberedPeriod = rememberedPeriod_;
    // Choosing no certificate is a normal outcome: the finished file stays as it was printed,
    // unsigned.
    c.finishPdf = [this](const QString& arquivo, const QString& periodo, QWidget* parent) {
        if (const auto assinador = escolheAssinador(parent))
            assinador->signFile(arquivo, dadosAssinatura(periodo));
    };
    c.reportError = [this](std::exception_ptr e) { errors_.report(e); };
    // Stored layouts are written on the main connection, in transactions of their own.
    c.mainConnection = [this]() -> fb::Attachment& {
        // open() comes before att() so that the attachment handed out belongs to an open
        // connection, even when the form asks for it long after the context was made.
        yearDatabase_.connection().open();
        return yearDatabase_.connection().att();
    };
    // A layout file dropped into the layout folders is stored as the statement's default.
    // Settings that name no folder give relative paths: nothing to look at (and no
    // folder to make in whatever folder the program was started from).
    for (const char* codigo : {"RTM", "D"}) {
        try {
            const QString pasta =
                config::resolvePath(config::readVornSettings(config::readSettings()), QLatin1String(codigo),
                                    QStringLiteral("/"), [](const QString&) {});
            // The path resolved above serves only for this test. databasePath() is called after it
            // has passed, so settings without a folder never reach that call.
            if (QFileInfo(pasta).isAbsolute())
                c.layoutFolders << config::databasePath(QLatin1String(codigo));
        } catch (const std::exception&) {
            // Without the folder nothing can have been dropped there.
        }
    }
    return c;
}

void MainWindow::openRequest(const statements::StatementDef& def)
{
    RequestForm form(def, requestContext(), this);
    // An optional hook that receives the finished form before it is shown. It has to run here,
    // because exec() does not return until the form is closed.
    if (beforeRequest)
        beforeRequest(form);
    form.exec();
}

void MainWindow::openQuadro2Option()
{
    // This dialog works on the settings files and not on the database, so no pending reconnect is
    // run first.
    Quadro2OptionDialog dialog(config::settingsFiles(), this);
    dialog.exec();
}

void MainWindow::openSignatures()
{
    errors_.reconnectIfPending();
    // The dialog is given the main connection when it is constructed, so the try block has to
    // cover the constructor as well as exec().
    try {
        publication::SignatureDialog dialog(yearDatabase_.connection().att(),
                                            publication::localDataFolder(yearDatabase_.connection().params()),
                                            autoria(), this);
        // The entity the user works for, not the consolidated one.
        if (data::ClientRecord* clientRecord = yearDatabase_.clientRecord())
            dialog.mostraEntidade(clientRecord->empresa().trimmed());
        if (beforeSignatures)
            beforeSignatures(dialog);
        dialog.exec();
    } catch (...) {
        errors_.report(std::current_exception());
    }
}

std::unique_ptr<signing::PdfSigner> MainWindow::escolheAssinador(QWidget* parent)
{
    const std::optional<QString> apelido = signing::chooseCertificate(yearDatabase_.userName(), parent);
    // Null means that no certificate was chosen. Both callers test for it and then leave the
    // document unsigned.
    return apelido ? signing::PdfSigner::fromNssDatabase(*apelido) : nullptr;
}

signing::SignatureDetails MainWindow::dadosAssinatura(const QString& periodo)
{
    data::ClientRecord* clientRecord = yearDatabase_.clientRecord();
    // The city comes from the client record; without a record it is left empty and the reason
    // alone describes the signature.
    return {signing::signatureReason(periodo), clientRecord ? clientRecord->city().trimmed() : QString()};
}

publication::Authorship MainWindow::autoria()
{
    data::ClientRecord* clientRecord = yearDatabase_.clientRecord();
    // Without a client record the scope is a default one, but the user's name and login are still
    // filled in from the year database.
    return {clientRecord ? audit::escopoDe(*clientRecord) : audit::EscopoLog{}, yearDatabase_.userName(),
            yearDatabase_.session().loginSenha()};
}

void MainWindow::publishStatement(statements::QuadroReport& modulo, const statements::PublicationRequest& pedido,
                                  QWidget* parent)
{
    data::ClientRecord* clientRecord = yearDatabase_.clientRecord();
    publication::PublicacaoDesktop contexto;
    // A borrowed pointer: the connection must stay open until publicaComPergunta() has returned.
    contexto.conexao = &yearDatabase_.connection().att();
    if (clientRecord)
        contexto.cliente = {clientRecord->exercicio().trimmed(), clientRecord->empresa().trimmed(), clientRecord->db()};
    // On a shared database the statement is of the entity chosen on the request form.
    if (clientRecord && clientRecord->hasCurrentStructure() && modulo.db >= 0 && modulo.db != clientRecord->db()) {
        for (const data::RegisteredEntidade& e : data::registeredEntidades(yearDatabase_.connection().att()))
            if (e.db == modulo.db)
                contexto.cliente = {e.exercicio, e.empresa, e.db};
    }
    // Taken after the replacement above, so the checks use the year of the entity being published.
    // Moving this line up would check against the client record's year.
    const int exercicio = contexto.cliente.exercicio.toInt();
    contexto.confere = [this, exercicio](statements::QuadroReport& m, QWidget* parent) {
        return confere(m, exercicio, parent);
    };
    contexto.autoria = autoria();
    contexto.finishPdf = [this](const QByteArray& pdf, const statements::PublicationRequest& p, QWidget* parent) {
        const auto assinador = escolheAssinador(parent);
        // Works on the bytes in memory, unlike the request form's callback, which signs a file.
        // With no certificate chosen, the same bytes go back unchanged.
        return assinador ? assinador->sign(pdf, dadosAssinatura(p.periodo)) : pdf;
    };
    contexto.loginSenha = yearDatabase_.session().loginSenha();
    contexto.chave = config::passwordKey().toLatin1();
    contexto.semPergunta = yearDatabase_.publishWithoutAsking;
    publication::publicaComPergunta(modulo, pedido, contexto, parent);
}

bool MainWindow::confere(statements::QuadroReport& modulo, int exercicio, QWidget* parent)
{
    const statements::QuadroParams& params = modulo.quadroParams();
    // Period, divisor and entity come from the module's own parameters, so the checks cover what
    // the statement was printed with and not what a form shows by now.
    const checks::Pedido pedido{params.dataInicio, params.dataFim, params.divisor, exercicio, params.entidade};
    try {
        // The checks receive connection parameters rather than the open attachment. The answer
        // tells the caller whether to go on, and beforeChecks is passed through as a hook.
        return checks::confereAntesDePublicar(yearDatabase_.connection().params(), pedido, parent, beforeChecks);
    } catch (...) {
        // Unchecked, the statement is not published; the print itself stands.
        errors_.report(std::current_exception());
        return false;
    }
}

}  // namespace velmora::desktop
