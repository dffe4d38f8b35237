// Which dialog a message goes to, the HTML dialog's line estimate and size, and the
// page it shows.
#include "ui/MessageRules.h"

#include <gtest/gtest.h>

using namespace velmora::ui;

namespace {

TEST(MessageRules, RoutesToTheHtmlDialogOnlyForMarkupWithOkAlone)
{
    const struct {
        const char* texto;
        bool somenteOk;
        bool html;
    } casos[] = {
        {"<b>Atenção</b> total", true, true},    // opening and closing tag, OK alone
        {"<b>Atenção</b> total", false, false},  // the same with Yes and No
        {"valor < 10 e > 2", true, false},       // a less-than sign, no closing tag
        {"quebra<br/>de linha", true, true},     // self-closing tag
        {"sem marcação nenhuma", true, false},
        {"</b> sem abertura mas com <", true, true},  // the tests are substring tests
        {"<B>maiúsculas</B>", true, true},
        {"texto /> sem menor", true, false},  // no "<" at all
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.texto);
        EXPECT_EQ(usaDialogoHtml(QString::fromUtf8(c.texto), c.somenteOk), c.html);
    }
}

TEST(MessageRules, LineEstimateWeighsEachMarkerAndRoundsHalvesToEven)
{
    const struct {
        const char* texto;
        int linhas;
    } casos[] = {
        {"", 0},
        {"a<br>b<br>c<br>d</p>", 5},                                // 3 x 1 + 1 x 2
        {"<ul><li>a</li></ul>", 2},                                 // one </li>: 0.5 rounds to 0; </ul> 2
        {"<li>a</li><li>b</li><li>c</li>", 2},                      // 1.5 rounds to 2
        {"<li>a</li><li>b</li><li>c</li><li>d</li><li>e</li>", 2},  // 2.5 rounds to 2
        {"<h1>T</h1>", 5},                                          // 1 x 2 x 2.5
        {"<h2>T</h2>", 3},                                          // 3.2 rounds to 3
        {"<h3>T</h3>", 3},                                          // 3.0
        {"<h4>T</h4><h4>U</h4>", 4},                                // 2 x 2 x 1.1 = 4.4
        {"<h5>T</h5>", 2},
        {"<div style=\"padding: 10px\">x</div>", 1},
        {"<br/><hr/><hr>", 5},
        {"<table><tr><td>1</td></tr><tr><td>2</td></tr></table>", 4},
        {"<br><br>", 2},  // non-overlapping count
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.texto);
        EXPECT_EQ(estimativaLinhas(QString::fromUtf8(c.texto)), c.linhas);
    }
}

TEST(MessageRules, DialogSizeFollowsTheEstimateAndTheWorkArea)
{
    const struct {
        int estimativa;
        int areaTrabalho;
        int moldura;
        QSize cliente;
    } casos[] = {
        {0, 1000, 0, {470, 150}},                             // no markers
        {3, 1000, 0, {470, 150}},                             // 125 is below the minimum
        {4, 1000, 0, {520, 150}},  {5, 1000, 0, {520, 175}},  // three <br> and one </p>
        {6, 1000, 0, {570, 200}},  {9, 1000, 0, {570, 275}},
        {10, 1000, 0, {700, 300}}, {40, 1000, 0, {900, 950}},  // 1050 would pass 1000 - 50
        {30, 800, 30, {900, 720}},                             // window 830 > 750: window height 750, client 720
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.estimativa);
        EXPECT_EQ(tamanhoDialogoHtml(c.estimativa, c.areaTrabalho, c.moldura), c.cliente);
    }
}

TEST(MessageRules, PageWrapsTheTextUnlessItHasItsOwnBody)
{
    const QString pagina = paginaHtml(QStringLiteral("<b>Oi</b>"));
    EXPECT_TRUE(pagina.startsWith(QStringLiteral("<!DOCTYPE html>\r\n<html lang=\"pt-br\">\r\n<head>\r\n")));
    EXPECT_TRUE(pagina.contains(QStringLiteral("    <title>Mensagem</title>\r\n")));
    EXPECT_TRUE(pagina.contains(
        QStringLiteral("            font-family: 'Segoe UI', Tahoma, Geneva, Verdana, sans-serif;\r\n")));
    EXPECT_TRUE(pagina.endsWith(QStringLiteral("<body>\r\n<b>Oi</b></body>\r\n</html>")));

    const QString propria = QStringLiteral("<html><body><p>x</p></body></html>");
    EXPECT_EQ(paginaHtml(propria), propria);
}

}  // namespace
