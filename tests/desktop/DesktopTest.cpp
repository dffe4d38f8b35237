// The main window on the fixture database (PrintFixture.cpp lists the journal rows
// behind every amount): the menu, a request form, a print of Quadro 5 for the first
// quarter up to the preview and the publication hook, the close button, and a report
// module that loses its server.
#include "ModalWatcher.h"
#include "PrintFixture.h"

#include "data/YearDatabase.h"
#include "desktop/DateField.h"
#include "desktop/MainWindow.h"
#include "desktop/StatementMenu.h"
#include "desktop/VelmoraApplication.h"
#include "publication/forms/SignatureDialog.h"
#include "ui/PreviewWindow.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace velmora;
using namespace velmora::statements;
using namespace velmora::desktop;
using namespace velmora::statements::printtest;
using velmora::testing::ModalWatcher;
using velmora::testing::waitUntil;

namespace {

// Both name fields hold the same text, so the status panel check passes whichever of the two the
// window shows.
data::SessionContext session()
{
    data::SessionContext c;
    c.LoginUsuario = QStringLiteral("jsilva");
    c.NomeUsuario = QStringLiteral("José da Silva");
    c.SituacaoAcesso = QStringLiteral("A");
    c.PermissaoModulo = QStringLiteral("T");
    c.NomeExibicao = QStringLiteral("José da Silva");
    return c;
}

// Gives each test its own year database and main window, and lends hooks to the application's
// error reporter. The hooks keep the messages and count the reconnects, so a test can assert on an
// error without a message box.
class Desktop : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The print database is one instance shared by the tests, and some of them change its
        // rows, so it is reloaded before each test.
        PrintDatabase::instance().reload();
        const fb::ConnectParams params = PrintDatabase::instance().params();
        yearDatabase = std::make_unique<data::YearDatabase>();
        // Has to be set before start(), which opens the connection with these parameters. They are
        // captured by value because a later reopen() can need the hook after SetUp() and its local
        // variable are gone.
        yearDatabase->connection().beforeConnect = [params](data::ReopenableConnection& c) { c.params() = params; };
        ASSERT_TRUE(yearDatabase->start(session()).ok);

        // The reporter belongs to the application and outlives this fixture. The hooks below
        // capture this, so they are valid only until TearDown() clears them.
        errors = &desktop::VelmoraApplication::instance()->errors();
        errors->context = [this] {
            data::ContextoErro c;
            c.conexao = yearDatabase->conexaoPrincipal();
            return c;
        };
        // Reopens the main connection for real besides counting, so a test can check that it is
        // connected again afterwards.
        errors->reconnect = [this] {
            ++reconnects;
            yearDatabase->connection().reopen();
        };
        errors->show = [this](const velmora::UserMessage& m) { shown.push_back(m); };
        window = std::make_unique<desktop::MainWindow>(*yearDatabase, *errors);
        window->resize(1000, 700);
        window->show();
    }

    void TearDown() override
    {
        // The window goes first because it was built on the year database and the reporter. The
        // hooks are cleared before the year database is destroyed, since they reach it through
        // this fixture and the reporter lives on.
        window.reset();
        errors->show = nullptr;
        errors->reconnect = nullptr;
        errors->context = nullptr;
        yearDatabase.reset();
    }

    // Declared before the window, so that the reverse order of destruction also takes the window
    // down first.
    std::unique_ptr<data::YearDatabase> yearDatabase;
    // Not owned: it points into the application object.
    desktop::ErrorReporter* errors = nullptr;
    std::unique_ptr<desktop::MainWindow> window;
    std::vector<UserMessage> shown;
    int reconnects = 0;
};

// Flattens the texts of the document into one list, page after page, so a test can ask whether
// something was printed without knowing its element name or position.
QStringList pageTexts(const report::Document& doc)
{
    QStringList out;
    for (const report::Page& page : doc.pages)
        for (const report::Primitive* p : page.texts())
            out << p->text;
    return out;
}

TEST_F(Desktop, MainWindowShowsClientUserAndVersion)
{
    // The date and the version change from run to run or build to build, so only the fixed text
    // around them is compared.
    EXPECT_TRUE(window->windowTitle().startsWith(QStringLiteral("Módulo Saúde - {PCASP} - Atualizado dia ")));
    EXPECT_TRUE(window->windowTitle().contains(QStringLiteral(" - Versão : ")));
    EXPECT_EQ(window->statusPanel(1)->text(), kEntidade);
    EXPECT_EQ(window->statusPanel(2)->text(), QStringLiteral("Usuário: José da Silva"));
    EXPECT_TRUE(window->statusPanel(3)->text().startsWith(QStringLiteral("Versão: ")));
    EXPECT_EQ(window->demonstrativosButton()->text(), QStringLiteral("&Demonstrativos"));
}

