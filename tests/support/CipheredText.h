#pragma once
// Ciphered columns of the suite's tables (SENHA's CODIGO and PERMISSAO) as a test
// writes them: the cipher's bytes read as WIN1252. Needs velmora::cipher.

#include "platform/cipher/TextCipher.h"

#include <QByteArray>
#include <QString>
#include <QStringDecoder>

namespace velmora::testing {

inline QString cipheredText(const QByteArray& text, const QByteArray& key)
{
    // A QString at once: the decoder's lazy result would outlive the decoder and the bytes.
    QStringDecoder win1252("windows-1252");
    return win1252.decode(cipher::encipherText(text, key));
}

}  // namespace velmora::testing
