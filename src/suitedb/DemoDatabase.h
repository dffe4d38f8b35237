#pragma once
// Where the demo database lives for every program that offers --demo, and its
// making on first use.

#include "suitedb/DemoGenerator.h"

#include <QString>

namespace velmora::suitedb {

// ~/.local/share/velmora/demo/VORN2025.FDB, or the same name in $VELMORA_DEMO_DIR.
QString demoDatabasePath();

// Makes the demo database when it does not exist; a half-made file is never left
// behind. `progress` receives (done, total) journal rows. Throws Error (Output) when
// the finished file cannot take its name.
QString ensureDemoDatabase(const DemoProgress& progress = {});

}  // namespace velmora::suitedb
