/*
 * Turns a caught exception into messages for the user, shows them and, after a lost connection,
 * runs the reconnect callback. report() is the entry point for errors; reconnectIfPending() is
 * also called ahead of actions that need the connection. The pending flag links the two and is
 * cleared only by a reconnect that succeeds.
 */
#include "desktop/ErrorReporter.h"

#include "platform/error/Error.h"
#include "ui/Messages.h"

namespace velmora::desktop {

namespace {

// A lost or refused server link, whatever message the translation picked for it.
bool isConnectionLoss(std::exception_ptr error)
{
    // An exception_ptr can only be inspected by throwing it again. A null pointer, or an exception
    // of another type, gives false.
    try {
        if (error)
            std::rethrow_exception(error);
    } catch (const velmora::Error& e) {
        return e.category() == ErrorCategory::Connection;
    } catch (...) {}
    return false;
}

}  // namespace

data::Traducao ErrorReporter::translate(std::exception_ptr error) const
{
    const data::ContextoErro ctx = context ? context() : data::ContextoErro{};
    data::Traducao t = data::AppException(data::classificaErro(error), ctx);
    if (isConnectionLoss(error) && ctx.conexao)
        t.reabrirConexao = true;
    return t;
}

void ErrorReporter::report(std::exception_ptr error)
{
    const data::Traducao t = translate(error);
    for (const UserMessage& m : t.mensagens) {
        if (show)
            show(m);
        else
            ui::showUserMessage(m);
    }
    if (t.reabrirConexao) {
        // The flag is set before the attempt, so a failure, or a reconnect callback that is not
        // set, leaves it standing for the next action.
        reconnectPending_ = true;
        reconnectIfPending();
    }
}

void ErrorReporter::reconnectIfPending()
{
    // A reconnect that fails is reported, but not retried from within its own report.
    if (!reconnectPending_ || reconnecting_ || !reconnect)
        return;
    reconnecting_ = true;
    try {
        reconnect();
        reconnectPending_ = false;
    } catch (...) {
        // The failure is shown here directly and not through report(), which could start another
        // reconnect straight away, since reconnecting_ is already cleared.
        const std::exception_ptr again = std::current_exception();
        reconnecting_ = false;
        const data::Traducao t = translate(again);
        for (const UserMessage& m : t.mensagens) {
            if (show)
                show(m);
            else
                ui::showUserMessage(m);
        }
        return;
    }
    reconnecting_ = false;
}

}  // namespace velmora::desktop
