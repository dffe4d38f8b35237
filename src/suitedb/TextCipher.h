#pragma once
// The suite's text cipher for user codes and permission texts in SENHA: the text is
// reversed, then each byte is XORed with (key byte + position). Works on 8-bit
// texts (the database's WIN1252 bytes); the operation is its own inverse apart
// from the reversal.

#include <QByteArray>

namespace velmora::suitedb::detail {

// Plain text -> character form. An empty key leaves the text reversed only.
QByteArray encipherText(const QByteArray& plain, const QByteArray& key);
// Character form -> plain text.
QByteArray decipherText(const QByteArray& charForm, const QByteArray& key);

}  // namespace velmora::suitedb::detail
