/*
 * Turns finished statements into plain text, CSV, JSON or an Excel workbook. The writers walk the
 * same structure, from statement to result table to record, and fetch each value by row and field
 * name. cellText() holds the shared text form of a value; JSON and the workbook store numbers as
 * numbers and use it for types such as dates. Text, CSV and workbook carry the titles and the
 * period as lines above the data, while JSON keeps them under keys of their own. Only writeXlsx()
 * creates a file; the others return their result.
 */
#include "export/StatementExport.h"

#include "platform/error/Error.h"
#include "platform/format/Csv.h"
#include "platform/format/NumberFormat.h"

#include <QFile>
#include <QHash>
#include <QLocale>

#include <nlohmann/json.hpp>
#include <xlsxwriter.h>

#include <algorithm>
#include <stdexcept>

namespace velmora::exporting {

namespace {

using ds::FieldType;

// "1.234,56" and never "-0,00", which reads like a debt: the printed statements' mask.
const QString kAmountMask = QStringLiteral("#,0.00;-#,0.00");

bool isNumeric(FieldType type)
{
    // Decides the alignment in the text form and which workbook cells hold numbers; Boolean is
    // left out because it is shown as a letter.
    return type == FieldType::Int32 || type == FieldType::Int64 || type == FieldType::Double;
}

// Cell text as the statement shows it: amounts with two decimals, null as nothing.
QString cellText(const ds::FieldDef& field, const QVariant& value, bool brazilian)
{
    // Tested before the type, because converting a null would give 0 or "N" and look like real
    // data.
    if (value.isNull() || !value.isValid())
        return {};
    switch (field.type) {
    case FieldType::Double:
        // 1234.5 becomes "1.234,50" for people and "1234.50" otherwise.
        return brazilian ? format::formatNumber(value.toDouble(), kAmountMask, format::brazilianLocale())
                         : QString::number(value.toDouble(), 'f', 2);
    case FieldType::Int32:
    case FieldType::Int64:
        return QString::number(value.toLongLong());
    case FieldType::Boolean:
        return value.toBool() ? QStringLiteral("S") : QStringLiteral("N");
    case FieldType::Date:
        return value.toDate().toString(QStringLiteral("dd/MM/yyyy"));
    case FieldType::DateTime:
        return value.toDateTime().toString(QStringLiteral("dd/MM/yyyy hh:mm:ss"));
    case FieldType::Blob:
        // A blob's content is not exported; its cell stays empty.
        return {};
    default:
        return value.toString();
    }
}

QString periodLine(const StatementOutput& s)
{
    // The first arg() fills both dates in one go, which leaves %3 as the lowest marker for the
    // second.
    return QStringLiteral("Período: %1 a %2 - Valores em R$ %3")
        .arg(s.inicio.toString(QStringLiteral("dd/MM/yyyy")), s.fim.toString(QStringLiteral("dd/MM/yyyy")))
        .arg(s.divisor);
}

}  // namespace

QString toText(const StatementOutput& s)
{
    QString out;
    for (const QString& t : s.titles)
        out += t + QLatin1Char('\n');
    out += periodLine(s) + QLatin1Char('\n');

    for (const ResultTable& rt : s.tables) {
        const ds::MemTable& table = *rt.table;
        const auto& fields = table.fields();
        const int rows = table.recordCount();
        // The cells are formatted before anything is written, because a column's width is known
        // only after its last record.
        std::vector<std::vector<QString>> cells(static_cast<size_t>(rows));
        std::vector<qsizetype> width(fields.size());
        // The field name sets the minimum width, so the header fits even over short values or a
        // table without records.
        for (size_t c = 0; c < fields.size(); ++c)
            width[c] = fields[c].name.size();
        for (int r = 0; r < rows; ++r) {
            auto& line = cells[static_cast<size_t>(r)];
            for (size_t c = 0; c < fields.size(); ++c) {
                line.push_back(cellText(fields[c], table.valueAt(r, fields[c].name), true));
                width[c] = std::max(width[c], line.back().size());
            }
        }
        // Header and records go through the same function, so a name stands aligned with its
        // values: over "1.234,56" the name PAGO gets four spaces in front. `line` must have one
        // entry per field.
        auto render = [&](const std::vector<QString>& line) -> QString {
            QString text;
            for (size_t c = 0; c < fields.size(); ++c) {
                if (c > 0)
                    text += QStringLiteral("  ");
                text += isNumeric(fields[c].type) ? line[c].rightJustified(width[c]) : line[c].leftJustified(width[c]);
            }
            // Padding or empty cells at the end of a line would leave trailing blanks.
            while (text.endsWith(QLatin1Char(' ')))
                text.chop(1);
            return text + QLatin1Char('\n');
        };
        std::vector<QString> header;
        for (const auto& f : fields)
            header.push_back(f.name);
        out += QLatin1Char('\n') + rt.name + QLatin1Char('\n');
        out += render(header);
        for (const auto& line : cells)
            out += render(line);
    }
    return out;
}

namespace {

// Appends to the caller's writer, which lets both toCsv() functions share it, one for a single
// statement and one for several in a single output.
void writeCsv(format::CsvWriter& csv, const StatementOutput& s)
{
    for (const QString& t : s.titles)
        csv.line({t});
    csv.line({periodLine(s)});
    for (const ResultTable& rt : s.tables) {
        const ds::MemTable& table = *rt.table;
        const auto& fields = table.fields();
        // The blank line sets each table off from the period line or the table before it.
        csv.blankLine().line({rt.name});
        QStringList header;
        for (const auto& f : fields)
            header << f.name;
        csv.line(header);
        for (int r = 0; r < table.recordCount(); ++r) {
            QStringList line;
            for (const auto& f : fields) {
                const QVariant v = table.valueAt(r, f.name);
                // Amounts have their own CSV form. A null amount takes the other branch, where
                // cellText() makes it an empty field and not a zero.
                line << ((f.type == FieldType::Double && !v.isNull()) ? format::csvAmount(v.toDouble())
                                                                      : format::csvField(cellText(f, v, false)));
            }
            // The cells have already been through csvAmount() or csvField(), so the line is added
            // raw and not formatted a second time.
            csv.rawLine(line);
        }
    }
}

}  // namespace

QByteArray toCsv(const StatementOutput& s)
{
    format::CsvWriter csv;
    writeCsv(csv, s);
    return csv.bytes();
}

QByteArray toCsv(const std::vector<StatementOutput>& statements)
{
    format::CsvWriter all;
    for (const StatementOutput& statement : statements) {
        // Separates statements from one another without putting a blank line at the top of the
        // output.
        if (!all.text().isEmpty())
            all.blankLine();
        writeCsv(all, statement);
    }
    return all.bytes();
}

QByteArray toJson(const std::vector<StatementOutput>& statements)
{
    using json = nlohmann::ordered_json;
    // ordered_json keeps keys in the order they are added, so records list their fields in table
    // order; the plain json type would sort them by name.
    json all = json::array();
    for (const StatementOutput& s : statements) {
        json st;
        st["quadro"] = s.quadro;
        json titles = json::array();
        for (const QString& t : s.titles)
            titles.push_back(t.toStdString());
        st["titulos"] = titles;
        // The period is written in ISO form, such as 2024-01-31, unlike the dates inside the
        // records, which cellText() gives as 31/01/2024.
        st["inicio"] = s.inicio.toString(Qt::ISODate).toStdString();
        st["fim"] = s.fim.toString(Qt::ISODate).toStdString();
        st["unidade"] = s.divisor;
        json tables = json::array();
        for (const ResultTable& rt : s.tables) {
            const ds::MemTable& table = *rt.table;
            json jt;
            jt["nome"] = rt.name.toStdString();
            json fieldList = json::array();
            for (const auto& f : table.fields())
                fieldList.push_back(f.name.toStdString());
            jt["campos"] = fieldList;
            json rows = json::array();
            for (int r = 0; r < table.recordCount(); ++r) {
                // Starting from an explicit object makes a table without fields produce {} and not
                // null.
                json row = json::object();
                for (const auto& f : table.fields()) {
                    const QVariant v = table.valueAt(r, f.name);
                    const std::string key = f.name.toStdString();
                    // A null stays a JSON null under its key, so a reader can tell it from 0 or an
                    // empty text and finds the same keys in every record.
                    if (v.isNull() || !v.isValid())
                        row[key] = nullptr;
                    else if (f.type == FieldType::Double)
                        row[key] = v.toDouble();
                    else if (f.type == FieldType::Int32 || f.type == FieldType::Int64)
                        row[key] = v.toLongLong();
                    else if (f.type == FieldType::Boolean)
                        row[key] = v.toBool();
                    else
                        row[key] = cellText(f, v, false).toStdString();
                }
                rows.push_back(std::move(row));
            }
            jt["linhas"] = rows;
            tables.push_back(std::move(jt));
        }
        st["tabelas"] = tables;
        all.push_back(std::move(st));
    }
    // The texts were added through toStdString(), which gives the UTF-8 that dump() requires; 2 is
    // the indentation.
    return QByteArray::fromStdString(all.dump(2));
}

namespace {

// The spreadsheet is read by people: headings in words rather than field names.
QString heading(const QString& field)
{
    // Built once, on first use. A new field works without an entry here but shows its database
    // name.
    static const QHash<QString, QString> words{
        {QStringLiteral("QUADRO"), QStringLiteral("Quadro")},
        {QStringLiteral("SEQ"), QStringLiteral("Seq.")},
        {QStringLiteral("ORDEM"), QStringLiteral("Ordem")},
        {QStringLiteral("RECEITA"), QStringLiteral("Receita")},
        {QStringLiteral("TITULO"), QStringLiteral("Descrição")},
        {QStringLiteral("PREV_INICIAL"), QStringLiteral("Previsão inicial")},
        {QStringLiteral("PREV_ATUAL"), QStringLiteral("Previsão atualizada")},
        {QStringLiteral("ACUMULADO"), QStringLiteral("Arrecadado até o período")},
        {QStringLiteral("FONGRUPO"), QStringLiteral("Grupo de fonte")},
        {QStringLiteral("FONGRUPODESC"), QStringLiteral("Fonte de recursos")},
        {QStringLiteral("VINGRUPO"), QStringLiteral("Grupo de aplicação")},
        {QStringLiteral("VINCODIGO"), QStringLiteral("Código de aplicação")},
        {QStringLiteral("VINCODIGONOME"), QStringLiteral("Código de aplicação (nome)")},
        {QStringLiteral("CODRE"), QStringLiteral("Código da receita")},
        {QStringLiteral("NOMRE"), QStringLiteral("Nome da receita")},
        {QStringLiteral("FUNCAO"), QStringLiteral("Função")},
        {QStringLiteral("SUBFUNCAO"), QStringLiteral("Subfunção")},
        {QStringLiteral("FUNCAONOME"), QStringLiteral("Nome da subfunção")},
        {QStringLiteral("CATEC"), QStringLiteral("Elemento de despesa")},
        {QStringLiteral("MODALIDADE"), QStringLiteral("Modalidade")},
        {QStringLiteral("NOME"), QStringLiteral("Nome do elemento")},
        {QStringLiteral("INICIAL"), QStringLiteral("Dotação inicial")},
        {QStringLiteral("ATUALIZADO"), QStringLiteral("Dotação atualizada")},
        {QStringLiteral("EMPENHADO"), QStringLiteral("Empenhado")},
        {QStringLiteral("LIQUIDADO"), QStringLiteral("Liquidado")},
        {QStringLiteral("PAGO"), QStringLiteral("Pago")},
        {QStringLiteral("GRUPO"), QStringLiteral("Grupo")},
        {QStringLiteral("SUBGRUPO"), QStringLiteral("Subgrupo")},
        {QStringLiteral("COLUNA1"), QStringLiteral("Coluna 1")},
        {QStringLiteral("COLUNA2"), QStringLiteral("Coluna 2")},
        {QStringLiteral("VALOR1"), QStringLiteral("Para o exercício")},
        {QStringLiteral("VALOR2"), QStringLiteral("Até o período")},
        {QStringLiteral("DOTACAO"), QStringLiteral("Dotação")},
        {QStringLiteral("DOTACAO_PER"), QStringLiteral("Dotação (% da base)")},
        {QStringLiteral("EMPENHADO_PER"), QStringLiteral("Empenhado (% da base)")},
        {QStringLiteral("LIQUIDADO_PER"), QStringLiteral("Liquidado (% da base)")},
        {QStringLiteral("PAGO_PER"), QStringLiteral("Pago (% da base)")},
    };
    // The second argument is the fallback: PAGO gives "Pago", and a name not in the table comes
    // back unchanged.
    return words.value(field, field);
}

// Percentages of the revenue base are kept as 37.8 for 37.8 %.
bool isPercentage(const ds::FieldDef& field)
{
    // Both conditions are needed: a text field whose name ends in _PER must not be divided as a
    // number.
    return field.type == FieldType::Double && field.name.endsWith(QLatin1String("_PER"));
}

constexpr std::uint8_t kPaperA4 = 9;

}  // namespace

void writeXlsx(const std::vector<StatementOutput>& statements, const QString& path)
{
    // The library takes a C string, so the path is converted to the byte encoding used for file
    // names.
    const QByteArray file = QFile::encodeName(path);
    lxw_workbook* book = workbook_new(file.constData());
    if (!book)
        throw Error(ErrorCategory::Output, QStringLiteral("Não foi possível criar a planilha: %1").arg(path));
    // Number formats are stored in the file's own notation; a Brazilian spreadsheet
    // shows this one as 1.234,56.
    lxw_format* money = workbook_add_format(book);
    format_set_num_format(money, "#,##0.00;-#,##0.00");
    lxw_format* percent = workbook_add_format(book);
    // This format multiplies by 100 for display, so the cells must hold fractions.
    format_set_num_format(percent, "0.00%");
    lxw_format* bold = workbook_add_format(book);
    format_set_bold(bold);
    lxw_format* header = workbook_add_format(book);
    format_set_bold(header);
    format_set_text_wrap(header);
    format_set_bottom(header, LXW_BORDER_THIN);
    format_set_align(header, LXW_ALIGN_VERTICAL_TOP);

    // Each result table gets a sheet of its own with the statement's titles and period repeated on
    // top, so a sheet can be printed alone.
    for (const StatementOutput& s : statements) {
        for (const ResultTable& rt : s.tables) {
            const ds::MemTable& table = *rt.table;
            // Excel allows 31 characters in a sheet name. The cut is made before the conversion to
            // UTF-8, where an accented letter takes two bytes and could be split.
            const QByteArray sheetName = rt.name.left(31).toUtf8();
            lxw_worksheet* sheet = workbook_add_worksheet(book, sheetName.constData());
            worksheet_set_landscape(sheet);
            worksheet_set_paper(sheet, kPaperA4);
            // One page wide and, with 0, as many pages long as the records need.
            worksheet_fit_to_pages(sheet, 1, 0);
            // Counts rows from 0. With two titles they take rows 0 and 1, the period row 2, row 3
            // stays blank, the headings are in row 4 and the records start in row 5.
            lxw_row_t row = 0;
            for (const QString& t : s.titles)
                worksheet_write_string(sheet, row++, 0, t.toUtf8().constData(), bold);
            worksheet_write_string(sheet, row++, 0, periodLine(s).toUtf8().constData(), nullptr);
            ++row;
            const auto& fields = table.fields();
            std::vector<qsizetype> widths(fields.size(), 8);
            for (size_t c = 0; c < fields.size(); ++c) {
                const QString words = heading(fields[c].name);
                // A heading counts for at most 18 characters because its format wraps: "Código de
                // aplicação (nome)" has 26 and breaks over lines instead of widening the column.
                // The minimum is 8.
                widths[c] = std::max<qsizetype>(widths[c], std::min<qsizetype>(words.size(), 18));
                worksheet_write_string(sheet, row, static_cast<lxw_col_t>(c), words.toUtf8().constData(), header);
            }
            const lxw_row_t headerRow = row++;
            // The split lies below the headings, so they stay in view while the records scroll;
            // the next call repeats them on each printed page.
            worksheet_freeze_panes(sheet, headerRow + 1, 0);
            worksheet_repeat_rows(sheet, headerRow, headerRow);
            for (int r = 0; r < table.recordCount(); ++r, ++row) {
                for (size_t c = 0; c < fields.size(); ++c) {
                    const auto col = static_cast<lxw_col_t>(c);
                    const QVariant v = table.valueAt(r, fields[c].name);
                    // Nulls leave the cell empty, so formulas do not count them as zeros.
                    if (v.isNull() || !v.isValid())
                        continue;
                    // An approximation of what the spreadsheet will display, used for the column
                    // width below; numbers are written as numbers and not as this text.
                    QString shown;
                    // Percentages are Double fields as well, so they must be tested before the
                    // amounts. 37.8 is stored as 0.378 and displayed as 37.80%.
                    if (isPercentage(fields[c])) {
                        worksheet_write_number(sheet, row, col, v.toDouble() / 100.0, percent);
                        shown = QString::number(v.toDouble(), 'f', 2) + QLatin1Char('%');
                    } else if (fields[c].type == FieldType::Double) {
                        worksheet_write_number(sheet, row, col, v.toDouble(), money);
                        shown = cellText(fields[c], v, true);
                    } else if (isNumeric(fields[c].type)) {
                        worksheet_write_number(sheet, row, col, v.toDouble(), nullptr);
                        shown = v.toString();
                    } else {
                        shown = cellText(fields[c], v, false);
                        worksheet_write_string(sheet, row, col, shown.toUtf8().constData(), nullptr);
                    }
                    // Two characters of margin: "1.234.567,89" has 12 and asks for a width of 14.
                    // The cap of 60 below keeps a long text from stretching its column.
                    widths[c] = std::max(widths[c], shown.size() + 2);
                }
            }
            // Wide enough for the longest amount or name, within reason.
            for (size_t c = 0; c < fields.size(); ++c)
                worksheet_set_column(sheet, static_cast<lxw_col_t>(c), static_cast<lxw_col_t>(c),
                                     double(std::min<qsizetype>(widths[c], 60)), nullptr);
        }
    }
    // The file is written here, so a folder without write permission or a full disk shows up at
    // this call. It also frees the workbook with its sheets and formats, even when it fails; none
    // of those pointers may be used afterwards.
    const lxw_error err = workbook_close(book);
    if (err != LXW_NO_ERROR)
        throw Error(ErrorCategory::Output, QStringLiteral("Não foi possível gravar a planilha %1: %2")
                                               .arg(path, QString::fromUtf8(lxw_strerror(err))));
}

}  // namespace velmora::exporting
