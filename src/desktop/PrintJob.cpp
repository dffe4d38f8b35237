#include "desktop/PrintJob.h"

#include <QMetaObject>

namespace velmora::desktop {

using namespace velmora::statements;

namespace {

// Runs `fn` on the thread of `target` and waits; an exception reaches the caller.
void invokeAndWait(QObject* target, const std::function<void()>& fn)
{
    std::exception_ptr error;
    QMetaObject::invokeMethod(
        target,
        [&] {
            try {
                fn();
            } catch (...) {
                error = std::current_exception();
            }
        },
        Qt::BlockingQueuedConnection);
    if (error)
        std::rethrow_exception(error);
}

// Thrown on the worker when a cancel arrived too late to stop a query: the finished
// build is thrown away instead of being shown.
struct BuildCancelled {};

}  // namespace

// The module's steps on the worker thread: the form's own, and the layout choice and
// notice carried over to the user-interface thread.
class PrintJob::Steps : public PrintSteps {
public:
    explicit Steps(PrintJob& job) : job_(job) {}

    std::size_t chooseLayout(const std::vector<layouts::LayoutRow>& rows) override
    {
        std::optional<std::size_t> chosen;
        job_.callGui([&] { chosen = job_.client_->askLayout(rows); });
        if (!chosen)
            throw BuildCancelled{};
        return *chosen;
    }
    void notice(const QString& line) override
    {
        job_.postGui([&job = job_, line] { job.client_->showNotice(line); });
    }
    void applySignatures(QuadroReport& module) override { job_.client_->applySignatures(module); }
    void addPages(QuadroReport& module, report::PagedDocument& doc) override { job_.client_->addPages(module, doc); }

private:
    PrintJob& job_;
};

PrintJob::PrintJob(const StatementDef& def, fb::ConnectParams params, Client& client, QObject* parent)
    : QObject(parent), def_(&def), client_(&client), steps_(std::make_unique<Steps>(*this))
{
    thread_.setObjectName(QStringLiteral("velmora-quadro%1").arg(def.numero));
    worker_ = new QObject;
    worker_->moveToThread(&thread_);
    connect(&thread_, &QThread::finished, worker_, &QObject::deleteLater);
    thread_.start();
    // A cancel that reaches the engine between two of the build's calls can be lost
    // when the next statement starts; it is repeated until the build has ended.
    cancelAgain_.setInterval(200);
    connect(&cancelAgain_, &QTimer::timeout, this, &PrintJob::signalCancel);
    runOnWorker([this, &def, &params] {
        report_ = std::make_unique<QuadroReport>(def, std::move(params));
        report_->setSteps(steps_.get());
        client_->prepare(*report_);
    });
}

PrintJob::~PrintJob()
{
    // A print still running (the program is closing) is stopped, and must not wait
    // for a preview that will never be answered.
    cancelRequested_ = true;
    while (running_) {
        signalCancel();
        QThread::msleep(50);
    }
    // The attachment goes with the module, on the thread that made it.
    runOnWorker([this] { report_.reset(); });
    thread_.quit();
    thread_.wait();
}

void PrintJob::runOnWorker(const std::function<void()>& fn)
{
    invokeAndWait(worker_, fn);
}

void PrintJob::withReport(const std::function<void(QuadroReport&)>& fn)
{
    if (busy_)
        return;
    runOnWorker([this, &fn] { fn(*report_); });
}

void PrintJob::callGui(const std::function<void()>& fn)
{
    invokeAndWait(this, fn);
}

void PrintJob::postGui(std::function<void()> fn)
{
    QMetaObject::invokeMethod(this, std::move(fn), Qt::QueuedConnection);
}

bool PrintJob::start(const StatementRequest& request)
{
    if (busy_)
        return false;
    busy_ = true;
    cancelRequested_ = false;
    QMetaObject::invokeMethod(
        worker_, [this, request] { run(request); }, Qt::QueuedConnection);
    return true;
}

void PrintJob::cancel()
{
    {
        const std::lock_guard lock(mutex_);
        if (!building_)
            return;
        cancelRequested_ = true;
    }
    signalCancel();
    cancelAgain_.start();
}

void PrintJob::signalCancel()
{
    const std::lock_guard lock(mutex_);
    if (building_ && attachment_)
        attachment_->cancel();
    else if (QThread::currentThread() == thread())
        cancelAgain_.stop();
}

void PrintJob::setBuilding(bool building)
{
    {
        const std::lock_guard lock(mutex_);
        building_ = building;
    }
    postGui([this, building] { building ? client_->buildStarted() : client_->buildFinished(); });
}

void PrintJob::run(const StatementRequest& request)
{
    running_ = true;
    Result result;
    QuadroReport& report = *report_;
    fb::Attachment* attachment = nullptr;
    try {
        attachment = &report.connection();
        {
            const std::lock_guard lock(mutex_);
            attachment_ = attachment;
        }
        if (report.build(request, {[this] { setBuilding(true); }, [this] { setBuilding(false); }})) {
            report.print(request, [this, &report](const report::PagedDocument& doc, const report::PdfOptions& options) {
                if (cancelRequested_)
                    throw BuildCancelled{};
                callGui([&] {
                    struct Clear {
                        QuadroReport*& shown;
                        ~Clear() { shown = nullptr; }
                    } clear{previewing_};
                    previewing_ = &report;
                    client_->showPreview(doc, options);
                });
            });
            if (!request.referencePeriod.isEmpty()) {
                const PublicationRequest publication = publicationRequest(*def_, request);
                callGui([&] { client_->publish(report, publication); });
            }
            result.outcome = Outcome::Printed;
        } else {
            result.outcome = Outcome::Refused;
            result.refusalMessage = report.refusalMessage();
        }
    } catch (const BuildCancelled&) {
        result.outcome = Outcome::Cancelled;
    } catch (...) {
        result.outcome = cancelRequested_ ? Outcome::Cancelled : Outcome::Failed;
        if (result.outcome == Outcome::Failed)
            result.error = std::current_exception();
    }
    {
        const std::lock_guard lock(mutex_);
        attachment_ = nullptr;
        building_ = false;
    }
    // After a cancel or a failure the attachment may hold a pending cancel or a dead
    // network link: the next print starts on a fresh one.
    if (attachment && result.outcome != Outcome::Printed && result.outcome != Outcome::Refused)
        *attachment = fb::Attachment();
    running_ = false;
    postGui([this, result] {
        cancelAgain_.stop();
        busy_ = false;
        ++prints_;
        client_->printDone(result);
    });
}

}  // namespace velmora::desktop
