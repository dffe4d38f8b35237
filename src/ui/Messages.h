#pragma once
// Showing messages: the plain message box or the HTML message dialog (showMessage),
// and the program's own messages (UserMessage) as message boxes.

#include "platform/error/UserMessage.h"
#include "ui/MessageRules.h"

#include <QMessageBox>
#include <QString>

class QWidget;

namespace velmora::ui {

// Texts break lines with single carriage returns; Qt's dialogs want line feeds.
QString toScreenText(const QString& texto);

// The HTML dialog when usaDialogoHtml holds, otherwise the standard message box with
// the type's icon and caption and the given buttons. Returns the button pressed
// (QMessageBox::Ok for the HTML dialog).
QMessageBox::StandardButton showMessage(const QString& texto, TipoMensagem tipo,
                                        QMessageBox::StandardButtons botoes = QMessageBox::Ok,
                                        QWidget* parent = nullptr);

// A message of the data layer as a modal message box with its caption and icon.
void showUserMessage(const velmora::UserMessage& mensagem, QWidget* parent = nullptr);

// A plain "Atenção" information box, the suite's usual message.
void inform(const QString& texto, QWidget* parent = nullptr);

}  // namespace velmora::ui
