#pragma once
// Which database the desktop program opens when told on the command line: the demo
// database (made on first use) or a path given with --banco. Without either, the
// main data module reads the settings file.

#include "data/Sessao.h"
#include "platform/firebird/Firebird.h"

#include <QString>

#include <functional>

namespace velmora::desktop {

// ~/.local/share/velmora/demo/VORN2025.FDB, or the same name in $VELMORA_DEMO_DIR.
QString demoDatabasePath();

// Makes the demo database when it does not exist; a half-made file is never left
// behind. `progress` receives (done, total) journal rows.
QString ensureDemoDatabase(const std::function<void(qint64, qint64)>& progress = {});

// The login of the installation with `database`.
fb::ConnectParams paramsFor(const QString& database);

// The session the demo runs under: the module allowed, no entity number.
data::ContextoSessao demoSession();

}  // namespace velmora::desktop
