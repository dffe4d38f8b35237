// The checks' panel before the publication question: nothing shown for a clean
// journal, warnings shown and passed, errors stopping the publication unless the user
// ticks the confirmation. The journal is the checks' clean one (CriticasFixture.h)
// with one seeded fault per case.
#include "checks/forms/ChecksPanel.h"
#include "ChecksFixture.h"

#include <QCheckBox>
#include <QPushButton>
#include <QTableWidget>

#include <gtest/gtest.h>

using namespace velmora;
using namespace velmora::checks;
using namespace velmora::checks::fixture;

namespace {

struct Caso {
    const char* seeded;
    std::vector<JournalRow> receitas;
    const char* codigo;    // the finding the panel lists; nullptr: no panel
    const char* valor;     // its amount as the panel shows it
    bool confirmaVisivel;  // the confirmation is offered (errors only)
    bool marca;            // the user ticks it
    bool clicaContinuar;   // else "Não publicar"
    bool publica;          // what the panel lets through
};

const Caso kCasos[] = {
    {"the clean journal", {}, nullptr, nullptr, false, false, false, true},
    {"2,500.00 collected on 11130321, which has no RECTAB name (a warning)",
     {{"tax without a name 2,500", kFeb10, "621200000", 0, "0", "2500.00", "11130321"}},
     "RECEITA_SEM_NOME",
     "2.500,00",
     false,
     false,
     true,
     true},
    {"R1 collects 200,000.00 more: minimum 150,000.00 of 1,000,000.00, E1 applied 130,000.00, 20,000.00 "
     "missing (an error); not confirmed",
     {{"R1 collected 200,000 more", kFeb10, "621200000", 0, "0", "200000.00", "11130311"}},
     "MINIMO_15",
     "20.000,00",
     true,
     false,
     false,
     false},
    {"the same error, confirmed",
     {{"R1 collected 200,000 more", kFeb10, "621200000", 0, "0", "200000.00", "11130311"}},
     "MINIMO_15",
     "20.000,00",
     true,
     true,
     true,
     true},
};

TEST(PainelCriticas, ErrorsStopThePublicationUnlessConfirmed)
{
    auto& db = StatementDatabase::instance();
    for (const Caso& c : kCasos) {
        SCOPED_TRACE(c.seeded);
        cleanJournal();
        db.insertJournal(c.receitas);
        bool mostrado = false;
        const bool publica = confereAntesDePublicar(db.params(), pedido(), nullptr, [&](PainelCriticas& painel) {
            mostrado = true;
            // Answered once the panel's own loop runs, whatever the checks below find.
            QPushButton* botao = c.clicaContinuar ? painel.continuar() : painel.naoPublicar();
            QMetaObject::invokeMethod(botao, &QPushButton::click, Qt::QueuedConnection);
            QTableWidget* t = painel.tabela();
            int linha = -1;
            for (int i = 0; i < t->rowCount(); ++i)
                if (t->item(i, 1)->text() == QLatin1String(c.codigo))
                    linha = i;
            ASSERT_GE(linha, 0);
            EXPECT_EQ(t->item(linha, 3)->text(), QLatin1String(c.valor));
            EXPECT_EQ(painel.confirmacao()->isVisibleTo(&painel), c.confirmaVisivel);
            // Without the tick an error leaves only "Não publicar".
            EXPECT_EQ(painel.continuar()->isEnabled(), !c.confirmaVisivel);
            if (c.marca) {
                painel.confirmacao()->setChecked(true);
                painel.grab().save(velmora::testing::testTmpDir() + QStringLiteral("/checks-panel-error.png"));
            }
            EXPECT_EQ(painel.continuar()->isEnabled(), !c.confirmaVisivel || c.marca);
        });
        EXPECT_EQ(mostrado, c.codigo != nullptr);
        EXPECT_EQ(publica, c.publica);
    }
}

TEST(PainelCriticas, DecisionTable)
{
    const Achado aviso{Severidade::Aviso, QStringLiteral("A"), {}, std::nullopt, {}};
    const Achado erro{Severidade::Erro, QStringLiteral("E"), {}, std::nullopt, {}};
    EXPECT_TRUE(publicacaoLiberada({}, false));
    EXPECT_TRUE(publicacaoLiberada({aviso}, false));
    EXPECT_FALSE(publicacaoLiberada({aviso, erro}, false));
    EXPECT_TRUE(publicacaoLiberada({aviso, erro}, true));
}

}  // namespace
