#pragma once
// A trace as text, CSV and JSON for the command line, and the amounts as the
// statements print them for the desktop list.

#include "trace/Trace.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace velmora::trace {

// "1.234,56" (the printed statements' mask); empty for nothing.
QString valorBr(const std::optional<double>& valor);

// "sim" or "não, difere em 0,01".
QString textoConfere(const Rastreio& r);

QString comoTexto(const Rastreio& r);
QByteArray comoJson(const Rastreio& r);
QByteArray comoCsv(const Rastreio& r);  // UTF-8 with BOM, ";" and decimal comma, CRLF

}  // namespace velmora::trace
