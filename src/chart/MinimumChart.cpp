/*
 * Turns a list of period points into a bar chart with a flat line at 15, and delivers it as a live
 * chart, an image or a report page. One builder makes the chart and both outputs call it, so they
 * share its axes, colours and labels. The builder hands over a chart without a parent, and each
 * output passes it to a view or a scene that owns it from then on. The bar labels are placed when
 * the plot area changes, so the chart must be given its size before it is drawn.
 */
#include "chart/MinimumChart.h"

#include "platform/format/NumberFormat.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QGraphicsScene>
#include <QGraphicsSimpleTextItem>
#include <QLineSeries>
#include <QLocale>
#include <QPainter>
#include <QPicture>
#include <QValueAxis>

#include <algorithm>

namespace velmora::chart {

QString rotuloPercentual(double percentual)
{
    return format::formatNumber(percentual, QStringLiteral("#,##0.00"), format::brazilianLocale())
           + QStringLiteral(" %");
}

QString tituloGrafico(const QString& cliente, int exercicio)
{
    return QStringLiteral("%1 - Aplicação em saúde, exercício de %2").arg(cliente).arg(exercicio);
}

std::unique_ptr<QChart> graficoMinimo(const std::vector<PontoMinimo>& serie, const QString& titulo)
{
    auto chart = std::make_unique<QChart>();
    chart->setTitle(titulo);
    chart->setAnimationOptions(QChart::NoAnimation);
    // Brazilian numbers on the axis, as the statements print them.
    chart->setLocale(QLocale(QLocale::Portuguese, QLocale::Brazil));
    chart->setLocalizeNumbers(true);

    auto* aplicado = new QBarSet(QStringLiteral("Aplicado em saúde (% da receita arrecadada)"));
    QStringList periodos;
    // The top of the scale starts at 20 so that the line at 15 stays inside the plot even when the
    // bars are low. The 5 points added to a bar leave room for its label: a bar of 32.8 raises the
    // top to 37.8.
    double maximo = 20;
    for (const PontoMinimo& p : serie) {
        // A period without a percentage still gets a bar, of height zero and labelled "0,00 %".
        // Skipping it would shift the later bars away from their categories and from their index
        // in `serie`.
        const double v = p.percentual.value_or(0.0);
        *aplicado << v;
        periodos << p.periodo;
        maximo = std::max(maximo, v + 5);
    }
    auto* barras = new QBarSeries;
    barras->append(aplicado);
    chart->addSeries(barras);

    // Across the whole width of the categories.
    auto* linha = new QLineSeries;
    linha->setName(QStringLiteral("Mínimo constitucional (15 %)"));
    // Category i is centred on x = i and reaches half a unit to either side, so for three periods
    // the line runs from -0.5 to 2.5.
    linha->append(-0.5, 15);
    linha->append(static_cast<double>(serie.size()) - 0.5, 15);
    QPen caneta(Qt::red);
    caneta.setWidth(2);
    caneta.setStyle(Qt::DashLine);
    linha->setPen(caneta);
    chart->addSeries(linha);

    auto* eixoX = new QBarCategoryAxis;
    eixoX->append(periodos);
    chart->addAxis(eixoX, Qt::AlignBottom);
    barras->attachAxis(eixoX);
    // The line has numeric x values, so it gets a hidden value axis of its own. Its range must
    // span the same width as the categories, or the line would stop short of the plot's edges.
    auto* eixoLinha = new QValueAxis;
    eixoLinha->setRange(-0.5, static_cast<double>(serie.size()) - 0.5);
    eixoLinha->setVisible(false);
    chart->addAxis(eixoLinha, Qt::AlignTop);
    linha->attachAxis(eixoLinha);

    auto* eixoY = new QValueAxis;
    eixoY->setRange(0, maximo);
    // Rounds the range and tick spacing to even steps, starting from the range set above, so it
    // has to come after setRange.
    eixoY->applyNiceNumbers();
    eixoY->setLabelFormat(QStringLiteral("%.0f %"));  // localized numbers take no printf escapes
    eixoY->setTitleText(QStringLiteral("despesa líquida liquidada, % da receita arrecadada"));
    chart->addAxis(eixoY, Qt::AlignLeft);
    barras->attachAxis(eixoY);
    linha->attachAxis(eixoY);
    chart->legend()->setAlignment(Qt::AlignBottom);

    // Qt's own bar labels drop trailing zeros ("32,8"); these keep two decimals and
    // follow the bars whenever the plot area moves.
    std::vector<QGraphicsSimpleTextItem*> rotulos;
    for (int i = 0; i < aplicado->count(); ++i) {
        // The chart is the parent item, so it deletes the labels and their positions are in its
        // coordinates.
        auto* rotulo = new QGraphicsSimpleTextItem(rotuloPercentual(aplicado->at(i)), chart.get());
        rotulo->setData(0, kRotuloBarra);
        rotulo->setBrush(Qt::black);
        rotulo->setZValue(100);  // over the bars and the grid
        rotulos.push_back(rotulo);
    }
    // The lambda keeps plain pointers because the unique_ptr leaves with the return. The chart is
    // also the connection's context, so the connection ends with it.
    QChart* grafico = chart.get();
    QObject::connect(grafico, &QChart::plotAreaChanged, grafico, [grafico, barras, aplicado, rotulos] {
        for (int i = 0; i < static_cast<int>(rotulos.size()); ++i) {
            const QPointF topo = grafico->mapToPosition(QPointF(i, aplicado->at(i)), barras);
            const QRectF caixa = rotulos[static_cast<size_t>(i)]->boundingRect();
            // Centres the label on the bar with a gap of 2 px. For a top at (200, 100) and a label
            // of 40 by 12 it goes to (180, 86).
            rotulos[static_cast<size_t>(i)]->setPos(topo.x() - caixa.width() / 2, topo.y() - caixa.height() - 2);
        }
    });
    return chart;
}

QImage imagemGrafico(const std::vector<PontoMinimo>& serie, const QString& titulo, int largura, int altura)
{
    QChartView view(graficoMinimo(serie, titulo).release());
    view.setRenderHint(QPainter::Antialiasing);
    view.resize(largura, altura);
    return view.grab().toImage();
}

report::Page paginaGrafico(const std::vector<PontoMinimo>& serie, const QString& titulo, const QSizeF& tamanhoMm,
                           double margemMm)
{
    // Laid out at 72 px an inch (the chart's fonts read well on a sheet), then scaled to it.
    constexpr double kPxPorMm = 72.0 / 25.4;
    // The margin comes off both sides: a sheet 210 mm wide with 6.35 mm margins leaves 197.3 mm,
    // about 559 px.
    const QSizeF areaMm(tamanhoMm.width() - 2 * margemMm, tamanhoMm.height() - 2 * margemMm);
    const QSizeF areaPx(areaMm.width() * kPxPorMm, areaMm.height() * kPxPorMm);
    QGraphicsScene cena;
    QChart* chart = graficoMinimo(serie, titulo).release();
    cena.addItem(chart);  // the scene owns it
    // Sizing the chart moves its plot area, which puts the labels over the bars, so this must
    // precede the rendering.
    chart->setGeometry(QRectF(QPointF(0, 0), areaPx));
    cena.setSceneRect(QRectF(QPointF(0, 0), areaPx));

    auto desenho = std::make_shared<QPicture>();
    QPainter painter(desenho.get());
    painter.setRenderHint(QPainter::Antialiasing);
    cena.render(&painter, QRectF(QPointF(0, 0), areaPx), cena.sceneRect());
    // Ends the recording; the picture has to be complete before it is handed on.
    painter.end();
    // States the whole area as the picture's bounds, not just the part that received ink, so that
    // it keeps the proportions of the rectangle given to the primitive.
    desenho->setBoundingRect(QRect(QPoint(0, 0), areaPx.toSize()));

    report::Primitive p;
    p.kind = report::Primitive::Kind::Picture;
    p.rect = QRectF(QPointF(margemMm, margemMm), areaMm);
    p.picture = std::move(desenho);
    p.element = QStringLiteral("grafico15");
    p.band = QStringLiteral("grafico");
    report::Page pagina;
    pagina.number = 1;
    pagina.sizeMm = tamanhoMm;
    pagina.items.push_back(std::move(p));
    return pagina;
}

}  // namespace velmora::chart
