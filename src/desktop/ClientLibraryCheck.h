#pragma once
// Start-up check of the database client library: without it nothing can open a
// database, so the program says so and ends before creating anything else.

#include <QString>

namespace velmora::desktop {

// The file our database layer loads (the Firebird client library).
inline QString clientLibraryFile()
{
    return QStringLiteral("libfbclient.so.2");
}

struct ClientLibraryCheck {
    bool available = false;
    QString title;    // message box caption, set only when not available
    QString message;  // message box text, set only when not available
    QString detail;   // the loader's own text, for the log (never needed by the user)
};

// Caption of the message box when the library is missing.
inline QString missingClientLibraryTitle()
{
    return QStringLiteral("Erro na Base de Dados");
}

// The user's message naming `file`; line breaks are single carriage returns.
QString missingClientLibraryMessage(const QString& file);

// Tries to load the client library.
ClientLibraryCheck checkClientLibrary();

}  // namespace velmora::desktop
