/*
 * Connects to Firebird databases through its object API and runs SQL, turning Qt and C++ values
 * into message buffers and back. An Attachment opens the database, a Transaction starts on it and
 * a Statement is prepared inside that transaction; each keeps its own reference to the engine
 * handles it uses and lets go of them in its Impl destructor. Bound values pass through buildInput
 * into an input buffer, execute or open runs the statement, and a fetched row lands in one output
 * buffer, read by decodeRow or by the accessors that take a column index.
 */
#include "platform/firebird/Firebird.h"

#include "platform/firebird/Charset.h"
#include "platform/firebird/ClientLibrary.h"
#include "platform/firebird/EmbeddedRoot.h"
#include "platform/firebird/ErrorCodes.h"
#include "platform/firebird/SqlText.h"

#include <QRegularExpression>

#include <atomic>
#include <cerrno>
#include <charconv>
#include <cstring>

#include <langinfo.h>
#include <locale.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velmora::fb {

using detail::Status;
namespace FB = Firebird;

namespace {

// Raised by Statement::execute and Statement::open just before the engine call, so a run that
// fails counts too. Relaxed order is enough because no other data is published through it.
std::atomic<std::uint64_t> executedCounter{0};

// Longest VARCHAR value a message can carry.
constexpr unsigned kMaxVarchar = 32765;
// Blob segments are written and read in pieces of this size.
constexpr unsigned kSegmentSize = 32 * 1024;

// Uses memcpy because the message buffers are plain unsigned char storage, where a cast pointer
// would break the aliasing rules. T sets how many bytes are written, so callers name it: with
// store<ISC_SHORT> left to deduction, the literal -1 would be an int and overrun the two-byte null
// flag.
template <typename T>
void store(unsigned char* at, T value)
{
    std::memcpy(at, &value, sizeof(T));
}

template <typename T>
T load(const unsigned char* at)
{
    T value;
    std::memcpy(&value, at, sizeof(T));
    return value;
}

// Firebird dates count days from 1858-11-17 (Modified Julian Day 0).
constexpr qint64 kDateOffset = 2400001;

// Expects a valid date; normalizedForBinding has turned invalid ones into NULL by then. 2000-01-01
// is Julian day 2451545, so it is sent as 51544.
ISC_DATE encodeDate(const QDate& d)
{
    return static_cast<ISC_DATE>(d.toJulianDay() - kDateOffset);
}

QDate decodeDate(ISC_DATE d)
{
    return QDate::fromJulianDay(static_cast<qint64>(d) + kDateOffset);
}

// Times are in units of 100 microseconds since midnight.
ISC_TIME encodeTime(const QTime& t)
{
    // An invalid time becomes midnight. Noon is 43,200,000 ms and is stored as 432,000,000; the
    // last millisecond of the day, 863,999,990, still fits in 32 bits.
    return static_cast<ISC_TIME>(t.isValid() ? t.msecsSinceStartOfDay() * 10 : 0);
}

QTime decodeTime(ISC_TIME t)
{
    // The division drops anything finer than a millisecond: 12345 units become 1234 ms, or
    // 00:00:01.234.
    return QTime::fromMSecsSinceStartOfDay(static_cast<int>(t / 10));
}

// A FLOAT as the decimal it was written as (its shortest text: 1234.56, not the
// 1234.56005859375 a plain widening to double gives), so it reads like every amount.
double floatValue(float f)
{
    char text[32];
    const auto written = std::to_chars(text, text + sizeof text, f);
    // Starts from the plain widening, which from_chars leaves untouched if it cannot parse the
    // text.
    double d = f;
    std::from_chars(text, written.ptr, d);
    return d;
}

bool isTextType(unsigned type)
{
    return type == SQL_TEXT || type == SQL_VARYING;
}

// Releases an interface whose own closing call (detach, commit, free ...) failed or was skipped.
template <typename I>
void releaseQuietly(I*& iface)
{
    // Taking the pointer by reference lets it be cleared here, so a second call on the same member
    // does nothing.
    if (iface) {
        iface->release();
        iface = nullptr;
    }
}

Statement::Type statementType(unsigned raw)
{
    switch (raw) {
    case isc_info_sql_stmt_select:
        return Statement::Type::Select;
    case isc_info_sql_stmt_select_for_upd:
        return Statement::Type::SelectForUpdate;
    case isc_info_sql_stmt_insert:
        return Statement::Type::Insert;
    case isc_info_sql_stmt_update:
        return Statement::Type::Update;
    case isc_info_sql_stmt_delete:
        return Statement::Type::Delete;
    case isc_info_sql_stmt_exec_procedure:
        return Statement::Type::ExecProcedure;
    case isc_info_sql_stmt_ddl:
        return Statement::Type::Ddl;
    default:
        // Kinds not listed run through execute() without a cursor, since returnsCursor() accepts
        // just the two select types.
        return Statement::Type::Other;
    }
}

// RAII for interfaces released with release().
template <typename I>
struct Released {
    I* p = nullptr;
    ~Released() { releaseQuietly(p); }
};

// RAII for interfaces released with dispose().
template <typename I>
struct Disposed {
    I* p = nullptr;
    ~Disposed()
    {
        if (p)
            p->dispose();
    }
};

}  // namespace

// ---------------------------------------------------------------- Attachment

struct Attachment::Impl {
    FB::IAttachment* att = nullptr;
    unsigned charset = detail::kCharsetUtf8;
    unsigned dialect = 3;
    detail::LockFolderMark mark;  // held while attached, let go after the detach

    // This body runs before the members are destroyed, which is what puts the detach ahead of
    // letting go of mark.
    ~Impl() { close(); }

    // Detaches, and when that fails (open transactions elsewhere) lets go of the handle.
    void close() noexcept
    {
        if (!att)
            return;
        try {
            Status st;
            att->detach(st.get());
            // A successful detach has already given up the interface, so the pointer is only
            // cleared; releasing it again would touch a freed object. After a failure or an
            // exception it is still set, and releaseQuietly below drops it.
            if (!st.failed())
                att = nullptr;
        } catch (...) {}
        releaseQuietly(att);
    }
};

