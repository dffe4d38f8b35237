#include "platform/firebird/DatabaseLocation.h"

namespace velmora::fb {

QString LocalBanco::textoConexao() const
{
    return remoto() ? servidor + QLatin1Char('/') + porta + QLatin1Char(':') + banco : banco;
}

QString LocalBanco::hostServico() const
{
    return remoto() ? servidor + QLatin1Char('/') + porta : QString();
}

LocalBanco parseLocal(const QString& texto)
{
    LocalBanco local;
    const QString t = texto.trimmed();
    const qsizetype doisPontos = t.count(QLatin1Char(':'));
    const bool barraInvertida = t.contains(QLatin1Char('\\'));
    // A Linux path may hold ":" in a file name; a Windows path holds one after the drive.
    const bool dividido = !t.startsWith(QLatin1Char('/'))
                          && ((barraInvertida && doisPontos >= 2) || (!barraInvertida && doisPontos == 1));
    if (!dividido) {
        local.banco = t;
        return local;
    }
    const qsizetype fim = t.indexOf(QLatin1Char(':'));
    const QString cabeca = t.left(fim);
    local.banco = t.mid(fim + 1).trimmed();
    const qsizetype barra = cabeca.indexOf(QLatin1Char('/'));
    local.servidor = (barra < 0 ? cabeca : cabeca.left(barra)).trimmed();
    if (barra >= 0 && !cabeca.mid(barra + 1).trimmed().isEmpty())
        local.porta = cabeca.mid(barra + 1).trimmed();
    return local;
}

}  // namespace velmora::fb
