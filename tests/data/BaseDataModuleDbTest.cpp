/*
 * Runs the saving code of the data module against a temporary Firebird database created for each
 * fixture test. In-memory tables collect pending rows and go to _Salvar with a table name and an
 * optional packet; the outcome is then checked in the returned result, in the change count of the
 * tables and in rows read back by SQL. A save is expected to be all or nothing: after a failure
 * the database holds none of the new rows and the tables still hold their changes. Key generation
 * with Gerar_PGE and the binding of the DB parameter by aplicaParametroDB are checked on the same
 * schema.
 */
#include "data/BaseDataModule.h"
#include "data/TableConventions.h"

#include "platform/dataset/DataPacket.h"
#include "platform/dataset/QueryRows.h"
#include "platform/firebird/Firebird.h"

#include "TempDatabase.h"

#include <gtest/gtest.h>

using namespace velmora::data;
using velmora::ds::FieldType;
using velmora::ds::MemTable;
namespace fb = velmora::fb;

namespace {

// The literals hold accented text in UTF-8, which a Latin-1 conversion would garble.
QString S(const char* utf8)
{
    return QString::fromUtf8(utf8);
}

// Two tables of a header and its items, with keys filled by the database as the
// suite does (a placeholder key becomes the next value of the table's generator),
// and GEN_PK answering for CABECALHO only.
const char* kSchema = R"SQL(
CREATE GENERATOR GEN_PK_CABECALHO;
CREATE GENERATOR GEN_PK_ITEM;
CREATE TABLE CABECALHO (
  PK_CABECALHO BIGINT NOT NULL PRIMARY KEY,
  DB INTEGER,
  NOME VARCHAR(40) NOT NULL,
  NOME_MAIUSCULO COMPUTED BY (UPPER(NOME)));
CREATE TABLE ITEM (
  PK_ITEM BIGINT NOT NULL PRIMARY KEY,
  CABECALHO BIGINT,
  DESCRICAO VARCHAR(40) NOT NULL,
  VALOR NUMERIC(15,2),
  CODIGO INTEGER UNIQUE,
  SITUACAO CHAR(1) DEFAULT 'A');
SET TERM ^;
CREATE TRIGGER CABECALHO_BI FOR CABECALHO BEFORE INSERT AS
BEGIN
  IF (NEW.PK_CABECALHO IS NULL OR NEW.PK_CABECALHO <= 0) THEN
    NEW.PK_CABECALHO = GEN_ID(GEN_PK_CABECALHO, 1);
END^
CREATE TRIGGER ITEM_BI FOR ITEM BEFORE INSERT AS
BEGIN
  IF (NEW.PK_ITEM IS NULL OR NEW.PK_ITEM <= 0) THEN
    NEW.PK_ITEM = GEN_ID(GEN_PK_ITEM, 1);
END^
CREATE EXCEPTION SEM_GERADOR 'Tabela sem gerador'^
CREATE PROCEDURE GEN_PK (TABELA VARCHAR(63), INCREMENTO INTEGER) RETURNS (ID BIGINT) AS
BEGIN
  IF (TABELA <> 'CABECALHO') THEN
    EXCEPTION SEM_GERADOR;
  ID = GEN_ID(GEN_PK_CABECALHO, INCREMENTO);
  SUSPEND;
END^
SET TERM ;^
)SQL";

// The last two fields are ones _Salvar has to leave out of its INSERT: Firebird refuses a value
// for a computed column, and CABECALHO has no OBSERVACAO column at all.
void makeHeaders(MemTable& t)
{
    t.addField({S("PK_CABECALHO"), FieldType::Int64, 0, false});
    t.addField({S("DB"), FieldType::Int32, 0, false});
    t.addField({S("NOME"), FieldType::String, 40, false});
    t.addField({S("NOME_MAIUSCULO"), FieldType::String, 40, false});  // computed in the database
    t.addField({S("OBSERVACAO"), FieldType::String, 40, false});      // only in memory
    t.createDataSet();
}

// The field names match the columns of ITEM. DESCRICAO can be posted empty in memory, and the
// not_null case depends on that to let the database be the one that refuses the row.
void makeItems(MemTable& t)
{
    t.addField({S("PK_ITEM"), FieldType::Int64, 0, false});
    t.addField({S("CABECALHO"), FieldType::Int64, 0, false});
    t.addField({S("DESCRICAO"), FieldType::String, 40, false});
    t.addField({S("VALOR"), FieldType::Double, 0, false});
    t.addField({S("CODIGO"), FieldType::Int32, 0, false});
    t.addField({S("SITUACAO"), FieldType::String, 1, false});
    t.createDataSet();
}

