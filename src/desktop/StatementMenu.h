#pragma once
// The statement menu: one row per statement of the registry ("Nº", "QUADRO",
// "DEMONSTRATIVO"), with check boxes; a click on a row asks for its request form.
// At the bottom a help button and the link to the audit court's download page.

#include "statements/StatementRegistry.h"

#include <QUrl>
#include <QWidget>

#include <functional>

class QLabel;
class QToolButton;
class QTreeWidget;

namespace velmora::desktop {

// The row texts of a statement: "05", "QUADRO 5", "RESUMO DA APLICAÇÃO EM SAÚDE - RECURSOS PRÓPRIOS".
QStringList menuRow(const statements::StatementDef& def);

// The link's text for the product year.
QString downloadLinkText(int anoProduto);

// Where the link goes unless the settings say otherwise (section VELMORA, key
// Endereco_Planilha_Audesp of VORN.INI).
QString defaultDownloadAddress();

class StatementMenu : public QWidget {
    Q_OBJECT
public:
    StatementMenu(QUrl downloadAddress, int anoProduto, QWidget* parent = nullptr);

    QTreeWidget* list() const { return list_; }
    QLabel* link() const { return link_; }
    QToolButton* helpButton() const { return help_; }
    const QUrl& downloadAddress() const { return address_; }

    // Opens a request form for a statement; set by the main window.
    std::function<void(const statements::StatementDef&)> openRequest;
    // Opens an address in the desktop's browser; QDesktopServices unless replaced.
    std::function<void(const QUrl&)> openUrl;

    // What a click on a row does (tick it, open its form).
    void chooseRow(int row);

private:
    void openDownloadPage();

    QTreeWidget* list_;
    QLabel* link_;
    QToolButton* help_;
    QUrl address_;
};

}  // namespace velmora::desktop