// Runs through nested event loops: chooseRow() opens the form, the watcher picks the quarter and
// prints, then accepts the preview, and the end of the print closes the form, which lets
// chooseRow() return.
TEST_F(Desktop, QuadroFiveFirstQuarterFromTheMenuToThePreviewAndPublication)
{
    window->demonstrativosButton()->click();
    StatementMenu* menu = window->statementMenu();
    ASSERT_NE(menu, nullptr);
    EXPECT_TRUE(window->mdiArea()->subWindowList().front()->isMaximized());

    std::vector<PublicationRequest> published;
    window->publish = [&published](QuadroReport&, const PublicationRequest& p, QWidget*) { published.push_back(p); };
    QString caption;
    // chooseRow() makes the form itself, so this hook is where the test gets hold of it. The click
    // goes through a zero timer so that the form closes from the event loop and not inside the
    // printFinished signal. The form is also the context object, so the connection ends with it.
    window->beforeRequest = [&caption](RequestForm& form) {
        caption = form.windowTitle();
        // When the print has ended the form is closed, as the user would.
        QObject::connect(&form, &RequestForm::printFinished, &form,
                         [&form] { QTimer::singleShot(0, form.closeButton(), &QPushButton::click); });
    };

    report::Document previewed;
    int previews = 0;
    ModalWatcher watcher;
    bool printed = false;  // the form becomes the active modal again after the preview
    // Returns true only for a window it has dealt with.
    watcher.onModal = [&](QWidget* w) {
        if (auto* form = qobject_cast<RequestForm*>(w); form && !printed) {
            printed = true;
            const int t1 = form->referencePeriod()->findText(kReferencePeriodT1);
            form->referencePeriod()->setCurrentIndex(t1);
            // setCurrentIndex() does not emit activated(), which Qt keeps for a choice made by the
            // user, so the test emits it by hand.
            Q_EMIT form->referencePeriod()->activated(t1);
            form->printButton()->click();
            return true;
        }
        if (auto* preview = qobject_cast<ui::PreviewWindow*>(w)) {
            ++previews;
            // The document is taken before accept(), while the preview window is certain to exist.
            previewed = preview->preview()->document().toDocument();
            preview->accept();
            return true;
        }
        return false;
    };
    // Row 3 is the entry that opens Quadro 5, as the caption check below confirms.
    menu->chooseRow(3);  // returns when the form is closed

    EXPECT_EQ(caption, QStringLiteral("QUADRO 5"));
    ASSERT_EQ(previews, 1);
    EXPECT_EQ(previewed.pageCount(), 1);
    // contains() on a list compares whole items, so each amount below has to be a text element of
    // its own, already rounded: 15 % of 213.684,96 is 32.052,744 and has to print as 32.052,74.
    const QStringList texts = pageTexts(previewed);
    EXPECT_TRUE(texts.contains(kEntidade));
    EXPECT_TRUE(texts.contains(QStringLiteral("Período: 01/01/2025  até  31/03/2025")));
    // As a whole item this cannot be met by "R$ 1000", so it proves the unit is single reais.
    EXPECT_TRUE(texts.contains(QStringLiteral("R$ 1")));
    // A: own revenue 206.500,00 updated / 97.684,96 collected (R1-R4); B: 15 % of 656.500,00
    // and 213.684,96; net own expenditure committed 192.000,00 (E1, E2, E4, E6 less E2).
    for (const char* amount : {"206.500,00", "97.684,96", "98.475,00", "32.052,74", "192.000,00"})
        EXPECT_TRUE(texts.contains(QString::fromLatin1(amount))) << amount;
    EXPECT_TRUE(previewed.pages.front()
                    .textOf(QStringLiteral("ppLabelVersao"))
                    .endsWith(QStringLiteral(" - Planilha Saúde - Versão 2025")));
    ASSERT_EQ(published.size(), 1u) << "the dates fit the quarter: publication is offered";
    EXPECT_EQ(published.front().periodo, kReferencePeriodT1);
    EXPECT_TRUE(watcher.messageTexts.isEmpty());
    EXPECT_TRUE(shown.empty());

    // The close button closes the menu first, then the program.
    window->closeButton()->click();
    // The menu's subwindow may leave the area only after further events have run, hence the wait.
    // The main window must survive this first click.
    EXPECT_TRUE(waitUntil([&] { return window->mdiArea()->subWindowList().isEmpty(); }, 5000));
    EXPECT_TRUE(window->isVisible());
    window->closeButton()->click();
    EXPECT_FALSE(window->isVisible());
}

