/*
 * Turns exceptions and database error texts into the Portuguese messages shown to the user.
 * classificaErro reduces an exception to a kind, a text and a number, and AppException picks the
 * wording from these: the numbered table through TrataErroIB, the text tests of cadeiaErroBanco,
 * or a few wordings of its own. In those text tests the first match wins, so their order is part
 * of the behaviour. TrataErroBanco is a separate route that can collect several messages from one
 * text and asks a LeitorBancoErro for facts stored in the database. Names are cut out of the texts
 * by fixed offsets counted from 1, which ties the code to the exact wording of the errors.
 */
#include "data/TrataErros.h"

#include "platform/dataset/MemTable.h"
#include "platform/firebird/ErrorCodes.h"
#include "platform/firebird/Firebird.h"

#include <algorithm>
#include <climits>

namespace velmora::data {

namespace {

const QString CR = QStringLiteral("\r");
const QString DQ = QStringLiteral("\"");

// The error texts are matched the way the suite always matched them: positions
// counted from 1 (0 = absent) and copies that tolerate any start and length.
int pos(const QString& sub, const QString& s)
{
    // indexOf answers -1 for an absent text, so adding 1 gives both the 1-based position and 0 for
    // absent.
    return s.indexOf(sub) + 1;
}

QString copy(const QString& s, int index, int count = INT_MAX)
{
    // Callers compute start and length from pos() without checking for 0, so odd values must be
    // harmless: for "abc", a start of 0 copies from the first letter, while a start of 4 or a
    // negative count gives an empty text.
    if (index < 1)
        index = 1;
    if (count <= 0 || index > s.size())
        return {};
    return s.mid(index - 1, count);
}

// Only a to z change case: accented letters stay as they are.
QString upperAscii(const QString& s)
{
    // Letters are replaced one for one and the length never changes, so a position found in the
    // converted text also fits the original. QString::toUpper does not promise that, since it can
    // turn one letter into two.
    QString r = s;
    for (QChar& c : r)
        if (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
            c = QChar(c.unicode() - 32);
    return r;
}

QString lowerAscii(const QString& s)
{
    QString r = s;
    for (QChar& c : r)
        if (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
            c = QChar(c.unicode() + 32);
    return r;
}

QString quoted(const QString& s)
{
    return DQ + s + DQ;
}

UserMessage atencao(const QString& text, UserMessage::Icon icon = UserMessage::Icon::Information)
{
    return {QStringLiteral("Atenção"), text, icon};
}

UserMessage erroEstrutura(const QString& text)
{
    return {QStringLiteral("ERRO DE ESTRUTURA"), text, UserMessage::Icon::Information};
}

UserMessage erro(const QString& text)
{
    return {QStringLiteral("Erro"), text, UserMessage::Icon::Error};
}

QString linhaAtualizacao()
{
    return QStringLiteral("Como: ") + quoted(QStringLiteral("Módulo Principal")) + QStringLiteral("- Menu ")
           + quoted(QStringLiteral("Utilitarios")) + QStringLiteral("-")
           + quoted(QStringLiteral("Atualização da Base de Dados")) + QStringLiteral(" !!!");
}

QString casoAtualizacao()
{
    return QStringLiteral("Caso a atualização não resolver o problema, atualize a ")
           + quoted(QStringLiteral("Definição das tabelas"));
}

Traducao uma(UserMessage m)
{
    Traducao t;
    t.mensagens.push_back(std::move(m));
    return t;
}

// "cdsCliente: Field 'XYZ' not found": dataset cdsCliente, field XYZ.
QString datasetDoTexto(const QString& texto)
{
    // In "cdsCliente: Field" the word Field starts at 13, and taking off 3 leaves the 10 letters
    // before the colon. A text that begins with Field gives a negative length and so an empty
    // name.
    return copy(texto, 1, pos(QStringLiteral("Field"), texto) - 3);
}

QString campoDoTexto(const QString& texto)
{
    // Six characters after the start of Field stands the opening quote, and the outer copy drops
    // it. "Field 'XYZ' not found" leaves "XYZ' not found", whose quote at 4 limits the name to 3
    // letters. Without a closing quote the whole rest is taken.
    QString resto = copy(copy(texto, pos(QStringLiteral("Field"), texto) + 6), 2);
    const int aspa = pos(QStringLiteral("'"), resto);
    return aspa > 0 ? copy(resto, 1, aspa - 1) : resto;
}

// Up to the first line feed at or after `inicio`, or to the end.
QString ateQuebra(const QString& texto, int inicio)
{
    const QString resto = copy(texto, inicio);
    const int lf = resto.indexOf(QLatin1Char('\n'));
    return lf < 0 ? resto : resto.left(lf);
}

}  // namespace

ErroClassificado classificaErro(const std::exception& error)
{
    if (const auto* e = dynamic_cast<const fb::Error*>(&error)) {
        // The suite's messages are made from the engine's own words.
        const QString& texto = e->detail().isEmpty() ? e->message() : e->detail();
        // An update conflict comes first as "deadlock", a number the user is told nothing by.
        const std::intptr_t numero = e->hasCode(fb::codes::updateConflict) ? fb::codes::updateConflict : e->code();
        // The Firebird layer words the failures to open a database itself (the engine's
        // words kept in the detail): where the suite has no message of its own for the
        // number, the desktop shows that line, as the command line does.
        if (!e->detail().isEmpty() && !temMensagemIB(numero))
            return {TipoErro::Redigido, e->message(), numero};
        // This kind is given only to numbers that have an entry in the table, so TrataErroIB will
        // find a message for it.
        if (temMensagemIB(numero))
            return {TipoErro::ServidorNumerado, texto, numero};
        return {TipoErro::AcessoDados, texto, e->code()};
    }
    if (const auto* e = dynamic_cast<const ds::DataSetError*>(&error))
        return {TipoErro::OutroBanco, e->message(), 0};
    // The general base is asked after the two specific types, so that an error deriving from it is
    // not caught here too early.
    if (const auto* e = dynamic_cast<const velmora::Error*>(&error)) {
        if (e->category() == ErrorCategory::Conversion)
            return {TipoErro::Conversao, e->message(), 0};
        return {TipoErro::Outro, e->message(), 0};
    }
    return {TipoErro::Outro, QString::fromUtf8(error.what()), 0};
}

ErroClassificado classificaErro(std::exception_ptr error)
{
    // Rethrowing is the way to look inside an exception_ptr. A null pointer and an exception not
    // derived from std::exception both end at the unknown-error text below.
    try {
        if (error)
            std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return classificaErro(e);
    } catch (...) {}
    return {TipoErro::Outro, QStringLiteral("Erro desconhecido."), 0};
}

QString TrechoAteAspas(int inicio, const QString& texto)
{
    // The closing quote is kept: from position 4 of `on FK_NOTA" at` the result is a line feed
    // followed by `FK_NOTA"`. Without a quote the rest of the text is returned.
    const QString resto = copy(texto, inicio);
    const int aspa = resto.indexOf(QLatin1Char('"'));
    return QStringLiteral("\n") + (aspa < 0 ? resto : resto.left(aspa + 1));
}

QString parametrosMascarados(const ConexaoPrincipal& conexao)
{
    QString texto = conexao.parametros.join(CR);
    // The longer secret first, so a password that contains the user name is not
    // left half visible.
    QStringList segredos;
    // Empty values are left out because replacing an empty text in a QString would insert the
    // stars around every character.
    for (const QString& s : {conexao.usuario, conexao.senha})
        if (!s.isEmpty())
            segredos << s;
    std::sort(segredos.begin(), segredos.end(), [](const QString& a, const QString& b) { return a.size() > b.size(); });
    // The replacement covers each occurrence in the joined text, also inside other parameters, and
    // respects letter case.
    for (const QString& s : segredos)
        texto.replace(s, QStringLiteral("***********"));
    return texto;
}

Traducao falhaConexao(const QString& texto, bool mostraParametros, const ContextoErro& contexto)
{
    Traducao t = uma(atencao(QStringLiteral("FALHA DE CONEXÃO. TENTE NOVAMENTE!!") + texto));
    // Reopening is requested, and the masked parameters are shown, only when the caller supplied
    // the connection. Without it the answer is the failure message alone.
    if (contexto.conexao) {
        if (mostraParametros)
            t.mensagens.push_back(atencao(parametrosMascarados(*contexto.conexao)));
        t.reabrirConexao = true;
    }
    return t;
}

UserMessage mensagemFaixa(const QString& texto)
{
    // The offsets follow the wording "150 is not a valid value for field 'PercPerda'. The allowed
    // range is 0 to 100". There p is 5, q is 49 and r is 72.
    const int p = pos(QStringLiteral("is not a valid value for field"), texto);
    const int q = pos(QStringLiteral("The allowed range is"), texto);
    const int r = pos(QStringLiteral("to"), texto);
    const QString valor = copy(texto, 1, p - 1).trimmed();
    // The first phrase has 30 letters, then come a space and a quote, so the name starts at p +
    // 32. The 35 also takes off the quote, full stop and space before "The": 49 - 5 - 35 gives the
    // 9 letters of PercPerda.
    QString campo = copy(texto, p + 32, q - p - 35).trimmed();
    // The second phrase has 20 letters, so the minimum lies between q + 20 and the word "to": 72 -
    // 49 - 20 copies 3 characters, " 0 ", and trimming leaves "0".
    const QString minimo = copy(texto, q + 20, r - q - 20).trimmed();
    const QString maximo = copy(texto, r + 2).trimmed();
    // Two field names are replaced by readable ones; other names appear in the message as they
    // came.
    if (campo == QLatin1String("PercConsumo"))
        campo = QStringLiteral("Percentual de Consumo");
    else if (campo == QLatin1String("PercPerda"))
        campo = QStringLiteral("Percentual da Perda");
    return atencao(QStringLiteral("O Valor Informado de: <") + valor
                   + QStringLiteral("%> é Inválido!!  O Valor do Campo  <") + campo
                   + QStringLiteral(">  deve estar entre  <") + minimo + QStringLiteral(">  e  <") + maximo
                   + QStringLiteral("%>"));
}

Traducao cadeiaErroBanco(const QString& texto, Variante variante, const ContextoErro& contexto)
{
    // The upper-case copy serves the comparisons only. Names and quoted errors are cut from the
    // original, so they keep their letter case.
    const QString U = upperAscii(texto);
    auto has = [&](const char* s) { return texto.contains(QLatin1String(s)); };
    auto is = [&](const char* s) { return texto == QLatin1String(s); };

    // Variant A is what AppException passes for the data-access errors. The library test comes
    // before all others and ignores letter case, unlike most tests below.
    if (variante == Variante::A) {
        const QString L = lowerAscii(texto);
        if (L.contains(QLatin1String("cannot load vendor library")) && L.contains(QLatin1String("architecture")))
            return uma(atencao(QStringLiteral("DLL de conexão “FBCLIENT.DLL” do Firebird instalado no servidor "
                                              "deve ser de mesma versão e 32 bits (x86).")
                                   + CR + CR + texto,
                               UserMessage::Icon::Error));
    }
    // "Field" is matched with its letter case because campoDoTexto and datasetDoTexto search for
    // exactly that spelling to find the names.
    if (has("Field") && U.contains(QLatin1String("NOT FOUND")))
        return uma(erroEstrutura(
            QStringLiteral("O Campo ") + quoted(campoDoTexto(texto)) + QStringLiteral(" não foi encontrado na tabela ")
            + datasetDoTexto(texto) + QStringLiteral("!! ") + CR
            + QStringLiteral("Atualize a estrutura dos arquivos!!!") + CR + linhaAtualizacao() + CR + CR
            + casoAtualizacao() + QStringLiteral("-") + quoted(QStringLiteral("TABDEF")) + QStringLiteral(" pelo ")
            + quoted(QStringLiteral("ATUALIZADOR AUTOMÁTICO")) + QStringLiteral(" ou pela internet no site.")));
    if (has("Field") && U.contains(QLatin1String("IS NOT OF THE EXPECTED TYPE")))
        return uma(erroEstrutura(
            QStringLiteral("O Tipo do Campo ") + quoted(campoDoTexto(texto)) + QStringLiteral(" foi modificado !!  ")
            + CR + QStringLiteral("Atualize a estrutura dos arquivos!!!") + CR + QStringLiteral("Entre no ")
            + quoted(QStringLiteral("Módulo Principal")) + QStringLiteral("- Menu ")
            + quoted(QStringLiteral("Utilitarios")) + QStringLiteral("-")
            + quoted(QStringLiteral("Correção da Base de Dados")) + QStringLiteral(" - ")
            + quoted(QStringLiteral("Correção da Estrutura")) + QStringLiteral("!!!") + CR + CR + casoAtualizacao()
            + QStringLiteral(" pela internet no site.")));
    // This asks for the whole text to be equal. A longer text that merely contains the words goes
    // on to the later "Key violation" test, which also shows the text itself.
    if (is("Key violation"))
        return uma(atencao(QStringLiteral("Não foi possível inserir este Registro. Violação de Chave!!"),
                           UserMessage::Icon::Warning));
    if (is("Master has detail records. Cannot delete or modify."))
        return uma(atencao(QStringLiteral("Não é possivel deletar este registro.") + CR
                           + QStringLiteral("Está sendo utilizado em outro(s) cadastro(s).") + CR + CR
                           + QStringLiteral("Verifique e tente novamente...")));
    if (has("a valid date"))
        return uma(atencao(QStringLiteral("Data inválida, favor redigitá-la.")));
    if (has("must have a value")) {
        // The name starts at 7, after "Field ", and ends before the space in front of "must". In
        // "Field 'NOME' must have a value" that word is at 14, so 6 characters are copied, quotes
        // included.
        const QString nome = copy(texto, 7, pos(QStringLiteral("must have a value"), texto) - 8);
        return uma(atencao(QStringLiteral("O Campo ") + nome + QStringLiteral(" deve ser preenchido!!")));
    }
    if (has("Record locked by another user"))
        return uma(atencao(QStringLiteral("Acesso ao registro foi negado.") + CR + CR
                           + QStringLiteral("O mesmo esta em uso por outro usuário.") + CR + CR
                           + QStringLiteral("Verifique, ou tente mais tarde.")));
    if (is("Record/Key deleted"))
        return uma(atencao(QStringLiteral("Este registro foi excluído por outro usuário!!")));
    if (has("Field value required")) {
        // "Field:" and the space after it take 7 characters, so "Field: NOME" gives NOME. The rest
        // of the text is taken as the name.
        const QString nome = copy(texto, pos(QStringLiteral("Field:"), texto) + 7);
        return uma(atencao(QStringLiteral("O Campo ") + nome + QStringLiteral(" deve ser preenchido!!")));
    }
    if (is("Cannot perform this operation on a closed dataset"))
        return uma(atencao(QStringLiteral("Um Arquivo utilizado por esta janela não está Aberto!!")));
    if (has("There is no default printer currently selected"))
        return uma(atencao(QStringLiteral("ATENÇÃO! Não existe impressora instala ou definida como padrão.")));
    if (has("Table does not exist"))
        return uma(atencao(QStringLiteral("O Arquivo não existe. -> ")
                           + copy(texto, pos(QStringLiteral("File:"), texto) + 6)));
    if (has("Dataset not in edit or insert mode"))
        return uma(atencao(QStringLiteral("O Arquivo não está em modo edição ou inserção!!")));
    if (has("Cannot focus a disable"))
        return uma(atencao(QStringLiteral("Não é possível focar uma janela invisível ou inexistente!!")));
    if (has("empty dataset"))
        return uma(atencao(QStringLiteral("Operação inválida em uma tabela vazia!!")));
    if (has("Circular datalinks are not"))
        return uma(atencao(QStringLiteral("Ocorreu um Circular Datalink!!")));
    if (has("is not a valid floating point"))
        return uma(atencao(QStringLiteral("Número inválido favor redigitá-lo!")));
    if (has("Key violation"))
        return uma(atencao(QStringLiteral("Violação de chave primária! Código já existe! Verifique! ") + CR + texto));
    if (has("Invalid input value."))
        return uma(atencao(QStringLiteral("Conteúdo do campo informado Inválido!! Após [Ok], Pressione [Esc] "
                                          "para retornar o conteúdo anterior")));
    if (has("is not a valid value for field"))
        return uma(mensagemFaixa(texto));
    // Only variant B adds the masked connection parameters here.
    if (U.contains(QLatin1String("UNABLE TO COMPLETE")))
        return falhaConexao(texto, variante == Variante::B, contexto);
    // A text that no test recognised is shown unchanged. An empty text yields no message at all,
    // so callers must accept an empty list.
    if (!texto.isEmpty())
        return uma(atencao(texto));
    return {};
}

Traducao AppException(const ErroClassificado& erro, const ContextoErro& contexto)
{
    const QString& texto = erro.texto;
    // Each kind except Outro returns from inside the switch; Outro leaves it and is examined by
    // its text below.
    switch (erro.tipo) {
    case TipoErro::ServidorNumerado:
        // A number without an entry gives an empty translation. classificaErro does not produce
        // that pair, but an ErroClassificado built by hand can.
        if (auto m = TrataErroIB(erro.numero, texto, contexto.contatoSuporte))
            return uma(*m);
        return {};
    case TipoErro::AcessoDados:
        return cadeiaErroBanco(texto, Variante::A, contexto);
    case TipoErro::OutroBanco:
        return cadeiaErroBanco(texto, Variante::B, contexto);
    case TipoErro::Conversao:
        return uma(atencao(QStringLiteral("Data ou Número Inválido.") + CR
                           + QStringLiteral(" Verifique se os dados digitados estão dentro da faixa permitida! "
                                            "O seguinte Erro Ocorreu:")
                           + texto));
    case TipoErro::ViolacaoAcesso:
        // Outside a debugger an access violation is passed over without a message.
        if (!contexto.sobDepurador)
            return {};
        return uma(atencao(QStringLiteral("Erro de violação de compartilhamento de Memória.") + CR
                           + QStringLiteral("Erro interno da aplicação.Anote o módulo que você está operando") + CR
                           + QStringLiteral(" e contate seu representante...") + CR + CR + texto));
    // The text was already worded for the user, so it skips the text tests and is shown as it is.
    case TipoErro::Redigido:
        return uma(atencao(texto));
    case TipoErro::Outro:
        break;
    }

    const QString U = upperAscii(texto);
    if (U.contains(QLatin1String("TABLE UNKNOWN"))) {
        const QString tabela = ateQuebra(texto, 15);
        return uma(erroEstrutura(QStringLiteral("A Tabela ") + quoted(tabela)
                                 + QStringLiteral(" não foi encontrada no banco de dados !! ") + CR
                                 + QStringLiteral("Atualize a estrutura dos arquivos!!!") + CR + linhaAtualizacao() + CR
                                 + CR + casoAtualizacao() + QStringLiteral("-") + quoted(QStringLiteral("TABDEF"))
                                 + QStringLiteral(" pelo atualizador automático ou pela internet no site. ")));
    }
    if (U.contains(QLatin1String("COLUMN UNKNOWN"))) {
        // UNKNOWN has 7 letters and a line break follows, hence 8. In "Column unknown\nVALOR" it
        // starts at 8, so the name begins at 16. The position comes from the upper-case copy and
        // is used on the original, which works because both have the same length.
        const QString coluna = ateQuebra(texto, pos(QStringLiteral("UNKNOWN"), U) + 8);
        return uma(erroEstrutura(
            QStringLiteral("O Campo ") + quoted(coluna) + QStringLiteral(" não foi encontrado na tabela !! ") + CR
            + QStringLiteral("Atualize a estrutura dos arquivos!!!") + CR + linhaAtualizacao() + CR + CR
            + casoAtualizacao() + QStringLiteral("-") + quoted(QStringLiteral("TABDEF"))
            + QStringLiteral(" através do módulo ") + quoted(QStringLiteral("atualizador automático via internet"))
            + QStringLiteral(" ou pelo site.")));
    }
    if (U.contains(QLatin1String("UNABLE TO COMPLETE")))
        return falhaConexao(texto, true, contexto);
    // The remaining errors are shown with their own text behind a general introduction.
    return uma(atencao(QStringLiteral("O seguinte erro ocorreu...") + CR + QStringLiteral("Erro:") + texto));
}

namespace {

struct MensagemIB {
    std::intptr_t numero;
    const char* texto;  // UTF-8
    // Says what is put behind the fixed text: nothing, the error's own text, or the support
    // contact.
    enum class Resto { Nada, Texto, Contato } resto;
};

// An entry here does more than supply wording: classificaErro gives a listed number the kind
// ServidorNumerado, so the text tests of cadeiaErroBanco no longer see that error. Numbers should
// not repeat, since the search stops at the first one.
const MensagemIB kMensagensIB[] = {
    {335544321, "Expressão numérica inválida ou string truncada. Contate Suporte", MensagemIB::Resto::Nada},
    {335544324, "Endereço inválido para o Banco de dados. Conexão não está Ativa", MensagemIB::Resto::Texto},
    {335544346, "Tabelas de Sistema Corrompidas", MensagemIB::Resto::Nada},
    {335544363, "Operação inválida. Transação inválida ou Nula. Reinicie o Computador ", MensagemIB::Resto::Nada},
    {335544375,
     "O Serviço do Interbase está desligado.\r"
     "Causas prováveis:\r"
     "(*) O Interbase Server não foi instalado\r"
     "(*) O Interbase Server foi desinstalado do Servidor\r"
     "(*) O Serviço do Interbase Server não está sendo ativado na inicalização do Windows\r"
     "digite CTRL+ALT+DEL Verifique se o serviço INTERBASE SERVER está ativo",
     MensagemIB::Resto::Nada},
    {335544402, "Internal ERROR. ", MensagemIB::Resto::Texto},
    {335544415, "Internal ERROR. ", MensagemIB::Resto::Texto},
    {335544404, "Foi detecado corrupção no Banco de Dados.\r Anote o módulo que está operando e contate ",
     MensagemIB::Resto::Contato},
    {335544451,
     "A atualização atual conflita com outro processo na rede\r"
     "O Registro pode estar sendo atualizado por outro Usuário",
     MensagemIB::Resto::Nada},
    {335544466,
     "Este registro não pode ser excluído porque\r"
     "Existem outros que dependem dele e que não foram excluídos",
     MensagemIB::Resto::Nada},
    {335544472, "Você não tem Acesso ao Banco de Dados. Erro de Acesso, contate o Administrador",
     MensagemIB::Resto::Texto},
    {335544517, "Exceção encontrata no banco de dados. ", MensagemIB::Resto::Texto},
    {335544531, "Voce não pode entrar com um Registro NULO.", MensagemIB::Resto::Nada},
    {335544665, "Chave Primária já existente. Regitro não pode ser duplicado", MensagemIB::Resto::Nada},
    {335544676, "Falta de Memória no Servidor Interbase", MensagemIB::Resto::Nada},
    {335544706, "O Nome do Servidor não foi Encontrado ", MensagemIB::Resto::Texto},
    {335544721, "O servidor de rede selecionado no SetupServer não foi encontrado ", MensagemIB::Resto::Texto},
    {335544722, "Erro na Conexão de Rede Local ", MensagemIB::Resto::Texto},
    {335544726, "Erro Lendo dados da Conexão. Contate o Adminstrador da Rede", MensagemIB::Resto::Nada},
    {335544741,
     "Base de Dados está fora do ar. Favor entrar\r"
     "em contato com o responsável pela rede na \r"
     "localidade selecionada ou tente mais tarde.",
     MensagemIB::Resto::Nada},
    {335544751, "O Protocolo de Rede informado na Conexão com o servidor Interbase é Inválido",
     MensagemIB::Resto::Nada},
    {335544753, "Usuário Já Existente no Interbase", MensagemIB::Resto::Nada},
    {335544754, "Erro Adicionando Usuário", MensagemIB::Resto::Nada},
    {335544755, "Erro Modificando dados do Usuário", MensagemIB::Resto::Nada},
    {335544756, "Erro deletando Usuário do Servidor Interbase", MensagemIB::Resto::Nada},
};

const MensagemIB* procuraIB(std::intptr_t numero)
{
    // The pointer returned leads into the constant table, so it stays valid for the whole run and
    // must not be deleted.
    for (const auto& m : kMensagensIB)
        if (m.numero == numero)
            return &m;
    return nullptr;
}

}  // namespace

bool temMensagemIB(std::intptr_t numero)
{
    return procuraIB(numero) != nullptr;
}

std::optional<UserMessage> TrataErroIB(std::intptr_t numero, const QString& texto, const QString& contatoSuporte)
{
    const MensagemIB* m = procuraIB(numero);
    if (!m)
        return std::nullopt;
    // The entries hold accented letters in UTF-8, so they need fromUtf8; reading them as Latin-1
    // would garble the message.
    QString msg = QString::fromUtf8(m->texto);
    // Number 335544706 ends with the engine's text and 335544404 with the support contact, while
    // 335544466 shows its fixed sentence alone and the text passed in is dropped.
    if (m->resto == MensagemIB::Resto::Texto)
        msg += texto;
    else if (m->resto == MensagemIB::Resto::Contato)
        msg += contatoSuporte;
    return atencao(msg);
}

std::vector<UserMessage> TrataErroBanco(const QString& texto, LeitorBancoErro& leitor)
{
    const QString U = upperAscii(texto);
    // The search runs in the upper-case copy, so the words passed must be written in capitals.
    // Accented letters are not converted, so "OPERAÇÃO" matches only where the error already has
    // the capital Ç and Ã. The words are read as UTF-8 because of those letters.
    auto has = [&](const char* s) { return U.contains(QString::fromUtf8(s)); };
    std::vector<UserMessage> out;
    // The numbered steps do not exclude one another, and one text can yield several messages in
    // their order. This flag is raised only after a message was added, so the last step fires
    // exactly when the list is still empty.
    bool mostrou = false;
    const auto aviso = [](const QString& t) {
        return UserMessage{QStringLiteral("Atenção"), t, UserMessage::Icon::Warning};
    };

    // 1. Unique detail of payment discounts: explained only when the parameters say
    //    the balance is controlled by the revenue detail.
    if (has("UNQ1_DESCON_DETALHE") && has("_RECEIT_DESCON_DETALHE") && has("_DESCSUB") && has("_SUBORD")) {
        // Reading the parameters can fail as well. The failure is swallowed so that it does not
        // hide the error being explained, and the remaining steps still get their turn.
        try {
            const auto [receitaDetalhe, ctaPagDesco] = leitor.parametrosDetalhe();
            // One of these values is enough for the explanation. A parameter that was not found
            // arrives as an empty text and matches none of them.
            if (receitaDetalhe == QLatin1String("N") || receitaDetalhe == QLatin1String("ME")
                || ctaPagDesco == QLatin1String("N")) {
                out.push_back(aviso(
                    QStringLiteral("Violação de Chave Única de Detalhamento ao inserir descontos de pagamento!") + CR
                    + CR
                    + QStringLiteral(
                        "Conforme parametrizado, o sistema está controlando o saldo financeiro do desconto "
                        "pelo Detalhamento da Ficha de Receita. ")
                    + CR + CR
                    + QStringLiteral("Verifique se existe Detalhamento da Conta Corrente igual o Detalhamento da Ficha "
                                     "de Receita. ")
                    + CR + CR
                    + QStringLiteral("OBS: Esta verificação ocorre independente do Detalhamento da Conta Corrente "
                                     "possuir data de encerramento. ")
                    + CR + CR + QStringLiteral("Descrição do problema: ") + CR + texto));
                mostrou = true;
            }
        } catch (...) {}
    }
    // 2.
    if (has("DEADLOCK")) {
        out.push_back(aviso(QStringLiteral("Ocorreram Problemas com conflito de transação! ") + CR + CR
                            + QStringLiteral("Tente novamente! Se persistir o problema entre em contato com seu "
                                             "representante ou suporte técnico, informando o problema abaixo.")
                            + CR + CR + QStringLiteral("Descrição do problema: ") + CR + texto));
        mostrou = true;
    }
    const QString inicio = QStringLiteral("Atenção!!! ") + CR + CR;
    const QString cancelada = QStringLiteral("A Operação será cancelada.");
    // 3.
    if (has("VALOR_MENOR_ANULADO")) {
        // The position is searched in the upper-case copy and the excerpt is cut from the
        // original, so the constraint name appears as the database wrote it.
        out.push_back(erro(inicio
                           + QStringLiteral("Erro de checagem! Com essa alteração o valor poderá ficar negativo devido "
                                            "já existir uma anulação! ")
                           + CR + cancelada + CR + CR + QStringLiteral(" Checagem:")
                           + TrechoAteAspas(pos(QStringLiteral("VALOR_MENOR_ANULADO"), U), texto)));
        mostrou = true;
    }
    // 4.
    if (has("FK_")) {
        // A text that also contains "PK_" gets this message and the primary-key one of the next
        // step, in that order.
        out.push_back(erro(inicio
                           + QStringLiteral("Existem Registros que dependem do Registro que você está tentando alterar "
                                            "ou excluir...")
                           + CR + cancelada + CR + CR + QStringLiteral(" Erro de chave estrangeira:")
                           + TrechoAteAspas(pos(QStringLiteral("FK_"), U), texto)));
        mostrou = true;
    }
    // 5.
    if (has("UNIQUE INDEX") || has("PK_")) {
        // Unlike the two steps before, this one shows the whole upper-case copy of the error
        // instead of an excerpt.
        out.push_back(erro(inicio + QStringLiteral("Violação de Chave Primária! Registro já Existe...") + CR + CR
                           + cancelada + CR + U));
        mostrou = true;
    }
    // 6.
    if (has("MUST HAVE A VALUE")) {
        out.push_back(erro(inicio + QStringLiteral("Campo de Preenchimento Obrigatório!!!") + CR + CR
                           + QStringLiteral("Favor Informar um Valor")));
        mostrou = true;
    }
    // 7.
    if (has("COLUMN UNKNOWN")) {
        out.push_back(erro(inicio + QStringLiteral("Campo não encontrado na Tabela do Banco de Dados...") + CR
                           + QStringLiteral("Efetuar Atualização do TABDEF...") + CR + CR
                           + QStringLiteral("Pode ser Necessário Atualizar o Banco do Exercicio Anterior") + CR + CR
                           + QStringLiteral("Erro Campo Não Encontrado:") + U));
        mostrou = true;
    }
    // 8. A database locked for maintenance names who locked it and why.
    if (has("OPERAÇÃO NÃO PERMITIDA, BANCO DE DADOS BLOQUEADO!") || has("FALHA CATASTRÓFICA")) {
        try {
            // This asks the database again, which may fail in the very state being reported. In
            // that case nothing is added here and the last step shows the original text, unless an
            // earlier step already answered.
            const LeitorBancoErro::Bloqueio b = leitor.bloqueio();
            // Names and reason are shown only when the flag reads S after trimming. With another
            // value, or with the empty answer given when CADCLI has no row, the error text is
            // shown unchanged.
            if (b.bloqBanco.trimmed() == QLatin1String("S"))
                out.push_back(erro(
                    inicio + QStringLiteral("Operação não permitida, banco de dados bloqueado para manutenção!") + CR
                    + CR + cancelada + CR + CR + QStringLiteral("Usuário responsável pelo bloqueio: ") + b.bloqNome + CR
                    + QStringLiteral("Mensagem do usuário: ") + b.bloqMsg + CR + CR + QStringLiteral("Erro:") + texto));
            else
                out.push_back(erro(texto));
            mostrou = true;
        } catch (...) {}
    }
    // 9.
    if (!mostrou)
        out.push_back(erro(QStringLiteral("Ocorreram Problemas...") + CR + texto));
    return out;
}

// Holds what is needed to open an attachment of its own for each question, so that the reader does
// not depend on the connection on which the error occurred.
struct LeitorConexaoSeparada::Impl {
    fb::ConnectParams params;
    QString modulo;
    int db = -1;

    QString valorParametro(fb::Attachment& att, const QString& parametro)
    {
        // The question marks are filled by position, so the values must be added in the order in
        // which the conditions stand: module, parameter, then DB.
        QString sql = QStringLiteral("SELECT A.* FROM CONFIG_VORN A WHERE A.MODULO = ? AND A.PARAMETRO = ?");
        fb::Params p{modulo, parametro};
        // A negative number means that the database is not shared; the condition and its value are
        // then both left out. They have to be added together, or the count of values no longer
        // fits the statement.
        if (db >= 0) {
            sql += QStringLiteral(" AND A.DB = ?");
            p.add(static_cast<std::int32_t>(db));
        }
        const auto row = att.queryOne(sql, p);
        // A missing row becomes an empty text, which TrataErroBanco takes as "not configured so"
        // and gives no explanation.
        return row ? row->toString(QStringLiteral("VALOR")).trimmed() : QString();
    }
};

LeitorConexaoSeparada::LeitorConexaoSeparada(const fb::ConnectParams& params, QString moduloContabil, int db)
    : impl_(std::make_unique<Impl>(Impl{params, std::move(moduloContabil), db}))
{}

// The destructor is defined here because unique_ptr can delete Impl only where the type is
// complete.
LeitorConexaoSeparada::~LeitorConexaoSeparada() = default;

std::pair<QString, QString> LeitorConexaoSeparada::parametrosDetalhe()
{
    // Both parameters are read through one attachment, which belongs to this call. A failure to
    // attach goes to the caller as an exception, and TrataErroBanco catches it.
    fb::Attachment att = fb::Attachment::attach(impl_->params);
    return {impl_->valorParametro(att, QStringLiteral("RECEITA_DETALHE")),
            impl_->valorParametro(att, QStringLiteral("CTA_PAG_DESCO"))};
}

LeitorBancoErro::Bloqueio LeitorConexaoSeparada::bloqueio()
{
    fb::Attachment att = fb::Attachment::attach(impl_->params);
    const auto row = att.queryOne(QStringLiteral("SELECT BLOQBANCO, BLOQNOME, BLOQMSG FROM CADCLI"));
    // Without a client row the three texts stay empty, so the caller sees no maintenance lock and
    // falls back to the plain error.
    if (!row)
        return {};
    return {row->toString(QStringLiteral("BLOQBANCO")), row->toString(QStringLiteral("BLOQNOME")),
            row->toString(QStringLiteral("BLOQMSG"))};
}

}  // namespace velmora::data
