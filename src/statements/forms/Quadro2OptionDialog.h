#pragma once
// The Quadro 2 forecast option ("Parâmetros"): read from the settings file when the
// dialog opens, written back by "Sair".

#include <QDialog>

class QRadioButton;

namespace velmora::statements {

class Quadro2OptionDialog : public QDialog {
    Q_OBJECT
public:
    explicit Quadro2OptionDialog(QString iniPath, QWidget* parent = nullptr);

    QRadioButton* porOrcamento() const { return orcamento_; }
    QRadioButton* porCronograma() const { return cronograma_; }

    // "Sair": stores the choice and closes. A file that cannot be written throws
    // (the application's handler shows it) and the dialog stays open.
    void sair();

protected:
    void reject() override;

private:
    QString iniPath_;
    QRadioButton* orcamento_;
    QRadioButton* cronograma_;
};

}  // namespace velmora::statements
