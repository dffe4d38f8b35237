// The suite database scripts on a fresh embedded database: objects, keys, context,
// audit procedures and the statements the modules run against the schema.

#include "SuiteDbTestSupport.h"
#include "suitedb/SuiteDatabase.h"

#include <gtest/gtest.h>

#include <QDate>

using velmora::fb::Attachment;
using velmora::fb::Params;
using velmora::suitedb::SchemaOptions;
using velmora::testing::count;
using velmora::testing::hasColumn;
using velmora::testing::scratchDatabase;

namespace {

const QStringList kTables = {
    QStringLiteral("VERSAO"),       QStringLiteral("CADCLI"),         QStringLiteral("TABEMPRESA"),
    QStringLiteral("LOGO"),         QStringLiteral("AUTORCAM"),       QStringLiteral("CONFIG_VORN"),
    QStringLiteral("SENHA"),        QStringLiteral("FONGRUPO"),       QStringLiteral("VINCODIGO"),
    QStringLiteral("TABSUBFUNCAO"), QStringLiteral("TABCATEC"),       QStringLiteral("RECTAB"),
    QStringLiteral("DESDIS"),       QStringLiteral("DESPES"),         QStringLiteral("CONDIA_TCE"),
    QStringLiteral("XMLFORFILES"),  QStringLiteral("TAB_TRANSP_WEB"), QStringLiteral("RB_RELATORIOS"),
    QStringLiteral("LOG_DB"),
};

// Entity tables: they carry DB only in a shared database.
const QStringList kEntityTables = {
    QStringLiteral("CADCLI"),     QStringLiteral("TABEMPRESA"),     QStringLiteral("LOGO"),
    QStringLiteral("AUTORCAM"),   QStringLiteral("CONFIG_VORN"),    QStringLiteral("SENHA"),
    QStringLiteral("RECTAB"),     QStringLiteral("DESDIS"),         QStringLiteral("DESPES"),
    QStringLiteral("CONDIA_TCE"), QStringLiteral("TAB_TRANSP_WEB"), QStringLiteral("RB_RELATORIOS"),
    QStringLiteral("LOG_DB"),
};

struct VariantCase {
    const char* name;
    SchemaOptions options;
    int expectedNroScript;
};

class SchemaVariant : public ::testing::TestWithParam<VariantCase> {};

TEST_P(SchemaVariant, HoldsEveryObjectOfItsVariant)
{
    const VariantCase& c = GetParam();
    auto db = scratchDatabase(QStringLiteral("schema"));
    Attachment& att = db->att();
    velmora::suitedb::applySchema(att, c.options);

    for (const QString& table : kTables)
        EXPECT_EQ(count(att, QStringLiteral("SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = ?"), {table}),
                  1)
            << table.toStdString();
    for (const char* proc : {"SET_CONTEXTO", "ADDLOG", "GEN_PK"})
        EXPECT_EQ(count(att, QStringLiteral("SELECT COUNT(*) FROM RDB$PROCEDURES WHERE RDB$PROCEDURE_NAME = ?"),
                        {QString::fromLatin1(proc)}),
                  1)
            << proc;
    EXPECT_EQ(count(att, QStringLiteral("SELECT COUNT(*) FROM RDB$TRIGGERS WHERE RDB$TRIGGER_NAME = 'TLOG_CADCLI'")),
              c.options.logTrigger ? 1 : 0);

    for (const QString& table : kEntityTables)
        EXPECT_EQ(hasColumn(att, table, QStringLiteral("DB")), c.options.sharedDatabase) << table.toStdString();
    // A database of one entity keys its portal documents by CODIGO.
    EXPECT_EQ(hasColumn(att, QStringLiteral("TAB_TRANSP_WEB"), QStringLiteral("PK_TAB_TRANSP_WEB")),
              c.options.sharedDatabase);

    EXPECT_EQ(count(att, QStringLiteral("SELECT NROSCRIPT FROM VERSAO")), c.expectedNroScript);
    EXPECT_EQ(count(att, QStringLiteral("SELECT COUNT(*) FROM VERSAO")), 1);
    // The client table: its 191 columns, plus DB when shared.
    EXPECT_EQ(count(att, QStringLiteral("SELECT COUNT(*) FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME = 'CADCLI'")),
              c.options.sharedDatabase ? 192 : 191);
}

INSTANTIATE_TEST_SUITE_P(
    Variants, SchemaVariant,
    ::testing::Values(VariantCase{"single", SchemaOptions{false, false, 0}, 15343},
                      VariantCase{"shared", SchemaOptions{true, false, 0}, 15344},
                      VariantCase{"shared_with_log", SchemaOptions{true, true, 0}, 15344},
                      VariantCase{"single_with_log_and_number", SchemaOptions{false, true, 15200}, 15200}),
    [](const ::testing::TestParamInfo<VariantCase>& info) { return std::string(info.param.name); });

// One database of each variant for the behaviour tests below.
class SchemaBehaviour : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override
    {
        db_ = scratchDatabase(QStringLiteral("behaviour"));
        SchemaOptions options;
        options.sharedDatabase = GetParam();
        options.logTrigger = true;
        velmora::suitedb::applySchema(db_->att(), options);
    }
    Attachment& att() { return db_->att(); }
    bool shared() const { return GetParam(); }

