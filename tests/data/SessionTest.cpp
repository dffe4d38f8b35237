/*
 * Checks how the bytes of a session file turn into the decision to open the module. Text written
 * by writeFile goes through readSessionFile, and raw bytes through parseSessionBytes; both give an
 * optional SessionContext, which admitSession accepts or refuses with messages. Session,
 * effectiveLoginSenha and sessionDbNumber then interpret single fields that the parser leaves
 * undecoded. A missing context is a normal input to admitSession, not an error to handle before
 * the call.
 */
#include "data/Session.h"
#include "data/TrataErros.h"

#include "TempDatabase.h"

#include <QFile>

#include <gtest/gtest.h>

using namespace velmora::data;
using velmora::UserMessage;

namespace {

// Truncating lets a rerun replace the file left by an earlier one. The QFile closes and flushes as
// it goes out of scope, so the caller can read the returned path at once.
QString writeFile(const QString& name, const QByteArray& bytes)
{
    const QString path = velmora::testing::testTmpDir() + QStringLiteral("/") + name;
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
    return path;
}

const QString kSemPermissao = QStringLiteral("Usuário não tem permissão para abrir o Módulo!!!");

}  // namespace

TEST(SessaoAceite, TableOfStates)
{
    struct Case {
        const char* name;
        std::optional<QByteArray> file;  // nullopt: no file at all
        bool accepted;
        QStringList texts;
    };
    const QString entre = QStringLiteral("Entre com o Usuário e Senha no Módulo Principal!!!\rOperação Cancelada!!!");
    // SituacaoAcesso=F brings both texts even with PermissaoModulo=T, while a file without
    // SituacaoAcesso is accepted. Permission needs exactly T: t and T followed by a blank are
    // refused. A missing file and bytes that are not UTF-8 end like the empty file, with the
    // permission text alone.
    const std::vector<Case> cases = {
        {"signed_out", QByteArray("SituacaoAcesso=F\nPermissaoModulo=T\n"), false, {entre, kSemPermissao}},
        {"lower_t", QByteArray("SituacaoAcesso=A\nPermissaoModulo=t\n"), false, {kSemPermissao}},
        {"T_with_blank", QByteArray("SituacaoAcesso=A\nPermissaoModulo=T \n"), false, {kSemPermissao}},
        {"permitted", QByteArray("SituacaoAcesso=A\nPermissaoModulo=T\n"), true, {}},
        {"no_situation", QByteArray("PermissaoModulo=T\n"), true, {}},
        {"empty_file", QByteArray(""), false, {kSemPermissao}},
        {"no_file", std::nullopt, false, {kSemPermissao}},
        {"not_utf8", QByteArray("SituacaoAcesso=A\nPermissaoModulo=T\nNomeUsuario=Jos\xe9\n"), false, {kSemPermissao}},
        {"cut_utf8_at_end",
         QByteArray("SituacaoAcesso=A\nPermissaoModulo=T\nNomeUsuario=Jos\xc3"),
         false,
         {kSemPermissao}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = c.file ? writeFile(QStringLiteral("sessao-%1.txt").arg(QLatin1String(c.name)), *c.file)
                                    : velmora::testing::testTmpDir() + QStringLiteral("/nao-existe.sessao");
        const SessionAdmission r = admitSession(readSessionFile(path));
        EXPECT_EQ(r.aceito, c.accepted);
        ASSERT_EQ(r.mensagens.size(), static_cast<size_t>(c.texts.size()));
        for (int i = 0; i < c.texts.size(); ++i) {
            EXPECT_EQ(r.mensagens[i].text, c.texts[i]);
            EXPECT_EQ(r.mensagens[i].caption, QStringLiteral("Atenção"));
            EXPECT_EQ(r.mensagens[i].icon, UserMessage::Icon::Warning);
        }
    }
    EXPECT_FALSE(admitSession(readSessionFile(QString())).aceito);
}

TEST(SessaoArquivo, FormatAndLengths)
{
    const QString longName = QString(130, QLatin1Char('n'));
    // Mixes a byte order mark, CRLF ends, # and ; comments, a blank line, a key in other letter
    // case with blanks around =, an unknown key, a line without = and a key given twice; none of
    // them may spoil the other fields.
    const QByteArray text = QByteArray("\xEF\xBB\xBF# comentário\r\n") + "  ; outro comentário\r\n" + "\r\n"
                            + "loginusuario = jsilva\r\n" + "NomeUsuario=" + longName.toUtf8() + "\r\n"
                            + "CodigoUsuario=17\r\n" + "SituacaoAcesso=A\r\n" + "PermissaoModulo=T\r\n"
                            + "NumeroDB=123456789012\r\n" + "LoginSenha=JOSE%20DA%20SILVA\r\n"
                            + "NomeExibicao=José da Silva = Contador\r\n" + "EmpresaSessao=0001\r\n"
                            + "CampoExtra=ignorado\r\n" + "linha sem igual\r\n" + "CodigoUsuario=18\r\n";
    const auto ctx = readSessionFile(writeFile(QStringLiteral("sessao-formato.txt"), text));
    ASSERT_TRUE(ctx.has_value());
    EXPECT_EQ(ctx->LoginUsuario, QStringLiteral(" jsilva"));  // value kept as written after "="
    EXPECT_EQ(ctx->NomeUsuario, QString(120, QLatin1Char('n')));
    // CodigoUsuario comes as 17 and later as 18: the last line wins.
    EXPECT_EQ(ctx->CodigoUsuario, QStringLiteral("18"));
    // Cut to 11 characters: 123456789012 loses its final 2.
    EXPECT_EQ(ctx->NumeroDB, QStringLiteral("12345678901"));
    EXPECT_EQ(ctx->NomeExibicao, QStringLiteral("José da Silva = Contador"));
    // The context keeps %20; the blanks appear when effectiveLoginSenha reads the field.
    EXPECT_EQ(ctx->LoginSenha, QStringLiteral("JOSE%20DA%20SILVA"));
    EXPECT_EQ(effectiveLoginSenha(*ctx), QStringLiteral("JOSE DA SILVA"));
    EXPECT_TRUE(admitSession(ctx).aceito);

    // The company and the password key are never handed over.
    const Session s(*ctx);
    EXPECT_EQ(s.userCode(), QStringLiteral("18"));
    EXPECT_EQ(s.userName(), QString(120, QLatin1Char('n')));
    EXPECT_EQ(s.sessionEmpresa(), QString());
    EXPECT_EQ(s.sessionLogin(), s.sessionEmpresa());
    EXPECT_EQ(s.pkSenha(), QString());
}

TEST(SessaoArquivo, BytesReadAsTheFileIs)
{
    // The last line has no line break, yet NumeroDB must still be read.
    const QByteArray text("\xEF\xBB\xBFNomeUsuario=Jos\xC3\xA9\r\nPermissaoModulo=T\r\nNumeroDB=3");
    const auto fromBytes = parseSessionBytes(text);
    ASSERT_TRUE(fromBytes.has_value());
    EXPECT_EQ(fromBytes->NomeUsuario, QStringLiteral("José"));
    EXPECT_EQ(fromBytes->NumeroDB, QStringLiteral("3"));
    EXPECT_EQ(fromBytes, readSessionFile(writeFile(QStringLiteral("sessao-bytes.txt"), text)));

    // Windows bytes and a sequence cut at the end are not UTF-8: no context.
    EXPECT_FALSE(parseSessionBytes("NomeUsuario=Jos\xe9\n").has_value());
    EXPECT_FALSE(parseSessionBytes("NomeUsuario=Jos\xC3").has_value());
    // Empty input is valid and gives a context; admitSession refuses it later for lack of
    // permission.
    EXPECT_TRUE(parseSessionBytes(QByteArray()).has_value());
}

// Just %20 is replaced, one blank for each, with no trimming or merging: %20A%20%20B%20 becomes
// blank, A, two blanks, B, blank. %2E stays, so a general percent decoder would not do here.
TEST(SessaoArquivo, LoginSenhaBlanks)
{
    SessionContext c;
    for (const auto& [in, out] : std::vector<std::pair<QString, QString>>{
             {QStringLiteral("JOSE%20SILVA"), QStringLiteral("JOSE SILVA")},
             {QStringLiteral("%20A%20%20B%20"), QStringLiteral(" A  B ")},
             {QStringLiteral("SEM%2ESPACO"), QStringLiteral("SEM%2ESPACO")},
         }) {
        c.LoginSenha = in;
        EXPECT_EQ(effectiveLoginSenha(c), out);
        EXPECT_EQ(Session(c).loginSenha(), out);
    }
}

TEST(SessaoArquivo, OptionOnTheCommandLine)
{
    EXPECT_EQ(sessionFilePath({QStringLiteral("velmora"), QStringLiteral("--sessao"), QStringLiteral("/tmp/s.txt")}),
              QStringLiteral("/tmp/s.txt"));
    EXPECT_EQ(sessionFilePath({QStringLiteral("velmora"), QStringLiteral("--sessao=/tmp/x y.txt")}),
              QStringLiteral("/tmp/x y.txt"));
    // An option without a value gives the same empty path as no option at all, and the admission
    // test shows that an empty path is refused.
    EXPECT_EQ(sessionFilePath({QStringLiteral("velmora"), QStringLiteral("--sessao")}), QString());
    EXPECT_EQ(sessionFilePath({QStringLiteral("velmora")}), QString());
}

// Blank means no number, blanks around digits are ignored, and other text throws instead of
// passing for no number.
TEST(SessaoArquivo, DatabaseNumber)
{
    SessionContext c;
    c.NumeroDB = QString();
    EXPECT_EQ(sessionDbNumber(c), std::nullopt);
    c.NumeroDB = QStringLiteral("   ");
    EXPECT_EQ(sessionDbNumber(c), std::nullopt);
    c.NumeroDB = QStringLiteral(" 3 ");
    EXPECT_EQ(sessionDbNumber(c), 3);
    c.NumeroDB = QStringLiteral("3a");
    try {
        sessionDbNumber(c);
        FAIL() << "no conversion error";
    } catch (const velmora::ConversionError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("'3a' não é um número inteiro válido"));
    }
}
