#pragma once
// The server's service manager (Firebird OO API IService): version, users, and the
// long jobs that a database file needs now and then (backup, restore, sweep,
// validation). One Service is one attachment to the service manager, detached by
// its destructor. Failures are fb::Error, as for databases.

#include "platform/firebird/Firebird.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace velmora::fb {

struct ServiceParams {
    QString host;  // "" for the embedded engine, else "server" or "server/port"
    QString user;
    QString password;
};

// Receives each line of a job's verbose output as the server writes it.
using ServiceLines = std::function<void(const QString& line)>;

class Service {
public:
    static Service attach(const ServiceParams& params);

    Service(Service&&) noexcept;
    Service& operator=(Service&&) noexcept;
    Service(const Service&) = delete;
    Service& operator=(const Service&) = delete;
    ~Service();  // detaches quietly

    // "LI-V3.0.11.33637 Firebird 3.0"
    QString serverVersion();
    // The server's installation folder.
    QString serverRoot();
    // User names of the server's security database (needs an administrator's login).
    QStringList users();
    void addUser(const QString& name, const QString& password);

    // `database` and `file` are paths as the server sees them.
    void backup(const QString& database, const QString& file, const ServiceLines& lines = {});
    // Creates `database` from `file`; fails when `database` already exists.
    void restore(const QString& file, const QString& database, int pageSize, const ServiceLines& lines = {});
    void sweep(const QString& database, const ServiceLines& lines = {});
    // Read-only check of every page and record; a healthy database writes no line.
    void validate(const QString& database, const ServiceLines& lines = {});

    struct Impl;

private:
    Service();
    std::unique_ptr<Impl> impl_;
};

// Ends the process with `status`. After a sweep or a validation on the embedded engine
// its threads may still be winding down; unloading the engine under them (the normal
// exit) crashes, so this flushes the standard streams and leaves at once.
[[noreturn]] void exitAfterService(int status);

}  // namespace velmora::fb
