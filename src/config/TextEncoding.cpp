/*
 * Tells UTF-8 bytes from WIN1252 ones and converts between WIN1252 and QString in both directions.
 * fileText drops a leading mark, tests the rest with isUtf8Text and falls back to fromWin1252. The
 * two WIN1252 functions share one table, indexed by byte when reading and searched by character
 * when writing.
 */
#include "config/TextEncoding.h"

#include <QStringDecoder>

#include <array>

namespace velmora::config {

namespace {

// WIN1252 positions 0x80..0x9F; the five unassigned ones keep their own code.
constexpr std::array<char16_t, 32> kWin1252Alto = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                                   0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                                   0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                                   0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

}  // namespace

bool isUtf8Text(const QByteArray& bytes)
{
    // Stateless makes a sequence cut off at the end count as an error instead of waiting for more
    // bytes.
    QStringDecoder dec(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // decode() is lazy: the conversion to QString runs it and sets the error state read below.
    const QString ignorado = dec.decode(bytes);
    return !dec.hasError();
}

QString fromWin1252(const QByteArray& bytes)
{
    QString s;
    s.reserve(bytes.size());
    for (const char ch : bytes) {
        // Plain char may be signed; without the cast, bytes from 0x80 up could turn negative and
        // miss the range test. Byte 0x80 takes entry 0, 0x20AC.
        const auto b = static_cast<unsigned char>(ch);
        s.append(b >= 0x80 && b <= 0x9F ? QChar(kWin1252Alto[b - 0x80]) : QChar(b));
    }
    return s;
}

QByteArray toWin1252(const QString& text)
{
    QByteArray out;
    out.reserve(text.size());
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u < 0x80 || (u >= 0xA0 && u <= 0xFF)) {
            out.append(static_cast<char>(u));
            continue;
        }
        char b = '?';
        for (size_t i = 0; i < kWin1252Alto.size(); ++i)
            if (kWin1252Alto[i] == u) {
                b = static_cast<char>(0x80 + i);
                break;
            }
        out.append(b);
    }
    return out;
}

QString fileText(const QByteArray& bytes)
{
    const QByteArray semMarca = bytes.startsWith("\xEF\xBB\xBF") ? bytes.mid(3) : bytes;
    return isUtf8Text(semMarca) ? QString::fromUtf8(semMarca) : fromWin1252(semMarca);
}

}  // namespace velmora::config
