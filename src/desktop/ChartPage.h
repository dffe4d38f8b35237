#pragma once
// The 15 % chart's page after a printed statement, when the request form asked for it:
// Quadro 5 at the end of each period of the request's kind up to the chosen one. The
// page is made once per print and reused by the publication's print of the same build.

#include "platform/report/PagedDocument.h"
#include "statements/print/QuadroReport.h"

#include <QString>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace velmora::desktop {

class ChartPage {
public:
    // Before each print (user-interface thread): whether the page is wanted, and for
    // which periods; forgets the page of the previous print.
    void request(bool wanted, int periodKind, const QString& referencePeriod, int exercicio);

    // The report module's addPages step. Runs where the module prints (its worker
    // thread, or the user-interface thread for the publication); the chart itself is
    // drawn on the user-interface thread.
    void addTo(statements::QuadroReport& module, report::PagedDocument& doc);

private:
    std::mutex mutex_;
    bool wanted_ = false;
    int kind_ = 0;
    int ate_ = 0;
    int exercicio_ = 0;
    std::optional<report::Page> page_;
};

}  // namespace velmora::desktop
