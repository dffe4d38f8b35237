#pragma once
// Which database the desktop program opens when told on the command line: the demo
// database (made on first use) or a path given with --banco. Without either, the
// year database reads the settings file.

#include "data/Session.h"
#include "platform/firebird/Firebird.h"
#include "suitedb/DemoDatabase.h"

#include <QString>

namespace velmora::desktop {

using suitedb::demoDatabasePath;
using suitedb::ensureDemoDatabase;

// The login of the installation with `database`.
fb::ConnectParams paramsFor(const QString& database);

// The session the demo runs under: the module allowed, no entity number.
data::SessionContext demoSession();

}  // namespace velmora::desktop
