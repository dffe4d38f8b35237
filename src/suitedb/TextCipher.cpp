#include "suitedb/TextCipher.h"

#include <algorithm>

namespace velmora::suitedb::detail {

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

}  // namespace velmora::suitedb::detail
