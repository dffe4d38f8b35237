/*
 * Builds one chart page and appends it to a printed statement. request() stores the choice under
 * the mutex and drops the old page; addTo() then reads the data, has the chart drawn, keeps the
 * page and appends it. The two may run on different threads, so the fields are touched only while
 * the mutex is held. request() has to come before the print it concerns.
 */
#include "desktop/ChartPage.h"

#include "chart/MinimumChart.h"
#include "chart/MinimumSeries.h"
#include "statements/StatementRequest.h"

#include <QCoreApplication>
#include <QThread>

namespace velmora::desktop {

using namespace velmora::statements;

void ChartPage::request(bool wanted, int periodKind, const QString& referencePeriod, int exercicio)
{
    const std::lock_guard lock(mutex_);
    wanted_ = wanted && !referencePeriod.isEmpty();
    kind_ = periodKind;
    // indexOf counts from 0 and gives -1 for a period that is not in the list. The third period
    // therefore becomes 3, and an unknown one becomes 0, which addTo() refuses.
    ate_ = int(referencePeriodItems(periodKind).indexOf(referencePeriod)) + 1;
    exercicio_ = exercicio;
    page_.reset();
}

void ChartPage::addTo(QuadroReport& module, report::PagedDocument& doc)
{
    std::unique_lock lock(mutex_);
    if (!wanted_ || ate_ <= 0 || !module.def().chartPage || doc.pageCount() == 0)
        return;
    if (!page_) {
        const auto periodos = chart::periodosAte(kind_, ate_, exercicio_);
        const QString titulo = chart::tituloGrafico(module.pdfOptions().author, exercicio_);
        // The lock is released before the query and the drawing. A worker that held it while
        // waiting for the user-interface thread would deadlock if that thread were inside
        // request(), waiting for the same mutex.
        lock.unlock();
        const auto serie = chart::serieMinimo(module.connection(), periodos, module.quadroParams().divisor,
                                              module.quadroParams().entidade);
        const QSizeF folha = doc.pageSizeMm(0);
        report::Page page;
        // Qt Charts draws with the widgets' machinery, which belongs to the screen's thread.
        auto draw = [&] { page = chart::paginaGrafico(serie, titulo, folha); };
        QCoreApplication* app = QCoreApplication::instance();
        if (!app || QThread::currentThread() == app->thread())
            draw();
        else
            QMetaObject::invokeMethod(app, draw, Qt::BlockingQueuedConnection);
        lock.lock();
        page_ = std::move(page);
    }
    doc.append(*page_);
}

}  // namespace velmora::desktop
