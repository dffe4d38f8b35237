#include "statements/forms/Quadro2OptionDialog.h"

#include "statements/Quadro2Option.h"
#include "ui/TitlePanel.h"

#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace velmora::statements {

Quadro2OptionDialog::Quadro2OptionDialog(QString iniPath, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), iniPath_(std::move(iniPath)),
      orcamento_(new QRadioButton(QStringLiteral("por Orçamento"), this)),
      cronograma_(new QRadioButton(QStringLiteral("por Cronograma de Arrecadação"), this))
{
    setObjectName(QStringLiteral("frmParamentros"));
    setWindowTitle(QStringLiteral("Parâmetros"));

    auto* titulo = new QLabel(QStringLiteral("Parâmetro para o Quadro 2"), this);
    titulo->setAlignment(Qt::AlignCenter);
    titulo->setMinimumHeight(32);
    ui::estiloPainelTitulo(titulo);

    auto* grupo = new QGroupBox(QStringLiteral(" Valores da Previsão "), this);
    auto* grupoLayout = new QVBoxLayout(grupo);
    grupoLayout->addWidget(orcamento_);
    grupoLayout->addWidget(cronograma_);

    auto* sair = new QPushButton(QStringLiteral("Sair"), this);
    connect(sair, &QPushButton::clicked, this, &Quadro2OptionDialog::sair);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(titulo);
    layout->addWidget(grupo);
    layout->addWidget(sair, 0, Qt::AlignRight);
    setFixedSize(sizeHint().expandedTo(QSize(320, 0)));

    const bool cronogramaEscolhido = loadQuadro2Option(iniPath_) == Quadro2Forecast::PorCronograma;
    (cronogramaEscolhido ? cronograma_ : orcamento_)->setChecked(true);
}

void Quadro2OptionDialog::sair()
{
    saveQuadro2Option(iniPath_,
                      cronograma_->isChecked() ? Quadro2Forecast::PorCronograma : Quadro2Forecast::PorOrcamento);
    accept();
}

void Quadro2OptionDialog::reject()
{
    // Esc leaves the way "Sair" does: the dialog has no other way out.
    sair();
}

}  // namespace velmora::statements
