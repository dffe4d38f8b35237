/*
 * Checks how error texts and engine numbers become the messages a user sees. classificaErro sorts
 * an exception into an ErroClassificado; AppException answers by its tipo, with the messages of
 * the TrataErroIB table for numbered server errors, those of cadeiaErroBanco for database errors
 * or wording of its own, and returns a Traducao that also tells whether to reopen the connection.
 * TrataErroBanco is a separate path: it tests a text step by step and may ask a LeitorBancoErro
 * for settings. Texts are compared in full, with \r as line break, so a changed blank or point
 * fails a test.
 */
#include "data/TrataErros.h"

#include "platform/dataset/MemTable.h"
#include "platform/firebird/Firebird.h"

#include <gtest/gtest.h>

using namespace velmora::data;
using velmora::UserMessage;
using Icon = UserMessage::Icon;

namespace {

QString S(const char* utf8)
{
    return QString::fromUtf8(utf8);
}

const QString kAtencao = S("Atenção");
const QString kEstrutura = S("ERRO DE ESTRUTURA");
const QString kAdvice = S("Como: \"Módulo Principal\"- Menu \"Utilitarios\"-\"Atualização da Base de Dados\" !!!");

ContextoErro contextoComConexao()
{
    ContextoErro c;
    // User and password appear in the list and again as members of their own; the masking needs
    // those members to know which text to hide.
    c.conexao = ConexaoPrincipal{{S("DriverName=Firebird"), S("DataBase=srv:/dados/VORN2025.FDB"),
                                  S("User_Name=SYSDBA"), S("Password=masterkey"), S("RoleName=RoleName")},
                                 S("SYSDBA"),
                                 S("masterkey")};
    c.contatoSuporte = S("suporte@exemplo.com.br");
    return c;
}

// Parameters are joined by \r. DriverName, DataBase and RoleName pass unchanged; the credentials
// turn into stars.
const QString kMaskedParams = S("DriverName=Firebird\rDataBase=srv:/dados/VORN2025.FDB\rUser_Name=***********\r"
                                "Password=***********\rRoleName=RoleName");

// Holds the three parts of a UserMessage that the tests compare.
struct Expected {
    QString caption;
    QString text;
    Icon icon;
};

// ASSERT_EQ returns from the function it stands in, so this helper must return void. On a wrong
// count it leaves before indexing t.mensagens and before the reopen check, and the caller's loop
// goes on with the next case.
void expectMessages(const Traducao& t, const std::vector<Expected>& expected, bool reopen)
{
    ASSERT_EQ(t.mensagens.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(t.mensagens[i].caption, expected[i].caption) << i;
        EXPECT_EQ(t.mensagens[i].text, expected[i].text) << i;
        EXPECT_EQ(t.mensagens[i].icon, expected[i].icon) << i;
    }
    EXPECT_EQ(t.reabrirConexao, reopen);
}

}  // namespace

