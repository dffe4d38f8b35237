#pragma once
// Where every error that escapes an action ends: translated into Portuguese
// messages (classificaErro + AppException), shown, and after a lost connection the
// main connection is opened again. Never ends the program.

#include "data/TrataErros.h"

#include <exception>
#include <functional>
#include <vector>

namespace velmora::desktop {

class ErrorReporter {
public:
    // What the translation knows of the main connection; unset: there is none.
    std::function<data::ContextoErro()> context;
    // Closes and opens the main connection again; may throw (reported once more).
    std::function<void()> reconnect;
    // Shows one message; unset: a modal message box.
    std::function<void(const UserMessage&)> show;

    // The messages for `error`, shown in order; then the reconnect when asked for.
    void report(std::exception_ptr error);

    // The translation alone.
    data::Traducao translate(std::exception_ptr error) const;

    // Whether the last reconnect failed (the next action tries again).
    bool reconnectPending() const { return reconnectPending_; }
    // Runs a pending reconnect before an action that needs the main connection.
    void reconnectIfPending();

private:
    bool reconnecting_ = false;
    bool reconnectPending_ = false;
};

}  // namespace velmora::desktop
