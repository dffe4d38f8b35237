#include "platform/firebird/Charset.h"

#include "platform/firebird/Firebird.h"

#include <array>

namespace velmora::fb::detail {

namespace {

// WIN1252 differs from Latin-1 only in 0x80..0x9F; 0 marks the five unassigned codes.
constexpr std::array<char16_t, 32> kWin1252High = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

QString decodeWin1252(const char* data, qsizetype size)
{
    QString out(size, Qt::Uninitialized);
    QChar* dst = out.data();
    for (qsizetype i = 0; i < size; ++i) {
        const auto b = static_cast<unsigned char>(data[i]);
        char16_t c = b;
        if (b >= 0x80 && b <= 0x9F && kWin1252High[b - 0x80] != 0)
            c = kWin1252High[b - 0x80];
        dst[i] = QChar(c);
    }
    return out;
}

[[noreturn]] void unrepresentable(QChar c, const char* charsetName)
{
    throw Error(QStringLiteral("O texto tem um caractere que o conjunto de caracteres %1 não representa: '%2' (U+%3).")
                    .arg(QString::fromLatin1(charsetName), QString(c),
                         QStringLiteral("%1").arg(c.unicode(), 4, 16, QLatin1Char('0')).toUpper()),
                {});
}

QByteArray encodeSingleByte(const QString& text, unsigned charset)
{
    QByteArray out;
    out.reserve(text.size());
    for (QChar qc : text) {
        const char16_t c = qc.unicode();
        if (c < 0x80 || (charset != kCharsetAscii && c >= 0xA0 && c <= 0xFF)) {
            out.append(static_cast<char>(c));
            continue;
        }
        if (charset == kCharsetIso8859_1 && c >= 0x80 && c <= 0x9F) {
            out.append(static_cast<char>(c));
            continue;
        }
        if (charset == kCharsetWin1252) {
            bool found = false;
            for (size_t i = 0; i < kWin1252High.size(); ++i) {
                if (kWin1252High[i] == c && c != 0) {
                    out.append(static_cast<char>(0x80 + i));
                    found = true;
                    break;
                }
            }
            if (found)
                continue;
        }
        unrepresentable(qc, charset == kCharsetWin1252 ? "WIN1252" : charset == kCharsetAscii ? "ASCII" : "ISO8859_1");
    }
    return out;
}

}  // namespace

QString decodeText(const char* data, qsizetype size, unsigned charset)
{
    switch (charset) {
    case kCharsetWin1252:
        return decodeWin1252(data, size);
    case kCharsetIso8859_1:
    case kCharsetAscii:
        return QString::fromLatin1(data, size);
    default:
        return QString::fromUtf8(data, size);
    }
}

QByteArray encodeText(const QString& text, unsigned charset)
{
    switch (charset) {
    case kCharsetWin1252:
    case kCharsetIso8859_1:
    case kCharsetAscii:
        return encodeSingleByte(text, charset);
    default:
        return text.toUtf8();
    }
}

}  // namespace velmora::fb::detail
