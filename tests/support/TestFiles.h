#pragma once
// Files the tests write and read back: a clean folder per test, the text of a PDF.

#include <QByteArray>
#include <QString>

namespace velmora::testing {

// testTmpDir()/name, emptied and made again.
QString freshDir(const QString& name);

// The PDF's text as pdftotext -layout gives it; "<pdftotext failed: ...>" when it
// cannot, so an assertion on the text names the cause.
QString pdfText(const QString& path);
QString pdfText(const QByteArray& pdf);

}  // namespace velmora::testing