    std::unique_ptr<velmora::testing::TempDatabase> db_;
};

TEST_P(SchemaBehaviour, DatabaseIsWin1252Dialect3)
{
    const auto row = att().queryOne(QStringLiteral("SELECT TRIM(D.RDB$CHARACTER_SET_NAME) AS CS, M.MON$SQL_DIALECT AS "
                                                   "DIALECT FROM RDB$DATABASE D CROSS JOIN MON$DATABASE M"));
    ASSERT_TRUE(row);
    EXPECT_EQ(row->toString(QStringLiteral("CS")), QStringLiteral("WIN1252"));
    EXPECT_EQ(velmora::fb::toInt64((*row)[QStringLiteral("DIALECT")]), 3);
    // Accented text survives the trip through the WIN1252 columns.
    att().execute(QStringLiteral("INSERT INTO FONGRUPO (FONGRUPO, FONGRUPODESC) VALUES ('09', ?)"),
                  {QStringLiteral("TRANSFERÊNCIAS - AÇÃO")});
    EXPECT_EQ(att()
                  .queryOne(QStringLiteral("SELECT FONGRUPODESC FROM FONGRUPO WHERE FONGRUPO = '09'"))
                  ->toString(QStringLiteral("FONGRUPODESC")),
              QStringLiteral("TRANSFERÊNCIAS - AÇÃO"));
}

TEST_P(SchemaBehaviour, GenPkReturnsIncreasingKeysAndReservesBlocks)
{
    auto next = [&](const QString& table, int increment) {
        return count(att(), QStringLiteral("SELECT ID FROM GEN_PK(?, ?)"),
                     {table, static_cast<std::int32_t>(increment)});
    };
    const qint64 first = next(QStringLiteral("CONDIA_TCE"), 1);
    const qint64 second = next(QStringLiteral("condia_tce"), 1);  // names compared in upper case
    EXPECT_GT(first, 0);
    EXPECT_EQ(second, first + 1);
    // A block of five: the first key of it is returned and the next call starts after it.
    const qint64 block = next(QStringLiteral("CONDIA_TCE"), 5);
    EXPECT_EQ(block, second + 1);
    EXPECT_EQ(next(QStringLiteral("CONDIA_TCE"), 1), block + 5);
    // An increment below one still gives a new key.
    EXPECT_EQ(next(QStringLiteral("CONDIA_TCE"), 0), block + 6);
    // A table without a generator of its own, or a name that is no name, draws from the general one.
    const qint64 general = next(QStringLiteral("CADCLI"), 1);
    EXPECT_GT(general, 0);
    EXPECT_EQ(next(QStringLiteral("X'; DROP TABLE CADCLI; --"), 1), general + 1);
    EXPECT_EQ(count(att(), QStringLiteral("SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'CADCLI'")), 1);
    // The journal's generator is the one its trigger uses: a placeholder row gets the next key.
    att().execute(
        QStringLiteral("INSERT INTO CONDIA_TCE (PK_CONDIA_TCE, DATAE, BALCO) VALUES (-1, '02.01.2025', '1')"));
    EXPECT_EQ(count(att(), QStringLiteral("SELECT MAX(PK_CONDIA_TCE) FROM CONDIA_TCE")), block + 7);
}

