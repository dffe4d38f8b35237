#pragma once
// The Quadro 2 forecast option ("Parâmetros"): read from the settings when the
// dialog opens, written to the user's settings file when it closes.

#include "config/ConfigFolder.h"

#include <QDialog>

#include <functional>

class QRadioButton;

namespace velmora::desktop {

class Quadro2OptionDialog : public QDialog {
    Q_OBJECT
public:
    explicit Quadro2OptionDialog(config::SettingsFiles arquivos, QWidget* parent = nullptr);

    QRadioButton* porOrcamento() const { return orcamento_; }
    QRadioButton* porCronograma() const { return cronograma_; }

    // "Sair", Esc and the window's close button: store the choice and close. When the
    // file cannot be written the user is told, the choice holds until the program
    // ends, and the dialog closes all the same.
    void sair();

    // Tells the user why the choice was not saved (a message box unless replaced).
    std::function<void(const QString& texto)> avisa;

protected:
    void reject() override;

private:
    config::SettingsFiles arquivos_;
    QRadioButton* orcamento_;
    QRadioButton* cronograma_;
};

}  // namespace velmora::desktop
