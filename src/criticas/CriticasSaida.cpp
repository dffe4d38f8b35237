/*
 * Renders one list of findings in three forms: text for reading, indented JSON and
 * semicolon-separated CSV. The functions keep the order of the list, hold no state and share
 * nomeSeveridade, so a severity is spelled alike in all three. A finding without an amount keeps
 * its place in JSON and CSV, while the text form leaves amounts out.
 */
#include "criticas/CriticasSaida.h"

#include "platform/format/Csv.h"
#include "platform/format/NumberFormat.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace velmora::criticas {

namespace {

// Machine-readable amounts: a dot and two decimals.
QString valorMaquina(const std::optional<double>& v)
{
    // Rounding is done first by the shared helper, so the formatting only lays out the digits:
    // 1234.5 gives 1234.50. No amount gives an empty field, not 0.00.
    return v ? QString::number(format::roundDecimal(*v, 2), 'f', 2) : QString();
}

}  // namespace

QString nomeSeveridade(Severidade s)
{
    return s == Severidade::Erro ? QStringLiteral("erro") : QStringLiteral("aviso");
}

QString comoTexto(const std::vector<Achado>& achados)
{
    if (achados.empty())
        return QStringLiteral("Nenhuma crítica encontrada.\n");
    QString texto;
    int erros = 0;
    for (const Achado& a : achados) {
        erros += a.severidade == Severidade::Erro ? 1 : 0;
        // One arg() call with all four texts replaces the markers in a single pass, so a "%1"
        // inside a message stays as it is.
        texto += QStringLiteral("%1 %2: %3\n    origem: %4\n")
                     .arg(nomeSeveridade(a.severidade).toUpper(), a.codigo, a.mensagem, a.origem);
    }
    // Whatever is not an error counts as a warning: 5 findings with 2 errors end in "2 erro(s), 3
    // aviso(s).".
    texto += QStringLiteral("%1 erro(s), %2 aviso(s).\n").arg(erros).arg(static_cast<int>(achados.size()) - erros);
    return texto;
}

QByteArray comoJson(const std::vector<Achado>& achados)
{
    QJsonArray lista;
    for (const Achado& a : achados) {
        QJsonObject o;
        o.insert(QStringLiteral("severidade"), nomeSeveridade(a.severidade));
        o.insert(QStringLiteral("codigo"), a.codigo);
        o.insert(QStringLiteral("mensagem"), a.mensagem);
        // A missing amount is written as null, so each object has the same five keys.
        o.insert(QStringLiteral("valor"), a.valor ? QJsonValue(format::roundDecimal(*a.valor, 2)) : QJsonValue());
        o.insert(QStringLiteral("origem"), a.origem);
        lista.append(o);
    }
    QJsonObject raiz;
    raiz.insert(QStringLiteral("criticas"), lista);
    return QJsonDocument(raiz).toJson(QJsonDocument::Indented);
}

QByteArray comoCsv(const std::vector<Achado>& achados)
{
    // The header is written even for an empty list; its column order must match the row built
    // below.
    QString texto = QStringLiteral("severidade;codigo;mensagem;valor;origem\n");
    for (const Achado& a : achados)
        texto += QStringList{nomeSeveridade(a.severidade), a.codigo, format::csvField(a.mensagem),
                             valorMaquina(a.valor), format::csvField(a.origem)}
                     .join(QLatin1Char(';'))
                 + QLatin1Char('\n');
    return texto.toUtf8();
}

}  // namespace velmora::criticas
