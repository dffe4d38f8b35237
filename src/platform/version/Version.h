#pragma once
// The program's version as the window title, the session log and the printed
// statements show it.

#include <QString>

namespace velmora::version {

// Four decimal numbers joined by "." (set by the build).
QString programVersion();

// Product year that the suite's file names carry (e.g. "Velmora2025").
int productYear();

// What a printed statement's version label gets after its text:
// " - Planilha Saúde - Versão " + the client's fiscal year (MEXER).
QString versionLabelSuffix(const QString& exercicio);

}  // namespace velmora::version