TEST(CadeiaErroBanco, EveryRowInOrder)
{
    struct Case {
        QString text;
        // A and B are two forms of the same chain: the vendor and network texts below appear under
        // both and give different results.
        Variante variant;
        std::vector<Expected> expected;
        // Defaults to false, so just the network rows need to state it.
        bool reopen = false;
    };
    // Variant A puts its advice in front of the vendor's text. Variant B has no such rule, so the
    // text falls through to the end of the chain and is shown unchanged, like "Erro qualquer do
    // banco".
    const QString vendor = S("Cannot load vendor library FBCLIENT.DLL: wrong ARCHITECTURE");
    // Starts with the same words as the exact text "Key violation". A prefix search in place of
    // equality would turn this row into the short warning and lose the details.
    const QString keyLong = S("Key violation.\rProblematic key value is (\"CODIGO\" = 1)");
    // Both variants ask for the connection to be reopened; B adds a second message with the masked
    // parameters, so the order of the two messages counts too.
    const QString network = S("Unable to complete network request to host \"srv\".");
    // Names inside the messages come from the input. In "cdsCliente: Field 'XYZ' not found" the
    // table is what stands before the colon and the field what stands between the quotes; "Field
    // value required" takes CLNT1 after "Field: ", and the missing-file row takes the path after
    // "File: ". The range row turns PercPerda into a readable label and keeps the quotes around
    // '150' and the closing point of "100.", hence <'150'%> and <100.%>. Empty text gives no
    // message at all.
    const std::vector<Case> cases = {
        {vendor,
         Variante::A,
         {{kAtencao,
           S("DLL de conexão “FBCLIENT.DLL” do Firebird instalado no servidor deve ser de mesma versão e 32 bits "
             "(x86).\r\r")
               + vendor,
           Icon::Error}}},
        // The client-library row belongs to variant A only.
        {vendor, Variante::B, {{kAtencao, vendor, Icon::Information}}},
        {S("cdsCliente: Field 'XYZ' not found"),
         Variante::B,
         {{kEstrutura,
           S("O Campo \"XYZ\" não foi encontrado na tabela cdsCliente!! \rAtualize a estrutura dos arquivos!!!\r")
               + kAdvice
               + S("\r\rCaso a atualização não resolver o problema, atualize a \"Definição das tabelas\"-\"TABDEF\" "
                   "pelo \"ATUALIZADOR AUTOMÁTICO\" ou pela internet no site."),
           Icon::Information}}},
        {S("cdsCliente: Field 'VALOR' is not of the expected type"),
         Variante::A,
         {{kEstrutura,
           S("O Tipo do Campo \"VALOR\" foi modificado !!  \rAtualize a estrutura dos arquivos!!!\r"
             "Entre no \"Módulo Principal\"- Menu \"Utilitarios\"-\"Correção da Base de Dados\" - "
             "\"Correção da Estrutura\"!!!\r\r"
             "Caso a atualização não resolver o problema, atualize a \"Definição das tabelas\" pela internet no site."),
           Icon::Information}}},
        {S("Key violation"),
         Variante::B,
         {{kAtencao, S("Não foi possível inserir este Registro. Violação de Chave!!"), Icon::Warning}}},
        {S("Master has detail records. Cannot delete or modify."),
         Variante::B,
         {{kAtencao,
           S("Não é possivel deletar este registro.\rEstá sendo utilizado em outro(s) cadastro(s).\r\r"
             "Verifique e tente novamente..."),
           Icon::Information}}},
        {S("'31/02/2025' is not a valid date"),
         Variante::B,
         {{kAtencao, S("Data inválida, favor redigitá-la."), Icon::Information}}},
        {S("Field 'NOME' must have a value"),
         Variante::B,
         {{kAtencao, S("O Campo 'NOME' deve ser preenchido!!"), Icon::Information}}},
        {S("Record locked by another user. Table: CADCLI"),
         Variante::B,
         {{kAtencao,
           S("Acesso ao registro foi negado.\r\rO mesmo esta em uso por outro usuário.\r\r"
             "Verifique, ou tente mais tarde."),
           Icon::Information}}},
        {S("Record/Key deleted"),
         Variante::B,
         {{kAtencao, S("Este registro foi excluído por outro usuário!!"), Icon::Information}}},
        {S("Field value required. Table: CADCLI, Field: CLNT1"),
         Variante::B,
         {{kAtencao, S("O Campo CLNT1 deve ser preenchido!!"), Icon::Information}}},
        {S("Cannot perform this operation on a closed dataset"),
         Variante::B,
         {{kAtencao, S("Um Arquivo utilizado por esta janela não está Aberto!!"), Icon::Information}}},
        {S("There is no default printer currently selected"),
         Variante::B,
         {{kAtencao, S("ATENÇÃO! Não existe impressora instala ou definida como padrão."), Icon::Information}}},
        {S("Table does not exist. File: C:\\DADOS\\CLIENTE.DB"),
         Variante::B,
         {{kAtencao, S("O Arquivo não existe. -> C:\\DADOS\\CLIENTE.DB"), Icon::Information}}},
        {S("Dataset not in edit or insert mode"),
         Variante::B,
         {{kAtencao, S("O Arquivo não está em modo edição ou inserção!!"), Icon::Information}}},
        {S("Cannot focus a disabled or invisible window"),
         Variante::B,
         {{kAtencao, S("Não é possível focar uma janela invisível ou inexistente!!"), Icon::Information}}},
        {S("Cannot perform this operation on an empty dataset"),
         Variante::B,
         {{kAtencao, S("Operação inválida em uma tabela vazia!!"), Icon::Information}}},
        {S("Circular datalinks are not allowed"),
         Variante::B,
         {{kAtencao, S("Ocorreu um Circular Datalink!!"), Icon::Information}}},
        {S("'1,2,3' is not a valid floating point value"),
         Variante::B,
         {{kAtencao, S("Número inválido favor redigitá-lo!"), Icon::Information}}},
        // Only the exact text gets the warning above; a longer one is a primary-key message.
        {keyLong,
         Variante::B,
         {{kAtencao, S("Violação de chave primária! Código já existe! Verifique! \r") + keyLong, Icon::Information}}},
        {S("Invalid input value.  Use escape key to abandon changes"),
         Variante::B,
         {{kAtencao,
           S("Conteúdo do campo informado Inválido!! Após [Ok], Pressione [Esc] para retornar o conteúdo anterior"),
           Icon::Information}}},
        {S("'150' is not a valid value for field 'PercPerda'. The allowed range is 0 to 100."),
         Variante::B,
         {{kAtencao,
           S("O Valor Informado de: <'150'%> é Inválido!!  O Valor do Campo  <Percentual da Perda>  deve estar entre  "
             "<0>  e  <100.%>"),
           Icon::Information}}},
        // Network failure: variant A reconnects without showing the parameters, B shows them masked.
        {network,
         Variante::A,
         {{kAtencao, S("FALHA DE CONEXÃO. TENTE NOVAMENTE!!") + network, Icon::Information}},
         true},
        {network,
         Variante::B,
         {{kAtencao, S("FALHA DE CONEXÃO. TENTE NOVAMENTE!!") + network, Icon::Information},
          {kAtencao, kMaskedParams, Icon::Information}},
         true},
        {S("Erro qualquer do banco"), Variante::A, {{kAtencao, S("Erro qualquer do banco"), Icon::Information}}},
        {QString(), Variante::B, {}},
    };
    // One read-only context serves the whole table; its connection is what the network rows need
    // to ask for a reopen and, under B, to print parameters.
    const ContextoErro ctx = contextoComConexao();
    for (const Case& c : cases) {
        // expectMessages reports failures at its own lines, so the trace tells which row was
        // running.
        SCOPED_TRACE(c.text.toStdString());
        expectMessages(cadeiaErroBanco(c.text, c.variant, ctx), c.expected, c.reopen);
    }
}

