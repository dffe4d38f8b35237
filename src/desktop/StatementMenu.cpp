/*
 * Builds the menu of statements and forwards what the user picks. The constructor fills one row
 * per registry entry and keeps the statement's number in the row; chooseRow() uses that number to
 * find the definition again and passes it to openRequest. The help button and the link both end in
 * openDownloadPage(), which prefers the openUrl callback to the desktop's browser. Both callbacks
 * may be unset.
 */
#include "desktop/StatementMenu.h"

#include <QDesktopServices>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIcon>
#include <QLabel>
#include <QStyle>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace velmora::desktop {

using namespace velmora::statements;

QStringList menuRow(const StatementDef& def)
{
    // The publication title is "QUADRO n - <what it shows>".
    const QString separador = QStringLiteral(" - ");
    // The split is at the first separator, so later ones stay in the text: "QUADRO 5 - RESUMO -
    // RECURSOS" shows "RESUMO - RECURSOS". A title without one is shown whole.
    const qsizetype at = def.titulo.indexOf(separador);
    return {QStringLiteral("%1").arg(def.numero, 2, 10, QLatin1Char('0')), def.titles.value(0),
            at >= 0 ? def.titulo.mid(at + separador.size()) : def.titulo};
}

QString downloadLinkText(int anoProduto)
{
    return QStringLiteral("Clique aqui para abrir página de download da Planilha disponibilizada no site da AUDESP "
                          "[Demonstrativo da Saúde - %1]")
        .arg(anoProduto);
}

QString defaultDownloadAddress()
{
    return QStringLiteral("https://www.tce.sp.gov.br/audesp");
}

// The widgets get this one as parent, so Qt deletes them and the raw pointers need no cleanup.
StatementMenu::StatementMenu(QUrl downloadAddress, int anoProduto, QWidget* parent)
    : QWidget(parent), list_(new QTreeWidget(this)), link_(new QLabel(this)), help_(new QToolButton(this)),
      address_(std::move(downloadAddress))
{
    setObjectName(QStringLiteral("FrmMenuAnexos"));
    setWindowTitle(QStringLiteral("Relação de Quadros do Ensino"));

    list_->setColumnCount(3);
    list_->setHeaderLabels({QStringLiteral("Nº"), QStringLiteral("QUADRO"), QStringLiteral("DEMONSTRATIVO")});
    list_->setRootIsDecorated(false);
    list_->setAllColumnsShowFocus(true);
    list_->setUniformRowHeights(true);
    list_->header()->setStretchLastSection(false);
    list_->setColumnWidth(0, 60);
    list_->setColumnWidth(1, 90);
    list_->setColumnWidth(2, 520);
    for (const StatementDef& def : statementRegistry()) {
        auto* item = new QTreeWidgetItem(list_, menuRow(def));
        item->setCheckState(0, Qt::Unchecked);
        // The number, not the row's position, identifies the statement in chooseRow().
        item->setData(0, Qt::UserRole, def.numero);
    }
    connect(list_, &QTreeWidget::itemClicked, this,
            [this](QTreeWidgetItem* item) { chooseRow(list_->indexOfTopLevelItem(item)); });
    // Activation serves the keyboard, where Enter on a row causes no itemClicked.
    connect(list_, &QTreeWidget::itemActivated, this,
            [this](QTreeWidgetItem* item) { chooseRow(list_->indexOfTopLevelItem(item)); });

    help_->setIcon(
        QIcon::fromTheme(QStringLiteral("help-browser"), style()->standardIcon(QStyle::SP_MessageBoxQuestion)));
    help_->setToolTip(QStringLiteral("Ajuda"));
    connect(help_, &QToolButton::clicked, this, &StatementMenu::openDownloadPage);

    link_->setObjectName(QStringLiteral("LinkPlanilha"));
    link_->setTextFormat(Qt::RichText);
    // Address and text are escaped because they go into HTML; an "&" in the address would
    // otherwise be read as the start of an entity.
    link_->setText(QStringLiteral("<a href=\"%1\">%2</a>")
                       .arg(address_.toString().toHtmlEscaped(), downloadLinkText(anoProduto).toHtmlEscaped()));
    link_->setToolTip(address_.toString());
    link_->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    connect(link_, &QLabel::linkActivated, this, [this] { openDownloadPage(); });

    auto* rodape = new QHBoxLayout;
    rodape->addWidget(help_);
    rodape->addWidget(link_, 1);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(list_, 1);
    layout->addLayout(rodape);
}

void StatementMenu::chooseRow(int row)
{
    QTreeWidgetItem* item = list_->topLevelItem(row);
    // A row outside the list, such as the -1 of an item not found, yields null and is ignored.
    if (!item)
        return;
    list_->setCurrentItem(item);
    // The tick is set, not toggled, so choosing a row again leaves it ticked.
    item->setCheckState(0, Qt::Checked);
    const StatementDef* def = findStatement(item->data(0, Qt::UserRole).toInt());
    if (def && openRequest)
        openRequest(*def);
}

void StatementMenu::openDownloadPage()
{
    if (openUrl)
        openUrl(address_);
    else
        QDesktopServices::openUrl(address_);
}

}  // namespace velmora::desktop