namespace {

QString effectiveCharset(const ConnectParams& p)
{
    // Blank means UTF8; otherwise " win1252 " becomes "WIN1252". openDatabase uses this one string
    // for both the connection parameters and charsetId, so the two agree.
    return p.charset.trimmed().isEmpty() ? QStringLiteral("UTF8") : p.charset.trimmed().toUpper();
}

QString shownPath(const ConnectParams& params)
{
    return params.database.isEmpty() ? displayPath(params.databaseBytes) : params.database;
}

Error worded(const Error& e, const QString& text)
{
    // Keeps the codes, SQL code and SQL state, so hasCode still works on the reworded error.
    Error out(text, e.codes(), e.sqlCode(), e.sqlState());
    out.setDetail(e.message());
    return out;
}

QString accountName()
{
    const struct passwd* account = ::getpwuid(::geteuid());
    // An account without a passwd entry is shown by its numeric id.
    return account ? QString::fromLocal8Bit(account->pw_name) : QString::number(::geteuid());
}

// A file of another Firebird's on-disk structure ("found 11.2, support 12.0" in the
// engine's words): which one it is, and the two ways to open it.
QString olderStructure(const Error& e, const QString& path, bool local)
{
    // "found 13.1, support 12.0" compares 13 with 12 and gives the message about a newer version;
    // "found 11.2, support 12.0" goes on to the older one and adds ODS 11. When the message does
    // not match, the older wording is used without a structure number.
    const QRegularExpressionMatch found =
        QRegularExpression(QStringLiteral("found (\\d+)\\.\\d+, support (\\d+)\\.\\d+")).match(e.message());
    if (found.hasMatch() && found.captured(1).toInt() > found.captured(2).toInt())
        return QStringLiteral("O arquivo %1 é de uma versão mais nova do Firebird (estrutura ODS %2), que este "
                              "Firebird não abre: abra-o pelo servidor dessa versão (servidor:/caminho).")
            .arg(path, found.captured(1));
    const QString ods = found.hasMatch() ? QStringLiteral(" (estrutura ODS %1)").arg(found.captured(1)) : QString();
    if (!local)
        return QStringLiteral("O banco de dados %1 é de uma versão mais antiga do Firebird%2, que este servidor não "
                              "abre: abra-o pelo servidor daquela versão, ou faça uma cópia de segurança (gbak) e "
                              "restaure-a com o Firebird atual.")
            .arg(path, ods);
    return QStringLiteral("O arquivo %1 é de uma versão mais antiga do Firebird%2, que não se abre direto pelo "
                          "arquivo: abra-o pelo servidor daquela versão (servidor:/caminho), ou peça uma cópia de "
                          "segurança (gbak) restaurada com o Firebird atual.")
        .arg(path, ods);
}

// The failures of attach and create that Firebird words for its own people, told in
// one line that says what to do; the engine's words stay in the detail.
Error openFailure(const Error& e, const ConnectParams& params)
{
    // An error can carry several engine codes at once, so the order of the tests decides which
    // explanation wins; the general bad-format and I/O codes come last. An error that matches
    // nothing is returned unchanged.
    const QString path = shownPath(params);
    // A colon marks a remote path such as server:/data/x.fdb. Advice on permissions, lock folders
    // and the file itself is given just for local paths, because the checks look at this machine's
    // disk.
    const bool local = !params.databaseFile().contains(':');
    if (e.hasCode(isc_already_opened))
        return Error(QStringLiteral("O banco de dados %1 está em uso por outro programa que não o compartilha "
                                    "(um servidor Firebird ou um programa com o Firebird embutido no modo exclusivo). "
                                    "Feche esse programa ou abra o banco pelo servidor.")
                         .arg(path),
                     e.codes(), e.sqlCode(), e.sqlState());
    if (e.hasCode(isc_bad_conn_str) && e.hasCode(isc_transliteration_failed)) {
        const QString why =
            QByteArrayView(params.databaseFile()).isValidUtf8() ? QStringLiteral(
                "o nome tem caracteres que o Firebird não converte para o conjunto de caracteres do sistema")
                                                                : QStringLiteral("o nome do arquivo não está em UTF-8");
        return Error(QStringLiteral("O Firebird não abre o banco de dados %1: %2. Renomeie o arquivo para um nome "
                                    "em UTF-8 (por exemplo, com convmv -f latin1 -t utf8 --notest).")
                         .arg(path, why),
                     e.codes(), e.sqlCode(), e.sqlState());
    }
    if (e.hasCode(codes::networkError) || e.hasCode(codes::netConnectError) || e.hasCode(codes::unavailable))
        return worded(e, QStringLiteral("O servidor Firebird de %1 não respondeu: confira se o servidor está ligado "
                                        "e se o endereço (servidor[/porta]:/caminho) está certo.")
                             .arg(path));
    if (e.hasCode(codes::login))
        return worded(e, QStringLiteral("O Firebird recusou o usuário ou a senha do banco de dados %1: confira "
                                        "Usuario_Banco e Senha_Banco no VORN.INI (ou VELMORA_DB_USER e "
                                        "VELMORA_DB_PASSWORD).")
                             .arg(path));
    if (local && e.hasCode(codes::noPrivilege))
        return worded(e, QStringLiteral("A conta %1 só pode ler o arquivo %2, e o Firebird precisa gravar nele para "
                                        "abri-lo: peça permissão de escrita ao administrador, ou use uma cópia "
                                        "marcada somente leitura (gfix -mode read_only).")
                             .arg(accountName(), path));
    if (local && e.hasCode(codes::systemRequest))
        return worded(e, QStringLiteral("O Firebird não pode usar a sua pasta de travas (%1) com a conta %2: dê "
                                        "acesso a ela, ou indique outra em FIREBIRD_LOCK.")
                             .arg(detail::engineLockFolder(), accountName()));
    if (e.hasCode(codes::wrongOds))
        return worded(e, olderStructure(e, path, local));
    // These codes tell little about the cause, so the file system is asked: first whether the path
    // can be found, then whether it is a folder, then whether it can be read. What remains is a
    // file whose contents are not a usable database.
    if (local && (e.hasCode(codes::badDbFormat) || e.hasCode(codes::ioError))) {
        struct stat info {};
        if (::stat(params.databaseFile().constData(), &info) != 0)
            return worded(e, QStringLiteral("O banco de dados %1 não foi encontrado: confira o caminho.").arg(path));
        if (S_ISDIR(info.st_mode))
            return worded(e, QStringLiteral("%1 é uma pasta, não um banco de dados: indique o arquivo "
                                            "VORN<ano>.FDB do exercício.")
                                 .arg(path));
        // errno is tested right after access, before another call can change it.
        if (::access(params.databaseFile().constData(), R_OK) != 0 && errno == EACCES) {
            // Built by hand instead of through worded, so that the category can be set to Access.
            Error refused(ErrorCategory::Access,
                          QStringLiteral("A conta %1 não tem permissão para ler o arquivo %2: peça ao administrador "
                                         "permissão de leitura e escrita no arquivo (e acesso à pasta dele).")
                              .arg(accountName(), path),
                          e.codes());
            refused.setDetail(e.message());
            return refused;
        }
        return worded(e, QStringLiteral("O arquivo %1 não é um banco de dados Firebird (ou está danificado): "
                                        "confira o caminho do arquivo VORN<ano>.FDB do exercício.")
                             .arg(path));
    }
    return e;
}

// Firebird converts local file names between UTF-8 and the character set of the locale
// in force the first time it converts one (nl_langinfo), and keeps that choice. In a
// program that never set its locale (C: plain ASCII) no name with an accent would open,
// so during the call the thread's character set is UTF-8 when it is not already.
class Utf8FileNames {
public:
    Utf8FileNames()
    {
        const char* codeset = ::nl_langinfo(CODESET);
        // With UTF-8 already in force nothing is switched, and the null utf8_ tells the destructor
        // that there is nothing to undo.
        if (codeset && (std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "utf8") == 0))
            return;
        // Works on a copy of the thread's current locale and replaces just LC_CTYPE, so number and
        // date formats stay as they were.
        locale_t base = ::duplocale(::uselocale(locale_t(nullptr)));
        if (!base)
            return;
        utf8_ = ::newlocale(LC_CTYPE_MASK, "C.UTF-8", base);
        // On success newlocale takes over base, so it is freed here only on failure; the attach
        // then goes ahead with the locale unchanged.
        if (!utf8_) {
            ::freelocale(base);
            return;
        }
        previous_ = ::uselocale(utf8_);
    }
    ~Utf8FileNames()
    {
        // The previous locale goes back first, because a locale must not be freed while a thread
        // still uses it.
        if (utf8_) {
            ::uselocale(previous_);
            ::freelocale(utf8_);
        }
    }
    // A copy would restore and free the same locale twice.
    Utf8FileNames(const Utf8FileNames&) = delete;
    Utf8FileNames& operator=(const Utf8FileNames&) = delete;

private:
    locale_t utf8_ = nullptr;
    locale_t previous_ = nullptr;
};

