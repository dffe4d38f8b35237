// Stored XML documents in XMLFORFILES on an embedded database: save, load, exists,
// the local copy's import and move, and packets in the shapes the Windows suite wrote.

#include "publication/SignatureBlocks.h"
#include "publication/XmlStore.h"

#include "TempDatabase.h"
#include "platform/dataset/DataPacket.h"
#include "suitedb/SuiteDatabase.h"

#include <QDir>
#include <QFile>
#include <QStringEncoder>
#include <QUuid>

#include <gtest/gtest.h>

using namespace velmora;
using namespace velmora::publication;

namespace {

// The tests share one database, built once for the suite, while the stored documents and the local
// folder are fresh for each test. A test may therefore count rows or look for files without regard
// to the ones run before it.
class XmlStoreDb : public ::testing::Test {
protected:
    // Runs once before the first test. The database is held by a static pointer because googletest
    // makes a new fixture object for each test; TearDownTestSuite deletes it.
    static void SetUpTestSuite()
    {
        db_ = new velmora::testing::TempDatabase(QStringLiteral("xmlstore"));
        suitedb::applySchema(db_->att());
    }
    static void TearDownTestSuite()
    {
        delete db_;
        db_ = nullptr;
    }
    void SetUp() override
    {
        // Row counts such as the single row expected after two saves hold only if the table starts
        // empty.
        att().execute(QStringLiteral("DELETE FROM XMLFORFILES"));
        // Eight hex digits of a random UUID keep the folders of different tests apart. The
        // trailing slash is needed, as the tests append file names directly.
        folder_ = velmora::testing::testTmpDir() + QStringLiteral("/xmlstore-")
                  + QUuid::createUuid().toString(QUuid::Id128).left(8) + QLatin1Char('/');
        QDir().mkpath(folder_);
    }
    void TearDown() override
    {
        if (!folder_.isEmpty())  // QDir("") would be the working folder
            QDir(folder_).removeRecursively();
    }
    static fb::Attachment& att() { return db_->att(); }
    // A COUNT without grouping gives one row even for an empty table, so the result is
    // dereferenced without a check.
    int rows()
    {
        return att().queryOne(QStringLiteral("SELECT COUNT(*) AS N FROM XMLFORFILES"))->toString("N").toInt();
    }

    // Makes a table with a single record under the default entity code. Only the left name varies,
    // and that is how the tests tell which document they got back.
    static ds::MemTable signatures(const QString& nome)
    {
        ds::MemTable t;
        publication::defineSignatureFields(t);
        t.createDataSet();
        EntidadeSignatures a;
        a.blocos[Esquerda].nome = nome;
        // The angle brackets, quotes and ampersand must be escaped in an XML attribute. The bare
        // carriage return must be written as a character reference, since an XML parser turns a
        // raw one into a blank.
        a.blocos[Esquerda].cargo = QStringLiteral("PREFEITO <E> \"GESTOR\" & CIA\r2ª LINHA");
        storeSignatures(t, a);
        return t;
    }
    // ASSERT_TRUE returns from this helper alone, so a failed open marks the test as failed but
    // does not stop it. The file is closed when f goes out of scope, so the bytes are written
    // before the caller goes on.
    static void writeFile(const QString& path, const QByteArray& bytes)
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }

    static velmora::testing::TempDatabase* db_;
    QString folder_;
};

velmora::testing::TempDatabase* XmlStoreDb::db_ = nullptr;

