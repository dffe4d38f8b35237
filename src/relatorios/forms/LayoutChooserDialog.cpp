#include "relatorios/forms/LayoutChooserDialog.h"

#include "ui/Messages.h"

#include <QCloseEvent>
#include <QHeaderView>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace velmora::relatorios {

namespace {
const QString kEscolha = QStringLiteral("Selecione um layout deseja usar para imprimir!");
}

LayoutChooserDialog::LayoutChooserDialog(const std::vector<LayoutRow>& rows, QWidget* parent)
    : QDialog(parent), list_(new QTreeWidget(this))
{
    setWindowTitle(QStringLiteral("Layouts de Impressão"));
    list_->setHeaderLabels({QStringLiteral("Nome do Relatório"), QStringLiteral("Data/Hora")});
    list_->setRootIsDecorated(false);
    list_->header()->resizeSection(0, 320);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        auto* item = new QTreeWidgetItem(list_, {rows[i].nome, dataHora(rows[i].modificado)});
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

void LayoutChooserDialog::reject()
{
    if (chosen_ < 0) {
        ui::avisa(kEscolha, this);
        return;
    }
    QDialog::reject();
}

void LayoutChooserDialog::closeEvent(QCloseEvent* event)
{
    if (chosen_ < 0) {
        event->ignore();
        ui::avisa(kEscolha, this);
        return;
    }
    QDialog::closeEvent(event);
}

std::size_t LayoutChooserDialog::choose(const std::vector<LayoutRow>& rows, QWidget* parent)
{
    LayoutChooserDialog chooser(rows, parent);
    chooser.exec();
    return chooser.chosen() < 0 ? 0 : std::size_t(chooser.chosen());
}

}  // namespace velmora::relatorios
