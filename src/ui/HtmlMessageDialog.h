#pragma once
// The HTML message dialog: the text in a fixed page (unless it is a page of its own),
// the type's icon on a white strip at the left, one "&OK" button below, the window
// sized from the text's markup.

#include "ui/MessageRules.h"

#include <QDialog>

class QTextBrowser;

namespace velmora::ui {

class HtmlMessageDialog : public QDialog {
    Q_OBJECT
public:
    HtmlMessageDialog(const QString& corpo, TipoMensagem tipo, QWidget* parent = nullptr);

    QTextBrowser* browser() const { return browser_; }
    // The page the browser was given.
    const QString& pagina() const { return pagina_; }

    // Shows the dialog modally; always 0, whatever the user does.
    static int show(const QString& corpo, TipoMensagem tipo, QWidget* parent = nullptr);

private:
    QTextBrowser* browser_;
    QString pagina_;
};

}  // namespace velmora::ui
