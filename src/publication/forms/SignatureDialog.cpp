#include "publication/forms/SignatureDialog.h"

#include "publication/XmlStore.h"
#include "ui/Messages.h"
#include "ui/TitlePanel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace velmora::publication {

namespace {

constexpr std::array<const char*, 3> kSufixo{"ESQ", "CEN", "DIR"};
constexpr std::array<const char*, 3> kTitulo{"Assinatura da Esquerda", "Assinatura do Centro", "Assinatura da Direita"};
constexpr std::array<int, 3> kLargura{200, 200, 20};  // name, post, CPF

// What the user types shows in upper case, as the stored document keeps it.
QLineEdit* maiusculas(QLineEdit* edit, int largura)
{
    edit->setMaxLength(largura);
    QObject::connect(edit, &QLineEdit::textEdited, edit, [edit](const QString& texto) {
        const QString upper = texto.toUpper();
        if (upper == texto)
            return;
        const int pos = edit->cursorPosition();
        edit->setText(upper);
        edit->setCursorPosition(pos);
    });
    return edit;
}

}  // namespace

SignatureDialog::SignatureDialog(fb::Attachment& conexao, QString pastaLocal, Authorship autoria, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                          | Qt::WindowCloseButtonHint),
      conexao_(conexao), caminho_(signaturesPath(pastaLocal)), autoria_(std::move(autoria)),
      cboEmp_(new QComboBox(this)), confirma_(new QPushButton(QStringLiteral("&Confirmar"), this)),
      fecha_(new QPushButton(QStringLiteral("Fecha&r"), this))
{
    setObjectName(QStringLiteral("FDefineAssina"));
    setWindowTitle(QStringLiteral("Definições de Assinaturas para os Relatórios"));

    auto* titulo = new QLabel(QStringLiteral("   DEFINIÇÕES DE ASSINATURAS PARA RELATÓRIOS"), this);
    titulo->setObjectName(QStringLiteral("PnTitulo"));
    titulo->setMinimumHeight(36);
    ui::styleTitlePanel(titulo, 1.15);

    cboEmp_->setObjectName(QStringLiteral("cboEmp"));
    cboEmp_->setMinimumWidth(420);
    auto* linhaEntidade = new QHBoxLayout;
    linhaEntidade->addWidget(new QLabel(QStringLiteral("Entidade:"), this));
    linhaEntidade->addWidget(cboEmp_, 1);

    auto* paineis = new QHBoxLayout;
    for (int i = 0; i < 3; ++i) {
        const QString sufixo = QString::fromLatin1(kSufixo[static_cast<size_t>(i)]);
        auto* grupo = new QGroupBox(QString::fromUtf8(kTitulo[static_cast<size_t>(i)]), this);
        Lado& l = lados_[static_cast<size_t>(i)];
        l.mostra = new QCheckBox(QStringLiteral("Mostrar Assinatura no Relatório"), grupo);
        l.mostra->setObjectName(QStringLiteral("Check") + sufixo);
        l.mostra->setChecked(true);
        l.tipo = new QComboBox(grupo);
        l.tipo->setObjectName(QStringLiteral("ComboTipo") + sufixo);
        l.tipo->addItems(signatureRoles());
        l.nome = maiusculas(new QLineEdit(grupo), kLargura[0]);
        l.nome->setObjectName(QStringLiteral("EdtNome") + sufixo);
        l.cargo = maiusculas(new QLineEdit(grupo), kLargura[1]);
        l.cargo->setObjectName(QStringLiteral("EdtCargo") + sufixo);
        l.cpf = maiusculas(new QLineEdit(grupo), kLargura[2]);
        l.cpf->setObjectName(QStringLiteral("EdtCpf") + sufixo);
        auto* form = new QFormLayout(grupo);
        form->addRow(l.mostra);
        form->addRow(QStringLiteral("Redefinir para:"), l.tipo);
        form->addRow(QStringLiteral("Nome:"), l.nome);
        form->addRow(QStringLiteral("Cargo:"), l.cargo);
        form->addRow(QStringLiteral("CPF:"), l.cpf);
        grupo->setMinimumWidth(280);
        paineis->addWidget(grupo);
        connect(l.tipo, &QComboBox::currentIndexChanged, this, [this, i](int papel) { papelEscolhido(i, papel); });
    }

    confirma_->setObjectName(QStringLiteral("btnconfirma"));
    fecha_->setObjectName(QStringLiteral("rzbitbtn3"));
    connect(confirma_, &QPushButton::clicked, this, [this] { confirma(); });
    connect(fecha_, &QPushButton::clicked, this, &QDialog::close);
    auto* botoes = new QHBoxLayout;
    botoes->addStretch();
    botoes->addWidget(confirma_);
    botoes->addWidget(fecha_);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 8);
    layout->addWidget(titulo);
    auto* corpo = new QVBoxLayout;
    corpo->setContentsMargins(10, 4, 10, 0);
    corpo->addLayout(linhaEntidade);
    corpo->addLayout(paineis);
    corpo->addLayout(botoes);
    layout->addLayout(corpo);

    {
        const QSignalBlocker bloqueio(cboEmp_);
        cboEmp_->addItems(entidadeItems(conexao_));
        cboEmp_->setCurrentIndex(cboEmp_->count() > 0 ? 0 : -1);
    }
    connect(cboEmp_, &QComboBox::currentIndexChanged, this, &SignatureDialog::entidadeEscolhida);
    carregaDocumento();
    mostraAssinaturas(-1);
    setFixedSize(sizeHint());
}

