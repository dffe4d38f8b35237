/*
 * Gathers the chart's series behind a wait form and shows it in a modal dialog that spells out a
 * bar's amounts under the mouse. The dialog keeps its own copy of the series and uses the index of
 * the hovered bar to find the point. That works because the chart is built with one bar per point,
 * in the same order. The divisor travels with the series, so the amounts are worded in the unit
 * they were built in.
 */
#include "chart/forms/ChartWindow.h"

#include "chart/MinimumChart.h"
#include "statements/JournalCheck.h"
#include "statements/StatementBuild.h"
#include "statements/StatementRequest.h"
#include "ui/Messages.h"
#include "ui/WaitingTask.h"

#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolTip>
#include <QVBoxLayout>

namespace velmora::chart {

namespace {

const QString kSemDica = QStringLiteral("Passe o mouse sobre uma barra para ver os valores do período.");

}  // namespace

QString textoDica(const PontoMinimo& ponto, int divisor)
{
    // A period without revenue and one with a share of zero are drawn alike, as a bar of height
    // zero; this text is where they differ.
    const QString percentual = ponto.percentual
                                   ? rotuloPercentual(*ponto.percentual) + QStringLiteral(" da receita arrecadada")
                                   : QStringLiteral("sem receita arrecadada");
    // The strings go into one arg call, which replaces all the markers in a single pass, so a
    // percent sign inside an inserted text is not taken for a marker.
    return QStringLiteral("%1 (até %2): %3; aplicado %4; mínimo de 15 % %5")
        .arg(ponto.periodo, ponto.fim.toString(QStringLiteral("dd/MM/yyyy")), percentual,
             statements::amountInUnit(ponto.aplicado, divisor), statements::amountInUnit(ponto.minimo, divisor));
}

JanelaGrafico::JanelaGrafico(std::vector<PontoMinimo> serie, int divisor, const QString& titulo, QWidget* parent)
    : QDialog(parent), serie_(std::move(serie)), divisor_(divisor), view_(new QChartView(this)),
      dica_(new QLabel(kSemDica, this))
{
    setObjectName(QStringLiteral("JanelaGrafico"));
    setWindowTitle(QStringLiteral("Aplicação em saúde - mínimo de 15 %"));
    // The parameter `serie` has already been moved from here, so the chart is drawn from the
    // member.
    QChart* chart = graficoMinimo(serie_, titulo).release();
    view_->setChart(chart);  // the view owns the chart
    view_->setRenderHint(QPainter::Antialiasing);
    // The chart holds the line as well as the bars, so the bar series is picked by its type. Both
    // pointers kept here belong to the chart and stay valid only while the view shows it.
    for (QAbstractSeries* s : chart->series())
        if (auto* barras = qobject_cast<QBarSeries*>(s); barras && !barras->barSets().isEmpty()) {
            serieBarras_ = barras;
            barras_ = barras->barSets().constFirst();
        }
    if (barras_)
        connect(barras_, &QBarSet::hovered, this, &JanelaGrafico::passaMouse);

    dica_->setObjectName(QStringLiteral("DicaGrafico"));
    dica_->setFrameShape(QFrame::StyledPanel);
    dica_->setMinimumHeight(28);
    auto* fechar = new QPushButton(QStringLiteral("&Fechar"), this);
    fechar->setObjectName(QStringLiteral("BtnFechar"));
    connect(fechar, &QPushButton::clicked, this, &QDialog::accept);
    auto* rodape = new QHBoxLayout;
    rodape->addWidget(dica_, 1);
    rodape->addWidget(fechar);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(view_, 1);
    layout->addLayout(rodape);
    resize(900, 600);
}

// Leaving a bar brings back the hint and hides the tip. The range check comes before `serie_` is
// indexed, so an unexpected index is handled like leaving.
void JanelaGrafico::passaMouse(bool sobre, int indice)
{
    if (!sobre || indice < 0 || indice >= static_cast<int>(serie_.size())) {
        dica_->setText(kSemDica);
        QToolTip::hideText();
        return;
    }
    const QString texto = textoDica(serie_[static_cast<size_t>(indice)], divisor_);
    dica_->setText(texto);
    QToolTip::showText(pontoDica(indice), texto, view_);
}

QPoint JanelaGrafico::pontoDica(int indice) const
{
    // By the bar's top, not the pointer's reported position: some desktops report
    // none to the program, and the tip then lands at the screen's edge.
    QChart* chart = view_->chart();
    // The point goes from the series' values to the chart, the scene, the view and at last the
    // screen. It needs `barras_` and `serieBarras_` to be set and a valid index, which passaMouse
    // checks first.
    const QPointF topo = chart->mapToPosition(QPointF(indice, barras_->at(indice)), serieBarras_);
    return view_->mapToGlobal(view_->mapFromScene(chart->mapToScene(topo)));
}

void abreGrafico(const fb::ConnectParams& params, const PedidoGrafico& pedido, QWidget* parent)
{
    std::vector<PontoMinimo> serie;
    try {
        // The task fills `serie` by reference, so its result is read only after the wait form has
        // returned true.
        const bool feito = ui::runWithWaitForm(
            params,
            [&](fb::Attachment& att) {
                serie = serieMinimo(att, periodosAte(pedido.kind, pedido.ate, pedido.exercicio), pedido.divisor,
                                    pedido.entidade);
            },
            parent);
        if (!feito)
            return;
    } catch (const statements::StatementRefused& recusa) {
        // A refusal with a text of its own shows that text, and one without it the general message
        // about the journal. Other exceptions pass on to the caller.
        ui::showMessage(recusa.told() ? recusa.message() : statements::journalRefusalMessage(),
                        ui::TipoMensagem::Informacao, QMessageBox::Ok, parent);
        return;
    }
    JanelaGrafico janela(std::move(serie), pedido.divisor, tituloGrafico(pedido.cliente, pedido.exercicio), parent);
    janela.exec();
}

}  // namespace velmora::chart
