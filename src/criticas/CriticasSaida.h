#pragma once
// The findings as text, JSON and CSV for the command line and the desktop panel.

#include "criticas/Criticas.h"

#include <QByteArray>
#include <QString>

namespace velmora::criticas {

QString nomeSeveridade(Severidade s);  // "erro" / "aviso"

QString comoTexto(const std::vector<Achado>& achados);
QByteArray comoJson(const std::vector<Achado>& achados);
QByteArray comoCsv(const std::vector<Achado>& achados);  // format::CsvWriter: BOM, ";", decimal comma, CRLF

}  // namespace velmora::criticas
