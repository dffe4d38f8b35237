#pragma once
// The four built-in layouts of the health statements, as report-engine templates (the
// form the layout manager stores), and the before-print hooks that go with them.
//
// Names the modules and the signature step rely on: the header texts "ppPeriodo" and
// "ppUnidade", the footer text "ppLabelVersao", the summary region "RegionAssinatura"
// with ESQ_/CEN_/DIR_ LINHA, NOME, CPF and CARGO, Quadro 2's "ppLblTitulo" and Quadro 3's
// shading rectangle "shpZebra". Header data come from the tables "Cliente" (CLNT1,
// ENDERE, CGC, MEXER) and "Logotipo" (LOGO); Quadro 5's boxes from "Q5A" and "Q5B".

#include "platform/report/Document.h"
#include "platform/report/Report.h"
#include "statements/StatementRegistry.h"
#include "statements/StatementRequest.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace velmora::statements {

namespace print {

inline const QString kAmountFormat = QStringLiteral("#,0.00;-#,0.00");
inline const QString kPercentFormat = QStringLiteral("0.00 %");

// Names of the report's tables.
inline const QString kCliente = QStringLiteral("Cliente");
inline const QString kLogotipo = QStringLiteral("Logotipo");
inline const QString kQ5A = QStringLiteral("Q5A");
inline const QString kQ5B = QStringLiteral("Q5B");

// The twelve signature objects, left, centre, right; each side LINHA, NOME, CPF, CARGO.
const QStringList& signatureObjects();

report::Template quadro1(const StatementDef& def);
report::Template quadro2(const StatementDef& def);
report::Template quadro3(const StatementDef& def);
report::Template quadro5(const StatementDef& def);
// The built-in layout of a statement, with its registry texts.
report::Template builtIn(const StatementDef& def);
// The same by number; throws Error (InvalidInput) for a number that is not a statement.
report::Template builtIn(int quadro);

// The unit caption (statements::unitCaption).
QString unitLabel(MoneyUnit unit);

// "Período: " + start + "  até  " + end, as dd/mm/yyyy.
QString periodLabel(const QDate& start, const QDate& end);

// Whether a Quadro 1 row prints bold: its title's first ten characters are not all blanks.
bool boldTitle(const QString& titulo);

// Attaches the statement's hooks to a report holding its layout: the unit label before
// every run (read from `unit` at run time), Quadro 1's bold rule, Quadro 2's
// section title and Quadro 3's alternating shading.
void attachHooks(int quadro, report::Report& report, std::function<MoneyUnit()> unit);

// The result-table cell a printed text shows: the table by its result name
// ("QUADRO5A"), the 0-based row and the field. Nothing for a text that is not a row's
// field (titles, sums, page numbers, the header's client data).
struct DataCell {
    QString table;
    int row = -1;
    QString field;
};
std::optional<DataCell> dataCell(const StatementDef& def, const report::Template& layout,
                                 const report::Primitive& text);

// ---- stored layouts ----
// A statement's layouts in RB_RELATORIOS: FORMULARIO is the statement's report module
// ("DMQUADROSAUDE1"), COMPONENTE the report ("PPRELATORIO").
QString layoutForm(int quadro);
inline const QString kLayoutComponent = QStringLiteral("PPRELATORIO");
// The file name a layout dropped into the layout folders is imported under.
QString layoutFileName(int quadro);

// Elements the module and its hooks fill or change: a layout without one of them
// cannot print the statement.
QStringList requiredElements(int quadro);
// Fixed texts the audit court expects on the statement (titles, annex, period, unit).
QStringList courtTexts(const report::Template& layout);
// Throws report::ReportError naming what a layout lacks to print statement `quadro`.
void checkLayout(int quadro, const report::Template& layout);

}  // namespace print

}  // namespace velmora::statements