// Builds the parameter block, claims the lock-folder mark, then attaches or creates. A throw after
// the mark is taken unwinds through the local impl, which lets go of it. pageSize and
// databaseCharset count only when create is set.
std::unique_ptr<Attachment::Impl> openDatabase(const ConnectParams& params, bool create, int pageSize,
                                               const QString& databaseCharset)
{
    // The bytes go as they are; the flag tells Firebird they are UTF-8 (see Utf8FileNames).
    const QByteArray path = params.databaseFile();
    if (path.trimmed().isEmpty())
        throw Error(QStringLiteral("O caminho do banco de dados não foi informado."), {});
    FB::IMaster* master = detail::master();
    Status st;
    Disposed<FB::IXpbBuilder> dpb{detail::util()->getXpbBuilder(st.get(), FB::IXpbBuilder::DPB, nullptr, 0)};
    st.check();

    const QString charset = effectiveCharset(params);
    dpb.p->insertTag(st.get(), isc_dpb_utf8_filename);
    // Empty user, password and role are left out of the block instead of being sent as empty
    // strings.
    if (!params.user.isEmpty())
        dpb.p->insertString(st.get(), isc_dpb_user_name, params.user.toUtf8().constData());
    if (!params.password.isEmpty())
        dpb.p->insertString(st.get(), isc_dpb_password, params.password.toUtf8().constData());
    if (!params.role.isEmpty())
        dpb.p->insertString(st.get(), isc_dpb_sql_role_name, params.role.toUtf8().constData());
    dpb.p->insertString(st.get(), isc_dpb_lc_ctype, charset.toLatin1().constData());
    dpb.p->insertInt(st.get(), isc_dpb_sql_dialect, params.dialect);
    // Without a value the database keeps its own setting; true sends 1 and false sends 0.
    if (params.forcedWrites)
        dpb.p->insertInt(st.get(), isc_dpb_force_write, *params.forcedWrites ? 1 : 0);
    if (create) {
        dpb.p->insertInt(st.get(), isc_dpb_page_size, pageSize);
        if (!databaseCharset.isEmpty())
            dpb.p->insertString(st.get(), isc_dpb_set_db_charset, databaseCharset.toLatin1().constData());
    }
    st.check();

    Released<FB::IProvider> provider{master->getDispatcher()};
    // The buffer belongs to the builder, so dpb has to stay alive until the attach or create call
    // has read it.
    const unsigned length = dpb.p->getBufferLength(st.get());
    const unsigned char* buffer = dpb.p->getBuffer(st.get());
    st.check();

    auto impl = std::make_unique<Attachment::Impl>();
    // Before the attach, which already writes to the file; a new file has no other users.
    const bool local = !path.contains(':');
    // The order of the conditions matters: no mark is attempted for a remote path or ahead of a
    // create. The error carries isc_already_opened, so callers can recognise it by code like the
    // engine's own refusal.
    if (local && !create && !impl->mark.mark(path, detail::engineLockFolder()))
        throw Error(
            QStringLiteral("O banco de dados %1 está aberto por outro programa que usa outra pasta de travas "
                           "do Firebird (FIREBIRD_LOCK, ou uma pasta /tmp só dele); os dois juntos danificariam "
                           "o banco. Use a mesma pasta de travas nos dois programas.")
                .arg(shownPath(params)),
            {isc_io_error, isc_already_opened});
    // Has to stay in scope across the call below; when that call fails, the destructor still
    // restores the thread's locale.
    const Utf8FileNames utf8FileNames;
    impl->att = create ? provider.p->createDatabase(st.get(), path.constData(), length, buffer)
                       : provider.p->attachDatabase(st.get(), path.constData(), length, buffer);
    try {
        st.check();
    } catch (const Error& e) {
        throw openFailure(e, params);
    }
    if (local && create)
        impl->mark.mark(path, detail::engineLockFolder());
    // Transaction copies both values, and Statement uses them to encode SQL text and bound strings
    // and to prepare in the right dialect.
    impl->charset = detail::charsetId(charset);
    impl->dialect = static_cast<unsigned>(params.dialect);
    return impl;
}

}  // namespace

Attachment Attachment::attach(const ConnectParams& params)
{
    Attachment a;
    a.impl_ = openDatabase(params, false, 0, {});
    a.params_ = params;
    return a;
}

Attachment Attachment::create(const ConnectParams& params, int pageSize, const QString& databaseCharset)
{
    Attachment a;
    a.impl_ = openDatabase(params, true, pageSize, databaseCharset);
    a.params_ = params;
    return a;
}

Attachment::Attachment() = default;
Attachment::Attachment(Attachment&&) noexcept = default;

Attachment& Attachment::operator=(Attachment&& other) noexcept
{
    if (this != &other) {
        // Replacing impl_ destroys the previous Impl, which detaches the database this object was
        // connected to.
        impl_ = std::move(other.impl_);
        params_ = std::move(other.params_);
    }
    return *this;
}

Attachment::~Attachment() = default;

bool Attachment::isConnected() const
{
    // Also false for a moved-from object, which has no Impl.
    return impl_ && impl_->att;
}

void Attachment::detach()
{
    if (!isConnected())
        return;
    Status st;
    impl_->att->detach(st.get());
    // Unlike Impl::close, this reports a failure: check throws before the handle and the mark are
    // cleared, so the object stays connected and the destructor tries again.
    st.check();
    impl_->att = nullptr;
    impl_->mark = {};
}

void Attachment::cancel() noexcept
{
    if (!isConnected())
        return;
    // Asks the engine to break off the operation running on this attachment. A request that fails
    // is swallowed, because the function promises not to throw.
    try {
        Status st;
        impl_->att->cancelOperation(st.get(), fb_cancel_raise);
    } catch (...) {}
}

void Attachment::dropDatabase()
{
    if (!isConnected())
        throw Error(QStringLiteral("Não há conexão com o banco de dados."), {});
    Status st;
    impl_->att->dropDatabase(st.get());
    st.check();
    // The engine gives up the handle together with the database, so there is no detach. When the
    // drop fails, the throw above leaves connection and mark as they were.
    impl_->att = nullptr;
    impl_->mark = {};
}

std::vector<Row> Attachment::query(const QString& sql, const Params& params)
{
    // If the query throws, commit is not reached and the Transaction destructor rolls back. Rows
    // are fully decoded, blob contents included, before the commit, so they stay usable after it.
    Transaction tr(*this);
    std::vector<Row> rows = tr.query(sql, params);
    tr.commit();
    return rows;
}

std::optional<Row> Attachment::queryOne(const QString& sql, const Params& params)
{
    // Goes through Statement::execute, which closes the cursor after the first row; an empty
    // result gives nullopt.
    Transaction tr(*this);
    std::optional<Row> row = tr.queryOne(sql, params);
    tr.commit();
    return row;
}

std::optional<Row> Attachment::execute(const QString& sql, const Params& params)
{
    Transaction tr(*this);
    // A command without output columns, such as a plain UPDATE, gives nullopt even when it
    // succeeds.
    std::optional<Row> row = tr.execute(sql, params);
    tr.commit();
    return row;
}

// ---------------------------------------------------------------- Transaction

struct Transaction::Impl {
    FB::IAttachment* att = nullptr;  // own reference, so the handle outlives a moved Attachment
    FB::ITransaction* tra = nullptr;
    unsigned charset = detail::kCharsetUtf8;
    unsigned dialect = 3;

    ~Impl()
    {
        // commit and rollback clear tra when they succeed, so a transaction still set here is
        // unfinished and gets rolled back. The attachment reference goes last because the
        // transaction lives on it.
        if (tra) {
            try {
                Status st;
                tra->rollback(st.get());
                if (!st.failed())
                    tra = nullptr;
            } catch (...) {}
            releaseQuietly(tra);
        }
        releaseQuietly(att);
    }
};

