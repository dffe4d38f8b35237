// The statement menu: its rows come from the registry, a click opens the row's
// request form, the link opens the configured address.
#include "desktop/StatementMenu.h"

#include <QLabel>
#include <QTreeWidget>

#include <gtest/gtest.h>

using namespace velmora::statements;
using namespace velmora::desktop;

namespace {

TEST(StatementMenu, ListsTheFourStatementsAndOpensTheClickedOne)
{
    StatementMenu menu(QUrl(QStringLiteral("https://exemplo.test/planilha")), 2025);
    EXPECT_EQ(menu.windowTitle(), QStringLiteral("Relação de Quadros do Ensino"));
    QTreeWidget* list = menu.list();
    ASSERT_EQ(list->topLevelItemCount(), 4);
    EXPECT_EQ(list->headerItem()->text(0), QStringLiteral("Nº"));
    EXPECT_EQ(list->columnWidth(2), 520);
    const QStringList row3{QStringLiteral("05"), QStringLiteral("QUADRO 5"),
                           QStringLiteral("RESUMO DA APLICAÇÃO EM SAÚDE - RECURSOS PRÓPRIOS")};
    for (int c = 0; c < 3; ++c)
        EXPECT_EQ(list->topLevelItem(3)->text(c), row3[c]);
    EXPECT_EQ(list->topLevelItem(2)->text(2), QStringLiteral("DESPESAS ORÇAMENTÁRIAS"));

    std::vector<int> opened;
    menu.openRequest = [&opened](const StatementDef& def) { opened.push_back(def.numero); };
    menu.chooseRow(3);
    menu.chooseRow(0);
    EXPECT_EQ(opened, (std::vector<int>{5, 1})) << "every click opens a new form";
    EXPECT_EQ(list->topLevelItem(3)->checkState(0), Qt::Checked);

    QUrl visited;
    menu.openUrl = [&visited](const QUrl& u) { visited = u; };
    Q_EMIT menu.link()->linkActivated(QStringLiteral("x"));
    EXPECT_EQ(visited, QUrl(QStringLiteral("https://exemplo.test/planilha")));
    EXPECT_TRUE(menu.link()->text().contains(
        QStringLiteral("Clique aqui para abrir página de download da Planilha disponibilizada no site da AUDESP "
                       "[Demonstrativo da Saúde - 2025]")));
}

}  // namespace
