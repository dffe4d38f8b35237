// Qt's standard buttons speak Portuguese once the program installs Qt's catalogue.
#include "ui/QtTranslation.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QPushButton>

#include <gtest/gtest.h>

TEST(QtTranslation, StandardButtonsReadInPortuguese)
{
    // installTranslator does not take ownership, so this pointer has to keep the catalogue alive
    // while it is installed.
    std::unique_ptr<QTranslator> traducao = velmora::ui::qtTranslation();
    ASSERT_TRUE(traducao) << "qtbase_pt_BR.qm is installed with qt6-translations-l10n";
    QCoreApplication::installTranslator(traducao.get());
    QDialogButtonBox caixa(QDialogButtonBox::Yes | QDialogButtonBox::No | QDialogButtonBox::Cancel);
    // The "&" that marks the shortcut letter is removed, leaving just the word to compare.
    const QString cancelar = caixa.button(QDialogButtonBox::Cancel)->text().remove(QLatin1Char('&'));
    const QString sim = caixa.button(QDialogButtonBox::Yes)->text().remove(QLatin1Char('&'));
    // Taken out before the checks, so a failed one leaves no translation installed; the texts are
    // already copied.
    QCoreApplication::removeTranslator(traducao.get());
    EXPECT_EQ(cancelar, QStringLiteral("Cancelar"));
    EXPECT_EQ(sim, QStringLiteral("Sim"));
}