Transaction::Transaction(Attachment& attachment, Mode mode) : attachment_(&attachment)
{
    if (!attachment.isConnected())
        throw Error(QStringLiteral("Não há conexão com o banco de dados."), {});
    // The block begins with its version byte, followed by the options of the mode. With
    // rec_version a reader takes the last committed version of a record that another transaction
    // is changing.
    std::vector<unsigned char> tpb{isc_tpb_version3};
    switch (mode) {
    case Mode::ReadCommittedWrite:
        tpb.insert(tpb.end(), {isc_tpb_write, isc_tpb_read_committed, isc_tpb_rec_version, isc_tpb_wait});
        break;
    case Mode::ReadCommittedReadOnly:
        tpb.insert(tpb.end(), {isc_tpb_read, isc_tpb_read_committed, isc_tpb_rec_version, isc_tpb_wait});
        break;
    case Mode::SnapshotReadOnly:
        // Every query of the transaction sees the database as it was at its start.
        tpb.insert(tpb.end(), {isc_tpb_read, isc_tpb_concurrency, isc_tpb_wait});
        break;
    // nowait turns a lock conflict into an immediate error; the other modes wait for the competing
    // transaction to end.
    case Mode::ReadCommittedNoWait:
        tpb.insert(tpb.end(), {isc_tpb_write, isc_tpb_read_committed, isc_tpb_rec_version, isc_tpb_nowait});
        break;
    // Without the undo log a large load costs the engine less memory, but a rollback leaves the
    // record versions behind for garbage collection.
    case Mode::BulkLoad:
        tpb.insert(tpb.end(),
                   {isc_tpb_write, isc_tpb_read_committed, isc_tpb_rec_version, isc_tpb_wait, isc_tpb_no_auto_undo});
        break;
    }
    // Filled locally and moved into impl_ once the start has succeeded; if check throws, the local
    // object gives back the attachment reference.
    auto impl = std::make_unique<Impl>();
    impl->att = attachment.impl()->att;
    impl->att->addRef();
    impl->charset = attachment.impl()->charset;
    impl->dialect = attachment.impl()->dialect;
    Status st;
    impl->tra = impl->att->startTransaction(st.get(), static_cast<unsigned>(tpb.size()), tpb.data());
    st.check();
    impl_ = std::move(impl);
}

// The moved-from object has no Impl, so its isActive() is false and a commit on it throws.
Transaction::Transaction(Transaction&& other) noexcept : attachment_(other.attachment_), impl_(std::move(other.impl_))
{}

Transaction::~Transaction() = default;

bool Transaction::isActive() const
{
    return impl_ && impl_->tra;
}

namespace {

void requireActive(const Transaction& tr)
{
    if (!tr.isActive())
        throw Error(QStringLiteral("A transação já foi encerrada."), {});
}

}  // namespace

void Transaction::commit()
{
    requireActive(*this);
    Status st;
    impl_->tra->commit(st.get());
    // A failed commit throws before tra is cleared, so the transaction stays active: the caller
    // can try again or roll back, and otherwise the destructor does. After a success the engine
    // has released the interface itself, hence no release here.
    st.check();
    impl_->tra = nullptr;
}

void Transaction::commitRetaining()
{
    requireActive(*this);
    Status st;
    // tra stays set because the engine commits the work and carries on in the same context, so the
    // object can be used further.
    impl_->tra->commitRetaining(st.get());
    st.check();
}

void Transaction::rollback()
{
    requireActive(*this);
    Status st;
    impl_->tra->rollback(st.get());
    st.check();
    impl_->tra = nullptr;
}

std::vector<Row> Transaction::query(const QString& sql, const Params& params)
{
    // The statement is prepared for this one call and freed on return. To run the same SQL many
    // times, keep a Statement and bind again, which saves the repeated prepare.
    Statement st(*this, sql);
    st.bind(params);
    return st.fetchAll();
}

std::optional<Row> Transaction::queryOne(const QString& sql, const Params& params)
{
    Statement st(*this, sql);
    st.bind(params);
    return st.execute();
}

std::optional<Row> Transaction::execute(const QString& sql, const Params& params)
{
    Statement st(*this, sql);
    st.bind(params);
    return st.execute();
}

// ---------------------------------------------------------------- Row

int Row::indexOf(const QString& column) const
{
    if (!names)
        return -1;
    // Firebird stores unquoted names in upper case, so ignoring case lets callers write either
    // form. When two columns share a name, as in a join, the first one wins.
    for (size_t i = 0; i < names->size(); ++i) {
        if ((*names)[i].compare(column, Qt::CaseInsensitive) == 0)
            return static_cast<int>(i);
    }
    return -1;
}

const Value& Row::operator[](const QString& column) const
{
    const int i = indexOf(column);
    // An unknown column is an exception, while a NULL in an existing column is returned as a Value
    // holding monostate.
    if (i < 0 || static_cast<size_t>(i) >= values.size())
        throw Error(QStringLiteral("A coluna %1 não existe no resultado da consulta.").arg(column), {});
    return values[static_cast<size_t>(i)];
}

// ---------------------------------------------------------------- Statement

namespace {

// buildInput compares whole descriptors to decide whether the input metadata can be reused, so a
// field added here takes part in that decision.
struct FieldDesc {
    unsigned type = 0;
    int subType = 0;
    unsigned length = 0;
    int scale = 0;
    unsigned charset = 0;
    friend bool operator==(const FieldDesc&, const FieldDesc&) = default;
};

// The offsets are byte positions in a message buffer and belong to one metadata object; they must
// be read again when that object is rebuilt.
struct Column {
    FieldDesc desc;
    unsigned offset = 0;
    unsigned nullOffset = 0;
};

FieldDesc describe(Status& st, FB::IMessageMetadata* meta, unsigned i)
{
    FieldDesc d;
    d.type = meta->getType(st.get(), i);
    d.subType = meta->getSubType(st.get(), i);
    d.length = meta->getLength(st.get(), i);
    d.scale = meta->getScale(st.get(), i);
    d.charset = meta->getCharSet(st.get(), i);
    st.check();
    return d;
}

}  // namespace

// Everything a prepared statement owns. The input side has two layouts: inDescribed and inDescs
// hold what the engine announced at prepare time, while inMeta, inSent and inColumns hold what is
// really sent, chosen from the bound values. The output layout is set once, by describeOutput.
struct Statement::Impl {
    FB::IAttachment* att = nullptr;
    FB::ITransaction* tra = nullptr;
    FB::IStatement* stmt = nullptr;
    unsigned charset = detail::kCharsetUtf8;
    Type type = Type::Other;

    detail::TranslatedSql translated;
    QStringList names;  // distinct marker names in order

    FB::IMessageMetadata* inDescribed = nullptr;
    std::vector<FieldDesc> inDescs;
    // nullopt means not bound yet, which is an error at execution; a bound NULL is a Value holding
    // monostate.
    std::vector<std::optional<Value>> bindings;
    FB::IMessageMetadata* inMeta = nullptr;  // built for the bound value types
    std::vector<FieldDesc> inSent;
    std::vector<Column> inColumns;
    std::vector<unsigned char> inBuffer;
    std::vector<QByteArray> inPayload;  // encoded text / binary per parameter

    FB::IMessageMetadata* outMeta = nullptr;
    std::vector<Column> outColumns;
    ColumnNames columnNames;
    std::vector<unsigned char> outBuffer;
    std::vector<QByteArray> noneText;  // textAt of NONE columns, in UTF-8, per column

    FB::IResultSet* cursor = nullptr;
    Row current;
    Status status;  // reused by the calls made once per row
    std::int64_t affected = 0;

