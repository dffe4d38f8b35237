#include "app/Erros.h"
#include "data/ClientRecord.h"
#include "data/ReopenableConnection.h"
#include "suitedb/SuiteDatabase.h"

#include "ClientFixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace velmora;
using data::ConexaoBanco;
using data::TCadCli;

namespace {

// A suite database with the client rows of two entities (3 and 5) when shared, or
// of one when not, and a second connection, open, for the client record to work on.
class BaseCliente {
public:
    explicit BaseCliente(const suitedb::SchemaOptions& opcoes) : db_(opcoes)
    {
        if (opcoes.sharedDatabase) {
            insereCliente(3, "2025", "ENTIDADE TRES", "SP");
            insereCliente(5, "2024", "ENTIDADE CINCO", "MG");
        } else {
            insereCliente(-1, "2025", "ENTIDADE UNICA", "SP");
        }
        conexao_.params() = db_.params();
        conexao_.open();
    }

    fb::Attachment& att() { return db_.att(); }
    ConexaoBanco& conexao() { return conexao_; }
    bool shared() const { return shared_; }

    void insereCliente(int db, const char* mexer, const char* nome, const char* estado)
    {
        shared_ = db >= 0;
        const QString colDb = shared_ ? QStringLiteral("DB, ") : QString();
        fb::Params p;
        if (shared_)
            p.add(db);
        p.add(QString::fromUtf8(mexer)).add(QString::fromUtf8(nome)).add(QString::fromUtf8(estado));
        db_.att().execute(QStringLiteral("INSERT INTO CADCLI (") + colDb
                              + QStringLiteral("MEXER, CLNT1, EST, CGC, SEMXML, CARREGA_XML, CONTROLE_RESERVA, PCASP, "
                                               "ORDCRE, CICLO_PPA, CID, ENDERE, CIDADE_IBGE, EMPRESA, CHAVE) VALUES (")
                              + (shared_ ? QStringLiteral("?, ") : QString())
                              + QStringLiteral("?, ?, ?, '12.345.678/0001-90', 'S', 'N', 'S', 'S', 'N', 2022, "
                                               "'Cidade', 'Rua A, 1', '3550308', 7, 'K1')"),
                          p);
    }

private:
    velmora::testing::CopiaSuite db_;
    ConexaoBanco conexao_;  // closed before the database is dropped
    bool shared_ = false;
};

suitedb::SchemaOptions compartilhada(int nroScript)
{
    suitedb::SchemaOptions o;
    o.sharedDatabase = true;
    o.nroScript = nroScript;
    return o;
}

bool colunaExiste(fb::Attachment& att, const char* tabela, const char* coluna)
{
    return att
        .queryOne(QStringLiteral("SELECT 1 FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME = ? "
                                 "AND RDB$FIELD_NAME = ?"),
                  {QString::fromLatin1(tabela), QString::fromLatin1(coluna)})
        .has_value();
}

}  // namespace

