// The message dialogs, the backdrop's five levels, the wait form and the preview
// window, driven while their modal loops run.
#include "ModalWatcher.h"

#include "ui/HtmlMessageDialog.h"
#include "ui/Messages.h"
#include "ui/ModalBackdrop.h"
#include "ui/PreviewWindow.h"
#include "ui/WaitForm.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QTextBrowser>
#include <QTimer>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace velmora;
using namespace velmora::ui;
using velmora::testing::ModalWatcher;
using velmora::testing::waitUntil;

namespace {

TEST(ExibeMensagemRouting, HtmlTextWithOkAloneOpensTheHtmlDialogOtherwiseTheMessageBox)
{
    // The same markup takes both routes, so the buttons alone decide between the first two cases.
    // The third has a "<" but no tag, and stays with the message box even with OK alone.
    const struct {
        QString texto;
        QMessageBox::StandardButtons botoes;
        bool html;
    } casos[] = {
        {QStringLiteral("<b>Atenção</b> ao prazo"), QMessageBox::Ok, true},
        {QStringLiteral("<b>Atenção</b> ao prazo"), QMessageBox::Yes | QMessageBox::No, false},
        {QStringLiteral("saldo < 10"), QMessageBox::Ok, false},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.texto.toStdString());
        ModalWatcher watcher;
        QString aberto;
        // showMessage blocks until its dialog ends, so the handler runs inside that call and has
        // to close the window for the test to go on. QMessageBox is a QDialog too, so one done(0)
        // serves both routes.
        watcher.onModal = [&aberto](QWidget* w) {
            aberto = QString::fromLatin1(w->metaObject()->className());
            if (auto* d = qobject_cast<QDialog*>(w))
                d->done(0);
            return true;
        };
        showMessage(c.texto, TipoMensagem::Informacao, c.botoes);
        // The class name comes from Qt's meta-object, which includes the namespace for the
        // program's own dialog.
        EXPECT_EQ(aberto, c.html ? QStringLiteral("velmora::ui::HtmlMessageDialog") : QStringLiteral("QMessageBox"));
    }
}

TEST(ExibeMensagemRouting, PlainTextBreaksLinesAtCarriageReturns)
{
    ModalWatcher watcher;
    showMessage(QStringLiteral("Atenção!\rSegunda linha"), TipoMensagem::Informacao);
    // A fatal check, since front() on an empty list would be undefined.
    ASSERT_EQ(watcher.messageTexts.size(), 1);
    EXPECT_EQ(watcher.messageTexts.front(), QStringLiteral("Atenção!\nSegunda linha"));
}

TEST(HtmlMessageDialog, IsSizedFromTheMarkupAndShowsTheWrappedPage)
{
    // Three <br> and one </p>: estimate 5, client 520 x 175.
    HtmlMessageDialog dialogo(QStringLiteral("a<br>b<br>c<br><p>d</p>"), TipoMensagem::Aviso);
    EXPECT_EQ(dialogo.size(), QSize(520, 175));
    EXPECT_EQ(dialogo.windowTitle(), QStringLiteral("Aviso"));
    EXPECT_TRUE(dialogo.pagina().contains(QStringLiteral("<title>Mensagem</title>")));
    EXPECT_TRUE(dialogo.browser()->toPlainText().contains(QStringLiteral("d")));
    auto* ok = dialogo.findChild<QPushButton*>();
    ASSERT_NE(ok, nullptr);
    EXPECT_EQ(ok->text(), QStringLiteral("&OK"));

    // Bold tags add nothing to the line estimate, so it is 0 and the dialog keeps its smallest
    // size, 470 x 150.
    HtmlMessageDialog semMarcas(QStringLiteral("<b>x</b>"), TipoMensagem::Informacao);
    EXPECT_EQ(semMarcas.size(), QSize(470, 150));

    // Text that brings its own body is shown as it stands, without the page and title put around
    // other texts.
    const QString propria = QStringLiteral("<html><body><p>só isto</p></body></html>");
    HtmlMessageDialog pagina(propria, TipoMensagem::Informacao);
    EXPECT_EQ(pagina.pagina(), propria);

    ModalWatcher watcher;
    watcher.onModal = [](QWidget* w) {
        if (auto* d = qobject_cast<HtmlMessageDialog*>(w))
            d->findChild<QPushButton*>()->click();
        return true;
    };
    // Pressing the OK button ends this dialog with 0, not with QDialog::Accepted.
    EXPECT_EQ(HtmlMessageDialog::show(QStringLiteral("<b>x</b>"), TipoMensagem::Erro), 0);
}

// A dialog that runs `onShown` once it is up.
class Probe : public QDialog {
public:
    // Receives the probe itself, so the handler can close the dialog it runs in.
    std::function<void(Probe&)> onShown;

protected:
    void showEvent(QShowEvent* e) override
    {
        // The handler is put off with a zero timer, so it runs from the event loop after the show
        // event is done; a nested dialog opened straight from here would start in the middle of
        // showing this one. The probe is the timer's context object, so a destroyed probe gets no
        // call.
        QDialog::showEvent(e);
        if (onShown)
            QTimer::singleShot(0, this, [this] { onShown(*this); });
    }
};

