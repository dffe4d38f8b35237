#pragma once
// Qt's own texts (standard buttons, file and print dialogs) in Brazilian Portuguese,
// from the translations Debian installs with Qt (qt6-translations-l10n).

#include <QTranslator>

#include <memory>

namespace velmora::ui {

// The loaded catalogue, or nullptr when it is not installed (Qt's texts stay English);
// the caller installs it and keeps it as long as the application runs.
std::unique_ptr<QTranslator> qtTranslation();

}  // namespace velmora::ui
