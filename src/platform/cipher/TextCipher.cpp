#include "platform/cipher/TextCipher.h"

#include <algorithm>

namespace velmora::cipher {

namespace {

// Position i (1-based) uses the key byte at 1-based position (i mod length) + 1.
void xorWithKey(QByteArray& text, const QByteArray& key)
{
    if (key.isEmpty())
        return;
    const qsizetype length = key.size();
    for (qsizetype i = 1; i <= text.size(); ++i) {
        const auto k = static_cast<unsigned char>(key.at(i % length));
        const auto mask = static_cast<unsigned char>((k + i) & 0xFF);
        text[i - 1] = static_cast<char>(static_cast<unsigned char>(text.at(i - 1)) ^ mask);
    }
}

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

}  // namespace

QByteArray encipherText(const QByteArray& plain, const QByteArray& key)
{
    QByteArray text = plain;
    std::reverse(text.begin(), text.end());
    xorWithKey(text, key);
    return text;
}

QByteArray decipherText(const QByteArray& charForm, const QByteArray& key)
{
    QByteArray text = charForm;
    xorWithKey(text, key);
    std::reverse(text.begin(), text.end());
    return text;
}

QByteArray toHexForm(const QByteArray& charForm)
{
    return charForm.toHex().toUpper();
}

std::optional<QByteArray> fromHexForm(const QByteArray& hex)
{
    if (hex.size() % 2 != 0)
        return std::nullopt;
    QByteArray out;
    out.reserve(hex.size() / 2);
    for (qsizetype i = 0; i < hex.size(); i += 2) {
        const int high = hexDigit(hex.at(i));
        const int low = hexDigit(hex.at(i + 1));
        if (high < 0 || low < 0)
            return std::nullopt;
        out.append(static_cast<char>((high << 4) | low));
    }
    return out;
}

}  // namespace velmora::cipher
