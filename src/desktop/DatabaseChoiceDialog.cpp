/*
 * Lets the user pick another database after one failed to open. Every button except the one that
 * leaves ends in escolhe(), which stores the choice and accepts the dialog; leaving rejects it and
 * keeps the default choice. The caller reads escolha() once the dialog has closed. No database is
 * opened here, so a wrong path shows up only when the caller tries it.
 */
#include "desktop/DatabaseChoiceDialog.h"

#include "desktop/VelmoraApplication.h"
#include "ui/TitlePanel.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace velmora::desktop {

EscolhaBaseDialog::EscolhaBaseDialog(const QString& motivo, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      caminho_(new QLineEdit(this))
{
    setObjectName(QStringLiteral("frmEscolhaBase"));
    setWindowTitle(applicationTitle());

    auto* titulo = new QLabel(QStringLiteral("Base de dados"), this);
    titulo->setAlignment(Qt::AlignCenter);
    titulo->setMinimumHeight(32);
    ui::styleTitlePanel(titulo);

    auto* porque = new QLabel(motivo, this);
    porque->setWordWrap(true);
    // Selectable text lets the user copy the reason, for instance to send it to whoever looks
    // after the server.
    porque->setTextInteractionFlags(Qt::TextSelectableByMouse);

    auto* oQueFazer = new QLabel(QStringLiteral("Escolha a base do exercício (ela fica lembrada para as próximas "
                                                "vezes):"),
                                 this);
    oQueFazer->setWordWrap(true);

    auto* arquivo = new QPushButton(QStringLiteral("&Abrir arquivo da base..."), this);
    connect(arquivo, &QPushButton::clicked, this, &EscolhaBaseDialog::abrirArquivo);

    caminho_->setPlaceholderText(QStringLiteral("servidor:/caminho/VORN2025.FDB"));
    caminho_->setToolTip(QStringLiteral("Base num servidor Firebird: servidor:/caminho ou servidor/porta:/caminho"));
    auto* conectarBotao = new QPushButton(QStringLiteral("&Conectar"), this);
    connect(conectarBotao, &QPushButton::clicked, this, &EscolhaBaseDialog::conectar);
    connect(caminho_, &QLineEdit::returnPressed, this, &EscolhaBaseDialog::conectar);
    auto* servidor = new QHBoxLayout;
    servidor->addWidget(new QLabel(QStringLiteral("&Servidor:"), this));
    servidor->addWidget(caminho_, 1);
    servidor->addWidget(conectarBotao);
    // The label was created inside the addWidget call and has no variable, so it is fetched back
    // as item 0. The cast is unchecked: the label must stay first in this row. As its buddy, the
    // field gets the focus on Alt+S.
    static_cast<QLabel*>(servidor->itemAt(0)->widget())->setBuddy(caminho_);

    auto* demo = new QPushButton(QStringLiteral("Base de &demonstração"), this);
    connect(demo, &QPushButton::clicked, this, &EscolhaBaseDialog::demonstracao);
    auto* sair = new QPushButton(QStringLiteral("Sai&r"), this);
    // reject() does not touch escolha_, which therefore keeps its initial Tipo::Sair. Closing the
    // window from its title bar ends the same way.
    connect(sair, &QPushButton::clicked, this, &QDialog::reject);
    auto* rodape = new QHBoxLayout;
    rodape->addWidget(demo);
    rodape->addStretch(1);
    rodape->addWidget(sair);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(titulo);
    layout->addWidget(porque);
    layout->addSpacing(8);
    layout->addWidget(oQueFazer);
    layout->addWidget(arquivo, 0, Qt::AlignLeft);
    layout->addLayout(servidor);
    layout->addSpacing(8);
    layout->addLayout(rodape);
    setMinimumWidth(560);
}

void EscolhaBaseDialog::escolhe(EscolhaBase::Tipo tipo, const QString& caminho)
{
    // The choice is stored before accept(), so it is already in place for anything that reacts to
    // the dialog being accepted.
    escolha_ = {tipo, caminho};
    accept();
}

void EscolhaBaseDialog::abrirArquivo()
{
    const QString arquivo =
        QFileDialog::getOpenFileName(this, QStringLiteral("Abrir a base de dados"), QDir::homePath(),
                                     QStringLiteral("Bases do Firebird (*.fdb *.FDB *.Fdb);;Todos os arquivos (*)"),
                                     nullptr, QFileDialog::DontUseNativeDialog);
    // A cancelled file chooser returns an empty string, and this dialog then stays open for
    // another try. The path is made absolute so that it still holds when the program is started
    // from a different folder.
    if (!arquivo.isEmpty())
        escolhe(EscolhaBase::Tipo::Caminho, QFileInfo(arquivo).absoluteFilePath());
}

void EscolhaBaseDialog::conectar()
{
    const QString texto = caminho_->text().trimmed();
    // Blank text, spaces included, is not a choice: the dialog stays open with the cursor in the
    // field. Any other text is passed on trimmed but otherwise as typed.
    if (texto.isEmpty()) {
        caminho_->setFocus();
        return;
    }
    escolhe(EscolhaBase::Tipo::Caminho, texto);
}

void EscolhaBaseDialog::demonstracao()
{
    // This choice carries no path, so the caller has to look at tipo before using caminho.
    escolhe(EscolhaBase::Tipo::Demonstracao, {});
}

}  // namespace velmora::desktop
