#pragma once
// The 15 % chart in a window of the desktop program: the bars of the applied share
// per period against the 15 % line; resting the mouse on a bar tells its amounts.

#include "chart/MinimumSeries.h"
#include "platform/firebird/Firebird.h"
#include "statements/EntityFilter.h"

#include <QDialog>

#include <vector>

QT_BEGIN_NAMESPACE
class QBarSeries;
class QBarSet;
class QChartView;
QT_END_NAMESPACE
class QLabel;

namespace velmora::chart {

// What a bar tells under the mouse: the period, the share, the applied amount and the
// minimum, in the unit of `divisor` (1 or 1000).
QString textoDica(const PontoMinimo& ponto, int divisor);

class JanelaGrafico : public QDialog {
    Q_OBJECT
public:
    JanelaGrafico(std::vector<PontoMinimo> serie, int divisor, const QString& titulo, QWidget* parent = nullptr);

    const std::vector<PontoMinimo>& serie() const { return serie_; }
    QChartView* view() const { return view_; }
    QBarSet* barras() const { return barras_; }
    QLabel* dica() const { return dica_; }
    // Where the hover text of bar `indice` shows: by the bar's top, in screen coordinates.
    QPoint pontoDica(int indice) const;

private:
    void passaMouse(bool sobre, int indice);

    std::vector<PontoMinimo> serie_;
    int divisor_;
    QChartView* view_;
    QBarSeries* serieBarras_ = nullptr;
    QBarSet* barras_ = nullptr;
    QLabel* dica_;
};

struct PedidoGrafico {
    int kind = 0;       // statements::Trimestre or Quadrimestre
    int ate = 1;        // up to this period (1-based)
    int exercicio = 0;  // the fiscal year
    int divisor = 1;
    statements::Entidade entidade;
    QString cliente;  // the client's name, in the title
};

// Builds Quadro 5 for each period on an attachment of its own (the wait form shows
// meanwhile) and shows the chart, modal. A period the journal does not close yet is
// told and nothing is shown; a cancel shows nothing.
void abreGrafico(const fb::ConnectParams& params, const PedidoGrafico& pedido, QWidget* parent);

}  // namespace velmora::chart
