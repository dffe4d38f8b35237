/*
 * Runs the checks before a publication and lets the user decide on what they find.
 * confereAntesDePublicar is the way in: it fills the findings under the wait form, returns at once
 * when there are none or the run did not finish, and otherwise shows a modal PainelCriticas and
 * hands back its answer. The panel keeps its own copy of the findings, and publicacaoLiberada
 * applies one rule to them twice, to enable the continue button and to give the final result.
 */
#include "checks/forms/ChecksPanel.h"

#include "checks/ChecksOutput.h"
#include "statements/StatementRequest.h"
#include "ui/WaitingTask.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace velmora::checks {

bool publicacaoLiberada(const std::vector<Achado>& achados, bool confirmado)
{
    return !temErro(achados) || confirmado;
}

PainelCriticas::PainelCriticas(std::vector<Achado> achados, int divisor, QWidget* parent)
    : QDialog(parent), achados_(std::move(achados)), resumo_(new QLabel(this)), tabela_(new QTableWidget(this)),
      confirma_(new QCheckBox(QStringLiteral("Publicar mesmo assim, ciente dos erros acima"), this)),
      continuar_(new QPushButton(QStringLiteral("&Continuar"), this)),
      naoPublicar_(new QPushButton(QStringLiteral("&Não publicar"), this))
{
    setObjectName(QStringLiteral("PainelCriticas"));
    setWindowTitle(QStringLiteral("Críticas do demonstrativo"));
    setModal(true);

    int erros = 0;
    // Reads the member, since the parameter was moved from in the initializer list and can no
    // longer be relied on to hold the findings.
    for (const Achado& a : achados_)
        erros += a.severidade == Severidade::Erro ? 1 : 0;
    const int avisos = static_cast<int>(achados_.size()) - erros;
    resumo_->setObjectName(QStringLiteral("ResumoCriticas"));
    resumo_->setWordWrap(true);
    resumo_->setText(erros > 0 ? QStringLiteral("%1 erro(s) e %2 aviso(s). Com erros o demonstrativo não é publicado, "
                                                "a não ser que você confirme abaixo.")
                                     .arg(erros)
                                     .arg(avisos)
                               : QStringLiteral("%1 aviso(s). Confira antes de publicar.").arg(avisos));

    // The order of these titles fixes the column numbers used below: 2 is the message, 3 the
    // amount and 4 the origin.
    const QStringList titulos = {
        QStringLiteral("Severidade"), QStringLiteral("Código"), QStringLiteral("Mensagem"),
        QStringLiteral("Valor (%1)").arg(statements::unitCaption(statements::unitOfDivisor(divisor))),
        QStringLiteral("Origem")};
    tabela_->setObjectName(QStringLiteral("TabelaCriticas"));
    tabela_->setColumnCount(titulos.size());
    tabela_->setHorizontalHeaderLabels(titulos);
    tabela_->setRowCount(static_cast<int>(achados_.size()));
    tabela_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tabela_->setSelectionBehavior(QAbstractItemView::SelectRows);
    tabela_->setWordWrap(true);
    tabela_->verticalHeader()->setVisible(false);
    const QIcon iconeErro = style()->standardIcon(QStyle::SP_MessageBoxCritical);
    const QIcon iconeAviso = style()->standardIcon(QStyle::SP_MessageBoxWarning);
    for (int i = 0; i < tabela_->rowCount(); ++i) {
        const Achado& a = achados_[static_cast<size_t>(i)];
        auto* severidade = new QTableWidgetItem(a.severidade == Severidade::Erro ? iconeErro : iconeAviso,
                                                nomeSeveridade(a.severidade));
        // A finding without an amount gets an empty cell, not a zero, which would read as a real
        // value.
        auto* valor = new QTableWidgetItem(a.valor ? valorBrasileiro(*a.valor) : QString());
        valor->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        // setItem passes ownership to the table, which deletes the items with itself.
        tabela_->setItem(i, 0, severidade);
        tabela_->setItem(i, 1, new QTableWidgetItem(a.codigo));
        tabela_->setItem(i, 2, new QTableWidgetItem(a.mensagem));
        tabela_->setItem(i, 3, valor);
        tabela_->setItem(i, 4, new QTableWidgetItem(a.origem));
        tabela_->item(i, 2)->setToolTip(a.mensagem);
        tabela_->item(i, 4)->setToolTip(a.origem);
    }
    QHeaderView* cabecalho = tabela_->horizontalHeader();
    cabecalho->setSectionResizeMode(QHeaderView::ResizeToContents);
    // The message takes the width the other columns leave, so this must come after the call that
    // sets the mode of all columns.
    cabecalho->setSectionResizeMode(2, QHeaderView::Stretch);
    // Rows fit their wrapped messages once the columns have their widths.
    QTimer::singleShot(0, tabela_, &QTableWidget::resizeRowsToContents);

    confirma_->setObjectName(QStringLiteral("ConfirmaPublicar"));
    // Without errors the box stays hidden and unticked, which does no harm: publicacaoLiberada
    // then lets the publication through without looking at it.
    confirma_->setVisible(erros > 0);
    connect(confirma_, &QCheckBox::toggled, this, &PainelCriticas::atualiza);
    continuar_->setObjectName(QStringLiteral("BtnContinuar"));
    naoPublicar_->setObjectName(QStringLiteral("BtnNaoPublicar"));
    // With errors the safe answer is the default one.
    (erros > 0 ? naoPublicar_ : continuar_)->setDefault(true);
    connect(continuar_, &QPushButton::clicked, this, &QDialog::accept);
    connect(naoPublicar_, &QPushButton::clicked, this, &QDialog::reject);

    auto* botoes = new QHBoxLayout;
    botoes->addWidget(confirma_);
    botoes->addStretch();
    botoes->addWidget(continuar_);
    botoes->addWidget(naoPublicar_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(resumo_);
    layout->addWidget(tabela_, 1);
    layout->addLayout(botoes);
    resize(980, 420);
    // toggled fires only on a change, so the button's first state has to be set here; with errors
    // it starts disabled.
    atualiza();
}

void PainelCriticas::atualiza()
{
    continuar_->setEnabled(publicacaoLiberada(achados_, confirma_->isChecked()));
}

// Needs both the accepted result and the rule on errors. Closing the window or pressing Escape
// rejects the dialog, so a ticked box alone does not release the publication.
bool PainelCriticas::liberada() const
{
    return result() == QDialog::Accepted && publicacaoLiberada(achados_, confirma_->isChecked());
}

bool confereAntesDePublicar(const fb::ConnectParams& params, const Pedido& pedido, QWidget* parent,
                            const std::function<void(PainelCriticas&)>& antesDeMostrar)
{
    // Filled by reference from inside the task, and read only after runWithWaitForm has reported
    // success.
    std::vector<Achado> achados;
    if (!ui::runWithWaitForm(
            params, [&](fb::Attachment& att) { achados = executaCriticas(att, pedido); }, parent))
        return false;
    if (achados.empty())
        return true;
    // The findings are moved into the panel, so the empty test has to come before this line and
    // the local list must not be used after it.
    PainelCriticas painel(std::move(achados), pedido.divisor, parent);
    if (antesDeMostrar)
        antesDeMostrar(painel);
    painel.exec();
    return painel.liberada();
}

}  // namespace velmora::checks