// Each probe opens the next from its own handler, which leaves five modal loops nested in one
// another. The innermost tries a sixth and accepts, and then the outer ones accept in turn as each
// inner showModal returns.
TEST(ModalBackdrop, FiveLevelsStackAndASixthShowsNothing)
{
    ModalBackdrops backdrops;
    std::vector<int> niveis;
    // Starts at -1, a value the refused call does not return, so the 0 expected below also shows
    // that the sixth call was made.
    int sexto = -1;
    std::vector<std::unique_ptr<Probe>> probes;
    // All the probes exist before the first is shown, because the handler of probe i reaches for
    // probe i + 1.
    for (int i = 0; i < 5; ++i)
        probes.push_back(std::make_unique<Probe>());
    for (int i = 0; i < 5; ++i) {
        // i is captured by value because the loop has ended by the time the handler runs. The
        // locals captured by reference are still alive, since showModal returns only after the
        // nested dialogs have closed.
        probes[std::size_t(i)]->onShown = [&, i](Probe& self) {
            niveis.push_back(backdrops.levelsInUse());
            // Levels count from 1 and probes from 0: probe 0 sits on backdrop 1 and probe 4 on
            // backdrop 5.
            ASSERT_NE(backdrops.backdrop(i + 1), nullptr);
            EXPECT_EQ(backdrops.backdrop(i + 1)->x(), &self);
            if (i < 4) {
                EXPECT_EQ(backdrops.showModal(probes[std::size_t(i + 1)].get()), QDialog::Accepted);
            } else {
                Probe sobra;
                sexto = backdrops.showModal(&sobra);
                EXPECT_FALSE(sobra.isVisible());
            }
            // Reached only after the inner showModal has returned, so the dialogs close from the
            // innermost outwards.
            self.accept();
        };
    }
    EXPECT_EQ(backdrops.showModal(probes[0].get()), QDialog::Accepted);
    EXPECT_EQ(niveis, (std::vector<int>{1, 2, 3, 4, 5}));
    EXPECT_EQ(sexto, 0);
    EXPECT_EQ(backdrops.levelsInUse(), 0) << "every slot is emptied";
}

TEST(ModalBackdrop, AResultOfZeroFreesTheDialogAnOkResultLeavesItToTheCaller)
{
    ModalBackdrops backdrops;

    // Created with a bare new because a result of 0 hands the dialog to the backdrop to free. The
    // QPointer turns null when the object is destroyed, so it can be checked without touching
    // freed memory.
    QPointer<Probe> fechado = new Probe;
    fechado->onShown = [](Probe& self) { self.done(0); };
    EXPECT_EQ(backdrops.showModal(fechado), 0);
    // An object given to deleteLater waits for a deferred-delete event, and no event loop is
    // running here to deliver it, so the test sends it by hand.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(fechado.isNull()) << "freed by the backdrop";

    auto ok = std::make_unique<Probe>();
    ok->setProperty("tag", 7);
    ok->onShown = [](Probe& self) { self.accept(); };
    EXPECT_EQ(backdrops.showModal(ok.get()), QDialog::Accepted);
    // Delivers any pending deletion first, so the checks below would notice a dialog that had been
    // queued for freeing. The unique_ptr still owns this one and frees it at the end of the test.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(ok->parentWidget(), nullptr) << "back to its own parent, not freed";
    EXPECT_EQ(backdrops.levelsInUse(), 0);
}

