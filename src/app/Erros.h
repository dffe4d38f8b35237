#pragma once
// Text to number the way the settings and the session hand numbers over. The error
// types themselves are the program's one error base (platform/error/Error.h).

#include "platform/error/Error.h"

#include <QString>

namespace velmora::app {

// Blanks around the digits are allowed; anything else raises ConversionError with
// "'<texto>' não é um valor inteiro válido".
int paraInteiro(const QString& texto);

}  // namespace velmora::app
