/*
 * Turns SIGTERM and SIGINT into a readable descriptor: the constructor blocks them and opens it,
 * escuta() watches it from the event loop, and the destructor drops the notifier before closing
 * it. If blocking or signalfd fails, fd_ stays -1 and escuta() does nothing.
 */
#include "desktop/ShutdownSignals.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <csignal>
#include <sys/signalfd.h>
#include <unistd.h>

namespace velmora::desktop {

namespace {

sigset_t sinais()
{
    sigset_t s;
    sigemptyset(&s);
    sigaddset(&s, SIGTERM);
    sigaddset(&s, SIGINT);
    return s;
}

}  // namespace

SinaisEncerramento::SinaisEncerramento()
{
    const sigset_t s = sinais();
    if (::pthread_sigmask(SIG_BLOCK, &s, nullptr) == 0)
        fd_ = ::signalfd(-1, &s, SFD_NONBLOCK | SFD_CLOEXEC);
}

SinaisEncerramento::~SinaisEncerramento()
{
    aviso_.reset();
    if (fd_ >= 0)
        ::close(fd_);
}

void SinaisEncerramento::escuta()
{
    if (fd_ < 0 || aviso_)
        return;
    aviso_ = std::make_unique<QSocketNotifier>(fd_, QSocketNotifier::Read);
    QObject::connect(aviso_.get(), &QSocketNotifier::activated, [this] {
        signalfd_siginfo info{};
        // Drains what is pending; the last signal read sets the status, so SIGTERM (15) gives 143.
        while (::read(fd_, &info, sizeof info) == static_cast<ssize_t>(sizeof info))
            status_ = 128 + static_cast<int>(info.ssi_signo);
        if (status_ != 0)
            QCoreApplication::exit(status_);
    });
}

}  // namespace velmora::desktop
