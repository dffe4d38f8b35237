/*
 * Routes a message either to the HTML dialog or to a standard message box, both modal. For the
 * box, the type or icon is mapped to Qt's, line ends are normalised and a parent window is found
 * when the caller names none. inform builds on showUserMessage, so its text is shown as plain text
 * even when it holds tags.
 */
#include "ui/Messages.h"

#include "ui/HtmlMessageDialog.h"

#include <QApplication>

namespace velmora::ui {

namespace {

QMessageBox::Icon iconeDe(TipoMensagem tipo)
{
    switch (tipo) {
    case TipoMensagem::Aviso:
        return QMessageBox::Warning;
    case TipoMensagem::Erro:
        return QMessageBox::Critical;
    case TipoMensagem::Informacao:
        return QMessageBox::Information;
    case TipoMensagem::Confirmacao:
        return QMessageBox::Question;
    case TipoMensagem::Personalizado:
        break;
    }
    return QMessageBox::NoIcon;
}

// Falls back to the information icon, where the overload above falls back to none.
QMessageBox::Icon iconeDe(UserMessage::Icon icone)
{
    switch (icone) {
    case UserMessage::Icon::Warning:
        return QMessageBox::Warning;
    case UserMessage::Icon::Error:
        return QMessageBox::Critical;
    case UserMessage::Icon::Question:
        return QMessageBox::Question;
    case UserMessage::Icon::Information:
        break;
    }
    return QMessageBox::Information;
}

QWidget* donoPadrao(QWidget* parent)
{
    if (parent)
        return parent;
    // An open modal dialog comes before the active window, so that the box belongs to the dialog
    // that currently takes the input.
    if (QWidget* modal = QApplication::activeModalWidget())
        return modal;
    return QApplication::activeWindow();
}

}  // namespace

QString toScreenText(const QString& texto)
{
    QString t = texto;
    // The pairs must go first; replacing single carriage returns before them would turn "a\r\nb"
    // into two line breaks.
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return t;
}

QMessageBox::StandardButton showMessage(const QString& texto, TipoMensagem tipo, QMessageBox::StandardButtons botoes,
                                        QWidget* parent)
{
    // The button set must be exactly Ok; Ok combined with another button goes to the message box,
    // whatever the text holds.
    if (usaDialogoHtml(texto, botoes == QMessageBox::Ok)) {
        HtmlMessageDialog::show(texto, tipo, parent);
        return QMessageBox::Ok;
    }
    QMessageBox box(iconeDe(tipo), tituloTipo(tipo), toScreenText(texto), botoes, donoPadrao(parent));
    // Without this Qt guesses the format, and a text with tags that comes here because of its
    // buttons could be rendered as markup.
    box.setTextFormat(Qt::PlainText);
    return QMessageBox::StandardButton(box.exec());
}

void showUserMessage(const velmora::UserMessage& mensagem, QWidget* parent)
{
    QMessageBox box(iconeDe(mensagem.icon), mensagem.caption, toScreenText(mensagem.text), QMessageBox::Ok,
                    donoPadrao(parent));
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

void inform(const QString& texto, QWidget* parent)
{
    showUserMessage({QStringLiteral("Atenção"), texto, velmora::UserMessage::Icon::Information}, parent);
}

}  // namespace velmora::ui