// GoogleTest builds a new fixture object for each test, so generators and tables start fresh. The
// data module keeps a pointer to the attachment inside the database member; that member is
// declared first and is therefore destroyed last.
class SalvarTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The schema switches terminators with SET TERM, a script command and not an SQL
        // statement, so it needs executeScript and cannot go through execute.
        fb::executeScript(db.att(), QString::fromUtf8(kSchema));
        dm.setConexao(&db.att());
    }

    // A table name cannot be bound as a parameter, so it is joined into the text; pass fixed
    // names. COUNT(*) returns a row even for an empty table, which is why the result is used
    // without a check.
    std::int64_t count(const char* table)
    {
        return fb::toInt64(db.att().queryOne(S("SELECT COUNT(*) FROM ") + S(table))->at(0));
    }

    velmora::testing::TempDatabase db{S("dmbase")};
    BaseDataModule dm;
};

}  // namespace

TEST_F(SalvarTest, GerarPGE)
{
    // GEN_PK compares its argument with CABECALHO exactly, so Gerar_PGE has to trim the name and
    // turn it into capitals first. Without that the procedure would raise its exception and the
    // answer would be -1.
    const std::int64_t first = dm.Gerar_PGE(S("  cabecalho "));
    EXPECT_GT(first, 0);
    EXPECT_EQ(dm.Gerar_PGE(S("CABECALHO")), first + 1);
    // The procedure refuses the table: no key.
    EXPECT_EQ(dm.Gerar_PGE(S("ITEM")), -1);
    // A name that would break quoted SQL text is only a value.
    EXPECT_EQ(dm.Gerar_PGE(S("X', 1) UNION SELECT 99 FROM RDB$DATABASE --")), -1);
}

TEST_F(SalvarTest, CommitsEveryTableThenUpdatesAndDeletes)
{
    MemTable headers;
    MemTable items;
    makeHeaders(headers);
    makeItems(items);
    ConventionTable::Ambiente amb;
    // The test never sets the DB field itself; the 3 read back from the header row later comes
    // from this function. The convention objects must be attached before the rows are appended,
    // since they also supply the temporary keys.
    amb.dbCliente = [] { return 3; };
    ConventionTable hb(headers, amb);
    ConventionTable ib(items, amb);

    headers.append();
    headers.setValue(S("NOME"), S("Secretaria D'Ávila"));
    headers.setValue(S("OBSERVACAO"), S("não gravada"));
    headers.post();
    // The sign matters: the insert triggers replace a key that is null, zero or negative, so a
    // negative one cannot be stored by accident.
    EXPECT_LT(headers.value(S("PK_CABECALHO")).toLongLong(), 0);  // temporary key
    for (int i = 1; i <= 3; ++i) {
        items.append();
        items.setValue(S("DESCRICAO"), S("Item %1").arg(i));
        // The products 10.25, 20.5 and 30.75 have exact binary forms, so the value read back can
        // be compared without a tolerance.
        items.setValue(S("VALOR"), 10.25 * i);
        items.setValue(S("CODIGO"), i);
        items.post();
    }

    // One table name is given in small letters on purpose; it must still find ITEM.
    const ResultadoSalvar r = dm._Salvar({{S("CABECALHO"), &headers, {}}, {S("item"), &items, {}}});
    ASSERT_TRUE(r.ok) << r.erro.toStdString();
    EXPECT_EQ(r.erros, 0);
    // A successful save leaves the table closed with nothing pending, so a caller has to open it
    // again before using its rows.
    EXPECT_FALSE(headers.isActive());
    EXPECT_EQ(headers.changeCount(), 0);
    EXPECT_EQ(items.changeCount(), 0);
    MemTable fromPacket;
    velmora::ds::readDataPacket(fromPacket, r.pacote);
    // The packet describes the first table of the list: one header was saved but three items, so a
    // count of 3 would mean the wrong table.
    EXPECT_EQ(fromPacket.recordCount(), 1);

    const auto header = db.att().queryOne(S("SELECT PK_CABECALHO, DB, NOME FROM CABECALHO"));
    ASSERT_TRUE(header);
    EXPECT_GT(fb::toInt64(header->at(0)), 0);  // the database replaced the temporary key
    EXPECT_EQ(fb::toInt64(header->at(1)), 3);
    EXPECT_EQ(header->toString(S("NOME")), S("Secretaria D'Ávila"));
    const auto rows = db.att().query(S("SELECT CODIGO, VALOR, SITUACAO FROM ITEM ORDER BY CODIGO"));
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_DOUBLE_EQ(rows[2].toDouble(S("VALOR")), 30.75);
    EXPECT_EQ(rows[0].toString(S("SITUACAO")), S("A"));  // a null field leaves the column default

    // Reload the items with their real keys, change one and delete another.
    MemTable stored;
    velmora::ds::loadRows(stored,
                          db.att().query(S("SELECT PK_ITEM, DESCRICAO, VALOR, CODIGO FROM ITEM ORDER BY CODIGO")));
    stored.open();
    // This makes the loaded rows the starting point, leaving just the edit and the removal below
    // as pending. Rows still logged as inserts would be sent to the database a second time.
    stored.mergeChangeLog();
    // edit and remove act on the current row, so a failed locate has to stop the test before the
    // wrong row is touched.
    ASSERT_TRUE(stored.locate(S("CODIGO"), {2}));
    stored.edit();
    stored.setValue(S("DESCRICAO"), S("Item dois"));
    stored.post();
    ASSERT_TRUE(stored.locate(S("CODIGO"), {3}));
    stored.remove();
    const ResultadoSalvar r2 = dm._Salvar({S("ITEM"), &stored, {}});
    ASSERT_TRUE(r2.ok) << r2.erro.toStdString();
    const auto after = db.att().query(S("SELECT CODIGO, DESCRICAO FROM ITEM ORDER BY CODIGO"));
    // Of the codes 1, 2 and 3, the second was changed and the third deleted, so two rows remain.
    ASSERT_EQ(after.size(), 2u);
    EXPECT_EQ(after[0].toString(S("DESCRICAO")), S("Item 1"));
    EXPECT_EQ(after[1].toString(S("DESCRICAO")), S("Item dois"));
}