    ~Impl()
    {
        // Goes from dependent to owner: the cursor before its statement, the statement before the
        // transaction and attachment it was made on. This also cleans up when the Statement
        // constructor throws half way, because impl_ is already built by then.
        closeCursorQuietly();
        releaseQuietly(inMeta);
        releaseQuietly(inDescribed);
        releaseQuietly(outMeta);
        if (stmt) {
            try {
                Status st;
                stmt->free(st.get());
                if (!st.failed())
                    stmt = nullptr;
            } catch (...) {}
            releaseQuietly(stmt);
        }
        releaseQuietly(tra);
        releaseQuietly(att);
    }

    void closeCursorQuietly() noexcept
    {
        if (!cursor)
            return;
        try {
            Status st;
            cursor->close(st.get());
            if (!st.failed())
                cursor = nullptr;
        } catch (...) {}
        releaseQuietly(cursor);
    }

    bool returnsCursor() const { return type == Type::Select || type == Type::SelectForUpdate; }

    QString markerLabel(size_t i) const
    {
        // For error messages: ":ANO" for a named marker, otherwise the position counted from 1, so
        // index 0 shows as "1".
        const QString& name = translated.markers[i];
        return name.isEmpty() ? QString::number(i + 1) : QLatin1Char(':') + name;
    }

    // ---- input

    FieldDesc sentDesc(size_t i, const Value& v, QByteArray& payload) const
    {
        // The type sent follows the C++ type of the value, and conversion to the column's type is
        // left to the engine. Text and binary values also fill payload, which fillInput copies
        // later. A NULL keeps the announced type, having none of its own.
        const FieldDesc& described = inDescs[i];
        const bool toBlob = described.type == SQL_BLOB;
        return std::visit(
            [&](const auto& x) -> FieldDesc {
                using T = std::decay_t<decltype(x)>;
                if constexpr (std::is_same_v<T, std::monostate>) {
                    return described;
                } else if constexpr (std::is_same_v<T, bool>) {
                    // A bool goes as BOOLEAN where the engine expects one; elsewhere, such as a
                    // SMALLINT flag, it is sent as the integer 1 or 0.
                    if (described.type == SQL_BOOLEAN)
                        return {SQL_BOOLEAN, 0, 1, 0, 0};
                    return {SQL_LONG, 0, 4, 0, 0};
                } else if constexpr (std::is_same_v<T, std::int32_t>) {
                    return {SQL_LONG, 0, 4, 0, 0};
                } else if constexpr (std::is_same_v<T, std::int64_t>) {
                    return {SQL_INT64, 0, 8, 0, 0};
                } else if constexpr (std::is_same_v<T, double>) {
                    return {SQL_DOUBLE, 0, 8, 0, 0};
                } else if constexpr (std::is_same_v<T, Decimal>) {
                    // A positive scale is not sent: {1234, -2} goes as 1234 with scale -2, that is
                    // 12.34, while {12, 2} goes with scale 0 and normalized() makes it 1200.
                    return {SQL_INT64, 0, 8, std::min(x.scale, 0), 0};
                } else if constexpr (std::is_same_v<T, QDate>) {
                    return {SQL_TYPE_DATE, 0, 4, 0, 0};
                } else if constexpr (std::is_same_v<T, QDateTime>) {
                    return {SQL_TIMESTAMP, 0, 8, 0, 0};
                } else {
                    unsigned cs = detail::kCharsetOctets;
                    if constexpr (std::is_same_v<T, QString>) {
                        cs = charset;
                        // A text or blob target with a character set of its own gets the text in
                        // that set. For other targets, say a number compared with a string, the
                        // attachment's set stays.
                        if ((isTextType(described.type) || toBlob) && described.charset != 127)
                            cs = described.charset;
                        // Compared with or stored in a NONE column: the suite's Windows-1252 bytes.
                        payload = detail::encodeText(x, cs == detail::kCharsetNone ? detail::kCharsetWin1252 : cs);
                    } else {
                        payload = x.bytes;
                    }
                    // Returns ahead of the size limit, because the message holds just the 8-byte
                    // blob id; writeBlob stores the content separately.
                    if (toBlob)
                        return {SQL_BLOB, described.subType, 8, 0, described.charset};
                    if (payload.size() > static_cast<qsizetype>(kMaxVarchar))
                        throw Error(QStringLiteral("O valor do parâmetro %1 tem %2 bytes; o limite é %3.")
                                        .arg(markerLabel(i))
                                        .arg(payload.size())
                                        .arg(kMaxVarchar),
                                    {});
                    unsigned length = static_cast<unsigned>(payload.size());
                    // Declaring at least the column's length keeps the descriptor equal from run
                    // to run: for a 40-byte column, values of 5 and 30 bytes are both declared as
                    // 40 and the metadata is not rebuilt. A 50-byte value is declared as 50, and
                    // the engine decides whether it fits.
                    if (isTextType(described.type))
                        length = std::max(length, described.length);
                    return {SQL_VARYING, 0, std::max(length, 1u), 0, cs};
                }
            },
            v);
    }

    ISC_QUAD writeBlob(const QByteArray& bytes)
    {
        // Creates the blob inside the transaction and returns the id for the message, so it has to
        // run before the statement does. Empty input skips the loop and gives an empty blob, not
        // NULL.
        Status st;
        ISC_QUAD id{};
        FB::IBlob* blob = att->createBlob(st.get(), tra, &id, 0, nullptr);
        st.check();
        for (qsizetype pos = 0; pos < bytes.size(); pos += kSegmentSize) {
            // 70,000 bytes go out as pieces of 32,768, 32,768 and 4,464.
            const auto len = static_cast<unsigned>(std::min<qsizetype>(kSegmentSize, bytes.size() - pos));
            blob->putSegment(st.get(), len, bytes.constData() + pos);
            if (st.failed()) {
                // The cancel gets its own status so that st keeps the original error for the check
                // below. A successful cancel releases the interface itself, so release is called
                // only when it fails.
                Status cancelStatus;
                blob->cancel(cancelStatus.get());
                if (cancelStatus.failed())
                    blob->release();
                st.check();
            }
        }
        blob->close(st.get());
        if (st.failed()) {
            blob->release();
            st.check();
        }
        return id;
    }

    // Builds the input message for the current bindings; the metadata is rebuilt
    // only when the bound types change.
    void buildInput()
    {
        const size_t n = inDescs.size();
        if (n == 0)
            return;
        // Every descriptor and payload is worked out before the message is touched, so an unbound
        // parameter or an oversized text throws before any blob has been created.
        std::vector<FieldDesc> sent(n);
        inPayload.assign(n, QByteArray());
        for (size_t i = 0; i < n; ++i) {
            if (!bindings[i])
                throw Error(QStringLiteral("O parâmetro %1 do comando não recebeu valor.").arg(markerLabel(i)), {});
            sent[i] = sentDesc(i, *bindings[i], inPayload[i]);
        }
        Status& st = status;
        // Taken on the first run and when a type changes, for example when a SMALLINT parameter
        // bound to NULL, sent as described, is next given an int32, sent as SQL_LONG.
        if (!inMeta || sent != inSent) {
            Released<FB::IMetadataBuilder> builder{inDescribed->getBuilder(st.get())};
            st.check();
            for (unsigned i = 0; i < n; ++i) {
                const FieldDesc& d = sent[i];
                builder.p->setType(st.get(), i, d.type);
                builder.p->setSubType(st.get(), i, d.subType);
                builder.p->setLength(st.get(), i, d.length);
                builder.p->setScale(st.get(), i, d.scale);
                builder.p->setCharSet(st.get(), i, d.charset);
                st.check();
            }
            FB::IMessageMetadata* meta = builder.p->getMetadata(st.get());
            st.check();
            // The old metadata is dropped only after its replacement has been obtained and
            // checked, so inMeta is not left pointing at a released object.
            releaseQuietly(inMeta);
            inMeta = meta;
            inSent = sent;
            inColumns.assign(n, Column{});
            for (unsigned i = 0; i < n; ++i) {
                inColumns[i].desc = sent[i];
                inColumns[i].offset = inMeta->getOffset(st.get(), i);
                inColumns[i].nullOffset = inMeta->getNullOffset(st.get(), i);
            }
            const unsigned length = inMeta->getMessageLength(st.get());
            st.check();
            inBuffer.assign(length, 0);
        }
        // Wipes the previous run, so a NULL field or the tail behind a shorter string holds zeros
        // instead of old data.
        std::fill(inBuffer.begin(), inBuffer.end(), 0);
        for (size_t i = 0; i < n; ++i)
            fillInput(i, *bindings[i]);
    }

