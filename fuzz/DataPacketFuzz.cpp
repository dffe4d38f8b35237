// DataSnap packets come from files the Windows suite and users hand over.
#include "FuzzCheck.h"

#include "platform/dataset/DataPacket.h"

using namespace velmora;
using namespace velmora::ds;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // A bad packet must leave a table with content, clones and a cursor as it was.
    MemTable table;
    table.addField({"CODIGO", FieldType::Int32});
    table.addField({"NOME", FieldType::String, 10});
    table.createDataSet();
    table.appendRecord({1, QStringLiteral("Ana")});
    table.appendRecord({2, QStringLiteral("Bia")});
    auto clone = table.cloneCursor();
    const QByteArray before = writeDataPacket(table);

    try {
        readDataPacket(table, fuzz::bytesOf(data, size));
    } catch (const DataSetError& e) {
        fuzz::check(writeDataPacket(table) == before, "a refused packet leaves the table as it was", e.message());
        return 0;
    }

    // What was accepted is written back, and what we write we read again to the same packet.
    const QByteArray written = writeDataPacket(table);
    fuzz::check(writeDataPacket(*clone) == written, "clones see the packet's content");
    MemTable again;
    try {
        readDataPacket(again, written);
    } catch (const DataSetError& e) {
        fuzz::fail("a packet we wrote is read back", e.message() + QLatin1Char('\n') + QString::fromUtf8(written));
    }
    fuzz::check(writeDataPacket(again) == written, "a packet we wrote reads back to the same content",
                QString::fromUtf8(written) + QLatin1Char('\n') + QString::fromUtf8(writeDataPacket(again)));
    return 0;
}
