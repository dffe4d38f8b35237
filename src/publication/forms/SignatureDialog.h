#pragma once
// "Configurar Assinaturas": the signature blocks of the printed statements, edited
// one entity at a time, with names, posts and CPFs suggested from the entity table.
// A thin window over publication/SignatureBlocks.h; the document is saved at once.

#include "publication/PortalPublication.h"
#include "publication/SignatureBlocks.h"

#include "platform/dataset/MemTable.h"
#include "platform/firebird/Firebird.h"

#include <QDialog>

#include <array>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;

namespace velmora::publication {

class SignatureDialog : public QDialog {
    Q_OBJECT
public:
    // `conexao`: the main connection; `pastaLocal`: the local data folder where an
    // older copy of the document may lie (may be empty). Database errors while the
    // entity list or the document is read propagate.
    // `autoria`: who saves, for the audit entry that commits with the document.
    SignatureDialog(fb::Attachment& conexao, QString pastaLocal, Authorship autoria, QWidget* parent = nullptr);
    ~SignatureDialog() override;

    // The entity code of the current key ("0" at start).
    const QString& codEmpresa() const { return codEmp_; }

    // What the controls of a side show.
    struct Lado {
        QCheckBox* mostra;
        QComboBox* tipo;
        QLineEdit* nome;
        QLineEdit* cargo;
        QLineEdit* cpf;
    };
    const Lado& lado(int lado) const { return lados_.at(static_cast<size_t>(lado)); }
    QComboBox* entidades() const { return cboEmp_; }
    // Shows the blocks of the entity with this code (leading zeros aside), when listed.
    void mostraEntidade(const QString& codigo);

    // "&Confirmar": stores the current entity's blocks; false (after its message) when
    // the document could not be saved.
    bool confirma();

private:
    void entidadeEscolhida(int index);
    void papelEscolhido(int lado, int papel);
    void carregaDocumento();
    // One side, or every side when `lado` is negative (then the roles too).
    void mostraAssinaturas(int lado);

    fb::Attachment& conexao_;
    QString caminho_;
    Authorship autoria_;
    QString codEmp_ = QStringLiteral("0");
    ds::MemTable tabela_;
    QComboBox* cboEmp_;
    std::array<Lado, 3> lados_{};
    QPushButton* confirma_;
    QPushButton* fecha_;
};

}  // namespace velmora::publication
