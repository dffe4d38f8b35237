/*
 * Turns the --sessao option into a session context and decides whether the program may start with
 * it. The path leads to the file's bytes, which are decoded strictly as UTF-8 and split into
 * fields through the kCampos table. A failure on the way gives std::nullopt, which admitSession
 * answers with a refusal.
 */
#include "data/Session.h"

#include "data/TrataErros.h"

#include <QFile>
#include <QStringDecoder>

namespace velmora::data {

namespace {

// Ties a key to the SessionContext member it fills, so parseSession needs no code per field.
struct Campo {
    const char* chave;
    QString SessionContext::*membro;
    int tamanho;  // 0: no limit
};

const Campo kCampos[] = {
    {"LoginUsuario", &SessionContext::LoginUsuario, 120},
    {"NomeUsuario", &SessionContext::NomeUsuario, 120},
    {"CodigoUsuario", &SessionContext::CodigoUsuario, 100},
    {"SituacaoAcesso", &SessionContext::SituacaoAcesso, 10},
    {"PermissaoModulo", &SessionContext::PermissaoModulo, 30},
    {"NumeroDB", &SessionContext::NumeroDB, 11},
    {"LoginSenha", &SessionContext::LoginSenha, 0},
    {"NomeExibicao", &SessionContext::NomeExibicao, 0},
};

// Cuts to `n` characters without splitting a surrogate pair.
QString corta(const QString& s, int n)
{
    if (n <= 0 || s.size() <= n)
        return s;
    // The limit counts UTF-16 units. With n = 10 and a pair at positions 9 and 10, the cut falls
    // inside the pair, so 9 units are kept.
    if (s.at(n - 1).isHighSurrogate())
        --n;
    return s.left(n);
}

const QString kSemPermissao = QStringLiteral("Usuário não tem permissão para abrir o Módulo!!!");

UserMessage aviso(const QString& text)
{
    return {QStringLiteral("Atenção"), text, UserMessage::Icon::Warning};
}

}  // namespace

QString sessionFilePath(const QStringList& arguments)
{
    const QString opcao = QStringLiteral("--sessao");
    for (int i = 0; i < arguments.size(); ++i) {
        const QString& a = arguments.at(i);
        // As the last argument the option has no value, and the search ends with an empty path.
        if (a == opcao && i + 1 < arguments.size())
            return arguments.at(i + 1);
        if (a.startsWith(opcao + QLatin1Char('=')))
            return a.mid(opcao.size() + 1);
    }
    return {};
}

SessionContext parseSession(const QString& text)
{
    SessionContext c;
    QString t = text;
    // Left in place, the mark would stick to the first key, which would then match nothing.
    if (t.startsWith(QChar(0xFEFF)))
        t.remove(0, 1);
    const QStringList linhas = t.split(QLatin1Char('\n'));
    for (QString linha : linhas) {
        // Values are not trimmed, so a leftover CR would turn "T" into "T\r" and fail the
        // permission test.
        if (linha.endsWith(QLatin1Char('\r')))
            linha.chop(1);
        const QString inicio = linha.trimmed();
        if (inicio.isEmpty() || inicio.startsWith(QLatin1Char('#')) || inicio.startsWith(QLatin1Char(';')))
            continue;
        const int igual = linha.indexOf(QLatin1Char('='));
        if (igual < 0)
            continue;
        const QString chave = linha.left(igual).trimmed();
        for (const Campo& campo : kCampos)
            if (chave.compare(QLatin1String(campo.chave), Qt::CaseInsensitive) == 0)
                c.*campo.membro = corta(linha.mid(igual + 1), campo.tamanho);
    }
    return c;
}

std::optional<SessionContext> readSessionFile(const QString& path)
{
    if (path.isEmpty())
        return std::nullopt;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray bytes = f.readAll();
    // readAll returns what it has read even after an error, so the error state must be asked for
    // separately.
    if (f.error() != QFileDevice::NoError)
        return std::nullopt;
    return parseSessionBytes(bytes);
}

std::optional<SessionContext> parseSessionBytes(const QByteArray& bytes)
{
    // Stateless: a sequence cut at the end of the file is an error, not a pending state.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // Storing the result as a QString is what runs the decoding; hasError() is meaningful only
    // afterwards.
    const QString text = decoder(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return parseSession(text);
}

SessionAdmission admitSession(const std::optional<SessionContext>& contexto)
{
    SessionAdmission r;
    if (!contexto) {
        r.mensagens.push_back(aviso(kSemPermissao));
        return r;
    }
    // Tested before the permission, so "F" gets the extra message about the main module even when
    // PermissaoModulo is "T".
    if (contexto->SituacaoAcesso == QLatin1String("F")) {
        r.mensagens.push_back(aviso(QStringLiteral("Entre com o Usuário e Senha no Módulo Principal!!!")
                                    + QLatin1Char('\r') + QStringLiteral("Operação Cancelada!!!")));
        r.mensagens.push_back(aviso(kSemPermissao));
        return r;
    }
    // Needs exactly "T"; an empty or absent field is refused.
    if (contexto->PermissaoModulo != QLatin1String("T")) {
        r.mensagens.push_back(aviso(kSemPermissao));
        return r;
    }
    r.aceito = true;
    return r;
}

// Other percent sequences stay as written: "A%20B%2F" becomes "A B%2F".
QString effectiveLoginSenha(const SessionContext& contexto)
{
    QString s = contexto.LoginSenha;
    return s.replace(QStringLiteral("%20"), QStringLiteral(" "));
}

// " 3 " gives 3 and "-1" gives -1; "3a" or a number beyond int's range throws.
std::optional<int> sessionDbNumber(const SessionContext& contexto)
{
    const QString t = contexto.NumeroDB.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    bool ok = false;
    const int n = t.toInt(&ok, 10);
    if (!ok)
        throw ConversionError(QStringLiteral("'%1' não é um número inteiro válido").arg(t));
    return n;
}

}  // namespace velmora::data