    void fillInput(size_t i, const Value& v)
    {
        const Column& c = inColumns[i];
        unsigned char* data = inBuffer.data() + c.offset;
        store<ISC_SHORT>(inBuffer.data() + c.nullOffset, isNull(v) ? -1 : 0);
        if (isNull(v))
            return;
        // The type was picked by sentDesc from the same value, so each std::get matches the
        // alternative held. A new type there needs a case here, or its field would go out as
        // zeros.
        switch (c.desc.type) {
        case SQL_BOOLEAN:
            *data = std::get<bool>(v) ? 1 : 0;
            break;
        case SQL_LONG:
            store<ISC_LONG>(data,
                            std::holds_alternative<bool>(v) ? (std::get<bool>(v) ? 1 : 0) : std::get<std::int32_t>(v));
            break;
        case SQL_INT64:
            store<ISC_INT64>(data, std::holds_alternative<Decimal>(v) ? normalized(std::get<Decimal>(v))
                                                                      : std::get<std::int64_t>(v));
            break;
        case SQL_DOUBLE:
            store<double>(data, std::get<double>(v));
            break;
        case SQL_TYPE_DATE:
            store<ISC_DATE>(data, encodeDate(std::get<QDate>(v)));
            break;
        case SQL_TIMESTAMP: {
            const QDateTime& dt = std::get<QDateTime>(v);
            store<ISC_DATE>(data, encodeDate(dt.date()));
            store<ISC_TIME>(data + sizeof(ISC_DATE), encodeTime(dt.time()));
            break;
        }
        case SQL_VARYING: {
            const QByteArray& bytes = inPayload[i];
            // A VARCHAR field is a two-byte length followed by the bytes. The kMaxVarchar limit
            // keeps the cast exact, and the declared length is at least the payload's, so the copy
            // stays inside the field.
            store<ISC_USHORT>(data, static_cast<ISC_USHORT>(bytes.size()));
            std::memcpy(data + sizeof(ISC_USHORT), bytes.constData(), static_cast<size_t>(bytes.size()));
            break;
        }
        case SQL_BLOB:
            store<ISC_QUAD>(data, writeBlob(inPayload[i]));
            break;
        default:
            break;
        }
    }

    static std::int64_t normalized(const Decimal& d)
    {
        // Scales of zero or below travel in the descriptor; a positive one is multiplied out, so
        // {5, 3} becomes 5000.
        if (d.scale <= 0)
            return d.value;
        std::int64_t v = d.value;
        for (int i = 0; i < d.scale; ++i)
            v *= 10;
        return v;
    }

    // ---- output

    void describeOutput()
    {
        Status st;
        outMeta = stmt->getOutputMetadata(st.get());
        st.check();
        const unsigned n = outMeta->getCount(st.get());
        st.check();
        // One list for the whole statement, held by shared pointer: rows copy the pointer, not the
        // strings, and can outlive the statement.
        auto names = std::make_shared<std::vector<QString>>();
        names->reserve(n);
        outColumns.resize(n);
        for (unsigned i = 0; i < n; ++i) {
            outColumns[i].desc = describe(st, outMeta, i);
            outColumns[i].offset = outMeta->getOffset(st.get(), i);
            outColumns[i].nullOffset = outMeta->getNullOffset(st.get(), i);
            const char* alias = outMeta->getAlias(st.get(), i);
            const char* field = outMeta->getField(st.get(), i);
            st.check();
            // The alias comes first, so a name given with AS is the one callers look up; the field
            // name fills in when it is empty.
            QString name = QString::fromUtf8(alias ? alias : "");
            if (name.isEmpty())
                name = QString::fromUtf8(field ? field : "");
            names->push_back(name);
        }
        const unsigned length = outMeta->getMessageLength(st.get());
        st.check();
        outBuffer.assign(length, 0);
        noneText.assign(n, QByteArray());
        columnNames = std::move(names);
    }

    QByteArray readBlob(ISC_QUAD id)
    {
        Status st;
        FB::IBlob* blob = att->openBlob(st.get(), tra, &id, 0, nullptr);
        st.check();
        QByteArray bytes;
        std::vector<char> segment(kSegmentSize);
        for (;;) {
            unsigned got = 0;
            const int result = blob->getSegment(st.get(), kSegmentSize, segment.data(), &got);
            // RESULT_SEGMENT means that the stored segment was larger than the buffer and the rest
            // follows; the bytes received count in both cases. Any other result ends the loop, and
            // st then tells an error from the end of the blob.
            if (result == FB::IStatus::RESULT_OK || result == FB::IStatus::RESULT_SEGMENT) {
                bytes.append(segment.data(), got);
                continue;
            }
            break;
        }
        if (st.failed()) {
            Error e = detail::errorFromStatus(st.get());
            blob->release();
            throw e;
        }
        blob->close(st.get());
        if (st.failed()) {
            blob->release();
            st.check();
        }
        return bytes;
    }

    // NONE text is the bytes the suite's WIN1252 connections wrote; 127 is "the
    // attachment's set".
    unsigned textCharset(unsigned cs) const
    {
        if (cs == detail::kCharsetNone)
            return detail::kCharsetWin1252;
        return cs == 127 ? charset : cs;
    }

