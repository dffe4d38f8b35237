// The checks over built tables, on tables made by hand, and the three outputs.
#include "checks/Checks.h"
#include "checks/ChecksOutput.h"
#include "statements/AplicacaoMinima.h"
#include "statements/BuilderSupport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

using namespace velmora;
using namespace velmora::checks;

namespace {

// Quadro 5 sets B and C as the builder leaves them: `minimo` in B, the net row's
// liquidated amount and percentage in C's fourth row.
void quadro5(ds::MemTable& b, ds::MemTable& c, double minimo, double liquidado, double percentual)
{
    statements::support::prepareTable(b, statements::q5::fieldDefsB());
    b.append();
    b.setValue(QStringLiteral("VALOR2"), minimo);
    b.post();
    statements::support::prepareTable(c, statements::q5::fieldDefsC());
    // The first three rows stay at zero, so a check that read any of them would report the whole
    // minimum as missing: 120,000 instead of 8,000 in the first case.
    for (int i = 1; i <= 4; ++i) {
        c.append();
        c.setValue(QStringLiteral("LIQUIDADO"), i == 4 ? liquidado : 0.0);
        c.setValue(QStringLiteral("LIQUIDADO_PER"), i == 4 ? percentual : 0.0);
        c.post();
    }
}

// The finding rests on amounts, not on the percentage. In the "one cent short" case the percentage
// already reads 15.0, yet 0.01 must be reported. With a minimum of 0 there is no finding.
TEST(Criticas, MinimumTellsTheAmountStillMissing)
{
    struct Caso {
        const char* quando;
        double minimo, liquidado, percentual;
        std::optional<double> falta;
    } casos[] = {
        {"14 % of 800,000: 112,000 of 120,000", 120000, 112000, 14.0, 8000.0},
        {"exactly 15 %", 120000, 120000, 15.0, std::nullopt},
        {"one cent short", 120000, 119999.99, 15.0, 0.01},
        {"nothing collected: no minimum to miss", 0, 5000, 0.0, std::nullopt},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.quando);
        ds::MemTable b, c;
        quadro5(b, c, caso.minimo, caso.liquidado, caso.percentual);
        const auto achados = confereMinimo(b, c);
        // An assert and not an expectation, because the lines below index achados[0], which must
        // exist.
        ASSERT_EQ(achados.size(), caso.falta ? 1u : 0u);
        if (caso.falta) {
            EXPECT_EQ(achados[0].codigo, QStringLiteral("MINIMO_15"));
            EXPECT_EQ(achados[0].severidade, Severidade::Erro);
            // In doubles, 120000 - 119999.99 is too far from 0.01 for this comparison, so the
            // amount has to come back rounded to the cent.
            EXPECT_DOUBLE_EQ(*achados[0].valor, *caso.falta);
        }
    }
}

TEST(Criticas, TotalsAgainstTheJournalAllowOnlyTheRowsRounding)
{
    ds::MemTable q;
    statements::support::prepareTable(q, {{QStringLiteral("PAGO"), ds::FieldType::Double, 0, false}});
    for (double v : {1.23, 2.34}) {  // two rows in thousands, each rounded: 3.57
        q.append();
        q.setValue(QStringLiteral("PAGO"), v);
        q.post();
    }
    EXPECT_TRUE(confereTotais(QStringLiteral("QUADRO3"), q, {{QStringLiteral("PAGO"), 3.57}}, 0).empty());
    EXPECT_TRUE(confereTotais(QStringLiteral("QUADRO3"), q, {{QStringLiteral("PAGO"), 3.58}}, 0.01).empty());
    const auto achados = confereTotais(QStringLiteral("QUADRO3"), q, {{QStringLiteral("PAGO"), 3.60}}, 0.01);
    ASSERT_EQ(achados.size(), 1u);
    EXPECT_EQ(achados[0].codigo, QStringLiteral("TOTAL_DIARIO"));
    // The amount is signed, table minus journal: 3.57 - 3.60 = -0.03. A negative value therefore
    // means that the table shows too little. The comparison is approximate because these decimals
    // have no exact double.
    EXPECT_NEAR(*achados[0].valor, -0.03, 1e-9);
}

// The flag of each entry tells whether the code has a name. The missing row is reported before the
// missing name, and both are only warnings, so temErro() stays false.
TEST(Criticas, TaxCodesOutsideQuadro1AndNamelessCodes)
{
    const auto achados = confereCoberturaReceitas({
        {QStringLiteral("11130311"), 500.0, true},  // taxes row: taken
        {QStringLiteral("11180111"), 100.0, true},  // a tax code in no group
        {QStringLiteral("11180112"), 0.0, true},    // nothing collected: nothing to tell
        {QStringLiteral("17115111"), 50.0, false},  // not a tax code, but without a name
    });
    ASSERT_EQ(achados.size(), 2u);
    EXPECT_EQ(achados[0].codigo, QStringLiteral("RECEITA_FORA_Q1"));
    EXPECT_DOUBLE_EQ(*achados[0].valor, 100.0);
    EXPECT_EQ(achados[1].codigo, QStringLiteral("RECEITA_SEM_NOME"));
    EXPECT_FALSE(temErro(achados));
}

// The first finding has a separator and quotes in its message and carries an amount. The second
// has neither and no amount, so between them they cover quoting and the empty value.
TEST(Criticas, OutputsKeepEveryField)
{
    const std::vector<Achado> achados{
        {Severidade::Erro, QStringLiteral("MINIMO_15"), QStringLiteral("faltam R$ 8.000,00; veja \"QUADRO5\""), 8000.0,
         QStringLiteral("QUADRO5C:4:LIQUIDADO")},
        {Severidade::Aviso, QStringLiteral("VALOR_NULO"), QStringLiteral("2 lançamento(s)"), std::nullopt,
         QStringLiteral("CONDIA_TCE")},
    };
    // The mark is added as raw bytes outside the QStringLiteral, where the same escapes would be
    // three characters and toUtf8() would encode each one again. The missing amount leaves an
    // empty field, seen as ";;", and 8000.0 is written without a thousands separator.
    EXPECT_EQ(comoCsv(achados),
              // A Brazilian CSV like the statements': byte-order mark, decimal comma, CRLF.
              QByteArray("\xEF\xBB\xBF")
                  + QStringLiteral(
                        "severidade;codigo;mensagem;valor;origem\r\n"
                        "erro;MINIMO_15;\"faltam R$ 8.000,00; veja \"\"QUADRO5\"\"\";8000,00;QUADRO5C:4:LIQUIDADO\r\n"
                        "aviso;VALOR_NULO;2 lançamento(s);;CONDIA_TCE\r\n")
                        .toUtf8());
    const QJsonArray lista =
        QJsonDocument::fromJson(comoJson(achados)).object().value(QStringLiteral("criticas")).toArray();
    ASSERT_EQ(lista.size(), 2);
    EXPECT_EQ(lista[0].toObject().value(QStringLiteral("severidade")).toString(), QStringLiteral("erro"));
    EXPECT_DOUBLE_EQ(lista[0].toObject().value(QStringLiteral("valor")).toDouble(), 8000.0);
    // A missing key would be undefined, which isNull() does not accept, so the key must be present
    // with an explicit null.
    EXPECT_TRUE(lista[1].toObject().value(QStringLiteral("valor")).isNull());
    EXPECT_TRUE(comoTexto({}).startsWith(QStringLiteral("Nenhuma crítica")));
    EXPECT_TRUE(comoTexto(achados).endsWith(QStringLiteral("1 erro(s), 1 aviso(s).\n")));
}

}  // namespace