TEST_F(Desktop, SignaturesSavedFromTheMenuPrintOnTheStatement)
{
    // "Configurar Assinaturas": the left block of the consolidated entity, saved.
    QAction* action = window->menuBar()->findChild<QAction*>(QStringLiteral("AcDefineAssina"));
    ASSERT_NE(action, nullptr);
    ModalWatcher watcher;
    // The fields are filled in before the dialog runs. Saving and closing are queued, so they
    // happen in the dialog's own event loop; without the close, trigger() would not return.
    window->beforeSignatures = [](publication::SignatureDialog& dialog) {
        dialog.lado(publication::Esquerda).nome->setText(QStringLiteral("JOÃO DA SILVA"));
        dialog.lado(publication::Esquerda).cargo->setText(QStringLiteral("PREFEITO"));
        QTimer::singleShot(0, &dialog, [&dialog] {
            dialog.confirma();
            dialog.close();
        });
    };
    action->trigger();
    EXPECT_EQ(watcher.messageTexts, QStringList{QStringLiteral("Salvo com Sucesso!")});

    // A copy of the window's own context, so the form prints with the settings a form from the
    // menu gets. Only the preview is replaced, to keep the document.
    RequestContext context = window->requestContext();
    report::Document previewed;
    context.showPreview = [&previewed](const report::PagedDocument& doc, const report::PdfOptions&, QWidget*) {
        previewed = doc.toDocument();
    };
    RequestForm form(statementDef(1), context, window.get());
    bool ended = false;
    QObject::connect(&form, &RequestForm::printFinished, [&ended] { ended = true; });
    form.show();
    form.startField()->setText(kInicioTexto);
    form.endField()->setText(kFimMarcoTexto);
    form.printStatement();
    // printStatement() returns before the build has ended, so events are processed until
    // printFinished arrives.
    ASSERT_TRUE(waitUntil([&] { return ended; }, 60000));
    const QStringList texts = pageTexts(previewed);
    EXPECT_TRUE(texts.contains(QStringLiteral("JOÃO DA SILVA"))) << texts.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(texts.contains(QStringLiteral("PREFEITO")));
    // The save went into the shared print database. The rows are removed so that these signatures
    // do not print on the statements of later tests.
    PrintDatabase::instance().att().execute(QStringLiteral("DELETE FROM XMLFORFILES"));
}

TEST_F(Desktop, AReportModuleThatCannotReachItsServerShowsTheTranslatedMessageAndReconnects)
{
    // The server of the year's database has gone: nothing listens on port 1.
    RequestContext context = window->requestContext();
    // Only this form's copy of the context is changed. The main connection still has the
    // parameters of the print database, so the reconnect that follows the error can succeed.
    context.connectParams.database = QStringLiteral("127.0.0.1/1:/dados/VORN2025.FDB");
    RequestForm form(statementDef(2), context, window.get());
    bool ended = false;
    QObject::connect(&form, &RequestForm::printFinished, [&ended] { ended = true; });
    form.show();
    const int t1 = form.referencePeriod()->findText(kReferencePeriodT1);
    form.referencePeriod()->setCurrentIndex(t1);
    Q_EMIT form.referencePeriod()->activated(t1);
    form.printStatement();
    ASSERT_TRUE(waitUntil([&] { return ended; }, 60000));

    ASSERT_FALSE(shown.empty());
    ASSERT_EQ(shown.size(), 1u);
    // The numbered network error (335544721) with the server's text after it.
    EXPECT_TRUE(shown.front().text.startsWith(
        QStringLiteral("O servidor de rede selecionado no SetupServer não foi encontrado ")))
        << shown.front().text.toStdString();
    EXPECT_TRUE(shown.front().text.contains(QStringLiteral("127.0.0.1")));
    EXPECT_EQ(reconnects, 1) << "the main connection is opened again";
    EXPECT_TRUE(yearDatabase->connection().connected());
    // The reconnect has been carried out, not just noted for later.
    EXPECT_FALSE(errors->reconnectPending());
    EXPECT_FALSE(form.job()->busy());
}

TEST_F(Desktop, AnErrorEscapingAnEventHandlerIsShownAndTheProgramGoesOn)
{
    // An action on a database that lacks a table: its error leaves the event handler.
    QObject target;
    // Queued, so that the lambda runs from event delivery and its exception leaves an event
    // handler, as it would in the running program. A direct call would throw into the test itself.
    QMetaObject::invokeMethod(
        &target,
        [this] { yearDatabase->connection().att().query(QStringLiteral("select * from TABELA_QUE_NAO_EXISTE")); },
        Qt::QueuedConnection);
    // Delivers the queued call at once, without an event loop, so the message is there to check on
    // the next line.
    QCoreApplication::sendPostedEvents(&target);
    ASSERT_EQ(shown.size(), 1u);
    // A driver error: the chain's last rule shows the server's own text.
    EXPECT_TRUE(shown.front().text.contains(QStringLiteral("TABELA_QUE_NAO_EXISTE")))
        << shown.front().text.toStdString();
    // A missing table is no lost connection, so the main connection is left alone, unlike after
    // the network error of the test before.
    EXPECT_EQ(reconnects, 0);

    // A conversion error of an action is shown under its Portuguese heading.
    QMetaObject::invokeMethod(
        &target, [] { throw ConversionError(QStringLiteral("'abc' não é um valor inteiro válido")); },
        Qt::QueuedConnection);
    QCoreApplication::sendPostedEvents(&target);
    ASSERT_EQ(shown.size(), 2u);
    // The heading comes first, then a carriage return, then the text the exception carried, which
    // the next line checks at the end.
    EXPECT_TRUE(shown.back().text.startsWith(QStringLiteral("Data ou Número Inválido.\r")));
    EXPECT_TRUE(shown.back().text.endsWith(QStringLiteral("'abc' não é um valor inteiro válido")));

    // And the program goes on: the next action works.
    window->demonstrativosButton()->click();
    EXPECT_NE(window->statementMenu(), nullptr);
}

}  // namespace
