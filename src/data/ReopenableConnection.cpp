/*
 * Opens, closes and reopens one database attachment, and describes its settings as text. open()
 * lets the beforeConnect hook adjust params_ and then attaches with the result; reopen() passes
 * through the same hook.
 */
#include "data/ReopenableConnection.h"

namespace velmora::data {

namespace {
// Joins with a line feed between texts: "A" and "B" give "A\nB". Empty texts at the start add no
// line feed.
QString juntaTextos(const std::vector<UserMessage>& mensagens)
{
    QString t;
    for (const UserMessage& m : mensagens)
        t += (t.isEmpty() ? QString() : QStringLiteral("\n")) + m.text;
    return t;
}
}  // namespace

// The base class is initialised before mensagens_, so the texts are joined before the vector is
// moved from.
StartFailure::StartFailure(std::vector<UserMessage> mensagens)
    : Error(ErrorCategory::Connection, juntaTextos(mensagens)), mensagens_(std::move(mensagens))
{}

void ReopenableConnection::open()
{
    if (connected())
        return;
    // An unset std::function would throw when called, hence the test.
    if (beforeConnect)
        beforeConnect(*this);
    att_ = fb::Attachment::attach(params_);
}

void ReopenableConnection::close()
{
    if (connected())
        att_.detach();
}

void ReopenableConnection::reopen()
{
    close();
    open();
}

// Descriptive only: attach() uses params_, not this list. The password appears unmasked here.
QStringList ReopenableConnection::parametros() const
{
    // The attachment's character set is UTF8: the server converts the database's WIN1252.
    return {
        QStringLiteral("DriverName=Firebird"),
        QStringLiteral("DriverID=FB"),
        QStringLiteral("DataBase=") + params_.database,
        QStringLiteral("User_Name=") + params_.user,
        QStringLiteral("Password=") + params_.password,
        QStringLiteral("RoleName=RoleName"),
        QStringLiteral("ServerCharSet=") + params_.charset,
        QStringLiteral("SQLDialect=") + QString::number(params_.dialect),
        QStringLiteral("BlobSize=-1"),
        QStringLiteral("ErrorResourceFile="),
        QStringLiteral("LocaleCode=0000"),
        QStringLiteral("IsolationLevel=ReadCommitted"),
        QStringLiteral("CommitRetain=False"),
        QStringLiteral("WaitOnLocks=True"),
        QStringLiteral("UseUnicode=False"),
        QStringLiteral("CharLength=1"),
        QStringLiteral("EnableBCD=True"),
        QStringLiteral("OptimizedNumerics=True"),
        QStringLiteral("LongStrings=True"),
        QStringLiteral("UseQuoteChar=False"),
        QStringLiteral("FetchAll=False"),
        QStringLiteral("Trim Char=False"),
    };
}

}  // namespace velmora::data
