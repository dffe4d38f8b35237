#pragma once
// A fresh embedded database for one test suite, dropped when the holder goes.

#include "platform/firebird/Firebird.h"

#include <QString>

namespace velmora::testing {

// Folder for the files tests write (VELMORA_TEST_TMP, else the system temp folder).
QString testTmpDir();

class TempDatabase {
public:
    explicit TempDatabase(const QString& stem = QStringLiteral("test"));
    ~TempDatabase();
    TempDatabase(const TempDatabase&) = delete;
    TempDatabase& operator=(const TempDatabase&) = delete;

    fb::Attachment& att() { return att_; }
    const QString& path() const { return path_; }
    fb::ConnectParams params() const;

private:
    QString path_;
    fb::Attachment att_;
};

}  // namespace velmora::testing
