/*
 * Shows a trace in a window and lets the user walk down through the amounts it comes from. The
 * window keeps a stack of traces and displays the last one: openSource() pushes the result of the
 * callback, volta() pops it, and both then call showTrace(). The widgets are created once and
 * refilled for each trace, so showTrace() has to reset visibility as well as contents. The stack
 * is never empty, since the constructor pushes the first trace and volta() stops at one. The free
 * function runs a trace on a worker thread while a local event loop keeps the windows painted.
 */
#include "trace/forms/TraceDialog.h"

#include "platform/error/Error.h"
#include "platform/firebird/Firebird.h"
#include "trace/TraceOutput.h"
#include "ui/Messages.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QEventLoop>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QShortcut>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <optional>
#include <thread>

namespace velmora::trace {

namespace {

QTableWidget* novaTabela(const QStringList& cabecalho, QWidget* parent)
{
    auto* t = new QTableWidget(0, int(cabecalho.size()), parent);
    t->setHorizontalHeaderLabels(cabecalho);
    // Without this a double click would open a cell editor, and in the sources list it has to
    // trace the amount.
    t->setEditTriggers(QAbstractItemView::NoEditTriggers);
    t->setSelectionBehavior(QAbstractItemView::SelectRows);
    t->verticalHeader()->setVisible(false);
    t->verticalHeader()->setDefaultSectionSize(t->fontMetrics().height() + 6);
    t->horizontalHeader()->setStretchLastSection(true);
    return t;
}

// The row must already exist, so callers set the row count first. The table owns the items and
// deletes those they replace; `aDireita` holds the 0-based columns aligned on the right.
void fillRow(QTableWidget* t, int linha, const QStringList& celulas, const std::vector<int>& aDireita)
{
    for (int c = 0; c < int(celulas.size()); ++c) {
        auto* item = new QTableWidgetItem(celulas.at(c));
        if (std::find(aDireita.begin(), aDireita.end(), c) != aDireita.end())
            item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        t->setItem(linha, c, item);
    }
}

}  // namespace

Rastreio traceInBackground(const fb::ConnectParams& conexao, int quadro, const statements::QuadroParams& params,
                           const Celula& celula)
{
    std::optional<Rastreio> resultado;
    std::exception_ptr falha;
    QEventLoop espera;
    // The lambda captures locals and parameters by reference, which holds only because the thread
    // is joined before this function returns.
    std::thread trabalho([&] {
        // An exception that left the thread function would end the program, so everything is
        // caught here and carried to the caller's thread.
        try {
            // The attachment is created, used and released on the worker; it goes out of scope
            // before the loop is told to quit.
            fb::Attachment att = fb::Attachment::attach(conexao);
            resultado = traceCell(att, quadro, params, celula);
        } catch (...) {
            falha = std::current_exception();
        }
        // Queued, so the quit runs on the waiting thread. If the trace ends before exec() starts,
        // the event waits in the queue and still stops the loop, where a direct call would be
        // lost.
        QMetaObject::invokeMethod(&espera, &QEventLoop::quit, Qt::QueuedConnection);
    });
    espera.exec(QEventLoop::ExcludeUserInputEvents);
    // The quit is posted just before the thread ends, so it may still be running. Joining makes
    // its results readable here, and destroying an unjoined std::thread would terminate the
    // program.
    trabalho.join();
    // Checked before the result is read: after a failure `resultado` is empty.
    if (falha)
        std::rethrow_exception(falha);
    return std::move(*resultado);
}

RastreioDialog::RastreioDialog(Rastreio rastreio, std::function<Rastreio(const Celula&)> rastrear, QWidget* parent)
    : QDialog(parent), rastrear_(std::move(rastrear))
{
    // Must come before showTrace() at the end of the constructor, which reads the last trace of
    // the history.
    historico_.push_back(std::move(rastreio));
    setWindowTitle(QStringLiteral("Rastrear valor"));
    resize(1100, 600);

    auto* layout = new QVBoxLayout(this);
    titulo_ = new QLabel(this);
    titulo_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(titulo_);
    // The columns stand in the order in which showTrace() fills them, and the right-aligned
    // indexes there count from this list.
    lancamentos_ = novaTabela({QStringLiteral("Data"), QStringLiteral("Lanç."), QStringLiteral("Conta"),
                               QStringLiteral("Receita"), QStringLiteral("Função"), QStringLiteral("Subf."),
                               QStringLiteral("Elemento"), QStringLiteral("Fonte"), QStringLiteral("Vínculo"),
                               QStringLiteral("Débito"), QStringLiteral("Crédito"), QStringLiteral("Entidade"),
                               QStringLiteral("Etapa"), QStringLiteral("Valor")},
                              this);
    layout->addWidget(lancamentos_, 3);
    fontes_ = novaTabela({QStringLiteral("Célula"), QStringLiteral("Valor"), QStringLiteral("Linha")}, this);
    fontes_->setToolTip(QStringLiteral("Duplo clique: rastrear este valor"));
    layout->addWidget(fontes_, 2);
    formula_ = new QLabel(this);
    formula_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(formula_);
    resumo_ = new QLabel(this);
    resumo_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(resumo_);

    auto* botoes = new QDialogButtonBox(this);
    // An ActionRole button does nothing by itself, so its click is connected below; the RejectRole
    // one closes the window through rejected().
    voltar_ = botoes->addButton(QStringLiteral("&Voltar"), QDialogButtonBox::ActionRole);
    botoes->addButton(QStringLiteral("&Fechar"), QDialogButtonBox::RejectRole);
    layout->addWidget(botoes);
    connect(voltar_, &QPushButton::clicked, this, &RastreioDialog::volta);
    connect(botoes, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(fontes_, &QTableWidget::cellDoubleClicked, this, [this](int linha, int) { openSource(linha); });
    auto* atras = new QShortcut(QKeySequence(Qt::Key_Backspace), this);
    connect(atras, &QShortcut::activated, this, &RastreioDialog::volta);
    showTrace();
}

void RastreioDialog::openSource(int linha)
{
    // A row outside the list is ignored, and so is any request when no callback was given.
    if (linha < 0 || linha >= int(atual().fontes.size()) || !rastrear_)
        return;
    // A copy, so the cell does not depend on the history while the trace runs.
    const Celula celula = atual().fontes[size_t(linha)].celula;
    try {
        // Qt stacks override cursors, so each one set needs its own restore; the catch restores it
        // before the message appears.
        QApplication::setOverrideCursor(Qt::WaitCursor);
        Rastreio proximo = rastrear_(celula);
        QApplication::restoreOverrideCursor();
        // Pushed only once the trace has succeeded: after an Error the history and the display
        // stay on the current amount.
        historico_.push_back(std::move(proximo));
    } catch (const velmora::Error& e) {
        QApplication::restoreOverrideCursor();
        ui::showMessage(e.message(), ui::TipoMensagem::Aviso, QMessageBox::Ok, this);
        return;
    }
    showTrace();
}

void RastreioDialog::volta()
{
    // The first trace is never popped, because atual() needs one to return. Backspace reaches this
    // method even while the button is disabled.
    if (historico_.size() < 2)
        return;
    historico_.pop_back();
    showTrace();
}

void RastreioDialog::showTrace()
{
    const Rastreio& r = atual();
    // The label shows rich text, so the description is escaped; otherwise a "<" or "&" in it would
    // be read as markup.
    titulo_->setText(QStringLiteral("<b>%1</b> (QUADRO %2, valores em R$ %3)<br>%4<br>Valor impresso: <b>%5</b>")
                         .arg(r.celula.texto())
                         .arg(r.quadro)
                         .arg(r.divisor)
                         .arg(r.descricao.toHtmlEscaped(), valorBr(r.valorImpresso)));

    lancamentos_->setVisible(r.porLancamentos);
    // Sets the count before filling; rows left from a longer trace are dropped here.
    lancamentos_->setRowCount(int(r.lancamentos.size()));
    for (int i = 0; i < int(r.lancamentos.size()); ++i) {
        const Lancamento& l = r.lancamentos[size_t(i)];
        fillRow(lancamentos_, i,
                {l.data.toString(QStringLiteral("dd/MM/yyyy")), l.numeroMostrado(), l.conta, l.receita, l.funcao,
                 l.subfuncao, l.catec, l.fonte, l.vinculo, valorBr(l.debito), valorBr(l.credito),
                 l.entidade ? QString::number(*l.entidade) : QString(), l.etapa, valorBr(l.valor)},
                {1, 9, 10, 11, 13});
    }
    // Columns no entry fills (the expenditure codes of a revenue, the entity of a database
    // of one entity) are hidden.
    for (int c = 0; c < lancamentos_->columnCount(); ++c) {
        // Worked out again for every trace, since a column hidden for one may be filled in the
        // next. The scan of a column stops at its first text, and fillRow has set an item in every
        // cell, so item() is not null.
        bool vazia = true;
        for (int i = 0; i < lancamentos_->rowCount() && vazia; ++i)
            vazia = lancamentos_->item(i, c)->text().isEmpty();
        // With no rows every column would pass as empty; the row count test keeps the headings
        // visible then.
        lancamentos_->setColumnHidden(c, vazia && lancamentos_->rowCount() > 0);
    }
    lancamentos_->resizeColumnsToContents();

    fontes_->setVisible(!r.fontes.empty());
    fontes_->setRowCount(int(r.fontes.size()));
    for (int i = 0; i < int(r.fontes.size()); ++i) {
        const Fonte& f = r.fontes[size_t(i)];
        fillRow(fontes_, i, {f.celula.texto(), valorBr(f.valor), f.descricao}, {1});
    }
    fontes_->resizeColumnsToContents();

    formula_->setVisible(!r.formula.isEmpty());
    formula_->setText(QStringLiteral("Cálculo: ") + r.formula);
    QString resumo;
    // The entry sum is in reais, while the computed amount after it is in the statement's unit, so
    // with a divisor above 1 the two differ in scale.
    if (r.porLancamentos)
        resumo += QStringLiteral("Soma dos %1 lançamento(s): R$ %2.  ")
                      .arg(r.lancamentos.size())
                      .arg(valorBr(r.somaLancamentos));
    resumo += QStringLiteral("Calculado como o quadro arredonda: %1.  Confere com o valor impresso: %2.")
                  .arg(valorBr(r.valorCalculado), textoConfere(r));
    resumo_->setText(resumo);
    // Follows the same limit as volta(): going back needs at least two traces.
    voltar_->setEnabled(historico_.size() > 1);
}

}  // namespace velmora::trace
