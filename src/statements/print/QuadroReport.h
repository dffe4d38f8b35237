#pragma once
// The printed health statement, without widgets: one class for the four Quadros,
// told apart by their registry entry. It owns its database connection, the
// statement's result tables and the report. The build comes first (build, or tables
// built elsewhere handed to adopt); print lays the built tables out for the request and
// hands the pages to a device (the preview of the desktop program, a PDF file).
//
//   QuadroReport q3(statementDef(3), connectParams);
//   q3.versionLabel().text += version::versionLabelSuffix(mexer);
//   const StatementRequest request{{2025, 1, 1}, {2025, 3, 31}, MoneyUnit::Mil};
//   if (!q3.build(request))
//       ...refused: the journal does not reach March (refusalMessage() for Quadro 5)
//   q3.print(request, statements::pdfFile("/tmp/quadro3.pdf"));
//
// What the program around adds (the layout choice, signatures, pages after the
// statement's own) comes through one PrintSteps object; without one the newest default
// layout prints and the signature blocks are hidden, as with no stored signature settings.

#include "layouts/LayoutStore.h"
#include "platform/dataset/MemTable.h"
#include "platform/firebird/Firebird.h"
#include "platform/report/Report.h"
#include "statements/QuadroParams.h"
#include "statements/StatementBuild.h"
#include "statements/StatementRegistry.h"
#include "statements/StatementRequest.h"
#include "statements/print/Layouts.h"

#include <QDate>
#include <QString>

#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

namespace velmora::statements {

// Where a finished print run goes; its pages are read back one at a time. Throws on failure.
using PrintDevice = std::function<void(const report::PagedDocument&, const report::PdfOptions&)>;

// A PDF file, written completely or not at all (the file appears when it is whole).
PrintDevice pdfFile(const QString& path);

// The values the publication step hands to the portal, plus the request whose period
// the check compares.
struct PublicationRequest {
    QString entidade;  // empty: the company of the client record
    QString sigla;
    QString titulo;
    QString periodo;  // the reference-period item
    QString grupo = QStringLiteral("PRESTACAO");
    QString subgrupo = QStringLiteral("RELPRESTACAO");
    QString item = QStringLiteral("Anexos da Saúde - Audesp");
    StatementRequest request;
};

// Publication values of a statement for a request.
PublicationRequest publicationRequest(const StatementDef& def, const StatementRequest& request);

class QuadroReport;

// What the program around a report module adds to its prints. Each step has the
// behaviour of a module left alone.
class PrintSteps {
public:
    virtual ~PrintSteps() = default;
    // Which of several default layouts of ours prints (an index into `rows`); may throw
    // to cancel the print. Default: the newest.
    virtual std::size_t chooseLayout(const std::vector<layouts::LayoutRow>& rows);
    // One line, once per print, when a default stored layout was made by another program
    // and so was not used. Default: not told.
    virtual void notice(const QString& line);
    // The stored signature settings applied to the module's signature objects. Default:
    // the blocks hidden.
    virtual void applySignatures(QuadroReport& module);
    // Pages after the statement's own on every print run (the 15 % chart after Quadro 5):
    // preview, paper, PDF and publication alike. Default: none.
    virtual void addPages(QuadroReport& module, report::PagedDocument& doc);
};

// Loads the report header's client and logo rows ("select * from CADCLI" / "select *
// from LOGO", scoped to the entity's database number `db` when it is not negative).
// The desktop program hands in the year database's tables instead.
void loadHeaderTables(fb::Attachment& conexao, ds::MemTable& cliente, ds::MemTable& logo, int db = -1);

class QuadroReport {
public:
    QuadroReport(const StatementDef& def, fb::ConnectParams params);
    ~QuadroReport();
    QuadroReport(const QuadroReport&) = delete;
    QuadroReport& operator=(const QuadroReport&) = delete;

    const StatementDef& def() const { return *def_; }
    int quadro() const { return def_->numero; }

    // The program's steps (not owned; must outlive the module); null: the defaults.
    void setSteps(PrintSteps* steps) { steps_ = steps ? steps : &defaultSteps_; }

    // The stored default layout (loadDefaultLayout), then the statement's shared steps
    // (journal check, revenue-code refresh, build) for the request into the module's
    // tables, with `hooks` around the refresh and the build. False when the journal check
    // refused it; database errors propagate after the closing hook.
    bool build(const StatementRequest& request, const BuildHooks& hooks = {});
    // The stored default layout over tables built elsewhere for the request with `params`
    // (the inputs that build returned).
    void adopt(const StatementRequest& request, StatementTables tables, const QuadroParams& params);
    // Lays the built tables out for the request (period and unit labels, the signature
    // step) and runs the print to `device`; returns the pages printed.
    report::PagedDocument print(const StatementRequest& request, const PrintDevice& device);

    // The journal-check message after a refusal the statement tells (Quadro 5); empty otherwise.
    const QString& refusalMessage() const { return refusalMessage_; }

    // The module's own connection, attached at its first use.
    fb::Attachment& connection();

    // The result tables of the last build, and the one the detail band runs over.
    StatementTables& tables() { return tables_; }
    ds::MemTable& rows() { return tables_.table(def_->printRows); }

    report::Report& report() { return report_; }
    report::Element& periodLabel();
    report::Element& unitLabel();
    report::Element& versionLabel();

    // The builder inputs of the last build.
    const QuadroParams& quadroParams() const { return params_; }

    // The money unit the unit label shows; build, adopt and print take the request's.
    MoneyUnit unit = MoneyUnit::Real;

    // One print run of the report as it stands (rows of the last build) to the device,
    // followed by the steps' extra pages. Returns the pages that were printed.
    report::PagedDocument printRun(const PrintDevice& device);
    // The pages of a run, printed nowhere: all in memory, or read back as needed.
    report::Document layout();
    report::PagedDocument layoutPaged();
    report::PdfOptions pdfOptions();

    // Header rows: tables of the caller (not owned), or null to have this module load
    // its own through its connection before every run, scoped to `db` when not negative.
    void setHeaderTables(ds::MemTable* cliente, ds::MemTable* logo);
    int db = -1;
    // A shared database built for every entity (db -1): the consolidated statement.
    bool baseCompartilhada = false;

    // The stored layouts of this statement, on the module's connection.
    layouts::LayoutStore layoutStore();
    // Puts the stored default layout of ours (or, when there is none, the built-in one) in
    // the report; build and adopt do it first; another program's default is skipped and
    // told through the steps' notice. The texts the module fills carry over. Throws
    // report::ReportError for a stored layout that is broken or cannot print the statement.
    void loadDefaultLayout();
    // Replaces the report's layout after checking that it can print the statement.
    void useLayout(report::Template layout);
    // The signature step of print: the steps' stored signatures, or the blocks hidden.
    void signatureStep();
    // Whether the last loadDefaultLayout found a stored layout.
    bool storedLayoutLoaded() const { return storedLayoutLoaded_; }
    // Hides the signature blocks (what a module without stored signature settings prints).
    void hideSignatures();

private:
    void prepareHeader();
    void bindTables();

    const StatementDef* def_;
    fb::ConnectParams connectParams_;
    fb::Attachment conn_;
    StatementTables tables_;
    report::Report report_;
    QuadroParams params_;
    QString refusalMessage_;
    ds::MemTable ownCliente_;
    ds::MemTable ownLogo_;
    ds::MemTable* cliente_ = nullptr;
    ds::MemTable* logo_ = nullptr;
    bool storedLayoutLoaded_ = false;
    PrintSteps defaultSteps_;
    PrintSteps* steps_ = &defaultSteps_;
};

}  // namespace velmora::statements