TEST(TCadCli, StructureScriptDecidesWhetherTheSessionNumberScopes)
{
    struct Caso {
        int nroScript;
        int sessao;
        int db;
        const char* filtro;
        const char* exercicio;
    };
    // 15343 and lower: no DB structure, every query unscoped even with session number 3.
    const std::vector<Caso> casos = {
        {15343, 3, -1, "", nullptr},
        {15344, 3, 3, "  WHERE A.DB = 3 ", "2025"},
        {15344, 5, 5, "  WHERE A.DB = 5 ", "2024"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(QStringLiteral("NROSCRIPT %1, session %2").arg(c.nroScript).arg(c.sessao).toStdString());
        BaseCliente base(compartilhada(c.nroScript));
        TCadCli cli(base.conexao(), -1);
        EXPECT_EQ(cli.DB(), -1);
        EXPECT_EQ(cli.FiltraDB(QStringLiteral("A"), QStringLiteral("WHERE")), QString());
        cli.refreshConnection(c.sessao);
        EXPECT_EQ(cli.NROSCRIPT(), c.nroScript);
        EXPECT_EQ(cli.EstruturaDB(), c.db >= 0);
        EXPECT_EQ(cli.DB(), c.db);
        EXPECT_EQ(cli.FiltraDB(QStringLiteral("A"), QStringLiteral("WHERE")), QString::fromLatin1(c.filtro));
        if (c.exercicio) {
            EXPECT_EQ(cli.Exercicio(), QString::fromLatin1(c.exercicio));
        }

        // The database's own procedures read the number from the context variable.
        const auto ctx = base.conexao().att().queryOne(
            QStringLiteral("SELECT RDB$GET_CONTEXT('USER_SESSION', '_DB') AS V FROM RDB$DATABASE"));
        ASSERT_TRUE(ctx);
        EXPECT_EQ(ctx->toString(QStringLiteral("V")), QString::number(c.sessao));
    }
}

TEST(TCadCli, FilterTextsBlankForBlank)
{
    BaseCliente base(compartilhada(15344));
    TCadCli cli(base.conexao(), 3);
    struct Caso {
        int db;
        const char* alias;
        const char* palavra;
        const char* esperado;
    };
    const std::vector<Caso> casos = {
        {3, "A", "WHERE", "  WHERE A.DB = 3 "}, {3, "", "AND", "  AND DB = 3 "}, {3, " B ", " and ", "  and B.DB = 3 "},
        {3, "CC", "", " CC.DB = 3 "},           {0, " ", " ", " DB = 0 "},       {-1, "A", "WHERE", ""},
    };
    for (const Caso& c : casos) {
        cli.refreshConnection(c.db);
        EXPECT_EQ(cli.FiltraDB(QString::fromLatin1(c.alias), QString::fromLatin1(c.palavra)),
                  QString::fromLatin1(c.esperado))
            << c.db << " '" << c.alias << "' '" << c.palavra << "'";
    }
}

TEST(TCadCli, LoadsTheEntityRow)
{
    BaseCliente base(compartilhada(15344));
    TCadCli cli(base.conexao(), 3);
    EXPECT_EQ(cli.Exercicio(), QStringLiteral("2025"));
    EXPECT_EQ(cli.CLNT1(), QStringLiteral("ENTIDADE TRES"));
    EXPECT_EQ(cli.Estado(), QStringLiteral("SP"));
    EXPECT_EQ(cli.CNPJ(), QStringLiteral("12.345.678/0001-90"));
    EXPECT_TRUE(cli.SEMXML());
    EXPECT_FALSE(cli.CARREGAXML());
    EXPECT_TRUE(cli.CONTROLE_RESERVA());
    EXPECT_TRUE(cli.PCASP());
    EXPECT_FALSE(cli.GeraOrdemCreditoAutomatico());
    EXPECT_EQ(cli.CICLO_PPA(), 2022);
    EXPECT_EQ(cli.CIDADE(), QStringLiteral("Cidade"));
    EXPECT_EQ(cli.ENDERECO(), QStringLiteral("Rua A, 1"));
    EXPECT_EQ(cli.Cidade_IBGE(), QStringLiteral("3550308"));

    cli.refreshConnection(5);
    EXPECT_EQ(cli.CLNT1(), QStringLiteral("ENTIDADE CINCO"));
    EXPECT_EQ(cli.Exercicio(), QStringLiteral("2024"));
}

TEST(TCadCli, StructureCheckAddsMissingColumns)
{
    BaseCliente base(suitedb::SchemaOptions{});
    for (const char* sql : {"ALTER TABLE CADCLI DROP EST", "ALTER TABLE CADCLI DROP CIDADE_IBGE",
                            "ALTER TABLE CADCLI DROP EMPRESA", "ALTER TABLE TABEMPRESA DROP TIPO"})
        base.att().execute(QString::fromLatin1(sql));
    ASSERT_FALSE(colunaExiste(base.att(), "CADCLI", "EST"));

    TCadCli cli(base.conexao(), -1);
    for (const auto& [tabela, coluna] : std::vector<std::pair<const char*, const char*>>{
             {"CADCLI", "EST"}, {"CADCLI", "CIDADE_IBGE"}, {"CADCLI", "EMPRESA"}, {"TABEMPRESA", "TIPO"}})
        EXPECT_TRUE(colunaExiste(base.att(), tabela, coluna)) << tabela << "." << coluna;
    EXPECT_EQ(cli.Estado(), QString());  // added empty
    EXPECT_EQ(cli.CLNT1(), QStringLiteral("ENTIDADE UNICA"));
}

TEST(TCadCli, MissingOrdcreFailsTheLoad)
{
    BaseCliente base(suitedb::SchemaOptions{});
    base.att().execute(QStringLiteral("ALTER TABLE CADCLI DROP ORDCRE"));
    try {
        TCadCli cli(base.conexao(), -1);
        FAIL() << "loaded without ORDCRE";
    } catch (const fb::Error& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("ORDCRE"), Qt::CaseInsensitive)) << e.what();
    }
    EXPECT_FALSE(colunaExiste(base.att(), "CADCLI", "ORDCRE"));
}

