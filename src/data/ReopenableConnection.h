#pragma once
// A database connection that can be opened, closed and opened again, with a hook
// that runs before every connect (where the data module decides which database
// file and which login to use).
//
// Every automatically started transaction ends with the statement that started it
// (read committed, committed at once): fb::Attachment's query/execute.

#include "platform/error/UserMessage.h"

#include "platform/error/Error.h"
#include "platform/firebird/Firebird.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

namespace velmora::data {

// A start-up step that failed with messages for the user; the program shows them
// and ends. Nothing after the failing step has run. A database that cannot be opened.
class StartFailure : public Error {
public:
    explicit StartFailure(std::vector<UserMessage> mensagens);
    const std::vector<UserMessage>& mensagens() const { return mensagens_; }

private:
    std::vector<UserMessage> mensagens_;
};

class ReopenableConnection {
public:
    ReopenableConnection() = default;
    ReopenableConnection(const ReopenableConnection&) = delete;
    ReopenableConnection& operator=(const ReopenableConnection&) = delete;

    // Runs before each connect; may change params() and may throw (the connect then does not happen).
    std::function<void(ReopenableConnection&)> beforeConnect;

    fb::ConnectParams& params() { return params_; }
    const fb::ConnectParams& params() const { return params_; }

    bool connected() const { return att_.isConnected(); }
    // Runs beforeConnect, then attaches; nothing happens when already connected.
    void open();
    void close();
    // Closes and opens again (after a lost network connection).
    void reopen();

    // The open attachment; its address stays the same across close and open.
    fb::Attachment& att() { return att_; }

    // The parameter list as "Name=Value" lines, as shown (masked) in a connection failure.
    QStringList parametros() const;

private:
    fb::ConnectParams params_;
    fb::Attachment att_;
};

}  // namespace velmora::data
