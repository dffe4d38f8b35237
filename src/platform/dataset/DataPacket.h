#pragma once
// DataSnap XML data packets (<DATAPACKET Version="2.0">), as the Windows suite
// stores client datasets: METADATA/FIELDS/FIELD and ROWDATA/ROW with RowState.

#include "MemTable.h"

#include <QByteArray>

namespace velmora::ds {

// Writes the table's fields and rows (UTF-8 XML, one line). Pending changes are
// written with their RowState (4 inserted, 1 + 8 original and changed fields,
// 2 deleted); a merged table writes plain rows.
QByteArray writeDataPacket(const MemTable& table);

// Replaces the table's fields and rows with those of the packet (clones of the table
// see the new content) and moves to the first record. Text is read in the encoding the
// XML declaration names (UTF-8, WIN1252 under any of its usual names, or another that
// Qt knows); with a byte order mark it is UTF-8, and with no encoding named it is
// WIN1252, as the Windows suite writes it. A text longer than its field's WIDTH makes
// the packet bad (it is not cut), and so do bytes invalid for the encoding.
// On a bad packet throws DataSetError and leaves the table as it was.
void readDataPacket(MemTable& table, const QByteArray& xml);

}  // namespace velmora::ds
