#pragma once
// The one-scan path of the builders: each builder reads the journal once, grouped as
// finely as its row keys and filters need, with a bit mask that says which of its
// stage queries each group belongs to, and turns those groups into the very rows its
// stage queries return (same columns, same grouping, same order, same NULLs). The
// stage rows then go through the same merge as on the literal path, whose queries
// stay the reference (QuadroParams::path, and the differential test).
//
// SQL semantics kept here: texts compare with trailing blanks ignored and NULL apart;
// SUM over no value is NULL, and so is a difference with a NULL side; ORDER BY puts
// NULL first.

#include "platform/firebird/Firebird.h"

#include <QByteArrayView>
#include <QHash>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace velmora::statements::scan {

// A text compared with a number, as the engine compares it: blanks around it are
// ignored, and a text that is no number fails as the engine fails (fb::Error,
// "conversion error from string").
double sqlNumber(QByteArrayView text);

// SUBSTRING(text FROM start FOR length) of UTF-8 bytes, counting characters; empty
// (not NULL) past the end.
QByteArrayView sqlSubstring(QByteArrayView text, int start, int length);

// The bytes without trailing blanks, as SQL compares and groups texts.
QByteArrayView withoutTrailingBlanks(QByteArrayView text);

// A text column as SQL compares and groups it.
struct SqlText {
    bool null = true;
    QString raw;  // as read (trailing blanks kept), empty when null

    static SqlText from(const fb::Value& v);
    static SqlText text(const QString& s) { return {false, s}; }
    QString trimmed() const;  // without trailing blanks
    bool equals(const QString& literal) const { return !null && trimmed() == literal; }
    fb::Value value() const;  // NULL or the text as read
};

// SQL equality for grouping: both NULL, or equal without trailing blanks.
bool sameGroup(const SqlText& a, const SqlText& b);
// ORDER BY: NULL first, then the texts without trailing blanks.
int compareSql(const SqlText& a, const SqlText& b);
// A key for hashing a tuple of texts by SQL equality.
QString groupKey(const std::vector<SqlText>& texts);

// A SUM of journal amounts, exact whatever the columns' numeric type: integers and
// NUMERIC/DECIMAL of any scale as they are, FLOAT/DOUBLE PRECISION as the decimal of
// their 15 significant digits (fb::toAmount), held in units of 10^-18. NULL when no
// row had a value.
struct Sum {
    __extension__ using Units = __int128;
    std::optional<Units> units;

    // NULL or any numeric value; throws fb::Error (Database) for any other, and for
    // an amount of more than 10^20.
    static Sum from(const fb::Value& v);
    void add(const Sum& other);
    // Rounded half away from zero to the cent, as CAST(... AS NUMERIC(14,2)) rounds.
    std::optional<qint64> cents() const;
};

// a - b, a NULL side counting as zero (NULL when both are).
Sum minus(const Sum& a, const Sum& b);

// CAST(SUM(a)-SUM(b) AS NUMERIC(14,2)): NULL when either sum is NULL, as the stage
// query returns it (a NUMERIC of 2 places).
fb::Value difference(const Sum& a, const Sum& b);

// The rows of one stage query: column names once, values in column order.
class StageRows {
public:
    explicit StageRows(const QStringList& columns);
    void add(std::vector<fb::Value> values);
    const std::vector<fb::Row>& rows() const { return rows_; }

private:
    fb::ColumnNames names_;
    std::vector<fb::Row> rows_;
};

// Sorts stage rows (stably) by the text columns given, as ORDER BY does: NULL first,
// trailing blanks ignored. The stage queries of Quadro 3 order by part of their group
// columns only and the engine leaves rows equal in those in no fixed order; both paths
// put them in the order of the remaining group columns.
void orderRows(std::vector<fb::Row>& rows, const QStringList& columns);

// One group of the scan: its texts, the stage bits and the two sums.
struct ScanGroup {
    std::vector<SqlText> texts;
    int stages = 0;
    Sum debit;
    Sum credit;
};

// Runs a scan query whose columns are the group texts (`textColumns` of them), then
// STAGES, DEBIT and CREDI.
std::vector<ScanGroup> readScan(fb::Transaction& tr, const QString& sql, const fb::Params& params, int textColumns);

// "(CASE WHEN c1 THEN 1 ELSE 0 END + CASE WHEN c2 THEN 2 ELSE 0 END + ...)".
QString stageMask(const QStringList& conditions);

// A group column of a scan: an expression over the journal P, and its name.
struct ScanColumn {
    QString expression;
    QString name;
};

// The scan query for readScan: the journal rows that `where` keeps, grouped by
// `columns` and the account, then the stage mask of `conditions` worked out once per
// group (as P.BALCO and P.<name>): the stage conditions, evaluated on every row, cost
// the engine more than the grouping itself.
QString groupedScanSql(const std::vector<ScanColumn>& columns, const QStringList& conditions, const QString& where);

// A name table read once (FONGRUPO, VINCODIGO, TABCATEC, TABSUBFUNCAO): key texts
// (without trailing blanks, joined by '\x1f') -> name.
class NameTable {
public:
    // `sql` returns the key columns, then the name column.
    static NameTable fetch(fb::Transaction& tr, const QString& sql, int keyColumns);
    // The name of a LEFT JOIN on the key texts: NULL when a key is NULL or not found.
    fb::Value nameOf(const std::vector<SqlText>& key) const;

private:
    QHash<QString, fb::Value> names_;
};

}  // namespace velmora::statements::scan
