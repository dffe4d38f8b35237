#pragma once
// The 15 % chart drawn by Qt Charts: the applied percentage per period as bars
// against the 15 % line. Needs a QApplication (the chart is a graphics widget).

#include "chart/MinimumSeries.h"
#include "platform/report/Document.h"

#include <QImage>
#include <QString>

#include <memory>
#include <vector>

QT_BEGIN_NAMESPACE
class QChart;
QT_END_NAMESPACE

namespace velmora::chart {

// A percentage as the chart shows it everywhere: "32,80 %".
QString rotuloPercentual(double percentual);

// The chart's title: "<client> - Aplicação em saúde, exercício de <year>".
QString tituloGrafico(const QString& cliente, int exercicio);

// The mark (data key 0) of the chart's text items that carry a bar's percentage.
inline constexpr int kRotuloBarra = 1;

// The chart of `serie`; `titulo` goes above it (the client's name, the year). Each bar
// carries its rotuloPercentual on top.
std::unique_ptr<QChart> graficoMinimo(const std::vector<PontoMinimo>& serie, const QString& titulo);

// The chart drawn into an image of `largura` × `altura` pixels.
QImage imagemGrafico(const std::vector<PontoMinimo>& serie, const QString& titulo, int largura = 1000,
                     int altura = 600);

// A report page of `tamanhoMm` (the statement's sheet) holding the chart as a drawing,
// so that it prints sharp and its texts stay texts in a PDF.
report::Page paginaGrafico(const std::vector<PontoMinimo>& serie, const QString& titulo, const QSizeF& tamanhoMm,
                           double margemMm = 6.35);

}  // namespace velmora::chart
