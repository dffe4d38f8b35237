// The signature setup file comes from the user (velmora-quadros --assinaturas-importar).
#include "FuzzCheck.h"

#include "publication/SignatureDocument.h"

#include "data/YearDatabase.h"
#include "platform/error/Error.h"

using namespace velmora;
using namespace velmora::publication;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // A refused file must leave the stored records as they were.
    ds::MemTable table;
    data::Tdm::defineCamposAssinatura(table);
    table.createDataSet();
    AssinaturaEntidade antes;
    antes.blocos[Esquerda].nome = QStringLiteral("ANA");
    gravaAssinatura(table, antes);
    const QByteArray before = exportaAssinaturas(table);

    try {
        importaAssinaturas(table, fuzz::bytesOf(data, size));
    } catch (const Error& e) {
        fuzz::check(e.category() == ErrorCategory::InvalidInput, "a bad file is refused as invalid input", e.message());
        fuzz::check(exportaAssinaturas(table) == before, "a refused file leaves the records as they were", e.message());
        return 0;
    }

    // What was accepted is written back, and what we write we read again to the same records.
    const QByteArray written = exportaAssinaturas(table);
    ds::MemTable again;
    try {
        importaAssinaturas(again, written);
    } catch (const Error& e) {
        fuzz::fail("a file we wrote is read back", e.message() + QLatin1Char('\n') + QString::fromUtf8(written));
    }
    fuzz::check(exportaAssinaturas(again) == written, "a file we wrote reads back to the same records",
                QString::fromUtf8(written) + QLatin1Char('\n') + QString::fromUtf8(exportaAssinaturas(again)));
    return 0;
}
