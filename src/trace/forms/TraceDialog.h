#pragma once
// The list behind a printed amount: its journal entries with their sum, or the
// statement amounts it is computed from; a double click on one of those traces it in
// the same window (Backspace or "Voltar" goes back).

#include "trace/Trace.h"

#include <QDialog>

#include <functional>
#include <vector>

class QLabel;
class QPushButton;
class QTableWidget;

namespace velmora::fb {
struct ConnectParams;
}

namespace velmora::trace {

// traceCell() on a worker thread with an attachment of its own, while the windows keep
// painting (user input is held until it ends); what it throws is thrown here.
Rastreio traceInBackground(const fb::ConnectParams& conexao, int quadro, const statements::QuadroParams& params,
                           const Celula& celula);

class RastreioDialog : public QDialog {
    Q_OBJECT
public:
    // `rastrear` traces another cell of the same build (a source); it may throw.
    RastreioDialog(Rastreio rastreio, std::function<Rastreio(const Celula&)> rastrear, QWidget* parent = nullptr);

    const Rastreio& atual() const { return historico_.back(); }
    QTableWidget* lancamentos() const { return lancamentos_; }
    QTableWidget* fontes() const { return fontes_; }
    QLabel* resumo() const { return resumo_; }

    // Traces the source in row `linha` of the sources list, as a double click does.
    void openSource(int linha);
    // Back to the amount traced before.
    void volta();

private:
    void showTrace();

    std::function<Rastreio(const Celula&)> rastrear_;
    std::vector<Rastreio> historico_;
    QLabel* titulo_;
    QTableWidget* lancamentos_;
    QTableWidget* fontes_;
    QLabel* formula_;
    QLabel* resumo_;
    QPushButton* voltar_;
};

}  // namespace velmora::trace
