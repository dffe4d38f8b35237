/*
 * Turns a list of findings into three reports: text for reading, an indented JSON object and CSV
 * lines. The functions share no state, keep the list's order and take the severity word from
 * nomeSeveridade, so a reader meets the same term in each format.
 */
#include "checks/ChecksOutput.h"

#include "platform/format/Csv.h"
#include "platform/format/NumberFormat.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace velmora::checks {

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
        // The four strings go into one arg call, which fills them in a single pass: a "%1" inside
        // a message stays as text.
        texto += QStringLiteral("%1 %2: %3\n    origem: %4\n")
                     .arg(nomeSeveridade(a.severidade).toUpper(), a.codigo, a.mensagem, a.origem);
    }
    // Warnings are what the errors leave: 5 findings with 2 errors give "2 erro(s), 3 aviso(s).".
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
        // A finding without an amount keeps its key with null, so the objects have the same five
        // keys.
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
    format::CsvWriter csv;
    csv.rawLine({QStringLiteral("severidade;codigo;mensagem;valor;origem")});
    for (const Achado& a : achados)
        csv.rawLine({nomeSeveridade(a.severidade), a.codigo, format::csvField(a.mensagem), format::csvAmount(a.valor),
                     format::csvField(a.origem)});
    return csv.bytes();
}

}  // namespace velmora::checks
