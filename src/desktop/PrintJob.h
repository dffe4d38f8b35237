#pragma once
// One statement's report module run off the user-interface thread. The module, its
// Firebird attachment included, is created, used and destroyed on the job's own
// worker thread, so the window keeps painting while the statement is built; the
// steps that need the screen (wait form, preview, period check and publication) are
// handed back to the user-interface thread through the callbacks below, in the
// module's own order.
//
//   PrintJob job(statementDef(5), params);
//   job.onPreview = [](const report::PagedDocument& d, const report::PdfOptions& o) { ...modal... };
//   job.onDone = [](const PrintJob::Result& r) { ... };
//   job.start(request);          // returns at once
//   job.cancel();                // while the wait form shows: stops the running query

#include "platform/firebird/Firebird.h"
#include "platform/report/Report.h"
#include "statements/StatementRegistry.h"
#include "statements/StatementRequest.h"
#include "statements/print/QuadroReport.h"

#include <QObject>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace velmora::desktop {

class PrintJob : public QObject {
    Q_OBJECT
public:
    enum class Outcome {
        Printed,    // built and previewed (and the period check and publication ran)
        Refused,    // the journal does not reach the end month
        Cancelled,  // the user stopped the build; nothing was shown
        Failed,     // `error` says why
    };
    struct Result {
        Outcome outcome = Outcome::Printed;
        QString refusalMessage;  // the message a refusal tells (Quadro 5); empty when silent
        std::exception_ptr error;
    };

    // `setup` runs once on the worker thread after the module is made (footer label,
    // header scope, signature hook).
    PrintJob(const statements::StatementDef& def, fb::ConnectParams params,
             const std::function<void(statements::QuadroReport&)>& setup = {}, QObject* parent = nullptr);
    ~PrintJob() override;

    const statements::StatementDef& def() const { return *def_; }
    bool busy() const { return busy_; }
    int prints() const { return prints_; }

    // Called on the user-interface thread.
    std::function<void()> onBuildStarted;   // the wait form
    std::function<void()> onBuildFinished;  // also after a failure or a cancel
    // The modal preview; the job waits until it returns.
    std::function<void(const report::PagedDocument&, const report::PdfOptions&)> onPreview;
    // The period check and publication, after the preview, when a period was chosen.
    // The module's thread waits meanwhile, so the module may print again (printRun,
    // the publication's PDF); its attachment is the worker's and is not used here.
    std::function<void(statements::QuadroReport&, const statements::PublicationRequest&)> onPublish;
    std::function<void(const Result&)> onDone;
    // Which of several default layouts to print with; unset: the newest. No answer
    // cancels the print.
    std::function<std::optional<std::size_t>(const std::vector<layouts::LayoutRow>&)> onChooseLayout;
    // The module's one-line notice (another program's default layout was not used).
    std::function<void(const QString&)> onNotice;

    // Starts a print; ignored while one runs. Returns whether it started.
    bool start(const statements::StatementRequest& request);
    // Stops the build that is running: its query is cancelled on the server and the
    // attachment is dropped (the next print attaches again). No effect before the
    // build has started or once the preview is up.
    void cancel();

    // The module while its preview shows (its worker waits meanwhile), else null: what
    // the preview's texts were printed from (layout, rows, the build's inputs).
    statements::QuadroReport* previewing() const { return previewing_; }

    // Runs `fn` with the module on the worker thread and waits for it; not while busy.
    void withReport(const std::function<void(statements::QuadroReport&)>& fn);

private:
    void run(const statements::StatementRequest& request);
    void callGui(const std::function<void()>& fn);
    void postGui(std::function<void()> fn);
    void runOnWorker(const std::function<void()>& fn);
    void signalCancel();

    const statements::StatementDef* def_;
    QThread thread_;
    QObject* worker_ = nullptr;                         // lives on thread_
    std::unique_ptr<statements::QuadroReport> report_;  // touched on thread_ only

    std::mutex mutex_;
    fb::Attachment* attachment_ = nullptr;  // under mutex_
    bool building_ = false;                 // under mutex_
    std::atomic<bool> cancelRequested_{false};
    std::atomic<bool> running_{false};  // set by the worker while a print runs
    bool busy_ = false;                 // user-interface thread
    QTimer cancelAgain_;                // user-interface thread
    int prints_ = 0;
    statements::QuadroReport* previewing_ = nullptr;  // set by the worker around the preview
};

}  // namespace velmora::desktop
