// The suite's text cipher: character and hexadecimal forms worked out by hand.

#include "platform/cipher/TextCipher.h"

#include <gtest/gtest.h>

using namespace velmora::cipher;

namespace {

TEST(TextCipher, FormsOfHandWorkedTexts)
{
    struct Case {
        const char* label;
        QByteArray plain;
        QByteArray key;
        QByteArray charForm;
        QByteArray hex;
    };
    const Case cases[] = {
        // Reversed "OLLEH"; positions 1..5 use key characters 2, 3, 4, 1, 2 plus the
        // position: O^(B+1)=0C, L^(C+2)=09, L^(D+3)=0B, E^(A+4)=00, H^(B+5)=0F.
        {"key wraps after four positions", "HELLO", "ABCD", QByteArray("\x0C\x09\x0B\x00\x0F", 5), "0C090B000F"},
        // S ^ (E + 1) = 0x53 ^ 0x46.
        {"one character", "S", "DEMO", "\x15", "15"},
        // Reversed "BA": B ^ ((FF + 1) & FF = 00), A ^ ((FF + 2) & FF = 01).
        {"the sum keeps its low 8 bits", "AB", "\xFF\xFF\xFF\xFF", "B@", "4240"},
        {"empty text", "", "ABCD", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(encipherText(c.plain, c.key), c.charForm);
        EXPECT_EQ(decipherText(c.charForm, c.key), c.plain);
        EXPECT_EQ(toHexForm(c.charForm), c.hex);
        EXPECT_EQ(fromHexForm(c.hex), c.charForm);
        EXPECT_EQ(fromHexForm(c.hex.toLower()), c.charForm);
    }
}

TEST(TextCipher, EveryByteSurvivesTheRoundTrip)
{
    QByteArray all;
    for (int i = 0; i < 600; ++i)
        all.append(static_cast<char>(i % 256));
    EXPECT_EQ(decipherText(encipherText(all, "K3y!"), "K3y!"), all);
    EXPECT_EQ(fromHexForm(toHexForm(encipherText(all, "K3y!"))), encipherText(all, "K3y!"));
    EXPECT_NE(encipherText(all, "K3y!"), encipherText(all, "K3y?"));
}

TEST(TextCipher, BadHexadecimalFormsAreRefused)
{
    for (const char* bad : {"ABC", "0G", "1 ", "zz"})
        EXPECT_FALSE(fromHexForm(bad).has_value()) << bad;
}

}  // namespace
