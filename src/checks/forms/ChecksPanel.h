#pragma once
// The checks' panel between a statement's preview and the publication question: each
// finding (severity, code, message, amount, origin) in a table. Warnings are shown;
// an error stops the publication unless the user says, with a tick, to go on.
//
//   if (!checks::confereAntesDePublicar(params, pedido, this)) return;  // not published

#include "checks/Checks.h"
#include "platform/firebird/Firebird.h"

#include <QDialog>

#include <functional>
#include <vector>

class QCheckBox;
class QLabel;
class QPushButton;
class QTableWidget;

namespace velmora::checks {

// Whether the publication may go on after the panel: no error, or the user confirmed.
bool publicacaoLiberada(const std::vector<Achado>& achados, bool confirmado);

class PainelCriticas : public QDialog {
    Q_OBJECT
public:
    // `divisor`: the unit the amounts are in.
    PainelCriticas(std::vector<Achado> achados, int divisor, QWidget* parent = nullptr);

    QTableWidget* tabela() const { return tabela_; }
    QLabel* resumo() const { return resumo_; }
    QCheckBox* confirmacao() const { return confirma_; }  // shown only with errors
    QPushButton* continuar() const { return continuar_; }
    QPushButton* naoPublicar() const { return naoPublicar_; }

    // After exec: whether the publication question may follow.
    bool liberada() const;

private:
    void atualiza();

    std::vector<Achado> achados_;
    QLabel* resumo_;
    QTableWidget* tabela_;
    QCheckBox* confirma_;
    QPushButton* continuar_;
    QPushButton* naoPublicar_;
};

// Runs the checks of `pedido` on an attachment of their own (the wait form shows
// meanwhile), then the panel when there is a finding. Returns whether the publication
// may go on: no finding, only warnings seen, or errors confirmed. A cancelled run
// stops it. `antesDeMostrar` sees the panel before it is shown (tests, screenshots).
bool confereAntesDePublicar(const fb::ConnectParams& params, const Pedido& pedido, QWidget* parent,
                            const std::function<void(PainelCriticas&)>& antesDeMostrar = {});

}  // namespace velmora::checks
