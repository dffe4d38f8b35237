/*
 * Lets the user choose how the Quadro 2 forecast is obtained and stores the choice in the
 * settings. The constructor preselects the current choice, and each way of leaving goes through
 * sair, which writes it. A choice that could not be written is kept in memory for the process, and
 * takes precedence when the dialog is opened again.
 */
#include "desktop/Quadro2OptionDialog.h"

#include "config/IniFile.h"
#include "platform/error/Error.h"
#include "statements/Quadro2Option.h"
#include "ui/Messages.h"
#include "ui/TitlePanel.h"

#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <optional>

namespace velmora::desktop {

using namespace velmora::statements;

namespace {

// The choice that could not be saved, until the program ends.
std::optional<Quadro2Forecast>& escolhaNaoGravada()
{
    // Static, so it outlives the dialog that set it; empty means no failed save is pending.
    static std::optional<Quadro2Forecast> escolha;
    return escolha;
}

}  // namespace

Quadro2OptionDialog::Quadro2OptionDialog(config::SettingsFiles arquivos, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      arquivos_(std::move(arquivos)), orcamento_(new QRadioButton(QStringLiteral("por Orçamento"), this)),
      cronograma_(new QRadioButton(QStringLiteral("por Cronograma de Arrecadação"), this))
{
    setObjectName(QStringLiteral("frmParamentros"));
    setWindowTitle(QStringLiteral("Parâmetros"));

    auto* titulo = new QLabel(QStringLiteral("Parâmetro para o Quadro 2"), this);
    titulo->setAlignment(Qt::AlignCenter);
    titulo->setMinimumHeight(32);
    ui::styleTitlePanel(titulo);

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

    // Assigned here as a default and tested before use, so it can be replaced or emptied.
    avisa = [this](const QString& texto) {
        ui::showUserMessage({QStringLiteral("Atenção"), texto, velmora::UserMessage::Icon::Warning}, this);
    };
    // The unsaved choice comes first, because after a failed write the settings still hold the
    // older value.
    const Quadro2Forecast atual = escolhaNaoGravada().value_or(readQuadro2Option(config::readSettings(arquivos_)));
    const bool cronogramaEscolhido = atual == Quadro2Forecast::PorCronograma;
    (cronogramaEscolhido ? cronograma_ : orcamento_)->setChecked(true);
}

void Quadro2OptionDialog::sair()
{
    const Quadro2Forecast escolha =
        cronograma_->isChecked() ? Quadro2Forecast::PorCronograma : Quadro2Forecast::PorOrcamento;
    try {
        config::writeSetting(arquivos_, kQuadro2Section, kQuadro2Key, quadro2ForecastValue(escolha));
        // Reached only when the write did not throw; a stale unsaved choice would otherwise hide
        // the stored one.
        escolhaNaoGravada().reset();
    } catch (const Error& e) {
        escolhaNaoGravada() = escolha;
        if (avisa)
            avisa(QStringLiteral("%1\rA escolha vale até o programa fechar.").arg(e.message()));
    }
    // Closes even after a failed save, since the choice is already held in memory.
    accept();
}

// The dialog therefore ends as accepted on this path too. sair must not call reject, or the two
// would recurse.
void Quadro2OptionDialog::reject()
{
    // Esc and the close button leave the way "Sair" does.
    sair();
}

}  // namespace velmora::desktop
