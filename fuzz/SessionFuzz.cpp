// The session file is handed over by the suite's main module, or by anyone who can write a file.
#include "FuzzCheck.h"

#include "data/Session.h"
#include "data/TrataErros.h"

using namespace velmora;
using namespace velmora::data;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes = fuzz::bytesOf(data, size);
    const auto contexto = parseSessionBytes(bytes);
    // Valid UTF-8 is exactly what survives a round trip through UTF-16 (which drops a byte order mark).
    const QByteArray text = bytes.startsWith("\xEF\xBB\xBF") ? bytes.mid(3) : bytes;
    fuzz::check(contexto.has_value() == (QString::fromUtf8(bytes).toUtf8() == text),
                "a session is read when, and only when, its bytes are UTF-8");
    const SessionAdmission aceite = admitSession(contexto);
    fuzz::check(aceite.aceito == aceite.mensagens.empty(), "a refusal says why, an acceptance says nothing");
    if (!contexto)
        return 0;
    fuzz::check(contexto->LoginUsuario.size() <= 120 && contexto->NomeUsuario.size() <= 120
                    && contexto->CodigoUsuario.size() <= 100 && contexto->SituacaoAcesso.size() <= 10
                    && contexto->PermissaoModulo.size() <= 30 && contexto->NumeroDB.size() <= 11,
                "values are cut to their field's length");
    fuzz::check(contexto->EmpresaSessao.isEmpty() && contexto->PkSenhaSessao.isEmpty(),
                "the company and the password key are never handed over");
    for (const QString* value : {&contexto->LoginUsuario, &contexto->NomeUsuario, &contexto->CodigoUsuario,
                                 &contexto->SituacaoAcesso, &contexto->PermissaoModulo, &contexto->NumeroDB})
        fuzz::check(value->isEmpty() || !value->back().isHighSurrogate(), "a cut never splits a character", *value);
    effectiveLoginSenha(*contexto);
    try {
        sessionDbNumber(*contexto);
    } catch (const ConversionError&) {}
    return 0;
}
