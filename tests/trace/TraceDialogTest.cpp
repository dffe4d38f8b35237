// The list window of a trace, driven without a database: a derived amount's source is
// traced in the same window and "Voltar" goes back.
#include "trace/forms/TraceDialog.h"

#include <QApplication>
#include <QLabel>
#include <QTableWidget>

#include <gtest/gtest.h>

using namespace velmora::trace;

namespace {

// A net amount of 90.00 from a traced 100.00 (entries 60.00 + 40.00) less 10.00.
Rastreio liquido()
{
    // The figures agree with one another: 100.0 less 10.0 gives 90.0, which is both the printed
    // and the calculated value, so confere is true and the summary can say "sim".
    Rastreio r;
    r.quadro = 5;
    r.celula = {QStringLiteral("QUADRO5C"), 4, QStringLiteral("EMPENHADO")};
    r.valorImpresso = 90.0;
    // The order matters: the dialog lists the sources in this order, so this one is row 0, the one
    // the test opens.
    r.fontes = {{{QStringLiteral("QUADRO5C"), 1, QStringLiteral("EMPENHADO")}, QStringLiteral("DESP."), 100.0},
                {{QStringLiteral("QUADRO5C"), 2, QStringLiteral("EMPENHADO")}, QStringLiteral("(-)"), 10.0}};
    r.formula = QStringLiteral("QUADRO5C:1:EMPENHADO - QUADRO5C:2:EMPENHADO");
    r.valorCalculado = 90.0;
    r.confere = true;
    return r;
}

// Plays the tracer for the dialog. It answers whatever cell it is given with the same two entries,
// 60.0 + 40.0 = 100.0, and echoes the cell back so the test can tell which trace is on show.
Rastreio despesa(const Celula& c)
{
    Rastreio r;
    r.quadro = 5;
    r.celula = c;
    r.valorImpresso = 100.0;
    r.porLancamentos = true;
    Lancamento a;
    a.data = QDate(2025, 1, 20);
    a.conta = QStringLiteral("622130100");
    a.credito = 60.0;
    a.valor = 60.0;
    // A copy, so both entries share the date and the account and differ only in their amounts.
    Lancamento b = a;
    b.credito = 40.0;
    b.valor = 40.0;
    r.lancamentos = {a, b};
    r.somaLancamentos = 100.0;
    r.valorCalculado = 100.0;
    r.confere = true;
    return r;
}

TEST(RastreioDialog, ASourceIsTracedInTheSameWindowAndBack)
{
    // Records each cell the dialog asks for. The callback holds it by reference, so it is declared
    // before the dialog and outlives it.
    std::vector<Celula> pedidas;
    RastreioDialog dialog(liquido(), [&pedidas](const Celula& c) {
        pedidas.push_back(c);
        return despesa(c);
    });
    EXPECT_EQ(dialog.fontes()->rowCount(), 2);
    EXPECT_EQ(dialog.fontes()->item(0, 0)->text(), QStringLiteral("QUADRO5C:1:EMPENHADO"));
    EXPECT_TRUE(dialog.resumo()->text().contains(QStringLiteral("Confere com o valor impresso: sim")));

    dialog.openSource(0);
    ASSERT_EQ(pedidas.size(), 1u);
    EXPECT_EQ(pedidas.front().texto(), QStringLiteral("QUADRO5C:1:EMPENHADO"));
    EXPECT_EQ(dialog.atual().celula.texto(), QStringLiteral("QUADRO5C:1:EMPENHADO"));
    EXPECT_EQ(dialog.lancamentos()->rowCount(), 2);
    EXPECT_EQ(dialog.lancamentos()->item(0, 13)->text(), QStringLiteral("60,00"));
    EXPECT_TRUE(dialog.lancamentos()->isColumnHidden(3)) << "no entry has a revenue code";
    EXPECT_FALSE(dialog.lancamentos()->isColumnHidden(2));
    EXPECT_TRUE(dialog.resumo()->text().contains(QStringLiteral("Soma dos 2 lançamento(s): R$ 100,00")));

    // Going back shows the earlier trace without asking the callback again: the count of requests
    // is still 1 at the end of the test.
    dialog.volta();
    EXPECT_EQ(dialog.atual().celula.texto(), QStringLiteral("QUADRO5C:4:EMPENHADO"));
    dialog.openSource(7);  // no such source
    EXPECT_EQ(pedidas.size(), 1u);
}

}  // namespace

int main(int argc, char** argv)
{
    // Qt needs the application object before any widget is built, so it is created before the
    // tests run.
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