TEST(TCadCli, ParametersAreCachedTrimmedAndScoped)
{
    BaseCliente base(compartilhada(15344));
    const char* insere =
        "INSERT INTO CONFIG_VORN (PK_CONFIG_VORN, DB, MODULO, PARAMETRO, VALOR) VALUES (-1, ?, ?, ?, ?)";
    base.att().execute(QString::fromLatin1(insere),
                       {3, QStringLiteral("CONTABIL"), QStringLiteral("RECEITA_DETALHE"), QStringLiteral(" S ")});
    base.att().execute(QString::fromLatin1(insere),
                       {5, QStringLiteral("CONTABIL"), QStringLiteral("RECEITA_DETALHE"), QStringLiteral("N")});
    base.att().execute(QString::fromLatin1(insere),
                       {3, QStringLiteral("CONTABIL"), QStringLiteral("CTA_PAG_DESCO"), QStringLiteral("  ")});

    TCadCli cli(base.conexao(), 3);
    struct Caso {
        const char* modulo;
        const char* parametro;
        const char* esperado;
    };
    for (const Caso& c : std::vector<Caso>{{"CONTABIL", "RECEITA_DETALHE", "S"},  // a blank, S and a blank
                                           {"CONTABIL", "CTA_PAG_DESCO", ""},
                                           {"contabil", "RECEITA_DETALHE", ""},  // letter case counts
                                           {"CONTABIL", "NAO_EXISTE", ""},
                                           {"OUTRO", "RECEITA_DETALHE", ""}})
        EXPECT_EQ(cli.RETORNA_PARAMETRO(QString::fromLatin1(c.modulo), QString::fromLatin1(c.parametro)),
                  QString::fromLatin1(c.esperado))
            << c.modulo << "/" << c.parametro;

    // The cache does not see a change until it is closed.
    base.att().execute(
        QStringLiteral("UPDATE CONFIG_VORN SET VALOR = 'X' WHERE DB = 3 AND PARAMETRO = 'RECEITA_DETALHE'"));
    EXPECT_EQ(cli.RETORNA_PARAMETRO(QStringLiteral("CONTABIL"), QStringLiteral("RECEITA_DETALHE")),
              QStringLiteral("S"));
    cli.FECHA_CDS_PARAMETRO();
    EXPECT_EQ(cli.RETORNA_PARAMETRO(QStringLiteral("CONTABIL"), QStringLiteral("RECEITA_DETALHE")),
              QStringLiteral("X"));

    // Another entity: the row is loaded again and so is the cache.
    cli.refreshConnection(5);
    EXPECT_EQ(cli.RETORNA_PARAMETRO(QStringLiteral("CONTABIL"), QStringLiteral("RECEITA_DETALHE")),
              QStringLiteral("N"));
}

TEST(TCadCli, GetCampoAndSetCampo)
{
    BaseCliente base(compartilhada(15344));
    TCadCli cli(base.conexao(), 3);
    EXPECT_EQ(cli.GetCampo(QStringLiteral("CLNT1")), QStringLiteral("ENTIDADE TRES"));
    EXPECT_EQ(cli.GetCampo(QStringLiteral("clnt1")), QStringLiteral("ENTIDADE TRES"));
    try {
        cli.GetCampo(QStringLiteral("NAO_EXISTE"));
        FAIL() << "no error";
    } catch (const Error& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Campo: NAO_EXISTE não encontrado na tabela cadcli.\r\n"
                                              "Por favor atualizar o sistema ou entra em contato com o nosso suporte"));
    }

    // Quotes inside the value are doubled; only the entity's own row changes.
    cli.SetCampo(QStringLiteral("CLNT2"), QStringLiteral("D'Ávila; DROP TABLE CADCLI"));
    EXPECT_EQ(cli.GetCampo(QStringLiteral("CLNT2")), QStringLiteral("D'Ávila; DROP TABLE CADCLI"));
    const auto outro = base.att().queryOne(QStringLiteral("SELECT CLNT2 FROM CADCLI WHERE DB = 5"));
    ASSERT_TRUE(outro);
    EXPECT_TRUE(outro->isNull(QStringLiteral("CLNT2")));

    cli.SetCampo(QStringLiteral("CLNT2"), QString());
    const auto limpo = base.att().queryOne(QStringLiteral("SELECT CLNT2 FROM CADCLI WHERE DB = 3"));
    EXPECT_TRUE(limpo->isNull(QStringLiteral("CLNT2")));

    // A column name that is not a plain identifier is refused before any SQL runs.
    for (const char* nome : {"CLNT1 = 'x', CGC", "CLNT1--", "", "1ABC"})
        EXPECT_THROW(cli.SetCampo(QString::fromLatin1(nome), QStringLiteral("x")), Error) << nome;
    EXPECT_EQ(cli.GetCampo(QStringLiteral("CLNT1")), QStringLiteral("ENTIDADE TRES"));
}

