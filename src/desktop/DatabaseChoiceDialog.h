#pragma once
// What a user can do when the database does not open (a first run, a moved file, a
// server that is down): open a database file, type a server path, or open the demo.

#include <QDialog>
#include <QString>

class QLineEdit;

namespace velmora::desktop {

struct EscolhaBase {
    enum class Tipo { Sair, Caminho, Demonstracao };
    Tipo tipo = Tipo::Sair;
    QString caminho;  // a local file or servidor[/porta]:/caminho
};

class EscolhaBaseDialog : public QDialog {
    Q_OBJECT
public:
    // `motivo`: why the database did not open, one line for the user.
    explicit EscolhaBaseDialog(const QString& motivo, QWidget* parent = nullptr);

    EscolhaBase escolha() const { return escolha_; }
    QLineEdit* caminho() const { return caminho_; }

    // The buttons' actions (the file chooser asks first).
    void abrirArquivo();
    void conectar();
    void demonstracao();

private:
    void escolhe(EscolhaBase::Tipo tipo, const QString& caminho);

    QLineEdit* caminho_;
    EscolhaBase escolha_;
};

}  // namespace velmora::desktop