TEST_F(SalvarTest, OneFailingRowRollsBackEveryTable)
{
    // The checks in the loop are shared, so fillItems must leave exactly two pending rows of which
    // one fails, and errorPart must be in capitals because it is searched for in the upper-cased
    // message.
    struct Case {
        const char* name;
        std::function<void(MemTable&)> fillItems;
        const char* errorPart;
    };
    const std::vector<Case> cases = {
        {"not_null",
         [](MemTable& items) {
             items.append();
             items.setValue(S("DESCRICAO"), S("bom"));
             items.setValue(S("CODIGO"), 1);
             items.post();
             items.append();  // DESCRICAO left empty: NOT NULL in the database
             items.setValue(S("CODIGO"), 2);
             items.post();
         },
         "DESCRICAO"},
        {"unique",
         [](MemTable& items) {
             // The first row with code 7 is accepted and the second breaks the UNIQUE constraint,
             // which gives one error.
             for (int i = 0; i < 2; ++i) {
                 items.append();
                 items.setValue(S("DESCRICAO"), S("repetido"));
                 items.setValue(S("CODIGO"), 7);
                 items.post();
             }
         },
         "UNIQUE"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MemTable headers;
        MemTable items;
        makeHeaders(headers);
        makeItems(items);
        // With an empty environment no client number is supplied; the DB column accepts null, so
        // the header itself is still valid.
        ConventionTable hb(headers, {});
        ConventionTable ib(items, {});
        headers.append();
        headers.setValue(S("NOME"), S("cabeçalho"));
        headers.post();
        c.fillItems(items);

        const ResultadoSalvar r = dm._Salvar({{S("CABECALHO"), &headers, {}}, {S("ITEM"), &items, {}}});
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.erros, 1);
        EXPECT_TRUE(r.erro.toUpper().contains(S(c.errorPart))) << r.erro.toStdString();
        EXPECT_TRUE(r.pacote.isEmpty());
        // The header was valid and came first in the list, so a zero here shows that it was undone
        // together with the failing items.
        EXPECT_EQ(count("CABECALHO"), 0);
        EXPECT_EQ(count("ITEM"), 0);
        // Nothing is lost: the changes are still there to fix and save again.
        EXPECT_EQ(headers.changeCount(), 1);
        EXPECT_EQ(items.changeCount(), 2);
        // Even a failed save closes the table; its changes survive, but it must be opened again to
        // correct them.
        EXPECT_FALSE(items.isActive());
    }
}

TEST_F(SalvarTest, FailuresWithoutStatementErrors)
{
    // A row changed by someone else is not found: the whole save is undone.
    db.att().execute(S("INSERT INTO CABECALHO (PK_CABECALHO, NOME) VALUES (1, 'um')"));
    MemTable headers;
    velmora::ds::loadRows(headers, db.att().query(S("SELECT PK_CABECALHO, NOME FROM CABECALHO")));
    headers.open();
    headers.mergeChangeLog();
    headers.edit();
    headers.setValue(S("NOME"), S("novo nome"));
    headers.post();
    MemTable items;
    makeItems(items);
    items.append();
    items.setValue(S("DESCRICAO"), S("item"));
    items.post();
    // The pending update now matches no row. SQL does not treat that as an error, so _Salvar has
    // to look at the number of rows affected to notice it.
    db.att().execute(S("DELETE FROM CABECALHO"));
    // ITEM is listed first so that there is already a good insert to undo when the missing header
    // is found.
    ResultadoSalvar r = dm._Salvar({{S("ITEM"), &items, {}}, {S("CABECALHO"), &headers, {}}});
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(count("ITEM"), 0);

    // An unknown table.
    MemTable other;
    makeItems(other);
    other.append();
    other.setValue(S("DESCRICAO"), S("x"));
    other.post();
    r = dm._Salvar({S("NAO_EXISTE"), &other, {}});
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.erro, S("A tabela NAO_EXISTE não existe no banco de dados."));

    // No connection.
    BaseDataModule semConexao;
    // The failed save before this one closed the table, so it is opened again.
    other.open();
    r = semConexao._Salvar({S("ITEM"), &other, {}});
    EXPECT_FALSE(r.ok);
    // The row is still pending after two failed saves.
    EXPECT_EQ(other.changeCount(), 1);
}