TEST_F(XmlStoreDb, SaveLoadExistsAndNames)
{
    XmlStore store(att());
    const QString path = folder_ + kSignatureDocument;

    ds::MemTable empty;
    publication::defineSignatureFields(empty);
    empty.createDataSet();
    store.save(empty, path);
    EXPECT_FALSE(store.exists(path)) << "an empty data set writes nothing";
    EXPECT_EQ(rows(), 0);

    ds::MemTable untouched = signatures(QStringLiteral("ANTES"));
    // With nothing stored, load returns false and leaves the caller's table as it was, without
    // clearing it first.
    EXPECT_FALSE(store.load(untouched, path));
    EXPECT_EQ(untouched.asString(QStringLiteral("NOME_ESQUERDA")), QStringLiteral("ANTES"));

    ds::MemTable saved = signatures(QStringLiteral("JOSÉ DA CONCEIÇÃO"));
    store.save(saved, path);
    // The document is found by its file name regardless of case. The row checked next holds that
    // name in upper case and without the folder.
    EXPECT_TRUE(store.exists(folder_ + QStringLiteral("assinatura_relatorio_saude.xml")));
    EXPECT_EQ(att().queryOne(QStringLiteral("SELECT NOMEARQUIVO FROM XMLFORFILES"))->toString("NOMEARQUIVO"),
              QStringLiteral("ASSINATURA_RELATORIO_SAUDE.XML"));

    // A document this program writes loads back unchanged, byte for byte when written again.
    ds::MemTable loaded;
    ASSERT_TRUE(store.load(loaded, folder_ + QStringLiteral("Assinatura_Relatorio_Saude.xml")));
    EXPECT_EQ(entidadeSignatures(loaded, QStringLiteral("0")), entidadeSignatures(saved, QStringLiteral("0")));
    // Comparing the written packets also covers the field definitions and any field that the
    // record comparison above does not look at.
    EXPECT_EQ(ds::writeDataPacket(loaded), ds::writeDataPacket(saved));

    saved.first();
    saved.edit();
    saved.setValue(QStringLiteral("NOME_ESQUERDA"), QStringLiteral("OUTRO"));
    saved.post();
    store.save(saved, path);
    EXPECT_EQ(rows(), 1) << "a save replaces the whole document";
    ASSERT_TRUE(store.load(loaded, path));
    EXPECT_EQ(loaded.asString(QStringLiteral("NOME_ESQUERDA")), QStringLiteral("OUTRO"));
}

TEST_F(XmlStoreDb, LocalCopyIsImportedOnceAndMovedAside)
{
    XmlStore store(att());
    const QString path = folder_ + kSignatureDocument;
    const QString moved = folder_ + QStringLiteral("_IMPORTADO_") + kSignatureDocument;
    // The local file is written before any call on the store for this path, and no document is
    // stored yet, so whatever exists finds must come from this copy.
    writeFile(path, ds::writeDataPacket(signatures(QStringLiteral("LOCAL UM"))));

    // The exists call does the work itself: it stores the local copy and renames the file. The two
    // file checks below see its side effects.
    EXPECT_TRUE(store.exists(path));
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_TRUE(QFile::exists(moved));

    // A second copy overwrites the stored one and stays, as the moved name is taken.
    writeFile(path, ds::writeDataPacket(signatures(QStringLiteral("LOCAL DOIS"))));
    ds::MemTable t;
    ASSERT_TRUE(store.load(t, path));
    EXPECT_EQ(t.asString(QStringLiteral("NOME_ESQUERDA")), QStringLiteral("LOCAL DOIS"));
    EXPECT_TRUE(QFile::exists(path));

    // A save moves a local copy aside without importing it: the saved set wins.
    QFile::remove(moved);
    // The file in the folder still holds LOCAL DOIS. Reading SALVO back afterwards proves that the
    // save did not import it on the way.
    ds::MemTable saved = signatures(QStringLiteral("SALVO"));
    store.save(saved, path);
    EXPECT_FALSE(QFile::exists(path));
    ASSERT_TRUE(store.load(t, path));
    EXPECT_EQ(t.asString(QStringLiteral("NOME_ESQUERDA")), QStringLiteral("SALVO"));

    // A bare name never looks at the working directory.
    EXPECT_TRUE(store.exists(kSignatureDocument));
}

