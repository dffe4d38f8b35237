#pragma once
// Session context handed over by the suite's main module.
//
// The main module starts this program with `--sessao FILE` (or `--sessao=FILE`). FILE
// is a text file:
//   - encoding UTF-8 (a byte-order mark at the start is ignored); lines end in LF or CR LF;
//   - one field per line, KEY=VALUE. The key is the text before the first "=", blanks
//     around it ignored, letter case ignored. The value is everything after the first
//     "=", exactly as written (not trimmed; it may contain "=");
//   - blank lines and lines whose first non-blank character is "#" or ";" are comments;
//     lines without "=" and unknown keys are ignored; a repeated key: the last one wins;
//   - keys and the longest value kept (longer values are cut):
//       LoginUsuario 120, NomeUsuario 120, CodigoUsuario 100, SituacaoAcesso 10,
//       PermissaoModulo 30, NumeroDB 11, LoginSenha (no limit), NomeExibicao (no limit).
//     EmpresaSessao and PkSenhaSessao are not handed over and stay empty.
// Example:
//   # velmora session
//   LoginUsuario=jsilva
//   NomeUsuario=José da Silva
//   CodigoUsuario=17
//   SituacaoAcesso=A
//   PermissaoModulo=T
//   NumeroDB=3
//   LoginSenha=JOSE%20SILVA
//   NomeExibicao=José da Silva
// No option, a missing file or a file that cannot be read or is not valid UTF-8 is
// "no context", and the program refuses to start.

#include "platform/error/UserMessage.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace velmora::data {

struct SessionContext {
    QString LoginUsuario;
    QString NomeUsuario;
    QString CodigoUsuario;
    QString SituacaoAcesso;
    QString PermissaoModulo;
    QString NumeroDB;
    QString LoginSenha;  // as handed over; "%20" stands for a blank (see effectiveLoginSenha)
    QString NomeExibicao;
    QString EmpresaSessao;  // never handed over
    QString PkSenhaSessao;  // never handed over

    friend bool operator==(const SessionContext&, const SessionContext&) = default;
};

// The path given with --sessao; empty when the option is absent.
QString sessionFilePath(const QStringList& arguments);

// Reads the session file; std::nullopt means no context.
std::optional<SessionContext> readSessionFile(const QString& path);
// The file's bytes; std::nullopt when they are not valid UTF-8.
std::optional<SessionContext> parseSessionBytes(const QByteArray& bytes);
// The fields of a session file's text.
SessionContext parseSession(const QString& text);

struct SessionAdmission {
    bool aceito = false;
    std::vector<UserMessage> mensagens;  // shown in this order; a refusal ends the program
};

SessionAdmission admitSession(const std::optional<SessionContext>& contexto);

// LoginSenha with every "%20" turned into a blank.
QString effectiveLoginSenha(const SessionContext& contexto);

// NumeroDB as an integer; std::nullopt when blank. Throws ConversionError when it is
// not an integer.
std::optional<int> sessionDbNumber(const SessionContext& contexto);

// The session accessors the data modules offer.
class SessionAccess {
public:
    virtual ~SessionAccess() = default;
    virtual QString userCode() const = 0;
    virtual QString userName() const = 0;
    virtual QString sessionEmpresa() const = 0;
    virtual QString sessionLogin() const = 0;
    virtual QString pkSenha() const = 0;
};

// An accepted context, read-only for the rest of the run.
class Session : public SessionAccess {
public:
    Session() = default;
    explicit Session(SessionContext contexto) : c_(std::move(contexto)) {}

    const SessionContext& contexto() const { return c_; }

    QString userCode() const override { return c_.CodigoUsuario; }
    QString userName() const override { return c_.NomeUsuario; }
    QString sessionEmpresa() const override { return c_.EmpresaSessao; }
    QString sessionLogin() const override { return c_.EmpresaSessao; }
    QString pkSenha() const override { return c_.PkSenhaSessao; }

    QString loginUsuario() const { return c_.LoginUsuario; }
    QString nomeExibicao() const { return c_.NomeExibicao; }
    QString loginSenha() const { return effectiveLoginSenha(c_); }

private:
    SessionContext c_;
};

}  // namespace velmora::data
