#pragma once
// Banded report engine: a template (Template.h) run over in-memory tables gives a
// Document of pages (Document.h), which one painter function draws for the preview,
// the printer and the PDF file.
//
// ---------------------------------------------------------------------------------
// Usage
//
//   using namespace velmora::report;
//   Template t;
//   t.page = PageSetup::a4(/*landscape*/ true, 6.35);           // mm
//   t.pageHeader.height = 36.0;
//   t.pageHeader.add(Element::makeImage("logo", {18.5, 2.9, 18.0, 17.5}, "Logo", "LOGO"));
//   t.pageHeader.add(Element::makeField("clnt1", {42.1, 3.7, 150, 0}, "CLNT1",
//                                       FontSpec::of("Draft 10cpi", 12, true)))
//       .from("Cliente");                                        // another named table
//   t.pageHeader.add(Element::makeText("ppUnidade", {200, 23.5, 60.4, 0}, "R$ 1",
//                                      FontSpec::of("Roman 20cpi", 8), Qt::AlignRight));
//
//   Group& g = t.addGroup("QUADRO", "QUADRO");                   // bands "QUADROHeader"/"QUADROFooter"
//   g.newPage = true;                                            // g.keepTogether = true;
//   g.header.height = 5;
//   g.header.add(Element::makeSum("somaQ", {164.8, 0, 31, 0}, "ACUMULADO", "QUADRO",
//                                 FontSpec::of("Roman 20cpi", 8, true), Qt::AlignRight,
//                                 "#,0.00;-#,0.00"));            // the group's total, printed
//                                                                // ahead of its rows
//   t.detail.height = 4.0;
//   t.detail.add(Element::makeRect("zebra", {0, 0, 284.3, 4.0}, QColor(233, 233, 233), false));
//   t.detail.add(Element::makeField("titulo", {19.1, 0, 137.8, 4}, "TITULO"));
//   t.summary.add(Element::makeRegion("RegionAssinatura", {0, 5, 284, 25}, {
//       Element::makeHLine("ESQ_LINHA", 10, 10, 54.5),
//       Element::makeText("ESQ_NOME", {10, 11, 54.5, 0}, "", FontSpec::of("Times New Roman", 7),
//                         Qt::AlignHCenter) }));
//   t.pageFooter.height = 6;
//   t.pageFooter.add(Element::makeSystem("pagina", {200, 1, 84, 0}, SystemValue::PageNofM));
//
//   Report r(std::move(t));
//   r.setRows(&cdsQ1);                       // main rows, read with the table's own cursor
//   r.setDataSource("Cliente", &cliente);    // other tables: field texts read their current
//   r.setDataSource("Logo", &logo);          // record; sub-reports run over theirs
//   r.setBeforeRun([&](HookContext& c) { c.element("ppUnidade").text = unidade; });
//   r.setBeforePrint("detail", [](HookContext& c) {   // before every detail row
//       c.element("titulo").font.bold = !c.value("TITULO").toString().left(10).trimmed().isEmpty();
//       Element& z = c.element("zebra"); z.visible = !z.visible; });
//   r.findElement("ESQ_NOME")->text = "Fulano";    // lasting changes go to the template
//
//   Document doc = r.layout();               // pages of primitives (tests read these)
//   PagedDocument paged = r.layoutPaged();   // the same pages, read back one at a time:
//                                            // what every print uses (flat memory)
//   writePdf(doc, "/tmp/q1.pdf", {.title = "VORN", .author = "Tavrena"});  // or to a QIODevice
//   // screen and printer: ReportPreview / printDocument (ReportPreview.h, library
//   // velmora_report_widgets); anything else: paintPage(doc.pages[i], painter)
//
//   QByteArray bytes = r.layoutTemplate().save();    // JSON, for the layout table
//   r.setTemplate(Template::load(bytes));             // hooks stay attached (by name)
//
// Rules worth knowing:
// - Band names: "pageHeader", "detail", "summary", "pageFooter", "<group>Header",
//   "<group>Footer". Element names should be unique in a template (lookups take the
//   first); hooks change elements but must not add or remove any.
// - Hooks run on a working copy made at the start of each run, so a run never changes
//   the template: flip states (shading) start again from the template on every run.
//   Order: the before-run hook; then, in row order, group headers, detail, group
//   footers, summary; then page headers and footers page by page (cursor on the first,
//   respectively last, row of that page). Sub-report bands are named "<element>.<band>".
// - Sums are computed before anything prints: a Sum shows the total of its group's
//   rows (or of every row) in any group header or footer, the detail or the summary,
//   and restarts at each group break. In page headers and footers it prints nothing.
// - The main table's cursor walks the rows during a run (hooks may read the table
//   directly) and is put back where it was afterwards.
// - A band grows to fit its content (wrapped texts, regions, sub-reports); elements
//   below a growing element and overlapping it horizontally move down with it.
// - No rows: one page with the page header, the template's noDataText and the footer.
// - Bands never split: a band taller than a page runs past the page's end.
// - System texts (page N of M) print in the page header and footer only.
// - Painting, PDF export and wrapped-text measuring need a QGuiApplication (with
//   QT_QPA_PLATFORM=offscreen where there is no screen).
// ---------------------------------------------------------------------------------

