#include "platform/version/Version.h"

#include "VersionNumbers.h"

namespace velmora::version {

QString programVersion()
{
    return QStringLiteral("%1.%2.%3.%4")
        .arg(VELMORA_VERSION_MAJOR)
        .arg(VELMORA_VERSION_MINOR)
        .arg(VELMORA_VERSION_PATCH)
        .arg(VELMORA_VERSION_TWEAK);
}

int productYear()
{
    return VELMORA_PRODUCT_YEAR;
}

QString versionLabelSuffix(const QString& exercicio)
{
    return QStringLiteral(" - Planilha Saúde - Versão ") + exercicio;
}

}  // namespace velmora::version