struct PlaceholderCase {
    const char* table;
    const char* keyColumn;
    const char* insert;  // with %1 for the placeholder
};

TEST_P(SchemaBehaviour, PlaceholderKeysAreReplacedAndRealKeysKept)
{
    const PlaceholderCase cases[] = {
        {"CONDIA_TCE", "PK_CONDIA_TCE",
         "INSERT INTO CONDIA_TCE (PK_CONDIA_TCE, DATAE, BALCO) VALUES (%1, '02.01.2025', '621200000')"},
        {"RB_RELATORIOS", "PK_RB_RELATORIOS",
         "INSERT INTO RB_RELATORIOS (PK_RB_RELATORIOS, PASTA, CODIGO, NOME, TIPO, MODIFICADO) VALUES (%1, 0, 0, 'L', "
         "1, CURRENT_TIMESTAMP)"},
        {"LOG_DB", "PK_LOG_DB", "INSERT INTO LOG_DB (PK_LOG_DB, ACAO) VALUES (%1, 'MSG')"},
        {"SENHA", "PK_SENHA", "INSERT INTO SENHA (PK_SENHA, CODIGO) VALUES (%1, 'X')"},
        {"CONFIG_VORN", "PK_CONFIG_VORN",
         "INSERT INTO CONFIG_VORN (PK_CONFIG_VORN, MODULO, PARAMETRO) VALUES (%1, 'M', UUID_TO_CHAR(GEN_UUID()))"},
        {"TAB_TRANSP_WEB", "CODIGO", "INSERT INTO TAB_TRANSP_WEB (CODIGO, EXERCICIO) VALUES (%1, '2025')"},
    };
    for (const PlaceholderCase& c : cases) {
        SCOPED_TRACE(c.table);
        const QString table = QString::fromLatin1(c.table);
        const QString key = QString::fromLatin1(c.keyColumn);
        for (const char* placeholder : {"-1", "0", "-987654", "NULL"})
            att().execute(QString::fromLatin1(c.insert).arg(QLatin1String(placeholder)));
        att().execute(QString::fromLatin1(c.insert).arg(QStringLiteral("900000")));
        EXPECT_EQ(count(att(), QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2 IS NULL OR %2 <= 0").arg(table, key)),
                  0);
        EXPECT_EQ(count(att(), QStringLiteral("SELECT COUNT(DISTINCT %2) FROM %1").arg(table, key)), 5);
        EXPECT_EQ(count(att(), QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2 = 900000").arg(table, key)), 1);
    }
    if (shared()) {
        // The shared variant keys portal documents by PK_TAB_TRANSP_WEB, filled as well.
        EXPECT_EQ(count(att(), QStringLiteral("SELECT COUNT(DISTINCT PK_TAB_TRANSP_WEB) FROM TAB_TRANSP_WEB "
                                              "WHERE PK_TAB_TRANSP_WEB > 0")),
                  5);
    }
}

TEST_P(SchemaBehaviour, SetContextoSetsASessionVariable)
{
    // Context variables live in the connection: set and read in the same attachment.
    velmora::fb::Transaction tr(att());
    tr.execute(QStringLiteral("EXECUTE PROCEDURE SET_CONTEXTO('_DB', '3')"));
    tr.execute(QStringLiteral("EXECUTE PROCEDURE SET_CONTEXTO('SESSION_PROCESSO_CAM', ?)"),
               {QString(300, QLatin1Char('c'))});
    const auto row = tr.queryOne(QStringLiteral(
        "SELECT RDB$GET_CONTEXT('USER_SESSION', '_DB') AS DBNUM, "
        "CHAR_LENGTH(RDB$GET_CONTEXT('USER_SESSION', 'SESSION_PROCESSO_CAM')) AS LEN FROM RDB$DATABASE"));
    ASSERT_TRUE(row);
    EXPECT_EQ(row->toString(QStringLiteral("DBNUM")), QStringLiteral("3"));
    EXPECT_EQ(velmora::fb::toInt64((*row)[QStringLiteral("LEN")]), 255);  // longer values are cut
    tr.commit();
}

TEST_P(SchemaBehaviour, AddLogWritesAnEntryDescribedByTheSession)
{
    velmora::fb::Transaction tr(att());
    tr.execute(QStringLiteral("EXECUTE PROCEDURE SET_CONTEXTO('SESSION_USER', 'MARIA')"));
    tr.execute(QStringLiteral("EXECUTE PROCEDURE SET_CONTEXTO('SESSION_PROCESSO_NOME', 'velmora')"));
    tr.execute(QStringLiteral("EXECUTE PROCEDURE SET_CONTEXTO('_DB', '4')"));
    tr.execute(QStringLiteral("EXECUTE PROCEDURE ADDLOG(:TEXTOLOG, 'ENTROU', NULL, -1)"),
               Params().set(QStringLiteral("TEXTOLOG"), QStringLiteral("Entrou no sistema.")));
    tr.execute(QStringLiteral("EXECUTE PROCEDURE ADDLOG(:TEXTOLOG, 'EXECUTOU', 'condia_tce', 9)"),
               Params().set(QStringLiteral("TEXTOLOG"), QStringLiteral("UPDATE X")));
    const auto rows = tr.query(QStringLiteral("SELECT * FROM LOG_DB ORDER BY PK_LOG_DB"));
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].toString(QStringLiteral("USUARIO")), QStringLiteral("MARIA"));
    EXPECT_EQ(rows[0].toString(QStringLiteral("ACAO")), QStringLiteral("ENTROU"));
    EXPECT_TRUE(rows[0].isNull(QStringLiteral("TABELA")));
    EXPECT_EQ(rows[0].toString(QStringLiteral("LOG")), QStringLiteral("Entrou no sistema."));
    EXPECT_EQ(rows[0].toString(QStringLiteral("NOMEARQ")), QStringLiteral("velmora"));
    EXPECT_EQ(rows[1].toString(QStringLiteral("TABELA")), QStringLiteral("CONDIA_TCE"));
    if (shared()) {
        EXPECT_EQ(velmora::fb::toInt64(rows[0][QStringLiteral("DB")]), 4);  // -1: the session's number
        EXPECT_EQ(velmora::fb::toInt64(rows[1][QStringLiteral("DB")]), 9);
    }
}

TEST_P(SchemaBehaviour, LogTriggerRecordsClientChangesUnlessSwitchedOff)
{
    velmora::fb::Transaction tr(att());
    tr.execute(QStringLiteral("INSERT INTO CADCLI (CLNT1, MEXER) VALUES ('PREFEITURA', '2025')"));
    tr.execute(QStringLiteral("UPDATE CADCLI SET CLNT1 = 'MUNICÍPIO'"));
    tr.execute(QStringLiteral("EXECUTE PROCEDURE SET_CONTEXTO('SESSION_LOG', 'N')"));
    tr.execute(QStringLiteral("UPDATE CADCLI SET CLNT1 = 'NÃO REGISTRADO'"));
    tr.execute(QStringLiteral("EXECUTE PROCEDURE SET_CONTEXTO('SESSION_LOG', 'S')"));
    tr.execute(QStringLiteral("EXECUTE PROCEDURE SET_CONTEXTO('SESSION_EXCEPT_TABLES', 'RECTAB;cadcli')"));
    tr.execute(QStringLiteral("UPDATE CADCLI SET CLNT1 = 'IGNORADA'"));
    const auto rows = tr.query(QStringLiteral("SELECT ACAO, TABELA, LOG FROM LOG_DB ORDER BY PK_LOG_DB"));
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].toString(QStringLiteral("ACAO")), QStringLiteral("INCLUIU"));
    EXPECT_EQ(rows[1].toString(QStringLiteral("ACAO")), QStringLiteral("ALTEROU"));
    EXPECT_EQ(rows[1].toString(QStringLiteral("TABELA")), QStringLiteral("CADCLI"));
    EXPECT_EQ(rows[1].toString(QStringLiteral("LOG")), QStringLiteral("---[ Campo(s) Alterado(s) ]---"));
}

