#pragma once
// The suite's text cipher for user codes and permission texts in SENHA. A value has
// three forms: the plain text, the character form (the text reversed, then each byte
// XORed with the key byte of the next position plus the position) and the
// hexadecimal form (two upper-case digits per byte of the character form). Works on
// 8-bit texts, the database's WIN1252 bytes. The key is the suite's four-character
// installation setting; it is never written in code.

#include <QByteArray>

#include <optional>

namespace velmora::cipher {

// Plain text -> character form. An empty key leaves the text reversed only.
QByteArray encipherText(const QByteArray& plain, const QByteArray& key);
// Character form -> plain text.
QByteArray decipherText(const QByteArray& charForm, const QByteArray& key);

// Character form -> hexadecimal form ("0A1F..."), upper case.
QByteArray toHexForm(const QByteArray& charForm);
// Hexadecimal form (either case) -> character form; nullopt for an odd length or a
// character that is not a hexadecimal digit.
std::optional<QByteArray> fromHexForm(const QByteArray& hex);

}  // namespace velmora::cipher
