// The signature setup file comes from the user (velmora-quadros --assinaturas-importar).
#include "FuzzCheck.h"

#include "publication/SignatureDocument.h"

#include "platform/error/Error.h"

using namespace velmora;
using namespace velmora::publication;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // A refused file must leave the stored records as they were.
    ds::MemTable table;
    publication::defineSignatureFields(table);
    table.createDataSet();
    EntidadeSignatures antes;
    antes.blocos[Esquerda].nome = QStringLiteral("ANA");
    storeSignatures(table, antes);
    const QByteArray before = exportSignatures(table);

    try {
        importSignatures(table, fuzz::bytesOf(data, size));
    } catch (const Error& e) {
        fuzz::check(e.category() == ErrorCategory::InvalidInput, "a bad file is refused as invalid input", e.message());
        fuzz::check(exportSignatures(table) == before, "a refused file leaves the records as they were", e.message());
        return 0;
    }

    // What was accepted is written back, and what we write we read again to the same records.
    const QByteArray written = exportSignatures(table);
    ds::MemTable again;
    try {
        importSignatures(again, written);
    } catch (const Error& e) {
        fuzz::fail("a file we wrote is read back", e.message() + QLatin1Char('\n') + QString::fromUtf8(written));
    }
    fuzz::check(exportSignatures(again) == written, "a file we wrote reads back to the same records",
                QString::fromUtf8(written) + QLatin1Char('\n') + QString::fromUtf8(exportSignatures(again)));
    return 0;
}
