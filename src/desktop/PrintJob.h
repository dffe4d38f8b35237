#pragma once
// One statement's report module run off the user-interface thread. The module, its
// Firebird attachment included, is created, used and destroyed on the job's own
// worker thread, so the window keeps painting while the statement is built; the
// steps that need the screen (wait form, preview, period check and publication) are
// handed back to the user-interface thread through the job's Client, in the module's
// own order.
//
//   PrintJob job(statementDef(5), params, client);   // client: a PrintJob::Client
//   job.start(request);          // returns at once; the client hears of the rest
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

    // The form around the job. prepare, applySignatures and addPages run on the worker
    // thread, with the module; the others on the user-interface thread.
    class Client {
    public:
        virtual ~Client() = default;
        // Once, after the module is made (footer label, header scope).
        virtual void prepare(statements::QuadroReport& module) = 0;
        // The stored signatures (statements::PrintSteps::applySignatures).
        virtual void applySignatures(statements::QuadroReport& module) = 0;
        // Pages after the statement's own (statements::PrintSteps::addPages).
        virtual void addPages(statements::QuadroReport& module, report::PagedDocument& doc) = 0;
        virtual void buildStarted() = 0;   // the wait form
        virtual void buildFinished() = 0;  // also after a failure or a cancel
        // The modal preview; the job waits until it returns.
        virtual void showPreview(const report::PagedDocument& doc, const report::PdfOptions& options) = 0;
        // The period check and publication, after the preview, when a period was chosen.
        // The module's thread waits meanwhile, so the module may print again (printRun,
        // the publication's PDF); its attachment is the worker's and is not used here.
        virtual void publish(statements::QuadroReport& module, const statements::PublicationRequest& publication) = 0;
        virtual void printDone(const Result& result) = 0;
        // Which of several default layouts to print with; no answer cancels the print.
        virtual std::optional<std::size_t> askLayout(const std::vector<layouts::LayoutRow>& rows) = 0;
        // The module's one-line notice (another program's default layout was not used).
        virtual void showNotice(const QString& line) = 0;
    };

    PrintJob(const statements::StatementDef& def, fb::ConnectParams params, Client& client, QObject* parent = nullptr);
    ~PrintJob() override;

    const statements::StatementDef& def() const { return *def_; }
    bool busy() const { return busy_; }
    int prints() const { return prints_; }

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
    class Steps;
    void run(const statements::StatementRequest& request);
    void callGui(const std::function<void()>& fn);
    void postGui(std::function<void()> fn);
    void runOnWorker(const std::function<void()>& fn);
    void signalCancel();
    void setBuilding(bool building);

    const statements::StatementDef* def_;
    Client* client_;
    QThread thread_;
    QObject* worker_ = nullptr;                         // lives on thread_
    std::unique_ptr<Steps> steps_;                      // used on thread_ only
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