SignatureDialog::~SignatureDialog() = default;

void SignatureDialog::carregaDocumento()
{
    XmlStore store(conexao_);
    loadSignatures(store, tabela_, caminho_);
}

void SignatureDialog::mostraAssinaturas(int lado)
{
    const auto registro = entidadeSignatures(tabela_, codEmp_);
    for (int i = 0; i < 3; ++i) {
        if (lado >= 0 && lado != i)
            continue;
        Lado& l = lados_[static_cast<size_t>(i)];
        const SignatureBlock b = registro ? registro->blocos[static_cast<size_t>(i)] : SignatureBlock{};
        l.mostra->setChecked(b.mostra);
        l.nome->setText(b.nome);
        l.cargo->setText(b.cargo);
        l.cpf->setText(b.cpf);
        if (lado < 0) {
            const QSignalBlocker bloqueio(l.tipo);
            l.tipo->setCurrentIndex(b.tipo >= 0 && b.tipo < l.tipo->count() ? b.tipo : 0);
        }
    }
}

void SignatureDialog::mostraEntidade(const QString& codigo)
{
    const auto procurado = entidadeCode(codigo);
    if (!procurado)
        return;
    for (int i = 0; i < cboEmp_->count(); ++i)
        if (entidadeCode(cboEmp_->itemText(i)) == procurado) {
            cboEmp_->setCurrentIndex(i);
            return;
        }
}

void SignatureDialog::entidadeEscolhida(int index)
{
    if (index < 0)
        return;
    const auto codigo = entidadeCode(cboEmp_->itemText(index));
    if (!codigo) {
        ui::inform(QStringLiteral("A entidade \"%1\" não tem um código numérico.").arg(cboEmp_->itemText(index)), this);
        return;
    }
    codEmp_ = *codigo;
    carregaDocumento();
    mostraAssinaturas(-1);
}

void SignatureDialog::papelEscolhido(int lado, int papel)
{
    if (papel <= 0) {
        mostraAssinaturas(lado);
        return;
    }
    const auto sugestao = suggestSignature(conexao_, codEmp_, papel);
    if (!sugestao) {
        mostraAssinaturas(lado);
        return;
    }
    Lado& l = lados_[static_cast<size_t>(lado)];
    l.nome->setText(sugestao->nome.left(kLargura[0]).toUpper());
    l.cargo->setText(sugestao->cargo.left(kLargura[1]).toUpper());
    l.cpf->setText(sugestao->cpf.left(kLargura[2]).toUpper());
}

bool SignatureDialog::confirma()
{
    EntidadeSignatures a;
    a.codEmpresa = codEmp_;
    for (size_t i = 0; i < lados_.size(); ++i) {
        const Lado& l = lados_[i];
        a.blocos[i] = {l.mostra->isChecked(), l.nome->text(), l.cargo->text(), l.cpf->text(), l.tipo->currentIndex()};
    }
    try {
        storeSignatures(tabela_, a);
        XmlStore store(conexao_);
        saveSignatures(store, tabela_, caminho_, autoria_.escopo, autoria_.usuario);
    } catch (const std::exception& e) {
        // The stored document is as it was: say so instead of claiming success.
        ui::showMessage(QStringLiteral("As assinaturas não foram salvas.\r") + QString::fromUtf8(e.what()),
                        ui::TipoMensagem::Erro, QMessageBox::Ok, this);
        carregaDocumento();
        return false;
    }
    QMessageBox::information(this, QStringLiteral("Atenção"), QStringLiteral("Salvo com Sucesso!"));
    return true;
}

}  // namespace velmora::publication
