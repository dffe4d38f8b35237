/*
 * Turns a message text into display decisions by searching for literal marker strings, with no
 * HTML parsing or layout. The estimate adds up weighted marker counts, and the size function maps
 * such an estimate to pixels. Nothing is stored between calls, so each result depends on the
 * arguments alone.
 */
#include "ui/MessageRules.h"

#include <cmath>

namespace velmora::ui {

namespace {

// Round half to even, as the original estimate does.
int arredondaPar(double valor)
{
    return int(std::nearbyint(valor));
}

}  // namespace

bool usaDialogoHtml(const QString& texto, bool somenteOk)
{
    return somenteOk && texto.contains(QLatin1Char('<'))
           && (texto.contains(QLatin1String("</")) || texto.contains(QLatin1String("/>")));
}

int contaOcorrencias(const QString& texto, const QString& marca)
{
    // An empty marker would match at the same position forever, because the search advances by the
    // marker's length.
    if (marca.isEmpty())
        return 0;
    int n = 0;
    for (qsizetype at = texto.indexOf(marca); at >= 0; at = texto.indexOf(marca, at + marca.size()))
        ++n;
    return n;
}

int estimativaLinhas(const QString& texto)
{
    auto conta = [&texto](const char* marca) { return contaOcorrencias(texto, QString::fromLatin1(marca)); };
    int linhas = 0;
    for (const char* m : {"<br/>", "<br>", "</tr>"})
        linhas += conta(m);
    for (const char* m : {"<hr/>", "<hr>", "</ul>", "</ol>", "</p>", "</table>"})
        linhas += 2 * conta(m);
    // Rounding is done per marker, not on the sum: one "</li>" gives 0.5 and counts 0, three give
    // 1.5 and count 2, five give 2.5 and count 2.
    for (const char* m : {"</li>", "padding: 5", "padding-top:", "padding-bottom:"})
        linhas += arredondaPar(conta(m) * 0.5);
    linhas += conta("padding: 10");
    // The product is rounded after multiplying by the count: one "</h2>" gives 3.2 and counts 3,
    // while three "</h4>" give 6.6 and count 7.
    linhas += arredondaPar(conta("</h1>") * 2 * 2.5);
    linhas += arredondaPar(conta("</h2>") * 2 * 1.6);
    linhas += arredondaPar(conta("</h3>") * 2 * 1.5);
    linhas += arredondaPar(conta("</h4>") * 2 * 1.1);
    linhas += conta("</h5>") * 2;
    return linhas;
}

QString paginaHtml(const QString& texto)
{
    if (texto.contains(QLatin1String("<body>")))
        return texto;
    static const char* const cabeca[] = {
        "<!DOCTYPE html>",
        "<html lang=\"pt-br\">",
        "<head>",
        "    <meta http-equiv=\"X-UA-Compatible\" content=\"IE=edge\">",
        "    <meta name=\"viewport\" content=\"width=device-width, initial-scale=1.0\">",
        "    <title>Mensagem</title>",
        "    <style>",
        "        * {",
        "            font-family: 'Segoe UI', Tahoma, Geneva, Verdana, sans-serif;",
        "            font-size: small",
        "        }",
        "    </style>",
        "</head>",
        "<body>",
    };
    QString pagina;
    // The text follows the "<body>" line unescaped, so its tags stay markup.
    for (const char* linha : cabeca)
        pagina += QString::fromUtf8(linha) + QStringLiteral("\r\n");
    return pagina + texto + QStringLiteral("</body>\r\n</html>");
}

QSize tamanhoDialogoHtml(int estimativa, int alturaAreaTrabalho, int alturaMoldura)
{
    // Estimates up to 4 all get the minimum of 150; 10 gives 300.
    int altura = std::max(150, 25 * estimativa + 50);
    int largura = 470;
    if (estimativa >= 10)
        largura = 700;
    else if (estimativa >= 6)
        largura = 570;
    else if (estimativa >= 4)
        largura = 520;
    // With a work area of 768 and a frame of 30, an estimate of 30 asks for 800; 830 exceeds 718,
    // so the client becomes 900 by 688.
    if (altura + alturaMoldura > alturaAreaTrabalho - 50) {
        largura = 900;
        altura = alturaAreaTrabalho - 50 - alturaMoldura;
    }
    return {largura, altura};
}

QString tituloTipo(TipoMensagem tipo)
{
    switch (tipo) {
    case TipoMensagem::Aviso:
        return QStringLiteral("Aviso");
    case TipoMensagem::Erro:
        return QStringLiteral("Erro");
    case TipoMensagem::Informacao:
        return QStringLiteral("Informação");
    case TipoMensagem::Confirmacao:
        return QStringLiteral("Confirmação");
    // Leaves the switch for the general caption below.
    case TipoMensagem::Personalizado:
        break;
    }
    return QStringLiteral("Velmora");
}

}  // namespace velmora::ui