// A local copy that is no data packet is not stored: the stored document stays, the
// copy is set aside as refused and one line says so, once.
TEST_F(XmlStoreDb, ABadLocalCopyIsNotImported)
{
    XmlStore store(att());
    QStringList avisos;
    // The callback keeps a reference to avisos, which collects each notice the store gives.
    store.setAviso([&](const QString& linha) { avisos << linha; });
    const QString path = folder_ + kSignatureDocument;
    ds::MemTable saved = signatures(QStringLiteral("GUARDADO"));
    // A good document is stored before the bad file appears, so there is something that a wrong
    // import would overwrite.
    store.save(saved, path);

    writeFile(path, "nao e XML");
    ds::MemTable t;
    // This first load meets the bad copy, sets it aside, gives the notice and still succeeds with
    // the stored document.
    ASSERT_TRUE(store.load(t, path));
    EXPECT_EQ(t.asString(QStringLiteral("NOME_ESQUERDA")), QStringLiteral("GUARDADO"));
    // The copy is no longer under its own name, so the second load has nothing to refuse and the
    // list keeps its single notice.
    ASSERT_TRUE(store.load(t, path));
    ASSERT_EQ(avisos.size(), 1) << avisos.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(avisos.front().contains(QStringLiteral("não foi importado"))) << avisos.front().toStdString();
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_TRUE(QFile::exists(refusedPath(path)));
    QFile::remove(refusedPath(path));
}

// A signature document as the Windows suite stored it: WIN1252 text with no encoding
// named, blanks after the declaration, required fields, SUBTYPE attributes, a bin.hex
// memo, character references with leading zeros, r8 and string.uni fields, RowState.
TEST_F(XmlStoreDb, DocumentsOfTheWindowsSuiteLoad)
{
    // The packet has PESO and OBS, which are not signature columns, and lacks the centre and right
    // blocks. Loading must take the fields from the document rather than from
    // defineSignatureFields.
    const QString packet = QStringLiteral(
        "<?xml version=\"1.0\" standalone=\"yes\"?>  \r\n<DATAPACKET Version=\"2.0\"><METADATA><FIELDS>"
        "<FIELD attrname=\"COD_EMPRESA\" fieldtype=\"string\" required=\"true\" WIDTH=\"6\"/>"
        "<FIELD attrname=\"FAZ_ESQUERDA\" fieldtype=\"boolean\"/>"
        "<FIELD attrname=\"NOME_ESQUERDA\" fieldtype=\"string\" SUBTYPE=\"FixedChar\" WIDTH=\"200\"/>"
        "<FIELD attrname=\"CARGO_ESQUERDA\" fieldtype=\"string.uni\" WIDTH=\"400\"/>"
        "<FIELD attrname=\"CPF_ESQUERDA\" fieldtype=\"string\" WIDTH=\"20\"/>"
        "<FIELD attrname=\"TIPO_ESQUERDA\" fieldtype=\"i4\"/>"
        "<FIELD attrname=\"PESO\" fieldtype=\"r8\"/>"
        "<FIELD attrname=\"OBS\" fieldtype=\"bin.hex\" SUBTYPE=\"Text\" WIDTH=\"1\"/>"
        "</FIELDS><PARAMS CHANGE_LOG=\"1 0 4\" LCID=\"1046\"/></METADATA><ROWDATA>"
        "<ROW RowState=\"4\" COD_EMPRESA=\"0\" FAZ_ESQUERDA=\"TRUE\" NOME_ESQUERDA=\"JOSÉ DA CONCEIÇÃO\" "
        "CARGO_ESQUERDA=\"SECRETÁRIO DE FINANÇAS\" CPF_ESQUERDA=\"123.456.789-00\" TIPO_ESQUERDA=\"5\" "
        "PESO=\"1.5E-1\" OBS=\"LINHA 1&#013;&#010;LINHA 2\"/>"
        "</ROWDATA></DATAPACKET>");
    // In this encoding an accented letter is a single byte, which is not valid UTF-8 on its own.
    // XML without a named encoding is read as UTF-8 by default, so the loader has to handle this
    // case itself.
    QStringEncoder win1252("windows-1252");
    XmlStore store(att());
    // The bytes are handed to write directly, because save would produce a packet in this
    // program's own form.
    store.write(kSignatureDocument, win1252.encode(packet));

    ds::MemTable t;
    ASSERT_TRUE(store.load(t, kSignatureDocument));
    ASSERT_EQ(t.recordCount(), 1);
    EXPECT_EQ(t.asString(QStringLiteral("NOME_ESQUERDA")), QStringLiteral("JOSÉ DA CONCEIÇÃO"));
    EXPECT_EQ(t.asString(QStringLiteral("CARGO_ESQUERDA")), QStringLiteral("SECRETÁRIO DE FINANÇAS"));
    EXPECT_EQ(t.asInt(QStringLiteral("TIPO_ESQUERDA")), 5);
    // 1.5E-1 in the packet is 0.15, so the exponent form has to be understood.
    EXPECT_DOUBLE_EQ(t.asDouble(QStringLiteral("PESO")), 0.15);
    // The references 013 and 010 are decimal in spite of the leading zero, and give a carriage
    // return and a line feed.
    EXPECT_EQ(t.asString(QStringLiteral("OBS")), QStringLiteral("LINHA 1\r\nLINHA 2"));
    // The stored record belongs to entity 0. It is found for entity 1 because without sharing the
    // first record is taken.
    const auto a = printedSignatures(t, QStringLiteral("1"), false);
    ASSERT_TRUE(a.has_value());
    EXPECT_TRUE(a->blocos[Esquerda].mostra);
    EXPECT_FALSE(a->blocos[Centro].mostra) << "a field the document lacks is a hidden block";

    // An empty ROWDATA is a document with no records.
    store.write(kSignatureDocument,
                "<?xml version=\"1.0\" standalone=\"yes\"?>  <DATAPACKET Version=\"2.0\"><METADATA><FIELDS>"
                "<FIELD attrname=\"COD_EMPRESA\" fieldtype=\"string\" WIDTH=\"6\"/></FIELDS><PARAMS/></METADATA>"
                "<ROWDATA></ROWDATA></DATAPACKET>");
    // The table still holds the record loaded above. A count of 0 shows that load replaces the
    // contents, and its true result that a document without records still counts as found.
    ASSERT_TRUE(store.load(t, kSignatureDocument));
    EXPECT_EQ(t.recordCount(), 0);
    EXPECT_FALSE(printedSignatures(t, QStringLiteral("1"), false).has_value());
}

