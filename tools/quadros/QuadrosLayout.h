#pragma once
// The stored layouts of a statement without a screen: the layout a statement prints
// with written to a file, and a layout file stored as the statement's single default.

#include "platform/firebird/Firebird.h"
#include "statements/StatementRegistry.h"

#include <QString>

#include <functional>

namespace velmora::quadros {

// Writes the stored default layout of the statement (the newest when several are
// marked), or its built-in layout when none is. Another program's default is skipped and
// told through `notice`. Returns whether a stored one was written.
bool exportLayout(fb::Attachment& att, const statements::StatementDef& def, int db, const QString& path,
                  const std::function<void(const QString&)>& notice = {});

// Stores the file as the statement's single default, named after the file, as a
// layout dropped into the layout folders is imported (the file itself stays). A file
// that is not a regular file of at most 16 MiB, not a layout, from a newer version, or
// that does not pass print::validateLayout is refused (Error, InvalidInput) and
// nothing changes. Returns the stored name.
QString importLayout(fb::Attachment& att, const statements::StatementDef& def, int db, const QString& path);

}  // namespace velmora::quadros
