#pragma once
// The client library, opened at run time, and the status plumbing shared by the
// attachment, transaction and statement code. Internal to this folder.

#include "platform/firebird/Firebird.h"

#include <firebird/Interface.h>

#include <QString>

namespace velmora::fb::detail {

// Default file name of the client library; VELMORA_FBCLIENT overrides it.
inline constexpr const char* kClientLibrary = "libfbclient.so.2";

struct ClientLibrary {
    Firebird::IMaster* master = nullptr;
    Firebird::IUtil* util = nullptr;
    ISC_LONG (*sqlcode)(const ISC_STATUS*) = nullptr;
    void (*sqlstate)(char*, const ISC_STATUS*) = nullptr;
    QString file;
    QString failure;  // why it could not be used; empty when usable
    bool usable() const { return master != nullptr; }
};

// Opens `file` and looks up its entry points. Never throws.
ClientLibrary openClientLibrary(const QString& file);

// The process-wide client library (opened once).
const ClientLibrary& clientLibrary();

// The master interface; throws fb::Error with a Portuguese message when the
// client library is not available.
Firebird::IMaster* master();
Firebird::IUtil* util();

// An owned IStatus with the checking wrapper the OO API calls take.
class Status {
public:
    Status();
    ~Status();
    Status(const Status&) = delete;
    Status& operator=(const Status&) = delete;

    Firebird::CheckStatusWrapper* operator&() { return &wrapper_; }
    Firebird::CheckStatusWrapper* get() { return &wrapper_; }
    bool failed() const { return (wrapper_.getState() & Firebird::IStatus::STATE_ERRORS) != 0; }
    // Throws the failure as fb::Error and clears the status.
    void check();
    void clear() { wrapper_.init(); }

private:
    Firebird::IStatus* status_;
    Firebird::CheckStatusWrapper wrapper_;
};

// Builds an fb::Error from a failing status vector.
Error errorFromStatus(Firebird::IStatus* status);

// Character set id of an attachment character set name (UTF8 -> 4, WIN1252 -> 53 ...).
unsigned charsetId(const QString& name);

}  // namespace velmora::fb::detail
