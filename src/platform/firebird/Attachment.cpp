/*
 * Opens, creates and closes Firebird databases, and runs single statements in a transaction of
 * their own. Attaching and creating share openDatabase, which builds the parameter block, marks
 * the lock folder of a local file, sees that file names are read as UTF-8 and passes an engine
 * failure to openFailure for wording. The resulting Impl holds the engine handle and the mark;
 * closing or dropping clears both, but only once the engine has succeeded. The statement helpers
 * collect their result before they commit, so what they return does not depend on the transaction.
 */
#include "AttachmentImpl.h"

#include "platform/firebird/ErrorCodes.h"

#include <QRegularExpression>

#include <cerrno>

#include <langinfo.h>
#include <locale.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velmora::fb {

namespace {

// Trims and uppercases the name, so " win1252 " becomes "WIN1252"; a blank one means UTF8.
// openDatabase uses this one result both for the connection and for the id kept in the Impl, so
// the two cannot disagree.
QString effectiveCharset(const ConnectParams& p)
{
    return p.charset.trimmed().isEmpty() ? QStringLiteral("UTF8") : p.charset.trimmed().toUpper();
}

QString shownPath(const ConnectParams& params)
{
    return params.database.isEmpty() ? displayPath(params.databaseBytes) : params.database;
}

// Replaces only the text. The codes, SQL code and state are carried over, so a caller can still
// test the new error with hasCode, and the earlier message moves to the detail.
Error worded(const Error& e, const QString& text)
{
    Error out(text, e.codes(), e.sqlCode(), e.sqlState());
    out.setDetail(e.message());
    return out;
}

// Names the effective user. An account without a passwd entry, as can happen in a container, is
// shown by its number instead.
QString accountName()
{
    const struct passwd* account = ::getpwuid(::geteuid());
    return account ? QString::fromLocal8Bit(account->pw_name) : QString::number(::geteuid());
}

// A file of another Firebird's on-disk structure ("found 11.2, support 12.0" in the
// engine's words): which one it is, and the two ways to open it.
QString olderStructure(const Error& e, const QString& path, bool local)
{
    // Only the major numbers are compared, and as integers: "found 11.2, support 12.0" gives 11
    // and 12, so the file is older; "found 13.1, support 12.0" would be newer.
    const QRegularExpressionMatch found =
        QRegularExpression(QStringLiteral("found (\\d+)\\.\\d+, support (\\d+)\\.\\d+")).match(e.message());
    if (found.hasMatch() && found.captured(1).toInt() > found.captured(2).toInt())
        return QStringLiteral("O arquivo %1 é de uma versão mais nova do Firebird (estrutura ODS %2), que este "
                              "Firebird não abre: abra-o pelo servidor dessa versão (servidor:/caminho).")
            .arg(path, found.captured(1));
    // When the engine's message does not match the pattern, the structure number is left out and
    // the file is described as older.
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
    const QString path = shownPath(params);
    // A colon marks a server address (servidor:/caminho). Without one the path is a file on this
    // machine, and only then can the branches below give advice about accounts, permissions and
    // the file itself.
    const bool local = !params.databaseFile().contains(':');
    // Tested before the general I/O branch further down, because an error can carry both codes, as
    // the one raised by openDatabase does, and would otherwise be told as a damaged file.
    if (e.hasCode(isc_already_opened))
        return Error(QStringLiteral("O banco de dados %1 está em uso por outro programa que não o compartilha "
                                    "(um servidor Firebird ou um programa com o Firebird embutido no modo exclusivo). "
                                    "Feche esse programa ou abra o banco pelo servidor.")
                         .arg(path),
                     e.codes(), e.sqlCode(), e.sqlState());
    // Both codes are needed: the connection string was refused because its name could not be
    // converted. The validity of the bytes then decides which of the two reasons is given.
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
    // These codes do not say what is wrong with the file, so the file system is asked in turn:
    // does it exist, is it a folder, may it be read. The order matters, since info is filled only
    // when stat succeeds.
    if (local && (e.hasCode(codes::badDbFormat) || e.hasCode(codes::ioError))) {
        struct stat info {};
        if (::stat(params.databaseFile().constData(), &info) != 0)
            return worded(e, QStringLiteral("O banco de dados %1 não foi encontrado: confira o caminho.").arg(path));
        if (S_ISDIR(info.st_mode))
            return worded(e, QStringLiteral("%1 é uma pasta, não um banco de dados: indique o arquivo "
                                            "VORN<ano>.FDB do exercício.")
                                 .arg(path));
        // errno is read straight after access, before any other call can change it; a failure for
        // another reason falls through to the last message.
        if (::access(params.databaseFile().constData(), R_OK) != 0 && errno == EACCES) {
            // Built directly rather than through worded, so that the category is set to Access
            // whatever the engine's codes say.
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
    // A failure that no branch recognises keeps the engine's own words.
    return e;
}

// Firebird converts local file names between UTF-8 and the character set of the locale
// in force the first time it converts one (nl_langinfo), and keeps that choice. In a
// program that never set its locale (C: plain ASCII) no name with an accent would open,
// so during the call the thread's character set is UTF-8 when it is not already.
class Utf8FileNames {
public:
    // If the locale is already UTF-8, or a step here fails, utf8_ stays null, the thread's locale
    // is left alone and the destructor has nothing to undo.
    Utf8FileNames()
    {
        const char* codeset = ::nl_langinfo(CODESET);
        if (codeset && (std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "utf8") == 0))
            return;
        // A null argument only asks for the current locale. It is duplicated because newlocale may
        // modify or free its base, and because the global locale's handle cannot serve as one.
        locale_t base = ::duplocale(::uselocale(locale_t(nullptr)));
        if (!base)
            return;
        // Only the character type category changes; number, date and message formats stay as they
        // were. On success the new locale takes over base, so base is freed here only on failure.
        utf8_ = ::newlocale(LC_CTYPE_MASK, "C.UTF-8", base);
        if (!utf8_) {
            ::freelocale(base);
            return;
        }
        previous_ = ::uselocale(utf8_);
    }
    ~Utf8FileNames()
    {
        // The earlier locale is put back before the free, as a locale still in use must not be
        // freed. This has to run on the thread that ran the constructor, since uselocale acts on
        // the calling thread.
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

std::unique_ptr<Attachment::Impl> openDatabase(const ConnectParams& params, bool create, int pageSize,
                                               const QString& databaseCharset)
{
    // The bytes go as they are; the flag tells Firebird they are UTF-8 (see Utf8FileNames).
    const QByteArray path = params.databaseFile();
    // Trimming serves this test only; the path goes to the engine with its bytes unchanged.
    if (path.trimmed().isEmpty())
        throw Error(QStringLiteral("O caminho do banco de dados não foi informado."), {});
    FB::IMaster* master = detail::master();
    Status st;
    Disposed<FB::IXpbBuilder> dpb{detail::util()->getXpbBuilder(st.get(), FB::IXpbBuilder::DPB, nullptr, 0)};
    st.check();

    const QString charset = effectiveCharset(params);
    dpb.p->insertTag(st.get(), isc_dpb_utf8_filename);
    // User, password and role are sent only when given, so an empty one never reaches the engine
    // as a blank value.
    if (!params.user.isEmpty())
        dpb.p->insertString(st.get(), isc_dpb_user_name, params.user.toUtf8().constData());
    if (!params.password.isEmpty())
        dpb.p->insertString(st.get(), isc_dpb_password, params.password.toUtf8().constData());
    if (!params.role.isEmpty())
        dpb.p->insertString(st.get(), isc_dpb_sql_role_name, params.role.toUtf8().constData());
    dpb.p->insertString(st.get(), isc_dpb_lc_ctype, charset.toLatin1().constData());
    dpb.p->insertInt(st.get(), isc_dpb_sql_dialect, params.dialect);
    // Three cases: unset sends nothing and leaves the choice to the engine, while true and false
    // ask for forced writes on or off.
    if (params.forcedWrites)
        dpb.p->insertInt(st.get(), isc_dpb_force_write, *params.forcedWrites ? 1 : 0);
    if (create) {
        dpb.p->insertInt(st.get(), isc_dpb_page_size, pageSize);
        if (!databaseCharset.isEmpty())
            dpb.p->insertString(st.get(), isc_dpb_set_db_charset, databaseCharset.toLatin1().constData());
    }
    st.check();

    Released<FB::IProvider> provider{master->getDispatcher()};
    // The buffer belongs to the builder, which lives until the function ends, so the pointer stays
    // good through the attach or create below.
    const unsigned length = dpb.p->getBufferLength(st.get());
    const unsigned char* buffer = dpb.p->getBuffer(st.get());
    st.check();

    // Made before the attach so that every later throw destroys it, which lets go of the mark and
    // closes a handle already obtained.
    auto impl = std::make_unique<Attachment::Impl>();
    // Before the attach, which already writes to the file; a new file has no other users.
    const bool local = !path.contains(':');
    if (local && !create && !impl->mark.mark(path, detail::engineLockFolder()))
        throw Error(
            QStringLiteral("O banco de dados %1 está aberto por outro programa que usa outra pasta de travas "
                           "do Firebird (FIREBIRD_LOCK, ou uma pasta /tmp só dele); os dois juntos danificariam "
                           "o banco. Use a mesma pasta de travas nos dois programas.")
                .arg(shownPath(params)),
            {isc_io_error, isc_already_opened});
    // Lives to the end of the function, so the thread's locale is restored on return and on a
    // throw alike.
    const Utf8FileNames utf8FileNames;
    impl->att = create ? provider.p->createDatabase(st.get(), path.constData(), length, buffer)
                       : provider.p->attachDatabase(st.get(), path.constData(), length, buffer);
    try {
        st.check();
    } catch (const Error& e) {
        throw openFailure(e, params);
    }
    // A new file can be marked only now that the engine has created it.
    if (local && create)
        impl->mark.mark(path, detail::engineLockFolder());
    impl->charset = detail::charsetId(charset);
    impl->dialect = static_cast<unsigned>(params.dialect);
    return impl;
}

}  // namespace

Attachment Attachment::attach(const ConnectParams& params)
{
    Attachment a;
    // The page size and database character set are read only when creating, so these values go
    // unused.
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

// The old Impl detaches when its last owner lets go of it, and a failure there is not reported;
// call detach first to learn of one. The source is left unconnected.
Attachment& Attachment::operator=(Attachment&& other) noexcept
{
    if (this != &other) {
        impl_ = std::move(other.impl_);
        params_ = std::move(other.params_);
    }
    return *this;
}

Attachment::~Attachment() = default;

bool Attachment::isConnected() const
{
    return impl_ && impl_->att;
}

// Does nothing when not connected, so a second call is harmless. If the engine refuses, check
// throws before the handle and mark are cleared, and the attachment still counts as connected.
void Attachment::detach()
{
    if (!isConnected())
        return;
    Status st;
    impl_->att->detach(st.get());
    st.check();
    impl_->att = nullptr;
    impl_->mark = {};
}

// Best effort: asks the engine to interrupt the operation running on this attachment, and neither
// a refusal nor an exception reaches the caller.
void Attachment::cancel() noexcept
{
    if (!isConnected())
        return;
    try {
        Status st;
        impl_->att->cancelOperation(st.get(), fb_cancel_raise);
    } catch (...) {}
}

// Unlike detach, throws when there is no connection. After success the handle is cleared, so the
// destructor does not try to detach from a database that is gone.
void Attachment::dropDatabase()
{
    if (!isConnected())
        throw Error(QStringLiteral("Não há conexão com o banco de dados."), {});
    Status st;
    impl_->att->dropDatabase(st.get());
    st.check();
    impl_->att = nullptr;
    impl_->mark = {};
}

// The rows are all read before the commit. If the statement throws, the commit is never reached.
std::vector<Row> Attachment::query(const QString& sql, const Params& params)
{
    Transaction tr(*this);
    std::vector<Row> rows = tr.query(sql, params);
    tr.commit();
    return rows;
}

std::optional<Row> Attachment::queryOne(const QString& sql, const Params& params)
{
    Transaction tr(*this);
    std::optional<Row> row = tr.queryOne(sql, params);
    tr.commit();
    return row;
}

std::optional<Row> Attachment::execute(const QString& sql, const Params& params)
{
    Transaction tr(*this);
    std::optional<Row> row = tr.execute(sql, params);
    tr.commit();
    return row;
}

// Makes a path readable whatever its bytes: valid UTF-8 is kept, and control characters and stray
// bytes become \xNN. The Latin-1 bytes of "ação" come out as a\xE7\xE3o. The result is for
// display, not for opening the file.
QString displayPath(const QByteArray& bytes)
{
    QString text;
    const QByteArrayView all(bytes);
    for (qsizetype i = 0; i < all.size();) {
        const auto c = static_cast<unsigned char>(all[i]);
        // The lead byte's high bits give the sequence length: 0xC3 >> 5 is 0x6, so 2 bytes; 0xE2
        // >> 4 is 0xE, so 3. A continuation byte such as 0x80 gives 0 and is escaped.
        const qsizetype length = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
        const bool control = c < 0x20 || c == 0x7F;
        // The size test comes before sliced, which must not reach past the end when a name stops
        // in mid-sequence.
        if (length > 0 && !control && i + length <= all.size() && all.sliced(i, length).isValidUtf8()) {
            text += QString::fromUtf8(all.sliced(i, length));
            i += length;
            continue;
        }
        text += QStringLiteral("\\x") + QString::number(c, 16).toUpper().rightJustified(2, QLatin1Char('0'));
        // Moves on by one byte only, so a valid character right after a bad byte is still
        // recognised.
        ++i;
    }
    return text;
}

}  // namespace velmora::fb