TEST(CadeiaErroBanco, RangeMessageNamesConsumption)
{
    // PercConsumo has a label of its own. The value is copied with its quotes and sign, and the
    // bounds are the numbers around "to": '-5', 1 and 99.
    EXPECT_EQ(mensagemFaixa(S("'-5' is not a valid value for field 'PercConsumo'. The allowed range is 1 to 99")).text,
              S("O Valor Informado de: <'-5'%> é Inválido!!  O Valor do Campo  <Percentual de Consumo>  deve estar "
                "entre  <1>  e  <99%>"));
    // A field without a label, here Taxa, appears under its own name.
    EXPECT_EQ(mensagemFaixa(S("'7' is not a valid value for field 'Taxa'. The allowed range is 0 to 5")).text,
              S("O Valor Informado de: <'7'%> é Inválido!!  O Valor do Campo  <Taxa>  deve estar entre  <0>  e  <5%>"));
}

TEST(FalhaConexao, CredentialsAreMasked)
{
    const ContextoErro ctx = contextoComConexao();
    EXPECT_EQ(parametrosMascarados(*ctx.conexao), kMaskedParams);

    // A password that contains the user name is masked as a whole.
    ConexaoPrincipal c{
        {S("User_Name=adm"), S("Password=adm123"), S("DataBase=/dados/adm/VORN2025.FDB")}, S("adm"), S("adm123")};
    // Masking runs over the whole text, so adm in the path is hidden as well. The order matters:
    // if adm were replaced first, adm123 would become stars followed by 123. Both values give the
    // same eleven stars, so their lengths do not show.
    EXPECT_EQ(parametrosMascarados(c),
              S("User_Name=***********\rPassword=***********\rDataBase=/dados/***********/VORN2025.FDB"));

    // Empty credentials mask nothing.
    ConexaoPrincipal vazio{{S("User_Name="), S("Password=")}, QString(), QString()};
    EXPECT_EQ(parametrosMascarados(vazio), S("User_Name=\rPassword="));

    // Without a main connection there is nothing to show or reopen.
    const Traducao t = falhaConexao(S(": unable to complete"), true, ContextoErro{});
    // The parameters were asked for with true, yet with no conexao in the context just the failure
    // message remains and no reopen is requested.
    ASSERT_EQ(t.mensagens.size(), 1u);
    EXPECT_FALSE(t.reabrirConexao);
}