TEST_F(XmlStoreDb, SuggestionsAndEntityListFromTabempresa)
{
    att().execute(QStringLiteral("DELETE FROM TABEMPRESA"));
    EXPECT_TRUE(entidadeItems(att()).isEmpty()) << "an empty entity table lists nothing, not even the consolidated";
    att().execute(
        QStringLiteral("INSERT INTO TABEMPRESA (PK_TABEMPRESA, EMPRESA, NOME, NOME_CONT, CARGO_CONTADOR, CPF_CONT) "
                       "VALUES (-1, '1', 'PREFEITURA', 'MARIA CONTADORA', 'CONTADORA', '987.654.321-00')"));
    // The consolidated item is put in front of the list and has no row in TABEMPRESA. It appears
    // as soon as the table has one entity.
    EXPECT_EQ(entidadeItems(att()), (QStringList{QStringLiteral("0 - CONSOLIDADO"), QStringLiteral("1 - PREFEITURA")}));
    // Role 2 is the accountant, filled from NOME_CONT, CARGO_CONTADOR and CPF_CONT of the entity's
    // row.
    const auto contador = suggestSignature(att(), QStringLiteral("1"), 2);
    ASSERT_TRUE(contador.has_value());
    EXPECT_EQ(contador->nome, QStringLiteral("MARIA CONTADORA"));
    EXPECT_EQ(contador->cargo, QStringLiteral("CONTADORA"));
    EXPECT_EQ(contador->cpf, QStringLiteral("987.654.321-00"));
    // Role 0 is the empty choice and suggests nothing, even for an entity that has an accountant.
    EXPECT_FALSE(suggestSignature(att(), QStringLiteral("1"), 0).has_value());
    EXPECT_FALSE(suggestSignature(att(), QStringLiteral("9"), 2).has_value());
    // Outside text reaches the query as a parameter.
    EXPECT_FALSE(suggestSignature(att(), QStringLiteral("1' OR '1'='1"), 2).has_value());
}

}  // namespace
