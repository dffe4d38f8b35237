#pragma once
// Text files of the installation: the Windows suite wrote them in WIN1252, we write
// UTF-8. A file is taken as UTF-8 when its bytes are valid UTF-8, else as WIN1252
// (the settings file and the scripts are read by this one rule).

#include <QByteArray>
#include <QString>

namespace velmora::config {

bool isUtf8Text(const QByteArray& bytes);
QString fromWin1252(const QByteArray& bytes);
// A character WIN1252 cannot hold becomes "?".
QByteArray toWin1252(const QString& text);

// The whole text of a file: UTF-8 (without a leading byte order mark) or WIN1252.
QString fileText(const QByteArray& bytes);

}  // namespace velmora::config
