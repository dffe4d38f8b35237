#pragma once
// The Quadro 2 forecast option kept in the settings file (section "ARDIVEN", key
// "QUADRO2"). It is a user preference only: the Quadro 2 builder does not read it.

#include <QString>

namespace velmora::config {
class IniFile;
}

namespace velmora::statements {

enum class Quadro2Forecast : int {
    PorOrcamento = 0,   // "O": forecast values from the budget
    PorCronograma = 1,  // "C": forecast values from the collection schedule
};

inline const QString kQuadro2Section = QStringLiteral("ARDIVEN");
inline const QString kQuadro2Key = QStringLiteral("QUADRO2");

// "O", empty or missing: by budget; any other value: by collection schedule.
Quadro2Forecast quadro2ForecastFromValue(const QString& value);
// "O" or "C".
QString quadro2ForecastValue(Quadro2Forecast option);

Quadro2Forecast readQuadro2Option(const config::IniFile& ini);
void writeQuadro2Option(config::IniFile& ini, Quadro2Forecast option);

// The same on a settings file by its path; saving throws Error when the file
// cannot be written, and changes nothing else in it.
Quadro2Forecast loadQuadro2Option(const QString& iniPath);
void saveQuadro2Option(const QString& iniPath, Quadro2Forecast option);

}  // namespace velmora::statements