    Value decodeColumn(const Column& c)
    {
        const unsigned char* data = outBuffer.data() + c.offset;
        // Checked first, because the data bytes of a NULL field carry no meaning.
        if (load<ISC_SHORT>(outBuffer.data() + c.nullOffset) != 0)
            return std::monostate{};
        const FieldDesc& d = c.desc;
        switch (d.type) {
        case SQL_SHORT:
            // A scaled number stays exact instead of becoming floating point: 12345 with scale -2
            // is returned as Decimal{12345, -2}, that is 123.45. The two wider integer types below
            // do the same.
            if (d.scale != 0)
                return Decimal{load<ISC_SHORT>(data), d.scale};
            return static_cast<std::int32_t>(load<ISC_SHORT>(data));
        case SQL_LONG:
            if (d.scale != 0)
                return Decimal{load<ISC_LONG>(data), d.scale};
            return static_cast<std::int32_t>(load<ISC_LONG>(data));
        case SQL_INT64:
            if (d.scale != 0)
                return Decimal{load<ISC_INT64>(data), d.scale};
            return static_cast<std::int64_t>(load<ISC_INT64>(data));
        case SQL_FLOAT:
            return floatValue(load<float>(data));
        case SQL_DOUBLE:
        case SQL_D_FLOAT:
            return load<double>(data);
        case SQL_BOOLEAN:
            return *data != 0;
        case SQL_TYPE_DATE:
            return decodeDate(load<ISC_DATE>(data));
        case SQL_TIMESTAMP:
            return QDateTime(decodeDate(load<ISC_DATE>(data)), decodeTime(load<ISC_TIME>(data + sizeof(ISC_DATE))));
        case SQL_TYPE_TIME: {
            const QTime t = decodeTime(load<ISC_TIME>(data));
            // A TIME column is returned as text, with milliseconds only when there are some:
            // "08:30:00" or "08:30:00.250".
            return t.toString(t.msec() ? QStringLiteral("HH:mm:ss.zzz") : QStringLiteral("HH:mm:ss"));
        }
        case SQL_TEXT: {
            const char* text = reinterpret_cast<const char*>(data);
            // OCTETS is binary data, returned at full length because a trailing 0x20 can be a real
            // byte.
            if (d.charset == detail::kCharsetOctets)
                return Binary{QByteArray(text, d.length)};
            // CHAR comes padded to its byte length; the padding carries nothing.
            qsizetype len = d.length;
            // "AB" in a five-byte CHAR arrives as "AB" and three spaces and leaves as "AB"; an
            // all-blank value becomes an empty string.
            while (len > 0 && text[len - 1] == ' ')
                --len;
            return detail::decodeText(text, len, textCharset(d.charset));
        }
        case SQL_VARYING: {
            const auto len = load<ISC_USHORT>(data);
            const char* text = reinterpret_cast<const char*>(data + sizeof(ISC_USHORT));
            if (d.charset == detail::kCharsetOctets)
                return Binary{QByteArray(text, len)};
            return detail::decodeText(text, len, textCharset(d.charset));
        }
        case SQL_BLOB: {
            // The message holds just the blob's id, so the content is fetched here with further
            // calls inside the statement's transaction. Subtype 1 is text and gets decoded; other
            // subtypes are returned as raw bytes.
            const QByteArray bytes = readBlob(load<ISC_QUAD>(data));
            if (d.subType == 1)
                return detail::decodeText(bytes.constData(), bytes.size(), textCharset(d.charset));
            return Binary{bytes};
        }
        case SQL_NULL:
            return std::monostate{};
        default:
            // The column index comes from pointer subtraction, so c must be an element of
            // outColumns and not a copy.
            throw Error(QStringLiteral("A coluna %1 tem um tipo de dado que o programa não lê (%2).")
                            .arg((*columnNames)[static_cast<size_t>(&c - outColumns.data())])
                            .arg(d.type),
                        {});
        }
    }

    Row decodeRow()
    {
        Row row;
        row.names = columnNames;
        row.values.reserve(outColumns.size());
        for (const Column& c : outColumns)
            row.values.push_back(decodeColumn(c));
        return row;
    }
};

namespace {

// A null QDate / QDateTime (Qt's "no date") goes to the database as NULL.
Value normalizedForBinding(const Value& v)
{
    if (const auto* d = std::get_if<QDate>(&v); d && !d->isValid())
        return std::monostate{};
    if (const auto* dt = std::get_if<QDateTime>(&v); dt && !dt->isValid())
        return std::monostate{};
    return v;
}

}  // namespace

Statement::Statement(Transaction& tr, const QString& sql) : Statement(tr, sql, Markers::Named)
{}

Statement::Statement(Transaction& tr, const QString& sql, Markers markers) : impl_(std::make_unique<Impl>())
{
    requireActive(tr);
    Transaction::Impl* t = tr.impl();
    Impl& s = *impl_;
    // The statement takes its own references before the prepare, so both interfaces stay valid for
    // it even if the Transaction object is moved.
    s.att = t->att;
    s.att->addRef();
    s.tra = t->tra;
    s.tra->addRef();
    s.charset = t->charset;

    if (markers == Markers::Named)
        s.translated = detail::translateNamedParameters(sql);
    else
        s.translated.sql = sql;
    // With :ANO, :MES, :ANO there are three markers but two names: parameterNames() lists each
    // name once, while markers keeps each position.
    for (const QString& name : s.translated.markers) {
        if (!name.isEmpty() && !s.names.contains(name))
            s.names.push_back(name);
    }

    // The length passed to prepare counts encoded bytes, not characters, so it is taken after the
    // encoding.
    const QByteArray text = detail::encodeText(s.translated.sql, s.charset);
    Status st;
    s.stmt = s.att->prepare(st.get(), s.tra, static_cast<unsigned>(text.size()), text.constData(), t->dialect,
                            FB::IStatement::PREPARE_PREFETCH_METADATA);
    st.check();
    s.type = statementType(s.stmt->getType(st.get()));
    s.inDescribed = s.stmt->getInputMetadata(st.get());
    st.check();
    const unsigned inputs = s.inDescribed->getCount(st.get());
    st.check();
    // Without named markers the list is still empty here, so a statement with inputs gets one
    // empty name for each, and error messages then show positions.
    if (inputs != s.translated.markers.size()) {
        // Markers the lexer could not see (should not happen); keep positions usable.
        s.translated.markers.resize(inputs);
    }
    for (unsigned i = 0; i < inputs; ++i)
        s.inDescs.push_back(describe(st, s.inDescribed, i));
    s.bindings.assign(inputs, std::nullopt);
    s.describeOutput();
}

Statement::Statement(Statement&&) noexcept = default;
Statement::~Statement() = default;

Statement::Type Statement::type() const
{
    return impl_->type;
}

int Statement::inputCount() const
{
    return static_cast<int>(impl_->inDescs.size());
}

QStringList Statement::parameterNames() const
{
    return impl_->names;
}

void Statement::bind(int index, const Value& value)
{
    // Positions count from 0 in the call but from 1 in the message.
    if (index < 0 || static_cast<size_t>(index) >= impl_->bindings.size())
        throw Error(QStringLiteral("O comando não tem o parâmetro de posição %1 (tem %2).")
                        .arg(index + 1)
                        .arg(impl_->bindings.size()),
                    {});
    impl_->bindings[static_cast<size_t>(index)] = normalizedForBinding(value);
}

void Statement::bind(const QString& name, const Value& value)
{
    // The name may come with or without its colon and in either case: ":ano" and "Ano" both look
    // for "ANO".
    const QString key = name.startsWith(QLatin1Char(':')) ? name.mid(1).toUpper() : name.toUpper();
    bool found = false;
    for (size_t i = 0; i < impl_->translated.markers.size(); ++i) {
        // The loop does not stop at the first match, so a name used several times is bound at each
        // of its positions.
        if (impl_->translated.markers[i] == key) {
            impl_->bindings[i] = normalizedForBinding(value);
            found = true;
        }
    }
    if (!found)
        throw Error(QStringLiteral("O comando não tem o parâmetro :%1.").arg(key), {});
}

void Statement::bind(const Params& params)
{
    // Named values are applied after the positional ones and win where both reach the same marker.
    const auto& positional = params.positional();
    for (size_t i = 0; i < positional.size(); ++i)
        bind(static_cast<int>(i), positional[i]);
    for (const auto& [name, value] : params.named())
        bind(name, value);
}

void Statement::clearBindings()
{
    // Bindings otherwise survive an execution, so a loop needs to bind just what changes. After
    // this call each parameter must be bound again, to NULL if need be.
    impl_->bindings.assign(impl_->bindings.size(), std::nullopt);
}

