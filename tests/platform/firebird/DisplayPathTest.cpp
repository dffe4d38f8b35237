// File names as bytes, shown in messages.

#include "platform/firebird/Firebird.h"

#include <gtest/gtest.h>

using namespace velmora;

namespace {

TEST(DisplayPath, TextStaysAndOtherBytesAreEscaped)
{
    struct Case {
        QByteArray bytes;
        QString shown;
    };
    const std::vector<Case> cases{
        {"/dados/ARQ2025/VORN2025.FDB", QStringLiteral("/dados/ARQ2025/VORN2025.FDB")},
        {"/dados/São Paulo/€.FDB", QStringLiteral("/dados/São Paulo/€.FDB")},
        {"/dados/Jos\xe9.FDB", QStringLiteral("/dados/Jos\\xE9.FDB")},
        {"/dados/a\nb\x7f.FDB", QStringLiteral("/dados/a\\x0Ab\\x7F.FDB")},
        {"/dados/\xc3", QStringLiteral("/dados/\\xC3")},                    // cut in the middle of a character
        {"/dados/\xc3\xa9\xa9", QStringLiteral("/dados/é\\xA9")},           // a stray continuation byte
        {"/dados/\xed\xa0\x80", QStringLiteral("/dados/\\xED\\xA0\\x80")},  // an encoded surrogate is not UTF-8
        {"/dados/\xf0\x9f\x98\x80", QStringLiteral("/dados/\U0001F600")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(fb::displayPath(c.bytes), c.shown) << c.bytes.toHex().toStdString();
}

}  // namespace
