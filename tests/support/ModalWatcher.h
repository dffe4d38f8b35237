#pragma once
// Widget tests: acts on the modal dialogs a call opens while the call is blocked in
// their event loops. Header-only, so the support library stays free of Qt Widgets.
//
//   ModalWatcher watcher;
//   watcher.onModal = [](QWidget* w) { ...; return true; };   // true: handled, stop watching it
//   form.imprime();                                            // opens a message box
//   EXPECT_EQ(watcher.messageTexts, ...);

#include <QApplication>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>

#include <functional>

namespace velmora::testing {

class ModalWatcher {
public:
    // Called with each new modal widget; unset: message boxes are answered with OK
    // (their texts kept) and other dialogs are left alone.
    std::function<bool(QWidget*)> onModal;
    QStringList messageTexts;
    QStringList messageTitles;

    ModalWatcher()
    {
        timer_.setInterval(10);
        QObject::connect(&timer_, &QTimer::timeout, [this] { poll(); });
        timer_.start();
    }

private:
    void poll()
    {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || modal == last_)
            return;
        if (onModal && onModal(modal)) {
            last_ = modal;
            return;
        }
        if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            last_ = modal;
            messageTexts << box->text();
            messageTitles << box->windowTitle();
            box->done(QMessageBox::Ok);
        }
    }

    QTimer timer_;
    QPointer<QWidget> last_;
};

// Runs the event loop until `done` holds or about `ms` milliseconds have passed.
inline bool waitUntil(const std::function<bool()>& done, int ms = 20000)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > ms)
            return false;
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

}  // namespace velmora::testing