std::optional<Row> Statement::execute()
{
    Impl& s = *impl_;
    // A select run through here gives its first row, or nullopt when there is none, and the
    // remaining rows are dropped with the cursor.
    if (s.returnsCursor()) {
        open();
        std::optional<Row> row;
        if (next())
            row = s.current;
        close();
        return row;
    }
    s.closeCursorQuietly();
    s.buildInput();
    const bool hasInput = !s.inDescs.empty();
    const bool hasOutput = !s.outColumns.empty();
    Status& st = s.status;
    executedCounter.fetch_add(1, std::memory_order_relaxed);
    s.stmt->execute(st.get(), s.tra, hasInput ? s.inMeta : nullptr, hasInput ? s.inBuffer.data() : nullptr,
                    hasOutput ? s.outMeta : nullptr, hasOutput ? s.outBuffer.data() : nullptr);
    st.check();
    s.affected = static_cast<std::int64_t>(s.stmt->getAffectedRecords(st.get()));
    // The command has already run, so failing to read the count gives 0 instead of an exception.
    // The status is then cleared because later calls reuse it.
    if (st.failed())
        s.affected = 0;
    st.clear();
    if (!hasOutput)
        return std::nullopt;
    // Output without a cursor, as from a procedure, is a single row that the engine has already
    // placed in outBuffer.
    s.current = s.decodeRow();
    return s.current;
}

void Statement::open()
{
    Impl& s = *impl_;
    if (!s.returnsCursor())
        throw Error(QStringLiteral("O comando não devolve linhas; use execute()."), {});
    s.closeCursorQuietly();
    // Values are taken at this moment; a bind made while rows are being read affects only the next
    // open() or execute().
    s.buildInput();
    const bool hasInput = !s.inDescs.empty();
    Status st;
    executedCounter.fetch_add(1, std::memory_order_relaxed);
    // Handing over outMeta makes the engine lay out rows at the offsets that describeOutput
    // recorded.
    s.cursor = s.stmt->openCursor(st.get(), s.tra, hasInput ? s.inMeta : nullptr,
                                  hasInput ? s.inBuffer.data() : nullptr, s.outMeta, 0);
    st.check();
}

bool Statement::next()
{
    if (!fetchRaw())
        return false;
    impl_->current = impl_->decodeRow();
    return true;
}

bool Statement::fetchRaw()
{
    // Leaves the row undecoded in outBuffer for isNullAt, textAt, integerAt and valueAt, and does
    // not update row(). The next fetch overwrites the buffer.
    Impl& s = *impl_;
    if (!s.cursor)
        return false;
    Status& st = s.status;
    const int result = s.cursor->fetchNext(st.get(), s.outBuffer.data());
    if (st.failed()) {
        Error e = detail::errorFromStatus(st.get());
        // Closing the cursor makes a later call return false instead of fetching again from a
        // broken cursor.
        s.closeCursorQuietly();
        throw e;
    }
    if (result != FB::IStatus::RESULT_OK) {
        s.closeCursorQuietly();
        return false;
    }
    return true;
}

bool Statement::isNullAt(int index) const
{
    // To be asked before textAt or integerAt, since neither looks at the null flag. An index out
    // of range throws std::out_of_range.
    const Column& c = impl_->outColumns.at(static_cast<size_t>(index));
    return load<ISC_SHORT>(impl_->outBuffer.data() + c.nullOffset) != 0;
}

QByteArrayView Statement::textAt(int index) const
{
    const Column& c = impl_->outColumns.at(static_cast<size_t>(index));
    // The result is a view, not a copy. It points into outBuffer, or for a NONE column into
    // noneText, which the next textAt on the same column rewrites. CHAR text keeps its padding
    // here, unlike in decodeColumn.
    const unsigned char* data = impl_->outBuffer.data() + c.offset;
    QByteArrayView bytes;
    if (c.desc.type == SQL_VARYING)
        bytes = {reinterpret_cast<const char*>(data + sizeof(ISC_USHORT)), load<ISC_USHORT>(data)};
    else if (c.desc.type == SQL_TEXT)
        bytes = {reinterpret_cast<const char*>(data), static_cast<qsizetype>(c.desc.length)};
    else
        throw Error(QStringLiteral("A coluna %1 não é texto.").arg((*impl_->columnNames)[static_cast<size_t>(index)]),
                    {});
    if (c.desc.charset != detail::kCharsetNone)
        return bytes;
    QByteArray& utf8 = impl_->noneText[static_cast<size_t>(index)];
    utf8 = detail::decodeText(bytes.data(), bytes.size(), detail::kCharsetWin1252).toUtf8();
    return utf8;
}

Value Statement::valueAt(int index)
{
    return impl_->decodeColumn(impl_->outColumns.at(static_cast<size_t>(index)));
}

std::int64_t Statement::integerAt(int index) const
{
    const Column& c = impl_->outColumns.at(static_cast<size_t>(index));
    const unsigned char* data = impl_->outBuffer.data() + c.offset;
    // Returns the unscaled integer, to be read with scaleAt: 12.34 in a column with two decimals
    // gives 1234 here and -2 there.
    switch (c.desc.type) {
    case SQL_SHORT:
        return load<ISC_SHORT>(data);
    case SQL_LONG:
        return load<ISC_LONG>(data);
    case SQL_INT64:
        return load<ISC_INT64>(data);
    default:
        throw Error(
            QStringLiteral("A coluna %1 não é um número exato.").arg((*impl_->columnNames)[static_cast<size_t>(index)]),
            {});
    }
}

int Statement::scaleAt(int index) const
{
    return impl_->outColumns.at(static_cast<size_t>(index)).desc.scale;
}

const Row& Statement::row() const
{
    // Filled by next() and by execute() when there is a row; fetchAll() moves its contents away.
    return impl_->current;
}

void Statement::close()
{
    impl_->closeCursorQuietly();
}

std::vector<Row> Statement::fetchAll()
{
    std::vector<Row> rows;
    // A command without a cursor gives no row or one, so callers can treat both kinds alike.
    if (!impl_->returnsCursor()) {
        if (std::optional<Row> r = execute())
            rows.push_back(std::move(*r));
        return rows;
    }
    open();
    // current can be moved out because next() assigns a whole new Row before it is read again.
    while (next())
        rows.push_back(std::move(impl_->current));
    return rows;
}

QStringList Statement::columnNames() const
{
    QStringList list;
    if (impl_->columnNames) {
        for (const QString& n : *impl_->columnNames)
            list.push_back(n);
    }
    return list;
}

std::int64_t Statement::affectedRows() const
{
    // Set by execute() for commands without a cursor; opening a select leaves the earlier count in
    // place.
    return impl_->affected;
}

// ---------------------------------------------------------------- misc

QString displayPath(const QByteArray& bytes)
{
    QString text;
    const QByteArrayView all(bytes);
    for (qsizetype i = 0; i < all.size();) {
        const auto c = static_cast<unsigned char>(all[i]);
        // The lead byte gives the length of the UTF-8 sequence: 1 for 0x41, 2 for 0xC3, 3 for
        // 0xE2, 4 for 0xF0, and 0 for a stray continuation byte such as 0xA9.
        const qsizetype length = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
        const bool control = c < 0x20 || c == 0x7F;
        if (length > 0 && !control && i + length <= all.size() && all.sliced(i, length).isValidUtf8()) {
            text += QString::fromUtf8(all.sliced(i, length));
            i += length;
            continue;
        }
        // Escapes this one byte and resumes at the next, so a bad byte does not swallow its
        // neighbours. The bytes 61 E9 62 come out as a\xE9b, and a tab as \x09.
        text += QStringLiteral("\\x") + QString::number(c, 16).toUpper().rightJustified(2, QLatin1Char('0'));
        ++i;
    }
    return text;
}

bool clientLibraryAvailable(QString* why)
{
    const detail::ClientLibrary& lib = detail::clientLibrary();
    // why may be null; when given, it is emptied on success so that no earlier reason lingers.
    if (why)
        *why = lib.usable() ? QString() : lib.failure;
    return lib.usable();
}

std::uint64_t executedStatementCount()
{
    return executedCounter.load(std::memory_order_relaxed);
}

void resetExecutedStatementCount()
{
    executedCounter.store(0, std::memory_order_relaxed);
}

}  // namespace velmora::fb
