#pragma once
// Thin RAII layer over the Firebird OO API (firebird/Interface.h).
//
// Chain: Attachment -> Transaction -> Statement -> rows. Handles are released by
// their owners; a Transaction rolls back unless committed; every failing status
// becomes one fb::Error that keeps the server's numbered error codes.
//
// Text goes in and out as QString: the attachment character set is UTF8, the
// server converts to and from the database's WIN1252. Columns of character set NONE
// are not converted by the server: their bytes are what the suite's WIN1252
// connections wrote, and are read and written as Windows-1252.

#include "platform/error/Error.h"

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <variant>
#include <vector>

namespace velmora::fb {

// An exact NUMERIC/DECIMAL: value * 10^scale (scale <= 0, as Firebird stores it).
struct Decimal {
    std::int64_t value = 0;
    int scale = 0;

    double toDouble() const;
    QString toString() const;                        // "1234.50" for {123450, -2}
    static Decimal fromString(const QString& text);  // "-12.345" -> {-12345, -3}; throws std::invalid_argument
    friend bool operator==(const Decimal&, const Decimal&) = default;
};

// Binary data (BLOB SUB_TYPE 0, CHAR/VARCHAR OCTETS). Text blobs come back as QString.
struct Binary {
    QByteArray bytes;
    friend bool operator==(const Binary&, const Binary&) = default;
};

// A nullable SQL value. std::monostate is NULL.
// Reading: SMALLINT/INTEGER -> int32, BIGINT -> int64, NUMERIC/DECIMAL -> Decimal
// (exact), FLOAT/DOUBLE -> double, CHAR (trailing blanks removed)/VARCHAR/text
// BLOB -> QString, OCTETS text and other BLOBs -> Binary, TIME -> QString
// "HH:mm:ss", TIMESTAMP -> QDateTime (local time).
// Binding: an invalid QDate/QDateTime is NULL; an empty QString is empty text.
using Value =
    std::variant<std::monostate, bool, std::int32_t, std::int64_t, double, Decimal, QString, QDate, QDateTime, Binary>;

inline bool isNull(const Value& v)
{
    return std::holds_alternative<std::monostate>(v);
}
double toDouble(const Value& v);       // NULL -> 0; numbers and numeric text
std::int64_t toInt64(const Value& v);  // NULL -> 0; doubles are rounded
QString toString(const Value& v);      // NULL -> ""; dates as ISO text
std::optional<double> toOptionalDouble(const Value& v);
// An amount of any numeric column, exactly: integers and NUMERIC/DECIMAL as they are,
// FLOAT/DOUBLE PRECISION as the decimal of their 15 significant digits (the scale may
// then be positive: 1e20 is {1, 20}). NULL gives nullopt; a text, date, boolean or
// binary value throws fb::Error (Database: what the database holds is wrong).
std::optional<Decimal> toAmount(const Value& v);
// The day of a value read from a date column the suite may keep as DATE or TIMESTAMP;
// NULL or any other value gives an invalid date.
QDate dayOf(const Value& value);

// One failing status vector. `codes()` are the ISC error numbers in the order the
// server gave them (e.g. 335544580 for an unknown table); `message()` is the
// formatted server text.
// The category comes from the numbers (ErrorCodes.h), unless given.
class Error : public velmora::Error {
public:
    Error(QString message, std::vector<std::intptr_t> codes, int sqlCode = 0, QString sqlState = {});
    Error(ErrorCategory category, QString message, std::vector<std::intptr_t> codes);
    const std::vector<std::intptr_t>& codes() const { return codes_; }
    std::intptr_t code() const { return codes_.empty() ? 0 : codes_.front(); }
    bool hasCode(std::intptr_t code) const;
    int sqlCode() const { return sqlCode_; }
    const QString& sqlState() const { return sqlState_; }

private:
    std::vector<std::intptr_t> codes_;
    int sqlCode_;
    QString sqlState_;
};

// Whether libfbclient can be loaded; `why` receives the loader's text when not.
// The library is libfbclient.so.2, or the file named by VELMORA_FBCLIENT.
bool clientLibraryAvailable(QString* why = nullptr);

struct ConnectParams {
    QString database;  // "/path/VORN2025.FDB" (embedded), "host:/path", "host/port:/path"
    QString user;
    QString password;
    QString charset = QStringLiteral("UTF8");
    QString role;
    int dialect = 3;
    // Synchronous page writes; unset keeps the database's own setting. Turning them
    // off speeds up bulk loads into a scratch database and risks it on a power cut.
    std::optional<bool> forcedWrites;
    // The path as the bytes the user gave (a Linux file name need not be UTF-8 text).
    // When set, these bytes reach Firebird and `database` is only what messages show.
    QByteArray databaseBytes;