TEST_P(SchemaBehaviour, ClientStructureCheckCanAddBackDroppedColumns)
{
    // Columns the client record adds when missing: dropped and added back with the
    // statement it uses, the client row still reads.
    att().execute(QStringLiteral("INSERT INTO CADCLI (CLNT1, EST) VALUES ('P', 'SP')"));
    att().execute(QStringLiteral("ALTER TABLE CADCLI DROP EST"));
    EXPECT_FALSE(hasColumn(att(), QStringLiteral("CADCLI"), QStringLiteral("EST")));
    att().execute(QStringLiteral("ALTER TABLE CADCLI ADD EST VARCHAR(2)"));
    att().execute(QStringLiteral("ALTER TABLE CADCLI DROP CLNT1"));  // even with the log trigger present
    att().execute(QStringLiteral("ALTER TABLE CADCLI ADD CLNT1 VARCHAR(80)"));
    att().execute(QStringLiteral("ALTER TABLE TABEMPRESA DROP TIPO"));
    att().execute(QStringLiteral("ALTER TABLE TABEMPRESA ADD TIPO INTEGER"));
    EXPECT_EQ(count(att(), QStringLiteral("SELECT COUNT(*) FROM CADCLI WHERE EST IS NULL")), 1);
}

// Statements of the modules, run on the empty schema: every table and column they
// name must exist with a type the statement accepts.
TEST_P(SchemaBehaviour, ModuleStatementsRunOnTheSchema)
{
    const QString filter = shared() ? QStringLiteral(" AND DB = 1 ") : QString();
    const QStringList statements = {
        // Revenue statements.
        QStringLiteral("SELECT P.CODRE, R.NOMRE, CAST(SUM(P.DEBIT)-SUM(P.CREDI) AS NUMERIC(14,2)) \"PREVISAO\" "
                       "FROM CONDIA_TCE P LEFT JOIN RECTAB R ON R.CODRENUMERO = (P.CODRE||'0000') "
                       "WHERE (P.BALCO LIKE '5211%' AND P.BALCO NOT LIKE '521120101%') AND (P.CODRE LIKE '11125001%') "
                       "AND (P.DATAE <= '31.03.2025') AND (P.IE <= 32) GROUP BY P.CODRE, R.NOMRE "),
        QStringLiteral(
            "SELECT P.FONGRUPO, F.FONGRUPODESC, P.VINGRUPO, P.VINCODIGO, V.VINCODIGONOME, P.CODRE, R.NOMRE, "
            "CAST(COALESCE(SUM(P.CREDI)-SUM(P.DEBIT),0) AS NUMERIC(14,2)) \"ACUMULADO\" "
            "FROM CONDIA_TCE P LEFT JOIN FONGRUPO F ON F.FONGRUPO  = P.FONGRUPO LEFT JOIN VINCODIGO V ON "
            "V.VINGRUPO = P.VINGRUPO AND V.VINCODIGO = P.VINCODIGO LEFT JOIN RECTAB R ON R.CODRENUMERO = "
            "(P.CODRE||'0000') WHERE (P.BALCO LIKE '6212%') AND (P.VINGRUPO LIKE '3%') AND "
            "(NOT P.FONGRUPO IN ('06','07')) AND (P.DATAE <= '31.03.2025') AND (P.IE <= 32) "
            "GROUP BY P.FONGRUPO, F.FONGRUPODESC, P.VINGRUPO, P.VINCODIGO, V.VINCODIGONOME, P.CODRE, R.NOMRE "
            "ORDER BY P.FONGRUPO, F.FONGRUPODESC, P.VINGRUPO, P.VINCODIGO, V.VINCODIGONOME, P.CODRE, R.NOMRE"),
        QStringLiteral("UPDATE RECTAB SET RECTAB.CODRENUMERO = CAST(SUBSTRING(RECTAB.CODRE FROM 1 FOR 4)||  "
                       "SUBSTRING(RECTAB.CODRE FROM 6 FOR 2)||  SUBSTRING(RECTAB.CODRE FROM 9 FOR 2)||  "
                       "SUBSTRING(RECTAB.CODRE FROM 12 FOR 2) AS VARCHAR(13))"),
        QStringLiteral("SELECT MAX(DATAE) AS \"DATA\" FROM CONDIA_TCE"),
        // Expenditure statement, one stage.
        QStringLiteral(
            "SELECT COALESCE(P.CDFUNCAO,    D.FUNCAO,    SUBSTRING(E.CFPRO_ANT FROM 1 FOR 2)) AS FUNCAO, "
            "COALESCE(P.CDSUBFUNCAO, D.SUBFUNCAO, SUBSTRING(E.CFPRO_ANT FROM 4 FOR 3)) AS SUBFUNCAO, S.NOME AS "
            "FUNCAONOME, "
            "P.FONGRUPO AS FONGRUPO, F.FONGRUPODESC AS FONGRUPODESC, COALESCE(P.VINGRUPO,'000') AS VINGRUPO, "
            "COALESCE(P.VINCODIGO,'000') AS VINCODIGO, V.VINCODIGONOME AS VINCODIGONOME, "
            "COALESCE(P.CDCATEC, E.CATEC, D.CATEC, E.CATEC_ANT) AS CATEC, T.NOME AS NOME, D.MODALIDADE AS MODALIDADE, "
            "CAST(COALESCE(SUM(P.CREDI)-SUM(P.DEBIT),0) AS NUMERIC(14,2)) AS EMPENHADO "
            "FROM CONDIA_TCE P LEFT JOIN FONGRUPO F ON F.FONGRUPO = P.FONGRUPO "
            "LEFT JOIN VINCODIGO V ON V.VINGRUPO = P.VINGRUPO AND V.VINCODIGO = P.VINCODIGO "
            "LEFT JOIN DESDIS D ON D.FICHA = P.FICHA_DES LEFT JOIN DESPES E ON E.PKEMP = P.PKEMP "
            "LEFT JOIN TABCATEC T ON T.CATEC = COALESCE(P.CDCATEC, E.CATEC, D.CATEC, E.CATEC_ANT) "
            "LEFT JOIN TABSUBFUNCAO S ON S.SUBFUNCAO = COALESCE(P.CDSUBFUNCAO, D.SUBFUNCAO, SUBSTRING(E.CFPRO_ANT FROM "
            "4 FOR 3)) "
            "WHERE (P.BALCO LIKE '62213%' OR P.BALCO LIKE '85321%') AND (P.DATAE <= '31.12.2025') "
            "AND (COALESCE(P.CDFUNCAO,    D.FUNCAO,    SUBSTRING(E.CFPRO_ANT FROM 1 FOR 2)) = 10) "
            "AND (coalesce(SUBSTRING(P.CDCATEC FROM 5 FOR 2), E.MODALIDADE, D.MODALIDADE) <> 71) "
            "AND (COALESCE(P.CDCATEC, E.CATEC, D.CATEC, E.CATEC_ANT) NOT LIKE '3.3.90.47.12%') AND (P.IE <> 34) "
            "GROUP BY 1,2,3,4,5,6,7,8,9,10,11 ORDER BY 1,2,4,6,7,9"),
        // Client record, entity and users.
        QStringLiteral(
            "SELECT CC.EST, CC.MEXER, CC.CGC, CC.SEMXML, CC.CLNT1, CC.CICLO_PPA, CC.CONTROLE_RESERVA, CC.CID, "
            "CC.CGC, CC.ENDERE, CC.PCASP, CC.CIDADE_IBGE, CC.CARREGA_XML, CC.EMPRESA, CC.ORDCRE FROM CADCLI CC"),
        QStringLiteral("SELECT TRANSP_WEB, BLOQBANCO, BLOQNOME, BLOQMSG, CHAVE, TRAVA, TRAVADIARIO, "
                       "coalesce(orcamento, 'IMPLANTADO') as orcamento FROM CADCLI"),
        QStringLiteral("select a.tipo from tabempresa a inner join cadcli b on b.empresa = a.empresa"),
        QStringLiteral(
            "SELECT EMPRESA, NOME, NOME_AUTORID, CARGO_AUTORID, CPF_AUTORID, NOME_CONT, CARGO_CONTADOR, CPF_CONT, "
            "NOME_TESOU, CARGO_TESOU, CPF_TESOU, NOME_ORDENA, CARGO_ORDENA, CPF_ORDENA, NOME_FINAN, CARGO_FINAN, "
            "CPF_FINAN FROM TABEMPRESA WHERE EMPRESA = '1'"),
        QStringLiteral("select LEI, PK_AUTORCAM from AUTORCAM WHERE tipolei = 'PPA'") + filter,
        QStringLiteral("SELECT A.MODULO, A.PARAMETRO, A.VALOR FROM CONFIG_VORN A WHERE 1 = 1") + filter,
        QStringLiteral("SELECT CODIGO, PERMISSAO FROM SENHA WHERE CODIGO='x' ") + filter,
        QStringLiteral("SELECT FIRST 1 NOME, CPF FROM SENHA WHERE (TRIM(LOGIN) LIKE  'X') ORDER BY CPF DESC"),
        QStringLiteral("select LOGO, MOSTRA from LOGO"),
        // Documents and layouts.
        QStringLiteral("select * from XMLFORFILES where NOMEARQUIVO = 'ASSINATURA_RELATORIO_SAUDE.XML'"),
        QStringLiteral(
            "select CODIGO, EXERCICIO, ENTIDADE, GRUPO, SUBGRUPO, CODIGOREL, RELATORIO, ITEM, PERIODO, PDF from "
            "TAB_TRANSP_WEB WHERE EXERCICIO = '2025' AND ENTIDADE = '1' AND GRUPO = 'PRESTACAO' AND "
            "SUBGRUPO = 'RELPRESTACAO' AND CODIGOREL = 'QUADRO 5_SAÚDE' AND (PERIODO = 'x' OR PERIODO IS NULL)")
            + filter,
        QStringLiteral(
            "SELECT * FROM RB_RELATORIOS WHERE PASTA = 0 AND FORMULARIO ='F' AND COMPONENTE ='R' AND PADRAO = 'S' ")
            + filter,
        QStringLiteral("SELECT COALESCE (MAX(CODIGO),0) + 1 CODIGO FROM RB_RELATORIOS"),
        QStringLiteral(
            "INSERT INTO LOG_DB (USUARIO, CPF, ACAO, TABELA, LOG, SQL, CAMINHOARQ, NOMEARQ, VERSAOARQ) VALUES "
            "(TRIM(SUBSTRING(TRIM('u') FROM 1 FOR 255)), TRIM(SUBSTRING(TRIM('c') FROM 1 FOR 18)), 'MSG', NULL, "
            "'texto', NULL, '/opt/velmora/velmora', 'velmora', '1.0.0.1')"),
        QStringLiteral(
            "SELECT FIRST 1 RDB$TRIGGER_NAME AS TRIGGER_NAME FROM RDB$TRIGGERS WHERE RDB$TRIGGER_NAME = 'TLOG_CADCLI'"),
    };
    for (const QString& sql : statements) {
        SCOPED_TRACE(sql.left(90).toStdString());
        if (sql.startsWith(QLatin1String("select"), Qt::CaseInsensitive))
            EXPECT_NO_THROW(att().query(sql));
        else
            EXPECT_NO_THROW(att().execute(sql));
    }
    if (shared()) {
        EXPECT_NO_THROW(att().execute(QStringLiteral(
            "INSERT INTO LOG_DB (PK_LOG_DB, DB, USUARIO, CPF, ACAO, TABELA, LOG, SQL, CAMINHOARQ, NOMEARQ, VERSAOARQ) "
            "VALUES (-1, 3, 'u', NULL, 'MSG', NULL, 'x', NULL, 'c', 'n', 'v')")));
    }
}

INSTANTIATE_TEST_SUITE_P(Variants, SchemaBehaviour, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? std::string("shared") : std::string("single");
                         });

}  // namespace
