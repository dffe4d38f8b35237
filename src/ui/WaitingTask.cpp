#include "ui/WaitingTask.h"

#include "ui/WaitForm.h"

#include <QEventLoop>
#include <QPointer>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <exception>
#include <memory>
#include <mutex>

namespace velmora::ui {

namespace {

// Shared by the window and the worker; the worker may outlive a closed window.
struct Estado {
    std::mutex mutex;
    fb::Attachment* att = nullptr;  // under mutex, while the work runs
    std::atomic<bool> cancelado{false};
    std::exception_ptr erro;

    void cancela()
    {
        cancelado = true;
        const std::lock_guard lock(mutex);
        if (att)
            att->cancel();
    }
};

}  // namespace

bool runWithWaitForm(const fb::ConnectParams& params, const std::function<void(fb::Attachment&)>& trabalho,
                     QWidget* parent)
{
    auto estado = std::make_shared<Estado>();
    QThread* thread = QThread::create([estado, params, trabalho] {
        try {
            fb::Attachment att = fb::Attachment::attach(params);
            {
                const std::lock_guard lock(estado->mutex);
                estado->att = &att;
            }
            if (!estado->cancelado)
                trabalho(att);
            const std::lock_guard lock(estado->mutex);
            estado->att = nullptr;
        } catch (...) {
            {
                const std::lock_guard lock(estado->mutex);
                estado->att = nullptr;
            }
            if (!estado->cancelado)
                estado->erro = std::current_exception();
        }
    });
    thread->setObjectName(QStringLiteral("velmora-espera"));

    WaitForm espera(parent);
    // A cancel that reaches the engine between two queries is lost; it is repeated.
    QTimer deNovo;
    deNovo.setInterval(200);
    QObject::connect(&deNovo, &QTimer::timeout, [estado] { estado->cancela(); });
    QObject::connect(&espera, &WaitForm::cancelRequested, [estado, &deNovo] {
        estado->cancela();
        deNovo.start();
    });
    QEventLoop loop;
    QObject::connect(thread, &QThread::finished, &loop, &QEventLoop::quit);
    thread->start();
    espera.show();
    loop.exec();
    thread->wait();
    delete thread;
    espera.hide();
    if (estado->cancelado)
        return false;
    if (estado->erro)
        std::rethrow_exception(estado->erro);
    return true;
}

}  // namespace velmora::ui
