#pragma once
// Text <-> bytes in the character sets an attachment may use. Internal.

#include <QByteArray>
#include <QString>

namespace velmora::fb::detail {

inline constexpr unsigned kCharsetNone = 0;
inline constexpr unsigned kCharsetOctets = 1;
inline constexpr unsigned kCharsetAscii = 2;
inline constexpr unsigned kCharsetUnicodeFss = 3;
inline constexpr unsigned kCharsetUtf8 = 4;
inline constexpr unsigned kCharsetIso8859_1 = 21;
inline constexpr unsigned kCharsetWin1252 = 53;

// Decodes bytes of character set `charset` (UTF8 when the set is not one we know).
QString decodeText(const char* data, qsizetype size, unsigned charset);
// Encodes for character set `charset`; throws fb::Error when a character has no
// code in a single-byte set.
QByteArray encodeText(const QString& text, unsigned charset);

}  // namespace velmora::fb::detail
