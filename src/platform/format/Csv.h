#pragma once
// One field of the semicolon-separated files the accountants open in a spreadsheet.

#include <QString>

namespace velmora::format {

// `text` as it is, or quoted (inner quotes doubled) when it holds a separator, a
// quote or a line break.
QString csvField(const QString& text);

}  // namespace velmora::format