TEST(TrataErroIB, EveryNumber)
{
    // A marker for the engine's own text: it shows which messages append that text and which drop
    // it. 335544324 ends with it, 335544346 does not.
    const QString x = S("<texto>");
    // 335544402 and 335544415 share one message, and 335544404 is the row that uses the support
    // contact. Texts are compared letter by letter, so a rewording in the table must be repeated
    // here.
    const std::vector<std::pair<std::intptr_t, QString>> cases = {
        {335544321, S("Expressão numérica inválida ou string truncada. Contate Suporte")},
        {335544324, S("Endereço inválido para o Banco de dados. Conexão não está Ativa<texto>")},
        {335544346, S("Tabelas de Sistema Corrompidas")},
        {335544363, S("Operação inválida. Transação inválida ou Nula. Reinicie o Computador ")},
        {335544375,
         S("O Serviço do Interbase está desligado.\rCausas prováveis:\r(*) O Interbase Server não foi instalado\r"
           "(*) O Interbase Server foi desinstalado do Servidor\r"
           "(*) O Serviço do Interbase Server não está sendo ativado na inicalização do Windows\r"
           "digite CTRL+ALT+DEL Verifique se o serviço INTERBASE SERVER está ativo")},
        {335544402, S("Internal ERROR. <texto>")},
        {335544415, S("Internal ERROR. <texto>")},
        {335544404, S("Foi detecado corrupção no Banco de Dados.\r Anote o módulo que está operando e contate "
                      "suporte@exemplo.com.br")},
        {335544451,
         S("A atualização atual conflita com outro processo na rede\rO Registro pode estar sendo atualizado por outro "
           "Usuário")},
        {335544466,
         S("Este registro não pode ser excluído porque\rExistem outros que dependem dele e que não foram excluídos")},
        {335544472, S("Você não tem Acesso ao Banco de Dados. Erro de Acesso, contate o Administrador<texto>")},
        {335544517, S("Exceção encontrata no banco de dados. <texto>")},
        {335544531, S("Voce não pode entrar com um Registro NULO.")},
        {335544665, S("Chave Primária já existente. Regitro não pode ser duplicado")},
        {335544676, S("Falta de Memória no Servidor Interbase")},
        {335544706, S("O Nome do Servidor não foi Encontrado <texto>")},
        {335544721, S("O servidor de rede selecionado no SetupServer não foi encontrado <texto>")},
        {335544722, S("Erro na Conexão de Rede Local <texto>")},
        {335544726, S("Erro Lendo dados da Conexão. Contate o Adminstrador da Rede")},
        {335544741, S("Base de Dados está fora do ar. Favor entrar\rem contato com o responsável pela rede na \r"
                      "localidade selecionada ou tente mais tarde.")},
        {335544751, S("O Protocolo de Rede informado na Conexão com o servidor Interbase é Inválido")},
        {335544753, S("Usuário Já Existente no Interbase")},
        {335544754, S("Erro Adicionando Usuário")},
        {335544755, S("Erro Modificando dados do Usuário")},
        {335544756, S("Erro deletando Usuário do Servidor Interbase")},
    };
    for (const auto& [number, text] : cases) {
        SCOPED_TRACE(number);
        const auto m = TrataErroIB(number, x, S("suporte@exemplo.com.br"));
        // Stops before m is dereferenced, since a number without a message gives an empty
        // optional.
        ASSERT_TRUE(m.has_value());
        EXPECT_EQ(m->text, text);
        EXPECT_EQ(m->caption, kAtencao);
        EXPECT_EQ(m->icon, Icon::Information);
    }
    // Lookup is by exact number: 335544347 follows the known 335544346 and still has no message.
    // The same holds for zero and a negative number.
    for (std::intptr_t other : {0L, 335544580L, 335544347L, -1L})
        EXPECT_FALSE(TrataErroIB(other, x, QString()).has_value()) << other;
}