TEST(WaitForm, ShowsAguardeIgnoresKeysAndAsksToCancel)
{
    WaitForm wait;
    EXPECT_EQ(wait.caption()->text(), QStringLiteral("Aguarde..."));
    EXPECT_EQ(wait.size(), QSize(400, 100));
    EXPECT_FALSE(wait.progress()->isVisible());
    wait.show();
    // Showing the form sets the busy cursor for the whole application and hiding it takes the
    // cursor away again, so the two must stay paired. The check is fatal because the next line
    // uses the pointer.
    ASSERT_NE(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::BusyCursor);

    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    // Sent straight to the form, so the result does not depend on which window has the keyboard
    // focus.
    QApplication::sendEvent(&wait, &esc);
    EXPECT_TRUE(wait.isVisible()) << "Esc does not close the form under a build";

    int pedidos = 0;
    QObject::connect(&wait, &WaitForm::cancelRequested, [&pedidos] { ++pedidos; });
    // The click emits the request once and disables the button, and a disabled button ignores
    // further clicks.
    wait.cancelButton()->click();
    EXPECT_EQ(pedidos, 1);
    EXPECT_FALSE(wait.cancelButton()->isEnabled()) << "one request is enough";

    wait.hide();
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

// Builds three landscape pages of 297 x 210 mm with one text each. Only page 3 says "TOTAL GERAL",
// so the search below has a single place to land.
report::Document threePages()
{
    report::Document doc;
    for (int n = 1; n <= 3; ++n) {
        report::Page page;
        page.number = n;
        page.sizeMm = QSizeF(297, 210);
        report::Primitive text;
        text.rect = QRectF(20, 20, 150, 8);
        text.text = n == 3 ? QStringLiteral("TOTAL GERAL") : QStringLiteral("Página de teste %1").arg(n);
        page.items.push_back(text);
        doc.pages.push_back(page);
    }
    return doc;
}

TEST(PreviewWindow, NavigatesZoomsSearchesAndSavesAsPdf)
{
    PreviewWindow window(threePages(), {QStringLiteral("QUADRO 5"), QString(), QStringLiteral("Velmora")});
    window.resize(900, 240);  // room for the first thumbnail only
    window.show();
    // Thumbnails are drawn after the window is up, so the test waits up to five seconds for the
    // first instead of checking at once.
    ASSERT_TRUE(waitUntil([&] { return window.drawnThumbnails() > 0; }, 5000));
    EXPECT_EQ(window.thumbnails()->count(), 3);
    EXPECT_LT(window.drawnThumbnails(), 3) << "thumbnails out of view are not drawn yet";
    EXPECT_EQ(window.searchField()->placeholderText(), QStringLiteral("<Texto a localizar>"));

    auto* preview = window.preview();
    EXPECT_EQ(preview->currentPage(), 1);
    QKeyEvent pgDn(QEvent::KeyPress, Qt::Key_PageDown, Qt::NoModifier);
    QApplication::sendEvent(preview, &pgDn);
    EXPECT_EQ(preview->currentPage(), 2);

    // Typed in small letters while the page has capitals, so the search must ignore case. It moves
    // the preview from page 2 to page 3.
    window.searchField()->setText(QStringLiteral("total geral"));
    EXPECT_TRUE(window.findNext());
    EXPECT_EQ(preview->currentPage(), 3);

    window.zoomBox()->setCurrentIndex(1);
    // Qt emits activated only when the user picks an item, not when the index is set from code, so
    // the test emits it itself.
    Q_EMIT window.zoomBox()->activated(1);
    EXPECT_EQ(preview->zoomMode(), report::ReportPreview::ZoomMode::WholePage);
    // A whole-page zoom depends on the window's size, so a known 100 percent is set first;
    // zoomIn(10) then gives 110.
    preview->setZoomPercent(100);
    preview->zoomIn(10);
    EXPECT_EQ(preview->zoomPercent(), 110);

    const QString path = QDir::temp().filePath(QStringLiteral("velmora-preview-test.pdf"));
    // Removes what an earlier run may have left, so the file opened below can only come from this
    // save.
    QFile::remove(path);
    // Supplies the path in place of a question to the user, so the save runs without a file
    // dialog.
    window.choosePdfPath = [path] { return path; };
    window.saveAsPdf();
    QFile pdf(path);
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
    // A PDF file begins with the marker "%PDF", which is enough to show that a real document was
    // written.
    EXPECT_TRUE(pdf.read(5).startsWith("%PDF"));
    pdf.close();
    QFile::remove(path);

    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(&window, &esc);
    EXPECT_FALSE(window.isVisible()) << "Esc closes the preview";
}

}  // namespace

#include "ui/FocusHighlight.h"

namespace {

// The highlight is given no widget: it is only created, and must follow the focus by itself for as
// long as it lives.
TEST(FocusHighlight, PaintsTheFocusedInputMoneyGreenAndGivesTheColourBack)
{
    FocusHighlight highlight;
    QWidget form;
    auto* first = new QLineEdit(&form);
    auto* second = new QComboBox(&form);
    second->setEditable(true);
    auto* button = new QPushButton(QStringLiteral("OK"), &form);
    auto* layout = new QVBoxLayout(&form);
    layout->addWidget(first);
    layout->addWidget(second);
    layout->addWidget(button);
    const QColor normal = first->palette().color(QPalette::Base);  // before anything has the focus
    form.show();
    // A widget has the focus only inside the active window, so without this the waits below could
    // run out.
    QApplication::setActiveWindow(&form);

    first->setFocus();
    // The focus may change only once events have been handled, so each step waits for it before
    // reading a colour.
    ASSERT_TRUE(waitUntil([&] { return first->hasFocus(); }, 2000));
    EXPECT_EQ(first->palette().color(QPalette::Base), QColor(192, 220, 192));

    second->setFocus();  // the combo box's own edit takes the focus: the box is painted
    ASSERT_TRUE(waitUntil([&] { return second->hasFocus(); }, 2000));
    EXPECT_EQ(second->palette().color(QPalette::Base), QColor(192, 220, 192));
    // The field that loses the focus goes back to the colour read before anything was painted.
    EXPECT_EQ(first->palette().color(QPalette::Base), normal);

    button->setFocus();  // a button is no input: nothing is painted
    ASSERT_TRUE(waitUntil([&] { return button->hasFocus(); }, 2000));
    EXPECT_EQ(second->palette().color(QPalette::Base), normal);
    EXPECT_NE(button->palette().color(QPalette::Button), QColor(192, 220, 192));
}

}  // namespace
