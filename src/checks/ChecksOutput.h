#pragma once
// The findings as text, JSON and CSV for the command line and the desktop panel.

#include "checks/Checks.h"

#include <QByteArray>
#include <QString>

namespace velmora::checks {

QString nomeSeveridade(Severidade s);  // "erro" / "aviso"

QString comoTexto(const std::vector<Achado>& achados);
QByteArray comoJson(const std::vector<Achado>& achados);
QByteArray comoCsv(const std::vector<Achado>& achados);  // format::CsvWriter: BOM, ";", decimal comma, CRLF

}  // namespace velmora::checks
