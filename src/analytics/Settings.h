#pragma once
// The analytics identity from the installation's settings file (section "analytics")
// and the environment. Nothing is read or written when analytics is not configured.
//
// Keys: "measurement_id", "coletor" (the collector's base address), "aplicativo"
// (the name reported), "usuario_reservado" (a user id never reported); the environment
// variables VELMORA_ANALYTICS_ID and VELMORA_ANALYTICS_URL override the first two.
// "cidade", "estado", "pais" are written first from the client record (and "Brasil")
// when missing; "first_open" missing means a first visit is pending, and it is
// written "N" at once; present, the visit is pending only when it is "S".

#include "analytics/Analytics.h"

#include <QString>

namespace velmora::config {
struct SettingsFiles;
}

namespace velmora::analytics {

// From the layered settings; the keys written go to the user's file.
Identidade identidadeDaConfiguracao(const config::SettingsFiles& arquivos, const QString& cidadeCliente,
                                    const QString& estadoCliente, const QString& userId, const QString& appVersao);

// From one file, read and written.
Identidade identidadeDoArquivo(const QString& arquivoIni, const QString& cidadeCliente, const QString& estadoCliente,
                               const QString& userId, const QString& appVersao);

}  // namespace velmora::analytics
