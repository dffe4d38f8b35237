#pragma once

#include <QByteArray>

namespace velmora::suitedb::detail {

// A coat of arms for the demo municipality, as PNG bytes (painted without text,
// so no font or screen is needed).
QByteArray demoLogoPng(int size = 240);

}  // namespace velmora::suitedb::detail
