/*
 * Lists the given layouts by name and date in a modal dialog and answers the index of the one
 * clicked. A click stores the index and accepts; closing in another way leaves no choice, which
 * choose turns into nullopt.
 */
#include "layouts/forms/LayoutChooserDialog.h"

#include <QHeaderView>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace velmora::layouts {

LayoutChooserDialog::LayoutChooserDialog(const std::vector<LayoutRow>& rows, QWidget* parent)
    : QDialog(parent), list_(new QTreeWidget(this))
{
    setWindowTitle(QStringLiteral("Layouts de Impressão"));
    list_->setHeaderLabels({QStringLiteral("Nome do Relatório"), QStringLiteral("Data/Hora")});
    list_->setRootIsDecorated(false);
    list_->header()->resizeSection(0, 320);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        auto* item = new QTreeWidgetItem(list_, {rows[i].nome, dataHora(rows[i].modificado)});
        // Sorting moves the items, so each keeps its index in the caller's list: for rows B and A,
        // the first line shown is A, and clicking it answers 1.
        item->setData(0, Qt::UserRole, int(i));
    }
    list_->sortItems(0, Qt::AscendingOrder);
    connect(list_, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) {
        chosen_ = item->data(0, Qt::UserRole).toInt();
        accept();
    });
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(list_);
    resize(520, 260);
}

std::optional<std::size_t> LayoutChooserDialog::choose(const std::vector<LayoutRow>& rows, QWidget* parent)
{
    LayoutChooserDialog chooser(rows, parent);
    if (chooser.exec() != QDialog::Accepted || chooser.chosen() < 0)
        return std::nullopt;
    return std::size_t(chooser.chosen());
}

}  // namespace velmora::layouts