TEST(AppException, Branches)
{
    struct Case {
        const char* name;
        ErroClassificado error;
        // Copied into sobDepurador; it changes the outcome of access violations, which stay silent
        // without a debugger.
        bool debugger;
        std::vector<Expected> expected;
        bool reopen = false;
    };
    // Used with two kinds: as AcessoDados it gives the failure message alone, as variant A does;
    // as Outro it also shows the masked parameters, as variant B does.
    const QString network = S("Unable to complete network request to host \"srv\".");
    const std::vector<Case> cases = {
        {"numbered",
         {TipoErro::ServidorNumerado, S("violation of PRIMARY or UNIQUE KEY"), 335544665},
         false,
         {{kAtencao, S("Chave Primária já existente. Regitro não pode ser duplicado"), Icon::Information}}},
        {"numbered_unknown", {TipoErro::ServidorNumerado, S("whatever"), 335540000}, false, {}},
        {"driver",
         {TipoErro::AcessoDados, network, 0},
         false,
         {{kAtencao, S("FALHA DE CONEXÃO. TENTE NOVAMENTE!!") + network, Icon::Information}},
         true},
        {"dataset",
         {TipoErro::OutroBanco, S("Key violation"), 0},
         false,
         {{kAtencao, S("Não foi possível inserir este Registro. Violação de Chave!!"), Icon::Warning}}},
        {"conversion",
         {TipoErro::Conversao, S("'3a' não é um número inteiro válido"), 0},
         false,
         {{kAtencao,
           S("Data ou Número Inválido.\r Verifique se os dados digitados estão dentro da faixa permitida! O seguinte "
             "Erro Ocorreu:'3a' não é um número inteiro válido"),
           Icon::Information}}},
        {"access_violation", {TipoErro::ViolacaoAcesso, S("Access violation at address 0"), 0}, false, {}},
        {"access_violation_debugger",
         {TipoErro::ViolacaoAcesso, S("Access violation at address 0"), 0},
         true,
         {{kAtencao,
           S("Erro de violação de compartilhamento de Memória.\rErro interno da aplicação.Anote o módulo que você está "
             "operando\r e contate seu representante...\r\rAccess violation at address 0"),
           Icon::Information}}},
        {"table_unknown",
         {TipoErro::Outro, S("Table unknown\nMOVIMENTO\nAt line 1, column 15"), 0},
         false,
         {{kEstrutura,
           S("A Tabela \"MOVIMENTO\" não foi encontrada no banco de dados !! \rAtualize a estrutura dos arquivos!!!\r")
               + kAdvice
               + S("\r\rCaso a atualização não resolver o problema, atualize a \"Definição das tabelas\"-\"TABDEF\" "
                   "pelo atualizador automático ou pela internet no site. "),
           Icon::Information}}},
        {"column_unknown",
         {TipoErro::Outro, S("Column unknown\nVALOR2\nAt line 1, column 8"), 0},
         false,
         {{kEstrutura,
           S("O Campo \"VALOR2\" não foi encontrado na tabela !! \rAtualize a estrutura dos arquivos!!!\r") + kAdvice
               + S("\r\rCaso a atualização não resolver o problema, atualize a \"Definição das tabelas\"-\"TABDEF\" "
                   "através do módulo \"atualizador automático via internet\" ou pelo site."),
           Icon::Information}}},
        {"network_other",
         {TipoErro::Outro, network, 0},
         false,
         {{kAtencao, S("FALHA DE CONEXÃO. TENTE NOVAMENTE!!") + network, Icon::Information},
          {kAtencao, kMaskedParams, Icon::Information}},
         true},
        {"other",
         {TipoErro::Outro, S("Falta papel"), 0},
         false,
         {{kAtencao, S("O seguinte erro ocorreu...\rErro:Falta papel"), Icon::Information}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Built anew for each case, because the next line changes it.
        ContextoErro ctx = contextoComConexao();
        ctx.sobDepurador = c.debugger;
        expectMessages(AppException(c.error, ctx), c.expected, c.reopen);
    }
}

TEST(AppException, ErrorKinds)
{
    using velmora::fb::Error;
    // The codes form a list; 335544665, which TrataErroIB knows, becomes numero, and the unknown
    // 335545072 after it plays no part.
    const auto numbered =
        classificaErro(Error(S("violation of PRIMARY or UNIQUE KEY constraint"), {335544665, 335545072}));
    EXPECT_EQ(numbered.tipo, TipoErro::ServidorNumerado);
    EXPECT_EQ(numbered.numero, 335544665);

    // An update conflict is told by its own number, not by the "deadlock" that comes first.
    const auto conflict =
        classificaErro(Error(S("deadlock\nupdate conflicts with concurrent update\nconcurrent transaction number is 9"),
                             {335544336, 335544451, 335545096}));
    // 335544336 has no entry in the TrataErroIB table, so the later 335544451 is chosen. Taking
    // the first code would lose the message about the concurrent update.
    EXPECT_EQ(conflict.tipo, TipoErro::ServidorNumerado);
    EXPECT_EQ(conflict.numero, 335544451);

    // Neither code is in the table, so the error is left to be handled by its text, which must
    // stay complete, line breaks included.
    const auto driver = classificaErro(Error(S("Dynamic SQL Error\nTable unknown\nXYZ"), {335544569, 335544580}));
    EXPECT_EQ(driver.tipo, TipoErro::AcessoDados);
    EXPECT_EQ(driver.texto, S("Dynamic SQL Error\nTable unknown\nXYZ"));

    // The kind follows from the exception class here; neither constructor is given a number.
    EXPECT_EQ(classificaErro(velmora::ds::DataSetError(S("Campo NOME obrigatório"))).tipo, TipoErro::OutroBanco);
    EXPECT_EQ(classificaErro(velmora::ConversionError(S("'x' não é uma data válida"))).tipo, TipoErro::Conversao);

    // Worded by the Firebird layer (the engine's English kept as the detail): shown as worded.
    Error worded(S("O banco de dados /x/VORN2025.FDB não foi encontrado: confira o caminho."), {335544344});
    // The detail separates the two wordings: message() holds the Portuguese text and detail() the
    // engine's. With a detail and no number from the table, the kind is Redigido and AppException
    // passes the message on without an introduction.
    worded.setDetail(S("I/O error during \"open\" operation for file \"/x/VORN2025.FDB\""));
    const auto redigido = classificaErro(worded);
    EXPECT_EQ(redigido.tipo, TipoErro::Redigido);
    // An empty context is enough, as a ready-worded message needs neither connection nor contact.
    const auto mostrado = AppException(redigido, ContextoErro{});
    ASSERT_EQ(mostrado.mensagens.size(), 1u);
    EXPECT_EQ(mostrado.mensagens[0].text, worded.message());

    // A number the suite words itself keeps the suite's message, made from the engine's words.
    Error rede(S("O servidor Firebird de srv:/x.fdb não respondeu: confira se o servidor está ligado."), {335544721});
    rede.setDetail(S("Unable to complete network request to host \"srv\"."));
    const auto numerado = classificaErro(rede);
    // 335544721 is in the table, and a known number takes precedence over the presence of a
    // detail. texto then holds the detail, so the table's message ends with the engine's words
    // rather than with a second Portuguese sentence.
    EXPECT_EQ(numerado.tipo, TipoErro::ServidorNumerado);
    EXPECT_EQ(numerado.texto, rede.detail());

    const auto other = classificaErro(std::runtime_error("falhou"));
    EXPECT_EQ(other.tipo, TipoErro::Outro);
    EXPECT_EQ(other.texto, S("falhou"));

    // Given an exception_ptr, classificaErro looks at the exception inside, so the second call
    // still finds ConversionError. A thrown int has no message to read and ends as Outro.
    EXPECT_EQ(classificaErro(std::make_exception_ptr(42)).tipo, TipoErro::Outro);
    EXPECT_EQ(classificaErro(std::make_exception_ptr(velmora::ConversionError(S("x")))).tipo, TipoErro::Conversao);
}

TEST(TrechoAteAspas, UpToTheNextQuote)
{
    const QString t = S("violation of FOREIGN KEY constraint \"FK_DESPES\" on table \"X\"");
    // The position counts from 1, hence the + 1 after indexOf. The result starts with a line break
    // and includes the closing quote.
    EXPECT_EQ(TrechoAteAspas(t.indexOf(S("FK_")) + 1, t), S("\nFK_DESPES\""));
    // Position 5 is the e of abcdefgh; with no quote ahead, the rest of the text is taken.
    EXPECT_EQ(TrechoAteAspas(5, S("abcdefgh")), S("\nefgh"));
    // A start beyond the end gives the line break alone instead of failing.
    EXPECT_EQ(TrechoAteAspas(20, S("abc")), S("\n"));
}

namespace {

// Takes the place of the database in TrataErroBanco. An empty optional makes the read throw, and
// reads is raised before that check, so failed attempts count too.
class FakeReader : public LeitorBancoErro {
public:
    std::optional<std::pair<QString, QString>> detalhe;  // nullopt: the read fails
    std::optional<Bloqueio> lock;
    int reads = 0;

    std::pair<QString, QString> parametrosDetalhe() override
    {
        ++reads;
        if (!detalhe)
            throw std::runtime_error("sem conexão");
        return *detalhe;
    }
    Bloqueio bloqueio() override
    {
        ++reads;
        if (!lock)
            throw std::runtime_error("sem conexão");
        return *lock;
    }
};

// Introduction of the detail message; TrataErroBanco appends the original text right after the
// last \r.
const QString kDetalhe = S("Violação de Chave Única de Detalhamento ao inserir descontos de pagamento!\r\r"
                           "Conforme parametrizado, o sistema está controlando o saldo financeiro do desconto pelo "
                           "Detalhamento da Ficha de Receita. \r\r"
                           "Verifique se existe Detalhamento da Conta Corrente igual o Detalhamento da Ficha de "
                           "Receita. \r\r"
                           "OBS: Esta verificação ocorre independente do Detalhamento da Conta Corrente possuir data "
                           "de encerramento. \r\r"
                           "Descrição do problema: \r");

}  // namespace

TEST(TrataErroBanco, Steps)
{
    // Holds the four names that trigger the detail step and the words "unique index" as well, so
    // it can produce two messages.
    const QString detalheText =
        S("attempt to store duplicate value in unique index UNQ1_DESCON_DETALHE (X_RECEIT_DESCON_DETALHE, X_DESCSUB, "
          "X_SUBORD)");
    const QString detalheMsg = kDetalhe + detalheText;
    const QString dead = S("deadlock\nupdate conflicts with concurrent update");
    const QString check = S("Operation violates CHECK constraint \"VALOR_MENOR_ANULADO\" on view or table \"ANULA\"");
    // FK_ in the constraint and PK_ in the table name: the foreign-key and primary-key steps both
    // answer, in that order.
    const QString fkpk = S("violation of FOREIGN KEY constraint \"FK_DESPES\" on table \"PK_DESPES\"");
    const QString unique =
        S("attempt to store duplicate value (visible to active transactions) in unique index \"IX1\"");
    const QString required = S("Field 'NOME' must have a value");
    const QString column = S("Dynamic SQL Error\nColumn unknown\nVALOR2");
    const QString locked = S("exception 1\nOPERAÇÃO NÃO PERMITIDA, BANCO DE DADOS BLOQUEADO!");
    const QString plain = S("conversion error from string \"abc\"");
    const QString start = S("Atenção!!! \r\r");
    const QString cancel = S("A Operação será cancelada.");

    const auto warn = [](const QString& t) { return Expected{S("Atenção"), t, Icon::Warning}; };
    const auto err = [](const QString& t) { return Expected{S("Erro"), t, Icon::Error}; };
    // The closing step, reached when no earlier one gave a message: a prefix plus the unchanged
    // text.
    const auto last = [&](const QString& t) { return err(S("Ocorreram Problemas...\r") + t); };

    struct Case {
        const char* name;
        QString text;
        // Copied into the FakeReader; empty means that the read fails if it is attempted.
        std::optional<std::pair<QString, QString>> detalhe;
        std::optional<LeitorBancoErro::Bloqueio> lock;
        std::vector<Expected> expected;
        // Expected number of attempts to read settings; 0 shows that the text alone settled the
        // matter.
        int reads;
    };
    // With the four names present, the settings decide: N or ME first, or N second, gives the
    // detail message, while S and S or a failed read fall to the closing step. Constraint names
    // are cut as TrechoAteAspas does, with the closing quote; the primary-key and column messages
    // show the text in capitals. "FALHA CATASTRÓFICA" triggers the lock lookup just as the blocked
    // text does: S names who locked, N shows the text bare, and a failed read ends in the closing
    // step.
    const std::vector<Case> cases = {
        // The unique-index name would also match step 5; the detail message comes first.
        {"detail_N",
         detalheText,
         std::pair{S("N"), S("S")},
         {},
         {warn(detalheMsg), err(start + S("Violação de Chave Primária! Registro já Existe...\r\r") + cancel + S("\r")
                                + detalheText.toUpper())},
         1},
        {"detail_ME",
         S("UNQ1_DESCON_DETALHE X_RECEIT_DESCON_DETALHE X_DESCSUB X_SUBORD"),
         std::pair{S("ME"), S("S")},
         {},
         {warn(kDetalhe + S("UNQ1_DESCON_DETALHE X_RECEIT_DESCON_DETALHE X_DESCSUB X_SUBORD"))},
         1},
        {"detail_second_N",
         S("UNQ1_DESCON_DETALHE X_RECEIT_DESCON_DETALHE X_DESCSUB X_SUBORD"),
         std::pair{S("S"), S("N")},
         {},
         {warn(kDetalhe + S("UNQ1_DESCON_DETALHE X_RECEIT_DESCON_DETALHE X_DESCSUB X_SUBORD"))},
         1},
        {"detail_not_controlled",
         S("UNQ1_DESCON_DETALHE X_RECEIT_DESCON_DETALHE X_DESCSUB X_SUBORD"),
         std::pair{S("S"), S("S")},
         {},
         {last(S("UNQ1_DESCON_DETALHE X_RECEIT_DESCON_DETALHE X_DESCSUB X_SUBORD"))},
         1},
        {"detail_read_fails",
         S("UNQ1_DESCON_DETALHE X_RECEIT_DESCON_DETALHE X_DESCSUB X_SUBORD"),
         {},
         {},
         {last(S("UNQ1_DESCON_DETALHE X_RECEIT_DESCON_DETALHE X_DESCSUB X_SUBORD"))},
         1},
        // Only some of the four names: the parameters are not even read.
        {"detail_partial",
         S("UNQ1_DESCON_DETALHE X_DESCSUB"),
         std::pair{S("N"), S("N")},
         {},
         {last(S("UNQ1_DESCON_DETALHE X_DESCSUB"))},
         0},
        {"deadlock",
         dead,
         {},
         {},
         {warn(S("Ocorreram Problemas com conflito de transação! \r\rTente novamente! Se persistir o problema entre em "
                 "contato com seu representante ou suporte técnico, informando o problema abaixo.\r\r"
                 "Descrição do problema: \r")
               + dead)},
         0},
        {"check",
         check,
         {},
         {},
         {err(start
              + S("Erro de checagem! Com essa alteração o valor poderá ficar negativo devido já existir uma anulação! "
                  "\r")
              + cancel + S("\r\r Checagem:\nVALOR_MENOR_ANULADO\""))},
         0},
        {"fk_and_pk",
         fkpk,
         {},
         {},
         {err(start + S("Existem Registros que dependem do Registro que você está tentando alterar ou excluir...\r")
              + cancel + S("\r\r Erro de chave estrangeira:\nFK_DESPES\"")),
          err(start + S("Violação de Chave Primária! Registro já Existe...\r\r") + cancel + S("\r") + fkpk.toUpper())},
         0},
        {"unique",
         unique,
         {},
         {},
         {err(start + S("Violação de Chave Primária! Registro já Existe...\r\r") + cancel + S("\r")
              + unique.toUpper())},
         0},
        {"required",
         required,
         {},
         {},
         {err(start + S("Campo de Preenchimento Obrigatório!!!\r\rFavor Informar um Valor"))},
         0},
        {"column",
         column,
         {},
         {},
         {err(start
              + S("Campo não encontrado na Tabela do Banco de Dados...\rEfetuar Atualização do TABDEF...\r\r"
                  "Pode ser Necessário Atualizar o Banco do Exercicio Anterior\r\rErro Campo Não Encontrado:")
              + S("DYNAMIC SQL ERROR\nCOLUMN UNKNOWN\nVALOR2"))},
         0},
        {"locked",
         locked,
         {},
         LeitorBancoErro::Bloqueio{S("S"), S("MARIA"), S("Fechamento do mês")},
         {err(start + S("Operação não permitida, banco de dados bloqueado para manutenção!\r\r") + cancel
              + S("\r\rUsuário responsável pelo bloqueio: MARIA\rMensagem do usuário: Fechamento do mês\r\rErro:")
              + locked)},
         1},
        {"catastrophic_not_locked",
         S("FALHA CATASTRÓFICA"),
         {},
         LeitorBancoErro::Bloqueio{S("N"), QString(), QString()},
         {err(S("FALHA CATASTRÓFICA"))},
         1},
        {"locked_read_fails", locked, {}, {}, {last(locked)}, 1},
        {"plain", plain, {}, {}, {last(plain)}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh reader per case, so reads starts from zero.
        FakeReader reader;
        reader.detalhe = c.detalhe;
        reader.lock = c.lock;
        const std::vector<UserMessage> got = TrataErroBanco(c.text, reader);
        // Stops before the loop can index c.expected beyond its end.
        ASSERT_EQ(got.size(), c.expected.size());
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].caption, c.expected[i].caption) << i;
            EXPECT_EQ(got[i].text, c.expected[i].text) << i;
            EXPECT_EQ(got[i].icon, c.expected[i].icon) << i;
        }
        // Catches a needless database access while an error is being handled, as well as one that
        // is left out.
        EXPECT_EQ(reader.reads, c.reads);
    }
}
