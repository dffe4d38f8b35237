#pragma once
// SIGTERM and SIGINT end the desktop program through its event loop, like closing
// it. The embedded Firebird engine installs handlers of its own that would swallow
// them, so the two signals are blocked in every thread (made before any thread
// starts, they are inherited by all) and read from a signalfd instead.

#include <QObject>

#include <memory>

class QSocketNotifier;

namespace velmora::desktop {

class SinaisEncerramento {
public:
    // Blocks the signals; create it before QApplication and any thread.
    SinaisEncerramento();
    ~SinaisEncerramento();
    SinaisEncerramento(const SinaisEncerramento&) = delete;
    SinaisEncerramento& operator=(const SinaisEncerramento&) = delete;

    // Once the application exists: a signal makes it leave every event loop with
    // status 128 + the signal's number.
    void escuta();
    // The status to end with when a signal came, else 0.
    int statusRecebido() const { return status_; }

private:
    int fd_ = -1;
    int status_ = 0;
    std::unique_ptr<QSocketNotifier> aviso_;
};

}  // namespace velmora::desktop
