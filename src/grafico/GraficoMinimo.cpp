#include "grafico/GraficoMinimo.h"

#include "platform/format/NumberFormat.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QLineSeries>
#include <QLocale>
#include <QValueAxis>

#include <algorithm>

namespace velmora::grafico {

QString tituloGrafico(const QString& cliente, int exercicio)
{
    return QStringLiteral("%1 - Aplicação em saúde, exercício de %2").arg(cliente).arg(exercicio);
}

std::unique_ptr<QChart> graficoMinimo(const std::vector<PontoMinimo>& serie, const QString& titulo)
{
    auto chart = std::make_unique<QChart>();
    chart->setTitle(titulo);
    chart->setAnimationOptions(QChart::NoAnimation);
    // "16,25 %" on the bars, as the statements print their percentages.
    chart->setLocale(QLocale(QLocale::Portuguese, QLocale::Brazil));
    chart->setLocalizeNumbers(true);

    auto* aplicado = new QBarSet(QStringLiteral("Aplicado em saúde (% da receita arrecadada)"));
    QStringList periodos;
    double maximo = 20;
    for (const PontoMinimo& p : serie) {
        const double v = p.percentual.value_or(0.0);
        *aplicado << v;
        periodos << p.periodo;
        maximo = std::max(maximo, v + 5);
    }
    aplicado->setLabelColor(Qt::black);
    auto* barras = new QBarSeries;
    barras->append(aplicado);
    barras->setLabelsVisible(true);
    barras->setLabelsFormat(QStringLiteral("@value %"));
    barras->setLabelsPosition(QAbstractBarSeries::LabelsOutsideEnd);
    chart->addSeries(barras);

    // Across the whole width of the categories.
    auto* linha = new QLineSeries;
    linha->setName(QStringLiteral("Mínimo constitucional (15 %)"));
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
    auto* eixoLinha = new QValueAxis;
    eixoLinha->setRange(-0.5, static_cast<double>(serie.size()) - 0.5);
    eixoLinha->setVisible(false);
    chart->addAxis(eixoLinha, Qt::AlignTop);
    linha->attachAxis(eixoLinha);

    auto* eixoY = new QValueAxis;
    eixoY->setRange(0, maximo);
    eixoY->applyNiceNumbers();
    eixoY->setLabelFormat(QStringLiteral("%.0f %"));  // localized numbers take no printf escapes
    eixoY->setTitleText(QStringLiteral("despesa líquida liquidada, % da receita arrecadada"));
    chart->addAxis(eixoY, Qt::AlignLeft);
    barras->attachAxis(eixoY);
    linha->attachAxis(eixoY);
    chart->legend()->setAlignment(Qt::AlignBottom);
    return chart;
}

QImage imagemGrafico(const std::vector<PontoMinimo>& serie, const QString& titulo, int largura, int altura)
{
    QChartView view(graficoMinimo(serie, titulo).release());
    view.setRenderHint(QPainter::Antialiasing);
    view.resize(largura, altura);
    return view.grab().toImage();
}

}  // namespace velmora::grafico
