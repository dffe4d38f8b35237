#include "statements/Quadro2Option.h"

#include "config/IniFile.h"

namespace velmora::statements {

Quadro2Forecast quadro2ForecastFromValue(const QString& value)
{
    return value.isEmpty() || value == QLatin1String("O") ? Quadro2Forecast::PorOrcamento
                                                          : Quadro2Forecast::PorCronograma;
}

QString quadro2ForecastValue(Quadro2Forecast option)
{
    return option == Quadro2Forecast::PorCronograma ? QStringLiteral("C") : QStringLiteral("O");
}

Quadro2Forecast readQuadro2Option(const config::IniFile& ini)
{
    return quadro2ForecastFromValue(ini.readString(kQuadro2Section, kQuadro2Key));
}

void writeQuadro2Option(config::IniFile& ini, Quadro2Forecast option)
{
    ini.writeString(kQuadro2Section, kQuadro2Key, quadro2ForecastValue(option));
}

Quadro2Forecast loadQuadro2Option(const QString& iniPath)
{
    return readQuadro2Option(config::IniFile::load(iniPath));
}

void saveQuadro2Option(const QString& iniPath, Quadro2Forecast option)
{
    // Re-read just before writing so keys changed by another program since are kept.
    auto ini = config::IniFile::load(iniPath);
    writeQuadro2Option(ini, option);
    ini.save(iniPath);
}

}  // namespace velmora::statements