#include "platform/report/DisplayFormat.h"
#include "platform/report/Document.h"
#include "platform/report/PagedDocument.h"
#include "platform/report/Template.h"

#include <QHash>
#include <QVariant>

#include <functional>
#include <memory>

class QIODevice;
class QPainter;

namespace velmora::ds {
class MemTable;
}

namespace velmora::report {

class RunState;

// What a hook sees: the working copy of the template and the current row.
class HookContext {
public:
    HookContext(RunState& run, Band* band, ds::MemTable* rows, int row, int page);

    Element& element(const QString& name);  // throws ReportError when absent
    Element* findElement(const QString& name);
    Band* band() const { return band_; }          // null in the before-run hook
    ds::MemTable* rows() const { return rows_; }  // the band's table (cursor on row())
    int row() const { return row_; }              // 0-based; -1 when none
    int pageNumber() const { return page_; }      // page headers/footers only; else 0
    QVariant value(const QString& field) const;   // current row; null when none

private:
    RunState& run_;
    Band* band_;
    ds::MemTable* rows_;
    int row_;
    int page_;
};

using Hook = std::function<void(HookContext&)>;

class Report {
public:
    Report();
    explicit Report(Template layoutTemplate);
    ~Report();
    Report(const Report&) = delete;
    Report& operator=(const Report&) = delete;

    Template& layoutTemplate() { return template_; }
    const Template& layoutTemplate() const { return template_; }
    void setTemplate(Template layoutTemplate) { template_ = std::move(layoutTemplate); }
    Element* findElement(const QString& name) { return template_.findElement(name); }

    // Tables are not owned and must outlive layout().
    void setRows(ds::MemTable* rows) { rows_ = rows; }
    ds::MemTable* rows() const { return rows_; }
    void setDataSource(const QString& name, ds::MemTable* table);

    void setBeforeRun(Hook hook) { beforeRun_ = std::move(hook); }
    void setBeforePrint(const QString& bandName, Hook hook);
    void clearHooks();

    // One run: hooks, sums, page breaks, page N of M. Throws ReportError.
    Document layout();

    // The same pages without holding them: one run (every hook once, from the template)
    // decides every page break, so "page N of M" is known, and leaves the pages in a
    // private temporary file, each read back when asked for (PagedDocument.h). Memory
    // stays flat whatever the number of rows.
    PagedDocument layoutPaged();

    // layoutPaged()'s pages handed to `sink` one at a time, with the page count.
    // Returns the page count.
    using PageSink = std::function<void(Page& page, int pageCount)>;
    int layoutPages(const PageSink& sink);

private:
    void requireRows() const;

    Template template_;
    ds::MemTable* rows_ = nullptr;
    QHash<QString, ds::MemTable*> sources_;  // keys in lower case
    Hook beforeRun_;
    QHash<QString, Hook> bandHooks_;  // keys in lower case
};

// ---- drawing ----

// The installed face used for a layout's family ("Roman 20cpi" -> a serif face, ...).
QString resolveFontFamily(const QString& family);

// Draws one page; the painter's origin is the sheet's top-left corner and its device's
// logical DPI sets the scale (a world transform set by the caller zooms everything).
void paintPage(const Page& page, QPainter& painter);

// The page as a picture, for previews and visual checks.
QImage renderPage(const Page& page, double dpi);

struct PdfOptions {
    QString title;
    QString author;
    QString creator = QStringLiteral("Velmora");
};

// Lays the report out and writes it page by page (Report::layoutPaged): flat memory,
// whatever the number of rows. Returns the page count. Throws ReportError when the file
// cannot be written.
int writePdf(Report& report, const QString& path, const PdfOptions& options = {});
int writePdf(Report& report, QIODevice& out, const PdfOptions& options = {});

// Paged pages, read back and painted one at a time.
void writePdf(const PagedDocument& doc, const QString& path, const PdfOptions& options = {});
void writePdf(const PagedDocument& doc, QIODevice& out, const PdfOptions& options = {});
QByteArray pdfBytes(const PagedDocument& doc, const PdfOptions& options = {});

// Writes every page, fonts embedded. Throws ReportError when the file cannot be written.
void writePdf(const Document& doc, const QString& path, const PdfOptions& options = {});
void writePdf(const Document& doc, QIODevice& out, const PdfOptions& options = {});
QByteArray pdfBytes(const Document& doc, const PdfOptions& options = {});

}  // namespace velmora::report
