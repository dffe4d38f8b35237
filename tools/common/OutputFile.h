#pragma once
// Where the tool's output goes. A regular file (new or existing) is replaced whole
// by rename, so a failure never leaves half a file; anything else the user names
// (a device such as /dev/stdout, a FIFO, a socket) is written through as it is and
// never replaced by a file. Every write is checked: a failed one throws
// Error (Output) with one Portuguese line.

#include <QByteArray>
#include <QString>

namespace velmora::tool {

// Whether `path` exists and is not a regular file (or a link to one).
bool isSpecialFile(const QString& path);

void writeOutputFile(const QString& path, const QByteArray& bytes);

// Moves a finished file made at `made` (next to `path` or anywhere) to `path` by the
// rule above; `made` is gone afterwards, whatever happens.
void placeOutputFile(const QString& made, const QString& path);

// Standard output, flushed and checked.
void writeStandardOutput(const QByteArray& bytes);

}  // namespace velmora::tool