    // What goes to Firebird: databaseBytes, or else `database` in UTF-8.
    QByteArray databaseFile() const { return databaseBytes.isEmpty() ? database.toUtf8() : databaseBytes; }
};

// A file name as bytes, for messages: UTF-8 text as it is, any other byte (and control
// characters) as \xHH, so that "Jos\xE9.FDB" still tells the user which file.
QString displayPath(const QByteArray& bytes);

class Transaction;
class Statement;
struct Row;

// Input parameters: positional (add) or by name (set, for ":NAME" in the SQL text).
class Params {
public:
    Params() = default;
    Params(std::initializer_list<Value> positional) : positional_(positional) {}
    Params& add(Value v)
    {
        positional_.push_back(std::move(v));
        return *this;
    }
    Params& set(const QString& name, Value v)
    {
        named_[name.toUpper()] = std::move(v);
        return *this;
    }
    const std::vector<Value>& positional() const { return positional_; }
    const std::map<QString, Value>& named() const { return named_; }

private:
    std::vector<Value> positional_;
    std::map<QString, Value> named_;
};

class Attachment {
public:
    static Attachment attach(const ConnectParams& params);
    // Creates the database (dialect 3, default character set WIN1252 unless told otherwise).
    static Attachment create(const ConnectParams& params, int pageSize = 8192,
                             const QString& databaseCharset = QStringLiteral("WIN1252"));

    Attachment();  // not connected
    Attachment(Attachment&&) noexcept;
    Attachment& operator=(Attachment&&) noexcept;
    Attachment(const Attachment&) = delete;
    Attachment& operator=(const Attachment&) = delete;
    ~Attachment();  // detaches quietly

    bool isConnected() const;
    void detach();
    // Asks the server to stop the statement running on this attachment; safe from
    // another thread. The running call then fails with isc_cancelled (335544794).
    // Does nothing when not connected; a refusal of the server is ignored (the
    // statement simply runs to its end).
    void cancel() noexcept;
    void dropDatabase();
    const ConnectParams& params() const { return params_; }

    // "One statement, one commit": each call runs in its own read-committed transaction.
    std::vector<Row> query(const QString& sql, const Params& params = {});
    std::optional<Row> queryOne(const QString& sql, const Params& params = {});
    // Non-select statements (also EXECUTE PROCEDURE / EXECUTE BLOCK); returns the output row when there is one.
    std::optional<Row> execute(const QString& sql, const Params& params = {});

    struct Impl;
    Impl* impl() const { return impl_.get(); }

private:
    std::unique_ptr<Impl> impl_;
    ConnectParams params_;
};

class Transaction {
public:
    enum class Mode {
        ReadCommittedWrite,
        ReadCommittedReadOnly,
        SnapshotReadOnly,     // one consistent view for all its queries
        ReadCommittedNoWait,  // a conflicting update fails at once instead of waiting
        // Read committed, writing, without the transaction's own undo log (which grows
        // with every row and makes a load of a million rows crawl): a rollback then
        // leaves the rows to the garbage collector instead of undoing them at once.
        BulkLoad,
    };
    explicit Transaction(Attachment& attachment, Mode mode = Mode::ReadCommittedWrite);
    Transaction(Transaction&&) noexcept;
    Transaction& operator=(Transaction&&) = delete;
    Transaction(const Transaction&) = delete;
    ~Transaction();  // rolls back when still active

