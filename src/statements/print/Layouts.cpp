/*
 * Builds the default printed layouts of statements 1, 2, 3 and 5 and holds the rules by which a
 * replacement layout is accepted and brought to life. The quadroN functions assemble a Template
 * from shared helpers for header, titles, footer, amount columns and signatures, with positions
 * written out in millimetres. The table in printRule ties a statement number to its layout
 * function, its row or group hook and the element names that hook touches, and builtIn,
 * attachHooks and requiredElements all read it. Element names are therefore the contract: hooks,
 * checkLayout, courtTexts and dataCell find elements by name, so renaming one in a layout means
 * renaming it there too.
 */
#include "statements/print/Layouts.h"

#include "statements/StatementRequest.h"

#include <stdexcept>
#include <vector>

namespace velmora::statements {

using report::Band;
using report::Element;
using report::FontSpec;
using report::Group;
using report::Template;

namespace print {

namespace {

// Printer faces of the layouts; the engine maps them to installed ones.
const QString kRoman = QStringLiteral("Roman 20cpi");
const QString kDraft = QStringLiteral("Draft 10cpi");

// The size given here also drives vertical spacing: addTitles reads sizePt back from the font to
// place the rule under a title line.
FontSpec roman(double pt, bool bold = false, bool italic = false)
{
    return FontSpec::of(kRoman, pt, bold, italic);
}

// Passed as the optional last argument of makeHLine for the heavier rules under group titles;
// rules drawn without it take that function's default weight.
constexpr double kThickPt = 1.5;
// The annex label, period and unit share this width and are anchored to the right end of the span,
// so they stay flush with the rules whatever the statement's width.
constexpr double kRightColumnWidth = 75.0;

// Horizontal extent of a statement's rules and right header column (mm from the margin).
struct Span {
    // Both ends are positions, not a position and a length: quadro1 has to write its right end as
    // 18.8 + 241.6 = 260.4.
    double left;
    double right;
    double width() const { return right - left; }
};

// Entity block, annex label, period and unit, shared by the four headers. The title
// lines, which differ, are added by each layout.
void addFrameHeader(Band& header, Span span, const QString& annexLabel)
{
    // For quadro1 this is 260.4 - 75 = 185.4. It must stay right of 127.2, where dbMEXER ends,
    // because the period is printed at almost the same height as that field.
    const double colLeft = span.right - kRightColumnWidth;
    header.add(
        Element::makeImage(QStringLiteral("imgLogo"), {18.5, 2.9, 18.0, 17.5}, kLogotipo, QStringLiteral("LOGO")));
    // The name may run to the right end of the span because nothing else stands at its height. The
    // address below it shares its height with the annex label, so it stops 2 mm short of the right
    // column. Fields marked with from(kCliente) read the client table instead of the printed rows,
    // which is why dataCell leaves them out.
    header.add(Element::makeField(QStringLiteral("dbCLNT1"), {42.1, 3.7, span.right - 42.1, 0}, QStringLiteral("CLNT1"),
                                  FontSpec::of(kDraft, 12, true))
                   .from(kCliente));
    header.add(Element::makeField(QStringLiteral("dbENDERE"), {42.1, 9.8, colLeft - 42.1 - 2.0, 0},
                                  QStringLiteral("ENDERE"), roman(8))
                   .from(kCliente));
    header.add(
        Element::makeField(QStringLiteral("dbCGC"), {42.1, 15.6, 83.3 - 42.1, 0}, QStringLiteral("CGC"), roman(8))
            .from(kCliente));
    // This caption and the fields beside it join edge to edge, 42.1 to 83.3, 83.3 to 107.2 and
    // 107.2 to 127.2, so widening one means moving the next.
    header.add(Element::makeText(QStringLiteral("lblExercicio"), {83.3, 15.6, 107.2 - 83.3, 0},
                                 QStringLiteral("Saúde Exercício:"), roman(8)));
    header.add(Element::makeField(QStringLiteral("dbMEXER"), {107.2, 15.6, 20.0, 0}, QStringLiteral("MEXER"), roman(8))
                   .from(kCliente));
    header.add(Element::makeText(QStringLiteral("lblAnexo"), {colLeft, 9.8, kRightColumnWidth, 0}, annexLabel,
                                 FontSpec::of(QStringLiteral("Courier New"), 8), Qt::AlignRight));
    // Holds only the bare caption here; periodLabel builds the full text with both dates.
    // requiredElements lists the name, so an imported layout has to keep it.
    header.add(Element::makeText(QStringLiteral("ppPeriodo"), {colLeft, 15.9, kRightColumnWidth, 0},
                                 QStringLiteral("Período:"), roman(9), Qt::AlignRight));
    // The real unit is written over this text by attachHooks just before a run. At 23.5 it lies
    // below the first title rule and beside the first title line, which works because that title
    // is centred and short enough not to reach the right column.
    header.add(Element::makeText(QStringLiteral("ppUnidade"), {colLeft, 23.5, kRightColumnWidth, 0},
                                 unitLabel(MoneyUnit::Real), roman(8), Qt::AlignRight));
}

// A rule, then each title line followed by a rule. Returns the position below the last rule.
double addTitles(Band& header, Span span, const std::vector<std::pair<QString, FontSpec>>& lines)
{
    // Starts below the logo, whose bottom edge is at 2.9 + 17.5 = 20.4.
    double y = 22.5;
    header.add(Element::makeHLine(QStringLiteral("linTitulo0"), span.left, y, span.width()));
    // Title texts count from 1, while rule 0 is the one above them. courtTexts walks lblTitulo1,
    // lblTitulo2 and so on until a number is absent, so the numbering must have no gaps.
    int n = 0;
    for (const auto& [text, font] : lines) {
        ++n;
        header.add(Element::makeText(QStringLiteral("lblTitulo%1").arg(n), {span.left, y + 0.4, span.width(), 0}, text,
                                     font, Qt::AlignHCenter));
        // Points become millimetres at 25.4 / 72, with a line taken as 1.2 times the font size and
        // 0.4 mm of air above and below. An 11 pt title adds 4.66 + 0.8 = 5.46, moving the rule
        // from 22.5 to 27.96; a 10 pt line after it adds 5.03 and ends at 32.99.
        y += 0.4 + font.sizePt * 1.2 * 25.4 / 72.0 + 0.4;
        header.add(Element::makeHLine(QStringLiteral("linTitulo%1").arg(n), span.left, y, span.width()));
    }
    // quadro3 hangs its column headings from this value. The band height is not adjusted here, so
    // a caller that adds a title line or enlarges a font must also check the pageHeader height it
    // sets by hand.
    return y;
}

// The last 45 mm of the span are kept for the page number and the note gets the rest, 241.6 - 45 =
// 196.6 mm in quadro1. The note element, ppLabelVersao, is one that checkLayout insists on.
void addFooter(Template& t, Span span, const QString& note)
{
    t.pageFooter.height = 6.0;
    t.pageFooter.add(Element::makeHLine(QStringLiteral("linRodape"), span.left, 0.6, span.width()));
    t.pageFooter.add(
        Element::makeText(QStringLiteral("ppLabelVersao"), {span.left, 1.3, span.width() - 45.0, 0}, note, roman(8)));
    t.pageFooter.add(Element::makeSystem(QStringLiteral("ppPagina"), {span.right - 45.0, 1.3, 45.0, 0},
                                         report::SystemValue::PageNofM, roman(8), Qt::AlignRight));
}

// Three signature blocks, left, centre and right: a line to sign on and, centred
// below it, name, CPF and role.
Element signatureRegion(Span span, double top)
{
    // The three centres lie a third of the width apart, so blocks stay clear of each other as long
    // as the span is wider than 3 x 54.5 = 163.5 mm.
    constexpr double kLine = 54.5;
    const double width = span.width();
    // Elements inside a region are placed from the region's own corner, so the positions below
    // start from zero and do not add span.left again.
    Element region = Element::makeRegion(QStringLiteral("RegionAssinatura"), {span.left, top, width, 24.0});
    const FontSpec font = FontSpec::of(QStringLiteral("Times New Roman"), 7);
    const struct {
        const char* prefix;
        // Sixths of the width put each block in the middle of its third. With a width of 241.6 the
        // centres are 40.3, 120.8 and 201.3, and the lines start 27.25 mm to the left of them.
        double centre;
    } sides[] = {{"ESQ", width / 6.0}, {"CEN", width / 2.0}, {"DIR", width * 5.0 / 6.0}};
    for (const auto& side : sides) {
        // These prefixes and the suffixes below must match the names that signatureObjects
        // generates; otherwise checkLayout would reject the built-in layout itself.
        const QString p = QString::fromLatin1(side.prefix);
        const double x = side.centre - kLine / 2.0;
        // The 13 mm above the line are the room to sign in.
        region.add(Element::makeHLine(p + QStringLiteral("_LINHA"), x, 13.0, kLine));
        // Name, CPF and role are created empty: the layout fixes only their place and font, and
        // the text has to be set on the element by its name.
        region.add(
            Element::makeText(p + QStringLiteral("_NOME"), {x, 13.6, kLine, 0}, QString(), font, Qt::AlignHCenter));
        region.add(
            Element::makeText(p + QStringLiteral("_CPF"), {x, 16.6, kLine, 0}, QString(), font, Qt::AlignHCenter));
        region.add(
            Element::makeText(p + QStringLiteral("_CARGO"), {x, 19.6, kLine, 0}, QString(), font, Qt::AlignHCenter));
    }
    return region;
}

// Common start of the built-in layouts. The template's name is set to the statement's title
// because checkLayout compares exactly these two to tell whose layout it has been given. The page
// must be wide enough for the widest span, which ends at 279 mm and so fits only along the 297 mm
// side of A4.
Template frame(const StatementDef& f)
{
    Template t;
    t.name = f.titulo;
    t.page = report::PageSetup::a4(true, 6.35);
    return t;
}

// One list of these serves both the detail fields and the sums of a layout, which keeps each total
// exactly under or over its column. The field is a column name in plain Latin-1, and the struct
// only points at it, so it has to be a string literal or something else that outlives the list.
struct AmountColumn {
    const char* field;
    double left;
    double width;
};

// Names are the prefix plus the column, so "db" and PREV_INICIAL give dbPREV_INICIAL. The
// boldTitles hook and requiredElements spell these names out, so neither the prefix nor a column
// can change alone.
void addAmounts(Band& band, const QString& prefix, const std::vector<AmountColumn>& columns, double y,
                const FontSpec& font, Qt::Alignment alignment = Qt::AlignRight)
{
    for (const AmountColumn& c : columns)
        band.add(Element::makeField(prefix + QLatin1String(c.field), {c.left, y, c.width, 0}, QLatin1String(c.field),
                                    font, alignment, kAmountFormat));
}

// The group must be a name given to addGroup in the same layout, or empty for a total over the
// whole report. Since the same columns are summed at several levels, each level needs its own
// prefix to keep names distinct, as in sumFontePREV_INICIAL and sumCodigoPREV_INICIAL.
void addSums(Band& band, const QString& prefix, const QString& group, const std::vector<AmountColumn>& columns,
             double y, const FontSpec& font)
{
    for (const AmountColumn& c : columns)
        band.add(Element::makeSum(prefix + QLatin1String(c.field), {c.left, y, c.width, 0}, QLatin1String(c.field),
                                  group, font, Qt::AlignRight, kAmountFormat));
}

// A heading of two lines over a column.
void addHeading(Band& band, const QString& name, double left, double width, double y, const QString& first,
                const QString& second, const FontSpec& font, Qt::Alignment alignment)
{
    // The first line has the suffix 1 even when there is no second one, so a single-line heading
    // is still named like lblFuncao1.
    band.add(Element::makeText(name + QStringLiteral("1"), {left, y, width, 0}, first, font, alignment));
    // The second line sits 3.4 mm lower. A caller with a single line can pass y + 1.7, half that
    // distance, to centre it against neighbours that have two, as quadro3 does for lblFuncao.
    if (!second.isEmpty())
        band.add(Element::makeText(name + QStringLiteral("2"), {left, y + 3.4, width, 0}, second, font, alignment));
}

}  // namespace

// Gives the twelve names ESQ_LINHA, ESQ_NOME, ESQ_CPF, ESQ_CARGO, then the same four for CEN and
// DIR, as signatureRegion creates them.
const QStringList& signatureObjects()
{
    // Built once, on the first call, and kept until the program ends, so the returned reference
    // can be held.
    static const QStringList names = [] {
        QStringList out;
        for (const char* side : {"ESQ", "CEN", "DIR"})
            for (const char* part : {"LINHA", "NOME", "CPF", "CARGO"})
                out << QStringLiteral("%1_%2").arg(QLatin1String(side), QLatin1String(part));
        return out;
    }();
    return names;
}

// Used both for the text a layout starts with and for the one attachHooks writes before a run, so
// the two have the same wording.
QString unitLabel(MoneyUnit unit)
{
    return unitCaption(unit);
}

// Starts with the same word that addFrameHeader puts in ppPeriodo, so the result replaces that
// text whole and is not appended to it.
QString periodLabel(const QDate& start, const QDate& end)
{
    return QStringLiteral("Período: ") + dateText(start) + QStringLiteral("  até  ") + dateText(end);
}

// Indentation decides the weight: a title is bold when there is something other than white space
// in its first ten characters. "Impostos" is bold, the same word after ten spaces is not, and
// after nine spaces it is bold again because its first letter is the tenth character. An empty
// title is not bold.
bool boldTitle(const QString& titulo)
{
    return !titulo.left(10).trimmed().isEmpty();
}

// ---- Quadro 1 -------------------------------------------------------------------------

Template quadro1(const StatementDef& f)
{
    const Span span{18.8, 18.8 + 241.6};
    Template t = frame(f);

    // Must hold the two title lines, whose last rule falls at 32.99.
    t.pageHeader.height = 36.0;
    addFrameHeader(t.pageHeader, span, f.annexLabel);
    addTitles(t.pageHeader, span,
              {{QStringLiteral("Receitas de Impostos"), roman(11, true)},
               {QStringLiteral("Base de Cálculo para Aplicação em Saúde"), roman(10, true, true)}});

    // This list feeds only the detail band, since the statement prints neither subtotals nor a
    // total. The headings below repeat the same left edges and widths by hand and must be moved
    // along with it.
    const std::vector<AmountColumn> amounts = {
        {"PREV_INICIAL", 164.8, 31.0}, {"PREV_ATUAL", 197.1, 31.0}, {"ACUMULADO", 230.2, 31.0}};
    const FontSpec bold = roman(8, true);

    Group& g = t.addGroup(QStringLiteral("QUADRO"), QStringLiteral("QUADRO"));
    // Each value of QUADRO begins on a page of its own, with the column headings repeated because
    // they sit in the group header.
    g.newPage = true;
    g.header.height = 13.0;
    g.header.add(Element::makeText(QStringLiteral("lblDiscriminacao"), {19.1, 5.0, 60.0, 0},
                                   QStringLiteral("Discriminação"), bold));
    addHeading(g.header, QStringLiteral("lblPrevInicial"), 164.8, 31.0, 3.2, QStringLiteral("Previsão Inicial"),
               QStringLiteral("do Exercício"), bold, Qt::AlignRight);
    addHeading(g.header, QStringLiteral("lblPrevAtual"), 197.1, 31.0, 3.2, QStringLiteral("Previsão Atualizada"),
               QStringLiteral("do Exercício"), bold, Qt::AlignRight);
    addHeading(g.header, QStringLiteral("lblArrecadacao"), 230.2, 31.0, 3.2, QStringLiteral("Arrecadação"),
               QStringLiteral("até o Período"), bold, Qt::AlignRight);
    g.header.add(Element::makeHLine(QStringLiteral("linColunas"), span.left, 11.5, span.width()));

    t.detail.height = 4.0;
    t.detail.add(
        Element::makeField(QStringLiteral("dbTITULO"), {19.1, 0.3, 137.8, 0}, QStringLiteral("TITULO"), roman(8)));
    // The resulting names dbPREV_INICIAL, dbPREV_ATUAL and dbACUMULADO, together with dbTITULO,
    // are those whose weight boldTitles sets row by row.
    addAmounts(t.detail, QStringLiteral("db"), amounts, 0.3, roman(8));

    // Exactly the 2 mm offset plus the 24 mm of the signature region; a taller region needs a
    // taller band.
    t.summary.height = 26.0;
    t.summary.add(signatureRegion(span, 2.0));

    addFooter(t, span, f.layoutNote);
    return t;
}

// ---- Quadro 2 -------------------------------------------------------------------------

Template quadro2(const StatementDef& f)
{
    const Span span{18.8, 270.1};
    Template t = frame(f);

    t.pageHeader.height = 29.6;
    addFrameHeader(t.pageHeader, span, f.annexLabel);
    // The title block is placed by hand rather than through addTitles but keeps its naming scheme,
    // which is what lets courtTexts find lblTitulo1.
    t.pageHeader.add(Element::makeHLine(QStringLiteral("linTitulo0"), 18.8, 22.5, 251.4));
    t.pageHeader.add(Element::makeText(QStringLiteral("lblTitulo1"), {18.8, 22.9, 251.4, 0},
                                       QStringLiteral("Relatório das Receitas Vinculadas da Saúde"), roman(11, true),
                                       Qt::AlignHCenter));
    t.pageHeader.add(Element::makeHLine(QStringLiteral("linTitulo1"), 18.8, 28.0, 251.4));

    // Used for the rows and for the four levels of totals below, so a change here moves them
    // together. The headings repeat the same numbers by hand.
    const std::vector<AmountColumn> amounts = {
        {"PREV_INICIAL", 182.0, 28.8}, {"PREV_ATUAL", 212.5, 28.8}, {"ACUMULADO", 242.4, 26.7}};
    const FontSpec regular = roman(8);
    const FontSpec bold = roman(8, true);

    // Groups are added from the outermost to the innermost: QUADRO, TITULO, FONGRUPO, VINGRUPO,
    // VINCODIGO. The order sets the nesting, so a break at one level also restarts the ones added
    // after it.
    Group& quadro = t.addGroup(QStringLiteral("QUADRO"), QStringLiteral("QUADRO"));
    quadro.newPage = true;
    quadro.header.height = 15.0;
    addHeading(quadro.header, QStringLiteral("lblFonte"), 18.8, 9.3, 1.0, QStringLiteral("Fonte"),
               QStringLiteral("Recurso"), bold, Qt::AlignHCenter);
    addHeading(quadro.header, QStringLiteral("lblAplic"), 28.3, 17.0, 1.0, QStringLiteral("Cód."),
               QStringLiteral("Aplic."), bold, Qt::AlignHCenter);
    quadro.header.add(Element::makeText(QStringLiteral("lblClassificacao"), {46.0, 2.7, 120.0, 0},
                                        QStringLiteral("Classificação Econômica da Receita"), bold));
    addHeading(quadro.header, QStringLiteral("lblPrevInicial"), 182.0, 28.8, 1.0, QStringLiteral("Previsão Inicial"),
               QStringLiteral("do Exercício"), bold, Qt::AlignRight);
    addHeading(quadro.header, QStringLiteral("lblPrevAtual"), 212.5, 28.8, 1.0, QStringLiteral("Previsão Atualizada"),
               QStringLiteral("do Exercício"), bold, Qt::AlignRight);
    addHeading(quadro.header, QStringLiteral("lblArrecadacao"), 242.4, 26.7, 1.0, QStringLiteral("Arrecadação"),
               QStringLiteral("até o Período"), bold, Qt::AlignRight);
    quadro.header.add(Element::makeHLine(QStringLiteral("linColunas"), span.left, 8.6, span.width()));
    // Left empty on purpose: linkedRevenueTitle writes the text when the group header is about to
    // print. The element has to exist for that, and requiredElements demands it for this
    // statement.
    quadro.header.add(Element::makeText(QStringLiteral("ppLblTitulo"), {span.left, 9.2, span.width(), 0}, QString(),
                                        roman(9, true), Qt::AlignHCenter));
    quadro.header.add(Element::makeHLine(QStringLiteral("linLblTitulo"), span.left, 13.6, span.width()));
    quadro.footer.height = 5.0;
    quadro.footer.add(Element::makeText(QStringLiteral("lblSubtotal"), {63.5, 0.8, 116.7, 0},
                                        QStringLiteral("SUBTOTAL DAS RECEITAS"), bold));
    // The subtotal of a QUADRO is the only group total here that prints below its rows; those of
    // FONGRUPO and VINCODIGO stand in the group headers, above theirs.
    addSums(quadro.footer, QStringLiteral("sumQuadro"), QStringLiteral("QUADRO"), amounts, 0.8, bold);

    Group& titulo = t.addGroup(QStringLiteral("TITULO"), QStringLiteral("TITULO"));
    titulo.header.height = 5.0;
    titulo.header.add(
        Element::makeField(QStringLiteral("grTITULO"), {21.2, 0.8, 158.0, 0}, QStringLiteral("TITULO"), bold));

    // keepTogether asks that a source's block not be split from its heading at a page end.
    Group& fonte = t.addGroup(QStringLiteral("FONGRUPO"), QStringLiteral("FONGRUPO"));
    fonte.keepTogether = true;
    fonte.header.height = 4.4;
    fonte.header.add(
        Element::makeField(QStringLiteral("grFONGRUPO"), {21.2, 0.5, 7.0, 0}, QStringLiteral("FONGRUPO"), bold));
    fonte.header.add(Element::makeField(QStringLiteral("grFONGRUPODESC"), {28.3, 0.5, 150.0, 0},
                                        QStringLiteral("FONGRUPODESC"), bold));
    // Sums placed in a header print before the rows they add up, so the totals of the group have
    // to be known by the time its first row is reached.
    addSums(fonte.header, QStringLiteral("sumFonte"), QStringLiteral("FONGRUPO"), amounts, 0.5, bold);

    // Breaks only so that the next level starts again.
    t.addGroup(QStringLiteral("VINGRUPO"), QStringLiteral("VINGRUPO"));

    // Prints the VINGRUPO value as well, directly before VINCODIGO: 28.3 + 8.5 = 36.8 and 36.8 +
    // 9.2 = 46.0, so the two read as one code followed by its name. This is why the VINGRUPO group
    // needs no band.
    Group& codigo = t.addGroup(QStringLiteral("VINCODIGO"), QStringLiteral("VINCODIGO"));
    codigo.header.height = 4.4;
    codigo.header.add(
        Element::makeField(QStringLiteral("grVINGRUPO"), {28.3, 0.5, 8.5, 0}, QStringLiteral("VINGRUPO"), bold));
    codigo.header.add(
        Element::makeField(QStringLiteral("grVINCODIGO"), {36.8, 0.5, 9.2, 0}, QStringLiteral("VINCODIGO"), bold));
    codigo.header.add(Element::makeField(QStringLiteral("grVINCODIGONOME"), {46.0, 0.5, 134.0, 0},
                                         QStringLiteral("VINCODIGONOME"), bold));
    addSums(codigo.header, QStringLiteral("sumCodigo"), QStringLiteral("VINCODIGO"), amounts, 0.5, bold);

    t.detail.height = 4.2;
    t.detail.add(
        Element::makeField(QStringLiteral("dbFONGRUPO"), {21.2, 0.4, 7.0, 0}, QStringLiteral("FONGRUPO"), regular));
    t.detail.add(
        Element::makeField(QStringLiteral("dbVINGRUPO"), {28.3, 0.4, 8.5, 0}, QStringLiteral("VINGRUPO"), regular));
    t.detail.add(
        Element::makeField(QStringLiteral("dbVINCODIGO"), {36.8, 0.4, 9.2, 0}, QStringLiteral("VINCODIGO"), regular));
    t.detail.add(Element::makeField(QStringLiteral("dbCODRE"), {46.0, 0.4, 15.9, 0}, QStringLiteral("CODRE"), regular));
    // The dash fills the 1.6 mm between the end of CODRE, 46.0 + 15.9 = 61.9, and the start of
    // NOMRE at 63.5.
    t.detail.add(Element::makeText(QStringLiteral("lblTraco"), {61.9, 0.4, 1.6, 0}, QStringLiteral("-"), regular));
    t.detail.add(
        Element::makeField(QStringLiteral("dbNOMRE"), {63.5, 0.4, 116.7, 0}, QStringLiteral("NOMRE"), regular));
    addAmounts(t.detail, QStringLiteral("db"), amounts, 0.4, regular);

    // Room for the total line and, from 8 mm down, the 24 mm signature region, which ends at 32.
    t.summary.height = 34.0;
    t.summary.add(Element::makeHLine(QStringLiteral("linTotal"), span.left, 0.6, span.width()));
    t.summary.add(Element::makeText(QStringLiteral("lblTotal"), {21.2, 1.4, 40.0, 0}, QStringLiteral("TOTAL:"), bold));
    // The empty group name makes these sums run over all rows, across the QUADRO groups.
    addSums(t.summary, QStringLiteral("sumTotal"), QString(), amounts, 1.4, bold);
    t.summary.add(signatureRegion(span, 8.0));

    addFooter(t, span, f.layoutNote);
    return t;
}

// ---- Quadro 3 -------------------------------------------------------------------------

namespace {

// Shared by headings, rows and totals of quadro3. The columns are 21 mm wide and the last ends at
// 257.2 + 21 = 278.2, the right end of that statement's span, so there is no room to widen one
// without shifting the others.
const std::vector<AmountColumn>& q3Amounts()
{
    static const std::vector<AmountColumn> columns = {{"INICIAL", 170.4, 21.0},
                                                      {"ATUALIZADO", 191.8, 21.0},
                                                      {"EMPENHADO", 213.3, 21.0},
                                                      {"LIQUIDADO", 235.5, 21.0},
                                                      {"PAGO", 257.2, 21.0}};
    return columns;
}

}  // namespace

Template quadro3(const StatementDef& f)
{
    const Span span{0.5, 278.2};
    Template t = frame(f);
    const auto& amounts = q3Amounts();
    const FontSpec regular = roman(8);
    const FontSpec bold = roman(8, true);

    t.pageHeader.height = 43.1;
    addFrameHeader(t.pageHeader, span, f.annexLabel);
    // The headings are placed from this result, so they follow if a title line or its font
    // changes. With 11 pt and 9 pt titles it is 32.57.
    const double below = addTitles(
        t.pageHeader, span,
        {{QStringLiteral("Despesas com Saúde"), roman(11, true)},
         {QStringLiteral("Desepas Orçamentárias com Recursos Próprios e Vinculados, do Exercício e de Exercícios "
                         "Anteriores"),
          roman(9, false, true)}});
    // Column headings, two lines each, over the detail fields.
    const double y = below + 0.8;
    const FontSpec heading = roman(7, true);
    // The code columns are narrower than their headings: each heading is centred on
    // its column where its neighbours leave room.
    addHeading(t.pageHeader, QStringLiteral("lblFuncao"), 0.5, 8.5, y + 1.7, QStringLiteral("Função"), QString(),
               heading, Qt::AlignHCenter);
    addHeading(t.pageHeader, QStringLiteral("lblSubFuncao"), 10.9, 8.0, y, QStringLiteral("Sub"),
               QStringLiteral("Função"), heading, Qt::AlignHCenter);
    addHeading(t.pageHeader, QStringLiteral("lblFonte"), 19.2, 8.8, y, QStringLiteral("Fonte"),
               QStringLiteral("Recurso"), heading, Qt::AlignHCenter);
    addHeading(t.pageHeader, QStringLiteral("lblAplic"), 28.3, 17.0, y, QStringLiteral("Aplic."),
               QStringLiteral("Cód."), heading, Qt::AlignHCenter);
    t.pageHeader.add(Element::makeText(QStringLiteral("lblClassificacao1"), {46.0, y + 1.7, 100.0, 0},
                                       QStringLiteral("Classificação Econômica"), heading));
    // Matched to q3Amounts by position, not by name: entry i is the heading of column i. Both
    // lists must have the same length and order, because the loop below runs to the end of the
    // amounts and would read past this array if it were shorter.
    const struct {
        const char* name;
        const char* first;
        const char* second;
    } columnHeadings[] = {{"lblInicial", "Dotação", "Inicial"},
                          {"lblAtualizado", "Dotação", "Atualizada"},
                          {"lblEmpenhado", "Despesa", "Empenhada"},
                          {"lblLiquidado", "Despesa", "Liquidada"},
                          {"lblPago", "Despesa", "Paga"}};
    for (std::size_t i = 0; i < amounts.size(); ++i)
        addHeading(t.pageHeader, QString::fromLatin1(columnHeadings[i].name), amounts[i].left, amounts[i].width, y,
                   QString::fromUtf8(columnHeadings[i].first), QString::fromUtf8(columnHeadings[i].second), heading,
                   Qt::AlignRight);
    // With the titles used here y is 33.37 and this rule falls at 40.37, inside the 43.1 mm band.
    // The second heading line starts at y + 3.4, so the rule clears it.
    t.pageHeader.add(Element::makeHLine(QStringLiteral("linColunas"), span.left, y + 7.0, span.width()));

    // Each group header carries its title and the totals of the rows below it.
    Group& quadro = t.addGroup(QStringLiteral("QUADRO"), QStringLiteral("QUADRO"));
    // The column headings are in the page header in this statement, so a new page for each QUADRO
    // repeats them without their being part of the group.
    quadro.newPage = true;
    quadro.header.height = 4.8;
    quadro.header.add(
        Element::makeField(QStringLiteral("grTITULO"), {5.3, 0.7, 160.0, 0}, QStringLiteral("TITULO"), bold));
    addSums(quadro.header, QStringLiteral("sumQuadro"), QStringLiteral("QUADRO"), amounts, 0.7, bold);

    Group& sub = t.addGroup(QStringLiteral("SUBFUNCAO"), QStringLiteral("SUBFUNCAO"));
    sub.header.height = 4.4;
    sub.header.add(
        Element::makeField(QStringLiteral("grSUBFUNCAO"), {12.4, 0.5, 8.2, 0}, QStringLiteral("SUBFUNCAO"), bold));
    sub.header.add(
        Element::makeField(QStringLiteral("grFUNCAONOME"), {20.6, 0.5, 148.0, 0}, QStringLiteral("FUNCAONOME"), bold));
    addSums(sub.header, QStringLiteral("sumSubfuncao"), QStringLiteral("SUBFUNCAO"), amounts, 0.5, bold);

    Group& fonte = t.addGroup(QStringLiteral("FONGRUPO"), QStringLiteral("FONGRUPO"));
    fonte.header.height = 4.4;
    fonte.header.add(
        Element::makeField(QStringLiteral("grFONGRUPO"), {20.6, 0.5, 7.7, 0}, QStringLiteral("FONGRUPO"), bold));
    fonte.header.add(Element::makeField(QStringLiteral("grFONGRUPODESC"), {28.3, 0.5, 140.0, 0},
                                        QStringLiteral("FONGRUPODESC"), bold));
    addSums(fonte.header, QStringLiteral("sumFonte"), QStringLiteral("FONGRUPO"), amounts, 0.5, bold);

    // No band of its own: it only makes the application code start again.
    t.addGroup(QStringLiteral("VINGRUPO"), QStringLiteral("VINGRUPO"));

    // The sums and the name belong to VINCODIGO, but VINGRUPO is printed in front of it so that
    // the row shows the complete code.
    Group& codigo = t.addGroup(QStringLiteral("VINCODIGO"), QStringLiteral("VINCODIGO"));
    codigo.header.height = 4.4;
    codigo.header.add(
        Element::makeField(QStringLiteral("grVINGRUPO"), {28.3, 0.5, 8.5, 0}, QStringLiteral("VINGRUPO"), bold));
    codigo.header.add(
        Element::makeField(QStringLiteral("grVINCODIGO"), {36.8, 0.5, 9.2, 0}, QStringLiteral("VINCODIGO"), bold));
    codigo.header.add(Element::makeField(QStringLiteral("grVINCODIGONOME"), {46.0, 0.5, 122.0, 0},
                                         QStringLiteral("VINCODIGONOME"), bold));
    addSums(codigo.header, QStringLiteral("sumCodigo"), QStringLiteral("VINCODIGO"), amounts, 0.5, bold);

    // The same height as the shading rectangle, so a shaded line is filled from edge to edge;
    // change the two together.
    t.detail.height = 4.0;
    // Painted first, behind the texts; the detail hook flips it on every line.
    t.detail.add(
        Element::makeRect(QStringLiteral("shpZebra"), {span.left, 0, span.width(), 4.0}, QColor(233, 233, 233), false));
    // Each code column starts where the one before it ends, from 5.3 up to CATEC, which ends at
    // 46.0 + 18.3 = 64.3. The gap up to NOME at 65.9 is taken by the dash, and NOME ends at 169.9,
    // just before the first amount at 170.4.
    const struct {
        const char* field;
        double left;
        double width;
    } texts[] = {{"FUNCAO", 5.3, 7.1},     {"SUBFUNCAO", 12.4, 8.2}, {"FONGRUPO", 20.6, 7.7}, {"VINGRUPO", 28.3, 8.5},
                 {"VINCODIGO", 36.8, 9.2}, {"CATEC", 46.0, 18.3},    {"NOME", 65.9, 104.0}};
    for (const auto& c : texts)
        t.detail.add(Element::makeField(QStringLiteral("db") + QLatin1String(c.field), {c.left, 0.3, c.width, 0},
                                        QLatin1String(c.field), regular));
    t.detail.add(Element::makeText(QStringLiteral("lblTraco"), {64.3, 0.3, 1.6, 0}, QStringLiteral("-"), regular));
    addAmounts(t.detail, QStringLiteral("db"), amounts, 0.3, regular);

    t.summary.height = 34.0;
    t.summary.add(Element::makeHLine(QStringLiteral("linTotal"), span.left, 0.6, span.width()));
    t.summary.add(Element::makeText(QStringLiteral("lblTotal"), {5.3, 1.4, 40.0, 0}, QStringLiteral("TOTAL:"), bold));
    // Grand totals over all rows, as the group name is empty. The prefix differs from those of the
    // group levels so that sumTotalPAGO and sumQuadroPAGO are separate elements.
    addSums(t.summary, QStringLiteral("sumTotal"), QString(), amounts, 1.4, bold);
    t.summary.add(signatureRegion(span, 8.0));

    addFooter(t, span, f.layoutNote);
    return t;
}

// ---- Quadro 5 -------------------------------------------------------------------------

namespace {

// Revenue base: per group a heading with the two column titles, the rows and a total.
Template revenueBox()
{
    // Positions inside the box count from its own left edge, and this width must equal the one
    // quadro5 gives the sub-report.
    constexpr double kWidth = 135.0;
    const FontSpec regular = roman(8);
    const FontSpec bold = roman(8, true);
    Template a;
    // The same key is passed to makeSubReport as its data source. dataCell looks that source up in
    // the statement's printSources to learn which table the box's rows come from.
    a.name = kQ5A;
    Group& g = a.addGroup(QStringLiteral("GRUPO"), QStringLiteral("GRUPO"));
    g.header.height = 13.4;
    // Names in this box begin with q5a because the enclosing layout also prints GRUPO and TITULO,
    // and dataCell searches the layout by element name alone: a repeated name could lead it to the
    // wrong element.
    g.header.add(Element::makeField(QStringLiteral("q5aGRUPO"), {0, 0.4, kWidth, 0}, QStringLiteral("GRUPO"), bold,
                                    Qt::AlignHCenter));
    g.header.add(Element::makeHLine(QStringLiteral("q5aLinGrupo"), 0, 4.4, kWidth, kThickPt));
    g.header.add(Element::makeText(QStringLiteral("q5aLblPrevisao"), {70.0, 6.7, 32.0, 0},
                                   QStringLiteral("Previsão Atualizada"), bold, Qt::AlignRight));
    addHeading(g.header, QStringLiteral("q5aLblArrecadacao"), 104.0, 31.0, 5.0, QStringLiteral("Arrecadação"),
               QStringLiteral("até o Período"), bold, Qt::AlignRight);
    g.header.add(Element::makeHLine(QStringLiteral("q5aLinColunas"), 0, 12.8, kWidth));
    g.footer.height = 5.2;
    g.footer.add(Element::makeHLine(QStringLiteral("q5aLinTotal"), 0, 0.5, kWidth));
    g.footer.add(Element::makeText(QStringLiteral("q5aLblTotal"), {2.0, 1.2, 40.0, 0}, QStringLiteral("Total"), bold));
    // The group named here is the GRUPO of this box's own template, not the group of the same name
    // in the expenditure table.
    g.footer.add(Element::makeSum(QStringLiteral("q5aSumVALOR1"), {70.0, 1.2, 32.0, 0}, QStringLiteral("VALOR1"),
                                  QStringLiteral("GRUPO"), bold, Qt::AlignRight, kAmountFormat));
    g.footer.add(Element::makeSum(QStringLiteral("q5aSumVALOR2"), {104.0, 1.2, 31.0, 0}, QStringLiteral("VALOR2"),
                                  QStringLiteral("GRUPO"), bold, Qt::AlignRight, kAmountFormat));
    a.detail.height = 4.2;
    a.detail.add(
        Element::makeField(QStringLiteral("q5aTITULO"), {2.0, 0.4, 67.0, 0}, QStringLiteral("TITULO"), regular));
    a.detail.add(Element::makeField(QStringLiteral("q5aVALOR1"), {70.0, 0.4, 32.0, 0}, QStringLiteral("VALOR1"),
                                    regular, Qt::AlignRight, kAmountFormat));
    a.detail.add(Element::makeField(QStringLiteral("q5aVALOR2"), {104.0, 0.4, 31.0, 0}, QStringLiteral("VALOR2"),
                                    regular, Qt::AlignRight, kAmountFormat));
    return a;
}

// Constitutional minimum: per row the two column titles with their values beneath.
Template minimumBox()
{
    // Together with the revenue box it fills the span of quadro5: 5.6 + 135 = 140.6, then a gap up
    // to 145.0, and 145.0 + 134 = 279.0.
    constexpr double kWidth = 134.0;
    const FontSpec bold = roman(8, true);
    Template b;
    b.name = kQ5B;
    Group& g = b.addGroup(QStringLiteral("GRUPO"), QStringLiteral("GRUPO"));
    g.header.height = 5.2;
    g.header.add(Element::makeField(QStringLiteral("q5bGRUPO"), {0, 0.4, kWidth, 0}, QStringLiteral("GRUPO"), bold,
                                    Qt::AlignHCenter));
    g.header.add(Element::makeHLine(QStringLiteral("q5bLinGrupo"), 0, 4.4, kWidth, kThickPt));
    g.footer.height = 5.2;
    g.footer.add(Element::makeHLine(QStringLiteral("q5bLinTotal"), 0, 0.5, kWidth));
    g.footer.add(
        Element::makeText(QStringLiteral("q5bLblTotal"), {2.0, 1.2, 60.0, 0}, QStringLiteral("TOTAL (15%)"), bold));
    b.detail.height = 8.6;
    // The column titles are data here, read from COLUNA1 and COLUNA2 of each row, so they are
    // fields in the detail band above their values and not fixed texts in the group header.
    b.detail.add(Element::makeField(QStringLiteral("q5bCOLUNA1"), {2.0, 0.6, 63.0, 0}, QStringLiteral("COLUNA1"), bold,
                                    Qt::AlignRight));
    b.detail.add(Element::makeField(QStringLiteral("q5bCOLUNA2"), {68.0, 0.6, 63.0, 0}, QStringLiteral("COLUNA2"), bold,
                                    Qt::AlignRight));
    b.detail.add(Element::makeField(QStringLiteral("q5bVALOR1"), {2.0, 4.4, 63.0, 0}, QStringLiteral("VALOR1"),
                                    roman(8), Qt::AlignRight, kAmountFormat));
    b.detail.add(Element::makeField(QStringLiteral("q5bVALOR2"), {68.0, 4.4, 63.0, 0}, QStringLiteral("VALOR2"),
                                    roman(8), Qt::AlignRight, kAmountFormat));
    return b;
}

// An amount and its percentage share one two-line heading, so they are described as a pair.
// Positions are measured like those of the detail band; code that draws inside a region has to
// subtract the region's left edge.
struct Q5Column {
    const char* amount;
    const char* percent;
    double amountLeft;
    double percentLeft;
    const char* first;
    const char* second;
};

// Drives both the heading region and the detail fields, so a new pair added here gets its headings
// and its values at once. Each pair has to end before the next begins: the first ends at 124.6 +
// 13 = 137.6 and the second starts at 139.4.
const Q5Column kQ5Columns[] = {
    {"DOTACAO", "DOTACAO_PER", 93.4, 124.6, "Dotação Atualizada", "(para o Exercício)"},
    {"EMPENHADO", "EMPENHADO_PER", 139.4, 170.7, "Despesa Empenhada", "(até o Período)"},
    {"LIQUIDADO", "LIQUIDADO_PER", 185.5, 216.7, "Despesa Liquidada", "(até o Período)"},
    {"PAGO", "PAGO_PER", 232.0, 263.0, "Despesa Paga", "(até o Período)"},
};
constexpr double kQ5AmountWidth = 29.0;
constexpr double kQ5PercentWidth = 13.0;

// The heading block of the expenditure table, kept in one region so that all of it
// moves down together below the boxes above it.
Element expenditureHeading(double left, double width, double top)
{
    const FontSpec bold = roman(8, true);
    Element r = Element::makeRegion(QStringLiteral("regDespesas"), {left, top, width, 17.0});
    r.add(Element::makeHLine(QStringLiteral("linDespesas0"), 0, 0.5, width));
    r.add(Element::makeText(QStringLiteral("lblDespesas"), {0, 1.1, width, 0},
                            QStringLiteral("DESPESAS COM RECURSOS DA SAÚDE"), roman(9, true), Qt::AlignHCenter));
    r.add(Element::makeHLine(QStringLiteral("linDespesas1"), 0, 5.4, width, kThickPt));
    int n = 0;
    for (const Q5Column& c : kQ5Columns) {
        ++n;
        // Turns a band position into one relative to the region. For DOTACAO with left at 5.6 it
        // is 93.4 - 5.6 = 87.8.
        const double x = c.amountLeft - left;
        // The heading spans the amount, the gap and the percentage: 124.6 + 13 - 93.4 = 44.2 mm
        // for DOTACAO.
        const double w = c.percentLeft + kQ5PercentWidth - c.amountLeft;
        r.add(Element::makeText(QStringLiteral("lblDespesasCol%1a").arg(n), {x, 6.2, w, 0}, QString::fromUtf8(c.first),
                                bold, Qt::AlignHCenter));
        r.add(Element::makeText(QStringLiteral("lblDespesasCol%1b").arg(n), {x, 9.5, w, 0}, QString::fromUtf8(c.second),
                                bold, Qt::AlignHCenter));
        r.add(Element::makeText(QStringLiteral("lblDespesasCol%1Valor").arg(n), {x, 12.8, kQ5AmountWidth, 0},
                                QStringLiteral("Valor"), bold, Qt::AlignHCenter));
        // Aligned right like the percentages in the detail band, while "Valor" is centred like the
        // amounts there.
        r.add(Element::makeText(QStringLiteral("lblDespesasCol%1Per").arg(n),
                                {c.percentLeft - left, 12.8, kQ5PercentWidth, 0}, QStringLiteral("%"), bold,
                                Qt::AlignRight));
    }
    return r;
}

}  // namespace

Template quadro5(const StatementDef& f)
{
    const Span span{5.6, 279.0};
    Template t = frame(f);
    const FontSpec regular = roman(8);
    const FontSpec bold = roman(8, true);

    t.pageHeader.height = 29.6;
    addFrameHeader(t.pageHeader, span, f.annexLabel);
    addTitles(t.pageHeader, span, {{QStringLiteral("Aplicações dos Recursos Próprios em Saúde"), roman(11, true)}});

    // The two boxes side by side; the expenditure heading below whichever is taller.
    Group& quadro = t.addGroup(QStringLiteral("QUADRO"), QStringLiteral("QUADRO"));
    // Fits the heading region, which ends at 13 + 17 = 30 before the boxes grow.
    quadro.header.height = 31.0;
    // Both boxes start at 1.0 with a height of 10.0, so as designed they end at 11, above the
    // heading region at 13. That region has to start below them for their growth to push it down.
    quadro.header.add(
        Element::makeSubReport(QStringLiteral("subRevenue"), {span.left, 1.0, 135.0, 10.0}, kQ5A, revenueBox()));
    quadro.header.add(Element::makeSubReport(QStringLiteral("subMinimum"), {span.left + 139.4, 1.0, 134.0, 10.0}, kQ5B,
                                             minimumBox()));
    quadro.header.add(expenditureHeading(span.left, span.width(), 13.0));

    Group& grupo = t.addGroup(QStringLiteral("GRUPO"), QStringLiteral("GRUPO"));
    grupo.keepTogether = true;
    grupo.header.height = 5.6;
    grupo.header.add(Element::makeHLine(QStringLiteral("linGrupo"), span.left, 0.5, span.width(), kThickPt));
    grupo.header.add(Element::makeField(QStringLiteral("grGRUPO"), {span.left, 1.2, span.width(), 0},
                                        QStringLiteral("GRUPO"), bold, Qt::AlignHCenter));

    Group& subgrupo = t.addGroup(QStringLiteral("SUBGRUPO"), QStringLiteral("SUBGRUPO"));
    subgrupo.header.height = 4.8;
    subgrupo.header.add(Element::makeField(QStringLiteral("grSUBGRUPO"), {5.6, 0.5, 86.0, 0},
                                           QStringLiteral("SUBGRUPO"), bold, Qt::AlignHCenter));
    subgrupo.header.add(Element::makeHLine(QStringLiteral("linSubgrupo"), span.left, 4.3, span.width()));

    t.detail.height = 4.2;
    t.detail.add(
        Element::makeField(QStringLiteral("dbTITULO"), {5.6, 0.4, 86.0, 0}, QStringLiteral("TITULO"), regular));
    // Each pair gives two fields named after their columns, such as dbPAGO and dbPAGO_PER, with
    // separate formats for amounts and percentages.
    for (const Q5Column& c : kQ5Columns) {
        t.detail.add(Element::makeField(QStringLiteral("db") + QLatin1String(c.amount),
                                        {c.amountLeft, 0.4, kQ5AmountWidth, 0}, QLatin1String(c.amount), regular,
                                        Qt::AlignHCenter, kAmountFormat));
        t.detail.add(Element::makeField(QStringLiteral("db") + QLatin1String(c.percent),
                                        {c.percentLeft, 0.4, kQ5PercentWidth, 0}, QLatin1String(c.percent), regular,
                                        Qt::AlignRight, kPercentFormat));
    }

    t.summary.height = 28.0;
    t.summary.add(Element::makeHLine(QStringLiteral("linFim"), span.left, 0.5, span.width()));
    t.summary.add(signatureRegion(span, 2.0));

    addFooter(t, span, f.layoutNote);
    return t;
}

namespace {

// Writes the weight for each row in both directions, so a plain row after a bold one does not keep
// the bold font. The four elements must exist in the layout, which is why the table in printRule
// lists them for this statement.
void boldTitles(report::Report& report)
{
    report.setBeforePrint(QStringLiteral("detail"), [](report::HookContext& c) {
        const bool bold = boldTitle(c.value(QStringLiteral("TITULO")).toString());
        for (const char* name : {"dbTITULO", "dbPREV_INICIAL", "dbPREV_ATUAL", "dbACUMULADO"})
            c.element(QLatin1String(name)).font.bold = bold;
    });
}

// The hook's band name is the group's name followed by Header. Only QUADRO 1 gets the title; for
// other values, including one that does not convert to a number and so counts as 0, the text is
// left untouched.
void linkedRevenueTitle(report::Report& report)
{
    report.setBeforePrint(QStringLiteral("QUADROHeader"), [](report::HookContext& c) {
        if (c.value(QStringLiteral("QUADRO")).toInt() == 1)
            c.element(QStringLiteral("ppLblTitulo")).text = QStringLiteral("RECEITAS VINCULADAS");
    });
}

void zebra(report::Report& report)
{
    report.setBeforePrint(QStringLiteral("detail"), [](report::HookContext& c) {
        // A reference, not a copy: the flag changed on one line is the starting point for the
        // next. Shading therefore alternates with the calls of this hook and does not depend on
        // the row number or on where a group begins.
        report::Element& shading = c.element(QStringLiteral("shpZebra"));
        shading.visible = !shading.visible;
    });
}

// What printing knows of each statement of the registry, by its number: the built-in
// layout, the hook of its rows or groups and the elements that hook fills or changes.
struct PrintRule {
    int numero;
    Template (*make)(const StatementDef&);
    // May be null when a statement needs nothing done per row or group, as with statement 5;
    // attachHooks tests for it.
    void (*hook)(report::Report&);
    // Has to name each element the hook touches. requiredElements adds these to the list
    // checkLayout enforces, so a layout lacking one is turned away before the hook would look for
    // it.
    std::vector<const char*> hookElements;
};

// Returns null for a number that is not in the table, such as 4, and leaves the reaction to the
// caller: builtIn throws, while attachHooks and requiredElements carry on with what is common to
// the statements. The pointer refers to a static table and stays valid.
const PrintRule* printRule(int numero)
{
    static const PrintRule rules[] = {
        {1, &quadro1, &boldTitles, {"dbTITULO", "dbPREV_INICIAL", "dbPREV_ATUAL", "dbACUMULADO"}},
        {2, &quadro2, &linkedRevenueTitle, {"ppLblTitulo"}},
        {3, &quadro3, &zebra, {"shpZebra"}},
        {5, &quadro5, nullptr, {}},
    };
    for (const PrintRule& r : rules)
        if (r.numero == numero)
            return &r;
    return nullptr;
}

}  // namespace

// Builds a fresh Template on each call, so the caller may alter the result without affecting later
// ones. Throws std::out_of_range when the statement has no entry in the table.
Template builtIn(const StatementDef& def)
{
    if (const PrintRule* rule = printRule(def.numero))
        return rule->make(def);
    throw std::out_of_range("no built-in layout for this statement");
}

Template builtIn(int quadro)
{
    return builtIn(statementDef(quadro));
}

// Traces a printed text back to the table, row and column it came from. The result is empty when
// there is no such cell: a text outside a data row, an element that is not a plain field, or a
// field with a data source of its own, such as those of the client header.
std::optional<DataCell> dataCell(const StatementDef& def, const report::Template& layout, const report::Primitive& text)
{
    const report::Element* element = layout.findElement(text.element);
    if (text.row < 0 || !element || element->kind != report::ElementKind::Field || !element->dataSource.isEmpty())
        return std::nullopt;
    // The band runs over the printed rows, or over a sub-report's table ("subRevenue.detail").
    QString table = def.printRows;
    // A band inside a sub-report is written as the sub-report's element name, a dot and the band.
    // "subRevenue.detail" gives subRevenue, whose data source is then looked up.
    const qsizetype dot = text.band.indexOf(QLatin1Char('.'));
    if (dot >= 0) {
        const report::Element* sub = layout.findElement(text.band.left(dot));
        if (!sub || sub->kind != report::ElementKind::SubReport)
            return std::nullopt;
        // Emptied so that an unmatched source is noticed below and not reported as a cell of the
        // main rows.
        table.clear();
        // Source names are compared without regard to case. The loop does not stop at a match, so
        // if a source were listed twice the later entry would count.
        for (const auto& [source, result] : def.printSources)
            if (source.compare(sub->dataSource, Qt::CaseInsensitive) == 0)
                table = result;
        if (table.isEmpty())
            return std::nullopt;
    }
    return DataCell{table, text.row, element->field};
}

// Prepares a report for printing, whether its layout is built in or imported. The unit function is
// copied into the report and called when the run starts, so it gives the unit in force at that
// moment and whatever it refers to must still exist then. An empty function means MoneyUnit::Real.
void attachHooks(int quadro, report::Report& report, std::function<MoneyUnit()> unit)
{
    report.setBeforeRun([unit](report::HookContext& c) {
        c.element(QStringLiteral("ppUnidade")).text = unitLabel(unit ? unit() : MoneyUnit::Real);
    });
    // A number without an entry, or an entry without a hook, still gets the unit text above and is
    // not an error.
    if (const PrintRule* rule = printRule(quadro); rule && rule->hook)
        rule->hook(report);
}

// The number is inserted unchecked, so 3 gives DMQUADROSAUDE3 and a number with no statement also
// gives a name.
QString layoutForm(int quadro)
{
    return QStringLiteral("DMQUADROSAUDE%1").arg(quadro);
}

// Follows the same pattern as layoutForm without the DM prefix and with an extension: 3 gives
// QUADROSAUDE3.vrl.
QString layoutFileName(int quadro)
{
    return QStringLiteral("QUADROSAUDE%1.vrl").arg(quadro);
}

// Combines the header and footer texts, the twelve signature elements and the ones the statement's
// hook touches. Statement 1 comes to 3 + 12 + 4 = 19 names, statement 5, which has no hook, to 15.
QStringList requiredElements(int quadro)
{
    QStringList names{QStringLiteral("ppPeriodo"), QStringLiteral("ppUnidade"), QStringLiteral("ppLabelVersao")};
    names += signatureObjects();
    if (const PrintRule* rule = printRule(quadro))
        for (const char* name : rule->hookElements)
            names << QLatin1String(name);
    return names;
}

// The first three names are listed without looking in the layout, whereas title lines are added
// only as far as they are found.
QStringList courtTexts(const report::Template& layout)
{
    QStringList names{QStringLiteral("lblAnexo"), QStringLiteral("ppPeriodo"), QStringLiteral("ppUnidade")};
    // Stops at the first missing number: a layout with lblTitulo1 and lblTitulo3 but no lblTitulo2
    // yields only the first.
    for (int n = 1; layout.findElement(QStringLiteral("lblTitulo%1").arg(n)); ++n)
        names << QStringLiteral("lblTitulo%1").arg(n);
    return names;
}

// Tests identity and the presence of names, nothing about position, visibility or content. It
// returns silently when the layout passes and otherwise throws a ReportError of category
// InvalidInput.
void checkLayout(int quadro, const report::Template& layout)
{
    // A layout carries its statement's title: another statement's layout reads other rows.
    const QString titulo = statementDef(quadro).titulo;
    // An exact comparison, case and spaces included, and made first, so that a layout of another
    // statement is reported as such and not as a list of missing elements.
    if (layout.name != titulo)
        throw report::ReportError(
            QStringLiteral("O layout \"%1\" não é do QUADRO %2 (%3).").arg(layout.name).arg(quadro).arg(titulo),
            ErrorCategory::InvalidInput);
    // All missing names are gathered before throwing, so one message tells the user everything
    // that has to be added to the layout.
    QStringList missing;
    for (const QString& name : requiredElements(quadro))
        if (!layout.findElement(name))
            missing << name;
    if (!missing.isEmpty())
        throw report::ReportError(QStringLiteral("O layout não serve para o QUADRO %1: faltam os elementos %2.")
                                      .arg(quadro)
                                      .arg(missing.join(QStringLiteral(", "))),
                                  ErrorCategory::InvalidInput);
}

}  // namespace print

}  // namespace velmora::statements
