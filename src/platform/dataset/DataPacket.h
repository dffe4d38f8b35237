#pragma once
// DataSnap XML data packets (<DATAPACKET Version="2.0">), as the Windows suite
// stores client datasets: METADATA/FIELDS/FIELD and ROWDATA/ROW with RowState.

#include "MemTable.h"

#include <QByteArray>

namespace velmora::ds {

// Writes the table's fields and rows (UTF-8 XML).
QByteArray writeDataPacket(const MemTable& table);

// Replaces the table's fields and rows with those of the packet. Text may be
// UTF-8 or WIN1252 (by the XML declaration). On a bad packet throws DataSetError
// and leaves the table as it was.
void readDataPacket(MemTable& table, const QByteArray& xml);

}  // namespace velmora::ds