    void commit();
    void commitRetaining();
    void rollback();
    bool isActive() const;
    Attachment& attachment() const { return *attachment_; }

    std::vector<Row> query(const QString& sql, const Params& params = {});
    std::optional<Row> queryOne(const QString& sql, const Params& params = {});
    std::optional<Row> execute(const QString& sql, const Params& params = {});

    struct Impl;
    Impl* impl() const { return impl_.get(); }

private:
    Attachment* attachment_;
    std::unique_ptr<Impl> impl_;
};

// Column names shared by all rows of one result.
using ColumnNames = std::shared_ptr<const std::vector<QString>>;

struct Row {
    ColumnNames names;
    std::vector<Value> values;

    int indexOf(const QString& column) const;  // by name or alias, case-insensitive; -1 when absent
    const Value& at(int index) const { return values.at(static_cast<size_t>(index)); }
    const Value& operator[](const QString& column) const;  // throws fb::Error when absent
    bool isNull(const QString& column) const { return fb::isNull((*this)[column]); }
    double toDouble(const QString& column) const { return fb::toDouble((*this)[column]); }
    QString toString(const QString& column) const { return fb::toString((*this)[column]); }
};

class Statement {
public:
    enum class Type { Select, SelectForUpdate, Insert, Update, Delete, ExecProcedure, Ddl, Other };

    // Prepares `sql` in `tr`. ":NAME" markers outside quotes and comments become
    // positional markers; the same name may appear several times.
    Statement(Transaction& tr, const QString& sql);
    // How the text is read before it goes to the server: Named translates ":NAME"
    // markers (the default); None sends it as written (scripts, PSQL bodies).
    enum class Markers { Named, None };
    Statement(Transaction& tr, const QString& sql, Markers markers);
    Statement(Statement&&) noexcept;
    Statement(const Statement&) = delete;
    ~Statement();

    Type type() const;
    int inputCount() const;
    QStringList parameterNames() const;  // in order of appearance, with repeats removed

    void bind(int index, const Value& value);            // 0-based position
    void bind(const QString& name, const Value& value);  // every occurrence of :NAME
    void bind(const Params& params);
    void clearBindings();

    // Runs a non-select; returns the output row of EXECUTE PROCEDURE / RETURNING.
    std::optional<Row> execute();
    // Opens a cursor for a select (or a selectable procedure / EXECUTE BLOCK with SUSPEND).
    void open();
    bool next();  // fetches the next row; false at the end (the cursor closes)
    const Row& row() const;
    void close();
    std::vector<Row> fetchAll();  // open + next until the end

    // Large scans: fetches the next row of an open cursor without decoding it into a
    // Row; the raw accessors below read it in place until the next fetch. false at
    // the end (the cursor closes).
    bool fetchRaw();
    bool isNullAt(int index) const;
    // CHAR/VARCHAR as the attachment's bytes (UTF-8), CHAR padded to its length in bytes;
    // a column of character set NONE as its bytes read as Windows-1252, in UTF-8.
    QByteArrayView textAt(int index) const;
    // SMALLINT/INTEGER/BIGINT or a NUMERIC as stored: the value times 10^-scale.
    std::int64_t integerAt(int index) const;
    int scaleAt(int index) const;
    // One column of the fetched row, decoded as row() decodes it.
    Value valueAt(int index);

    QStringList columnNames() const;
    std::int64_t affectedRows() const;

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

// Runs an SQL script: statements end with ";" (or the terminator set by SET TERM),
// "--" and "/* */" comments are skipped, COMMIT / COMMIT WORK commit, and DDL is
// committed as it goes so later statements can use it.
void executeScript(Attachment& attachment, const QString& script);

// Process-wide count of statements executed or opened (for the benchmarks).
std::uint64_t executedStatementCount();
void resetExecutedStatementCount();

}  // namespace velmora::fb