TEST(TCadCli, LockDatesReadOnceAndWrittenThrough)
{
    BaseCliente base(suitedb::SchemaOptions{});
    base.att().execute(QStringLiteral("UPDATE CADCLI SET TRAVA = '2025-03-31', TRAVADIARIO = NULL"));
    TCadCli cli(base.conexao(), -1);
    EXPECT_EQ(cli.TRAVA(), QStringLiteral("31.03.2025"));
    EXPECT_EQ(cli.TRAVADIARIO(), QString());

    cli.setTRAVA(QStringLiteral("30.06.2025"));
    EXPECT_EQ(cli.TRAVA(), QStringLiteral("31.03.2025"));  // the remembered value stays
    EXPECT_EQ(cli.GetCampo(QStringLiteral("TRAVA")), QStringLiteral("30.06.2025"));

    cli.setTRAVADIARIO(QStringLiteral("15.01.2025"));
    EXPECT_EQ(cli.TRAVADIARIO(), QStringLiteral("15.01.2025"));  // blank before: read now
}

TEST(TCadCli, ReadsOnEachCall)
{
    BaseCliente base(compartilhada(15344));
    base.att().execute(
        QStringLiteral("INSERT INTO TABEMPRESA (PK_TABEMPRESA, DB, EMPRESA, NOME, TIPO) VALUES (-1, 3, 7, 'Pref', 2)"));
    base.att().execute(
        QStringLiteral("INSERT INTO TABEMPRESA (PK_TABEMPRESA, DB, EMPRESA, NOME, TIPO) VALUES (-1, 5, 7, 'Cam', 9)"));
    const char* lei = "INSERT INTO AUTORCAM (PK_AUTORCAM, DB, TIPOLEI, LEI) VALUES (-1, ?, ?, ?)";
    base.att().execute(QString::fromLatin1(lei), {3, QStringLiteral("PPA"), QStringLiteral("100/2021")});
    base.att().execute(QString::fromLatin1(lei), {3, QStringLiteral("LDO"), QStringLiteral("200/2024")});
    base.att().execute(QString::fromLatin1(lei), {3, QStringLiteral("LOA"), QStringLiteral("300/2024")});
    base.att().execute(QString::fromLatin1(lei), {5, QStringLiteral("PPA"), QStringLiteral("999/2021")});

    TCadCli cli(base.conexao(), 3);
    EXPECT_EQ(cli.Empresa(), QStringLiteral("7"));
    EXPECT_EQ(cli.EmpresaTipo(), QStringLiteral("2"));
    EXPECT_EQ(cli.CHAVE(), QStringLiteral("K1"));
    EXPECT_TRUE(cli.Implantado());  // ORCAMENTO null counts as implanted
    EXPECT_EQ(cli.LeiPPAInicial(), QStringLiteral("100/2021"));
    EXPECT_EQ(cli.LeiLDOInicial(), QStringLiteral("200/2024"));
    EXPECT_EQ(cli.LeiLOAInicial(), QStringLiteral("300/2024"));
    EXPECT_FALSE(cli.PKLeiPPAInicial().isEmpty());

    base.att().execute(QStringLiteral("UPDATE CADCLI SET ORCAMENTO = 'ABERTO' WHERE DB = 3"));
    EXPECT_FALSE(cli.Implantado());
    base.att().execute(QStringLiteral("UPDATE CADCLI SET ORCAMENTO = 'IMPLANTADO' WHERE DB = 3"));
    EXPECT_TRUE(cli.Implantado());
}

TEST(TCadCli, NotConnectedAnswersEmpty)
{
    BaseCliente base(compartilhada(15344));
    base.conexao().close();
    TCadCli cli(base.conexao(), -1);  // a negative number does not connect
    EXPECT_FALSE(base.conexao().connected());
    EXPECT_EQ(cli.DB(), -1);
    EXPECT_FALSE(cli.EstruturaDB());
    EXPECT_EQ(cli.FiltraDB(QStringLiteral("A"), QStringLiteral("WHERE")), QString());
    EXPECT_EQ(cli.RETORNA_PARAMETRO(QStringLiteral("CONTABIL"), QStringLiteral("X")), QString());
    EXPECT_EQ(cli.Empresa(), QString());
    EXPECT_EQ(cli.GetCampo(QStringLiteral("NAO_EXISTE")), QString());
    EXPECT_FALSE(cli.Implantado());
    EXPECT_EQ(cli.TRAVA(), QString());
    cli.SetCampo(QStringLiteral("CLNT1"), QStringLiteral("x"));  // does nothing

    // A number of zero or more connects.
    cli.refreshConnection(3);
    EXPECT_TRUE(base.conexao().connected());
    EXPECT_EQ(cli.CLNT1(), QStringLiteral("ENTIDADE TRES"));
}

TEST(FiltraDB, EmptyWithoutTheMainDataModule)
{
    EXPECT_EQ(data::FiltraDB(QStringLiteral("A"), QStringLiteral("WHERE")), QString());
}
