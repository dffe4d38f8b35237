#pragma once
// The printed health statement, without widgets: one class for the four Quadros,
// told apart by their registry entry. It owns its database connection, the
// statement's result tables and the report, and print() builds the statement and
// prints it to the device it was given (the preview of the desktop program, a PDF file).
//
//   QuadroReport q3(statementDef(3), connectParams);
//   q3.device = statements::pdfFile("/tmp/quadro3.pdf");
//   q3.versionLabel().text += version::versionLabelSuffix(mexer);
//   q3.unitIndex = 1;                                    // R$ 1000
//   if (!q3.print("01/01/2025", "31/03/2025", {2025, 1, 1}, {2025, 3, 31}, true, "", 0))
//       ...refused: the journal does not reach March (refusalMessage() for Quadro 5)
//
// Steps of print, in order: the stored default layout (loadDefaultLayout), the journal check, the wait hooks around the revenue-code
// refresh and the build (the statement's shared steps), the period label, the
// signature step, the print run (the unit label is set at the start of every run),
// and, when a reference period was chosen, the publication step. The signature and
// publication steps are hooks; without a signature hook the signature blocks are hidden,
// as with no stored signature settings.

#include "layouts/LayoutStore.h"
#include "platform/dataset/MemTable.h"
#include "platform/firebird/Firebird.h"
#include "platform/report/Report.h"
#include "statements/QuadroParams.h"
#include "statements/StatementRegistry.h"
#include "statements/StatementRequest.h"
#include "statements/print/Layouts.h"

#include <QDate>
#include <QString>

#include <functional>
#include <memory>

namespace velmora::statements {

// Where a finished print run goes; its pages are read back one at a time. Throws on failure.
using PrintDevice = std::function<void(const report::PagedDocument&, const report::PdfOptions&)>;

// A PDF file, written completely or not at all (the file appears when it is whole).
PrintDevice pdfFile(const QString& path);

// The values the publication step hands to the portal (YearDatabase.SALVA_WEB), plus what the
// period check needs before it.
struct PublicationRequest {
    QString Entidade;  // empty: the company of the client record
    QString SIGLA;
    QString Titulo;
    QString PERIODO;  // the reference-period item, MesRef
    QString PGRUPO = QStringLiteral("PRESTACAO");
    QString PSUBGRUPO = QStringLiteral("RELPRESTACAO");
    QString ITEM = QStringLiteral("Anexos da Saúde - Audesp");
    int PeriodoSelc = 0;
    QString dataIniText;
    QString dataFimText;
};

// Publication values of a statement for a request.
PublicationRequest publicationRequest(const StatementDef& def, const QString& MesRef, int PeriodoSelc,
                                      const QString& dataIniText, const QString& dataFimText);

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

    // Money unit chosen by the caller before print: 0 R$ 1, otherwise R$ 1000.
    int unitIndex = 0;

    // False when the statement was refused by the journal check; database errors
    // propagate after the wait hook has been closed.
    bool print(const QString& dataIniText, const QString& dataFimText, const QDate& dataIniDate,
               const QDate& dataFimDate, bool imprimir, const QString& mesRef, int periodoSelc);
    // The same from a request, whose unit it takes.
    bool print(const StatementRequest& request);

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

    // One print run of the report as it stands (rows of the last build) to the device,
    // followed by the pages of `extraPages`; the unit label follows unitIndex. Returns
    // the pages that were printed.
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
    // the report; print does it first; another program's default is skipped and told
    // through `notice`. The texts the module fills carry over. Throws
    // report::ReportError for a stored layout that is broken or cannot print the statement.
    void loadDefaultLayout();
    // Replaces the report's layout after checking that it can print the statement.
    void useLayout(report::Template layout);
    // The signature step of print: the hook's stored signatures, or the blocks hidden.
    void signatureStep();
    // Whether the last loadDefaultLayout found a stored layout.
    bool storedLayoutLoaded() const { return storedLayoutLoaded_; }
    // Picks among several default layouts of ours; unset: the newest.
    layouts::LayoutChooser chooseLayout;
    // Told once per print, in one line, when a default stored layout was made by another
    // program and so was not used (standard error, the desktop's status line).
    std::function<void(const QString&)> notice;

    // Where the print run goes.
    PrintDevice device;
    // Shown around the build (the wait form); the closing call also follows a failure.
    std::function<void()> showWait;
    std::function<void()> closeWait;
    // The stored signature settings applied to this module's signature objects.
    std::function<void(QuadroReport&)> applySignatures;
    // Pages added after the statement's own on every print run (the 15 % chart after
    // Quadro 5): preview, paper, PDF and publication alike.
    std::function<void(QuadroReport&, report::PagedDocument&)> extraPages;
    // Period check and publication; called when printing with a reference period.
    std::function<void(QuadroReport&, const PublicationRequest&)> publish;

private:
    void hideSignatures();
    void prepareHeader();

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
};

}  // namespace velmora::statements
