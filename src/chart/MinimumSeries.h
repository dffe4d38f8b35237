#pragma once
// The points of the 15 % chart: the share of the collected base applied in health
// (Quadro 5's net liquidated row) at the end of each period of the year up to the
// chosen one.

#include "platform/dataset/MemTable.h"
#include "statements/EntityFilter.h"

#include <QDate>
#include <QString>

#include <optional>
#include <vector>

namespace velmora::fb {
class Attachment;
}

namespace velmora::chart {

struct PontoMinimo {
    QString periodo;                   // "1º Trimestre", as the request form names it
    QDate fim;                         // the period's end: the statement runs from 1 January to it
    std::optional<double> percentual;  // none when nothing was collected
    double aplicado = 0;               // net liquidated expenditure
    double minimo = 0;                 // 15 % of the collected base
};

// The periods of `kind` (statements::Trimestre or Quadrimestre) of `year` up to the
// `ate`-th (1-based), each as its name and end date.
std::vector<PontoMinimo> periodosAte(int kind, int ate, int year);

// A point from a built Quadro 5 (sets B and C).
PontoMinimo pontoDoQuadro5(const QString& periodo, const QDate& fim, ds::MemTable& quadro5b, ds::MemTable& quadro5c);

// Builds Quadro 5 from 1 January to the end of each period and takes its point.
std::vector<PontoMinimo> serieMinimo(fb::Attachment& att, const std::vector<PontoMinimo>& periodos, int divisor,
                                     const statements::Entidade& entidade = {});

}  // namespace velmora::chart