TEST_F(SalvarTest, PacketLoadedBeforeSaving)
{
    MemTable source;
    makeItems(source);
    source.append();
    source.setValue(S("DESCRICAO"), S("do pacote"));
    source.setValue(S("CODIGO"), 42);
    source.post();
    const QByteArray packet = velmora::ds::writeDataPacket(source);

    MemTable target;
    // The target starts without any fields: its structure, its row and the fact that the row is
    // new all come from the packet.
    const ResultadoSalvar r = dm._Salvar({S("ITEM"), &target, packet});
    ASSERT_TRUE(r.ok) << r.erro.toStdString();
    const auto row = db.att().queryOne(S("SELECT DESCRICAO FROM ITEM WHERE CODIGO = 42"));
    ASSERT_TRUE(row);
    EXPECT_EQ(row->toString(S("DESCRICAO")), S("do pacote"));
}

TEST_F(SalvarTest, FixedPointValueOfAPacketReachesTheColumnExactly)
{
    // 18 digits: a double would store ...456.75.
    db.att().execute(S("CREATE TABLE SALDO (PK_SALDO BIGINT NOT NULL PRIMARY KEY, VALOR NUMERIC(18,2))"));
    // Doubles between 2^50 and 2^51 are 0.25 apart, so 1234567890123456.78 would be rounded to
    // .75. The value has to travel from the packet to the column without passing through one.
    const QByteArray packet =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?><DATAPACKET Version=\"2.0\"><METADATA><FIELDS>"
        "<FIELD attrname=\"PK_SALDO\" fieldtype=\"i8\"/><FIELD attrname=\"VALOR\" fieldtype=\"fixed\" DECIMALS=\"2\" "
        "WIDTH=\"18\"/>"
        "</FIELDS><PARAMS/></METADATA><ROWDATA><ROW RowState=\"4\" PK_SALDO=\"1\" VALOR=\"1234567890123456.78\"/>"
        "</ROWDATA></DATAPACKET>";

    MemTable target;
    const ResultadoSalvar r = dm._Salvar({S("SALDO"), &target, packet});
    ASSERT_TRUE(r.ok) << r.erro.toStdString();
    // The database does the conversion to text, so the check itself cannot lose the cents in a
    // client-side double.
    const auto row = db.att().queryOne(S("SELECT CAST(VALOR AS VARCHAR(30)) AS TEXTO FROM SALDO WHERE PK_SALDO = 1"));
    ASSERT_TRUE(row);
    EXPECT_EQ(row->toString(S("TEXTO")), S("1234567890123456.78"));
}

TEST_F(SalvarTest, DatabaseParameterOfAQuery)
{
    db.att().execute(S("INSERT INTO CABECALHO (NOME, DB) VALUES ('tres', 3)"));
    db.att().execute(S("INSERT INTO CABECALHO (NOME, DB) VALUES ('sem estrutura', -1)"));
    struct Case {
        int clientDb;
        const char* expectedName;
    };
    // The number -1 is bound like any other and finds the row stored with -1; it does not switch
    // the condition off.
    for (const Case& c : {Case{3, "tres"}, Case{-1, "sem estrutura"}}) {
        fb::Transaction tr(db.att());
        fb::Statement st(tr, S("SELECT NOME FROM CABECALHO WHERE DB = :DB"));
        // The value has to be set before fetchAll runs the statement. The answer tells whether the
        // statement has a DB parameter.
        EXPECT_TRUE(aplicaParametroDB(st, [&] { return c.clientDb; }));
        const auto rows = st.fetchAll();
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows[0].toString(S("NOME")), S(c.expectedName));
    }
    fb::Transaction tr(db.att());
    fb::Statement without(tr, S("SELECT NOME FROM CABECALHO WHERE NOME = :NOME"));
    // A statement without that parameter is left alone; it is not run here, as NOME has no value.
    EXPECT_FALSE(aplicaParametroDB(without, [] { return 3; }));
}
