#include "analytics/Settings.h"

#include "config/ConfigFolder.h"
#include "config/IniFile.h"

#include <QSysInfo>

namespace velmora::analytics {

namespace {

const QString kSecao = QStringLiteral("analytics");

QString ambienteOu(const char* variavel, const QString& valor)
{
    const QString e = qEnvironmentVariable(variavel).trimmed();
    return e.isEmpty() ? valor : e;
}

}  // namespace

Identidade identidadeDoArquivo(const QString& arquivoIni, const QString& cidadeCliente, const QString& estadoCliente,
                               const QString& userId, const QString& appVersao)
{
    return identidadeDaConfiguracao({{arquivoIni}, arquivoIni}, cidadeCliente, estadoCliente, userId, appVersao);
}

Identidade identidadeDaConfiguracao(const config::SettingsFiles& arquivos, const QString& cidadeCliente,
                                    const QString& estadoCliente, const QString& userId, const QString& appVersao)
{
    config::IniFile ini = config::readSettings(arquivos);
    Identidade id;
    id.measurementId = ambienteOu("VELMORA_ANALYTICS_ID", ini.readString(kSecao, QStringLiteral("measurement_id")));
    id.coletor = ambienteOu("VELMORA_ANALYTICS_URL", ini.readString(kSecao, QStringLiteral("coletor")));
    if (!configurado(id))
        return id;
    id.appNome = ini.readString(kSecao, QStringLiteral("aplicativo"), QStringLiteral("Velmora"));
    id.usuarioReservado = ini.readString(kSecao, QStringLiteral("usuario_reservado"));
    id.userId = userId;
    id.appVersao = appVersao;
    id.sistema = QSysInfo::productType();
    id.sistemaVersao = QSysInfo::kernelVersion();
    id.arquitetura = QSysInfo::currentCpuArchitecture();

    QStringList novas;  // keys to write, in order
    const auto garante = [&](const QString& chave, const QString& valor) {
        if (!ini.hasKey(kSecao, chave)) {
            ini.writeString(kSecao, chave, valor);
            novas << chave;
        }
        return ini.readString(kSecao, chave);
    };
    id.cidade = garante(QStringLiteral("cidade"), cidadeCliente);
    id.estado = garante(QStringLiteral("estado"), estadoCliente);
    id.pais = garante(QStringLiteral("pais"), QStringLiteral("Brasil"));
    if (ini.hasKey(kSecao, QStringLiteral("first_open"))) {
        id.primeiraVisitaPendente = ini.readString(kSecao, QStringLiteral("first_open")) == QLatin1String("S");
    } else {
        id.primeiraVisitaPendente = true;
        ini.writeString(kSecao, QStringLiteral("first_open"), QStringLiteral("N"));
        novas << QStringLiteral("first_open");
    }
    try {
        for (const QString& chave : novas)
            config::writeSetting(arquivos, kSecao, chave, ini.readString(kSecao, chave));
    } catch (const std::exception&) {
        // A read-only settings file only costs the first-visit mark.
    }
    return id;
}

}  // namespace velmora::analytics
