#include "app/Erros.h"

namespace velmora::app {

int paraInteiro(const QString& texto)
{
    bool ok = false;
    const int valor = texto.trimmed().toInt(&ok, 10);
    if (!ok)
        throw ConversionError(QStringLiteral("'%1' não é um valor inteiro válido").arg(texto));
    return valor;
}

}  // namespace velmora::app
