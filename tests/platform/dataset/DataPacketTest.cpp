#include "platform/dataset/DataPacket.h"

#include <QStringEncoder>

#include <gtest/gtest.h>

namespace velmora::ds {
namespace {

MemTable everyTypeTable()
{
    MemTable t;
    t.addField({"NOME", FieldType::String, 30, true});
    t.addField({"QTD", FieldType::Int32});
    t.addField({"PK_GRANDE", FieldType::Int64});
    t.addField({"VALOR", FieldType::Double});
    t.addField({"ATIVO", FieldType::Boolean});
    t.addField({"DIA", FieldType::Date});
    t.addField({"MOMENTO", FieldType::DateTime});
    t.addField({"FOTO", FieldType::Blob});
    t.addField({"OBS", FieldType::Memo});
    t.createDataSet();
    t.appendRecord({QStringLiteral("Conceição <\"Ltda\"> & Cia"), -2147483647 - 1, qlonglong(9007199254740993LL), 0.1,
                    true, QDate(2025, 1, 31), QDateTime(QDate(2025, 1, 31), QTime(14, 5, 1, 123)),
                    QByteArray("\x00\x01\xff<&>\"", 7), QStringLiteral("linha 1\r\nlinha 2\ttab ç€")});
    t.appendRecord({QStringLiteral("só nulos")});
    t.appendRecord({QStringLiteral("negativos"), 2147483647, qlonglong(-1), -1234.56, false, QDate(1899, 12, 30),
                    QDateTime(QDate(2000, 2, 29), QTime(0, 0)), QByteArray("x"), QStringLiteral("'aspas'")});
    t.mergeChangeLog();
    return t;
}

void expectSameContent(const MemTable& a, const MemTable& b)
{
    ASSERT_EQ(a.fieldCount(), b.fieldCount());
    for (int i = 0; i < a.fieldCount(); ++i) {
        const FieldDef& fa = a.fields()[static_cast<size_t>(i)];
        const FieldDef& fb = b.fields()[static_cast<size_t>(i)];
        EXPECT_EQ(fa.name, fb.name);
        EXPECT_EQ(fa.type, fb.type) << fa.name.toStdString();
        EXPECT_EQ(fa.size, fb.size) << fa.name.toStdString();
        EXPECT_EQ(fa.required, fb.required) << fa.name.toStdString();
    }
    const std::vector<Change> ra = a.allRecords();
    const std::vector<Change> rb = b.allRecords();
    ASSERT_EQ(ra.size(), rb.size());
    for (size_t r = 0; r < ra.size(); ++r) {
        EXPECT_EQ(ra[r].state, rb[r].state) << "row " << r;
        EXPECT_EQ(ra[r].oldValues, rb[r].oldValues) << "row " << r;
        EXPECT_EQ(ra[r].newValues, rb[r].newValues) << "row " << r;
    }
}

TEST(DataPacket, RoundTripOfEveryType)
{
    const MemTable source = everyTypeTable();
    const QByteArray xml = writeDataPacket(source);
    MemTable back;
    readDataPacket(back, xml);
    expectSameContent(source, back);
    EXPECT_EQ(back.state(), MemTable::State::Browse);
    EXPECT_EQ(back.recNo(), 1);
    EXPECT_EQ(back.changeCount(), 0);
}

TEST(DataPacket, WritesTheLayoutOfTheWindowsSuite)
{
    const QString xml = QString::fromUtf8(writeDataPacket(everyTypeTable()));
    const QStringList expected = {
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>",
        "<DATAPACKET Version=\"2.0\"><METADATA><FIELDS>",
        "<FIELD attrname=\"NOME\" fieldtype=\"string\" required=\"true\" WIDTH=\"30\"/>",
        "<FIELD attrname=\"QTD\" fieldtype=\"i4\"/>",
        "<FIELD attrname=\"PK_GRANDE\" fieldtype=\"i8\"/>",
        "<FIELD attrname=\"VALOR\" fieldtype=\"r8\"/>",
        "<FIELD attrname=\"ATIVO\" fieldtype=\"boolean\"/>",
        "<FIELD attrname=\"DIA\" fieldtype=\"date\"/>",
        "<FIELD attrname=\"MOMENTO\" fieldtype=\"dateTime\"/>",
        "<FIELD attrname=\"FOTO\" fieldtype=\"bin.hex\" SUBTYPE=\"Binary\"/>",
        "<FIELD attrname=\"OBS\" fieldtype=\"bin.hex\" SUBTYPE=\"Text\"/>",
        "</FIELDS><PARAMS/></METADATA><ROWDATA>",
        "NOME=\"Conceição &lt;&quot;Ltda&quot;&gt; &amp; Cia\"",
        "QTD=\"-2147483648\"",
        "PK_GRANDE=\"9007199254740993\"",
        "VALOR=\"0.1\"",
        "ATIVO=\"TRUE\"",
        "DIA=\"20250131\"",
        "MOMENTO=\"20250131T14:05:01123\"",
        "FOTO=\"AAH/PCY+Ig==\"",
        "<ROW NOME=\"só nulos\"/>",
        "ATIVO=\"FALSE\"",
        "</ROWDATA></DATAPACKET>",
    };
    for (const QString& piece : expected)
        EXPECT_TRUE(xml.contains(piece)) << piece.toStdString() << "\nin\n" << xml.toStdString();
    EXPECT_FALSE(xml.contains("RowState")) << "a merged table writes plain rows";
}

TEST(DataPacket, PendingChangesTravelWithTheirRowStates)
{
    MemTable t = everyTypeTable();
    t.appendRecord({QStringLiteral("novo"), 7});
    ASSERT_TRUE(t.locate("NOME", {QStringLiteral("só nulos")}));
    t.edit();
    t.setValue("QTD", 5);
    t.post();
    ASSERT_TRUE(t.locate("NOME", {QStringLiteral("negativos")}));
    t.remove();

    const QByteArray xml = writeDataPacket(t);
    EXPECT_TRUE(xml.contains("<ROW RowState=\"1\" NOME=\"só nulos\"/><ROW RowState=\"8\" QTD=\"5\"/>"))
        << xml.toStdString();
    EXPECT_TRUE(xml.contains("<ROW RowState=\"4\" NOME=\"novo\" QTD=\"7\"/>"));
    EXPECT_TRUE(xml.contains("<ROW RowState=\"2\" NOME=\"negativos\""));

    MemTable back;
    readDataPacket(back, xml);
    expectSameContent(t, back);
    EXPECT_EQ(back.recordCount(), 3);
    const std::vector<Change> log = back.changes();
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log[0].state, RowState::Modified);
    EXPECT_EQ(log[1].state, RowState::Inserted);
    EXPECT_EQ(log[2].state, RowState::Deleted);
    back.cancelUpdates();
    EXPECT_EQ(back.recordCount(), 3);
    EXPECT_TRUE(back.locate("NOME", {QStringLiteral("negativos")}));
}

// The signature settings document as the Windows suite stores it: string, boolean
// and i4 fields, text in the Windows code page or as character references.
QByteArray windowsSignaturePacket(const QString& declaration, bool asReferences)
{
    QString rows = QStringLiteral(
        "<ROW COD_EMPRESA=\"0\" FAZ_ESQUERDA=\"TRUE\" NOME_ESQUERDA=\"JOSÉ DA CONCEIÇÃO\" "
        "CARGO_ESQUERDA=\"PREFEITO &amp; GESTOR &lt;SAÚDE&gt;\" CPF_ESQUERDA=\"123.456.789-00\" "
        "FAZ_CENTRO=\"FALSE\" NOME_DIREITA=\"MÁRCIA &quot;TESOUREIRA&quot; €\" CARGO_DIREITA=\"SECRETÁRIO DE "
        "FINANÇAS\" "
        "TIPO_ESQUERDA=\"1\" TIPO_CENTRO=\"0\" TIPO_DIREITA=\"5\" FAZ_DIREITA=\"TRUE\"/>"
        "<ROW COD_EMPRESA=\"3\" FAZ_ESQUERDA=\"FALSE\" FAZ_CENTRO=\"TRUE\" NOME_CENTRO=\"ANA\" TIPO_CENTRO=\"2\" "
        "FAZ_DIREITA=\"FALSE\" CODLO=\"\"/>");
    if (asReferences) {
        QString escaped;
        for (QChar ch : rows) {
            if (ch == QChar(0x20AC))
                escaped += QStringLiteral("&#128;");  // the euro sign as its Windows byte
            else if (ch.unicode() > 127)
                escaped += QStringLiteral("&#%1;").arg(ch.unicode());
            else
                escaped += ch;
        }
        rows = escaped;
    }
    const QString text = declaration
                         + QStringLiteral("  <DATAPACKET Version=\"2.0\"><METADATA><FIELDS>"
                                          "<FIELD attrname=\"COD_EMPRESA\" fieldtype=\"string\" WIDTH=\"6\"/>"
                                          "<FIELD attrname=\"FAZ_ESQUERDA\" fieldtype=\"boolean\"/>"
                                          "<FIELD attrname=\"NOME_ESQUERDA\" fieldtype=\"string\" WIDTH=\"200\"/>"
                                          "<FIELD attrname=\"CARGO_ESQUERDA\" fieldtype=\"string\" WIDTH=\"200\"/>"
                                          "<FIELD attrname=\"CPF_ESQUERDA\" fieldtype=\"string\" WIDTH=\"20\"/>"
                                          "<FIELD attrname=\"FAZ_CENTRO\" fieldtype=\"boolean\"/>"
                                          "<FIELD attrname=\"NOME_CENTRO\" fieldtype=\"string\" WIDTH=\"200\"/>"
                                          "<FIELD attrname=\"CARGO_CENTRO\" fieldtype=\"string\" WIDTH=\"200\"/>"
                                          "<FIELD attrname=\"CPF_CENTRO\" fieldtype=\"string\" WIDTH=\"20\"/>"
                                          "<FIELD attrname=\"NOME_DIREITA\" fieldtype=\"string\" WIDTH=\"200\"/>"
                                          "<FIELD attrname=\"CARGO_DIREITA\" fieldtype=\"string\" WIDTH=\"200\"/>"
                                          "<FIELD attrname=\"CPF_DIREITA\" fieldtype=\"string\" WIDTH=\"20\"/>"
                                          "<FIELD attrname=\"TIPO_ESQUERDA\" fieldtype=\"i4\"/>"
                                          "<FIELD attrname=\"TIPO_CENTRO\" fieldtype=\"i4\"/>"
                                          "<FIELD attrname=\"TIPO_DIREITA\" fieldtype=\"i4\"/>"
                                          "<FIELD attrname=\"FAZ_DIREITA\" fieldtype=\"boolean\"/>"
                                          "<FIELD attrname=\"CODLO\" fieldtype=\"string\" WIDTH=\"6\"/>"
                                          "</FIELDS><PARAMS/></METADATA><ROWDATA>")
                         + rows + QStringLiteral("</ROWDATA></DATAPACKET>\r\n");
    if (declaration.contains("UTF-8"))
        return text.toUtf8();
    QStringEncoder win1252("windows-1252");
    return win1252.encode(text);
}

TEST(DataPacket, LoadsThePacketOfTheWindowsSuite)
{
    struct Case {
        const char* label;
        QString declaration;
        bool asReferences;
    };
    const std::vector<Case> cases = {
        {"Windows code page without encoding", "<?xml version=\"1.0\" standalone=\"yes\"?>", false},
        {"Windows code page declared", "<?xml version=\"1.0\" encoding=\"windows-1252\" standalone=\"yes\"?>", false},
        {"character references", "<?xml version=\"1.0\" standalone=\"yes\"?>", true},
        {"UTF-8", "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        MemTable t;
        readDataPacket(t, windowsSignaturePacket(c.declaration, c.asReferences));
        ASSERT_EQ(t.fieldCount(), 17);
        EXPECT_EQ(t.fieldDef("NOME_ESQUERDA").size, 200);
        EXPECT_EQ(t.fieldDef("TIPO_CENTRO").type, FieldType::Int32);
        EXPECT_EQ(t.fieldDef("FAZ_DIREITA").type, FieldType::Boolean);
        ASSERT_EQ(t.recordCount(), 2);
        EXPECT_EQ(t.recNo(), 1);

        ASSERT_TRUE(t.locate("COD_EMPRESA;CODLO", {"0", QVariant()}));
        EXPECT_EQ(t.value("FAZ_ESQUERDA"), QVariant(true));
        EXPECT_EQ(t.asString("NOME_ESQUERDA"), QStringLiteral("JOSÉ DA CONCEIÇÃO"));
        EXPECT_EQ(t.asString("CARGO_ESQUERDA"), QStringLiteral("PREFEITO & GESTOR <SAÚDE>"));
        EXPECT_EQ(t.asString("NOME_DIREITA"), QStringLiteral("MÁRCIA \"TESOUREIRA\" €"));
        EXPECT_EQ(t.asString("CARGO_DIREITA"), QStringLiteral("SECRETÁRIO DE FINANÇAS"));
        EXPECT_EQ(t.value("FAZ_CENTRO"), QVariant(false));
        EXPECT_TRUE(t.isNull("NOME_CENTRO"));
        EXPECT_EQ(t.value("TIPO_DIREITA"), QVariant(5));

        ASSERT_TRUE(t.locate("COD_EMPRESA", {"3"}));
        EXPECT_EQ(t.asString("NOME_CENTRO"), "ANA");
        EXPECT_EQ(t.value("TIPO_CENTRO"), QVariant(2));
        EXPECT_TRUE(t.isNull("TIPO_ESQUERDA"));
        EXPECT_EQ(t.changeCount(), 0);
    }
}

TEST(DataPacket, ReadsTheOtherTypeNamesAndDateTimeForms)
{
    const QByteArray xml =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?><DATAPACKET Version=\"2.0\"><METADATA><FIELDS>"
        "<FIELD attrname=\"U\" fieldtype=\"string.uni\" WIDTH=\"10\"/>"
        "<FIELD attrname=\"S\" fieldtype=\"i2\"/>"
        "<FIELD attrname=\"M\" fieldtype=\"r8\" SUBTYPE=\"Money\"/>"
        "<FIELD attrname=\"F\" fieldtype=\"fixed\" DECIMALS=\"2\" WIDTH=\"15\"/>"
        "<FIELD attrname=\"T1\" fieldtype=\"dateTime\"/>"
        "<FIELD attrname=\"T2\" fieldtype=\"dateTime\"/>"
        "<FIELD attrname=\"T3\" fieldtype=\"SQLdateTime\"/>"
        "<FIELD attrname=\"W\" fieldtype=\"bin.hex\" SUBTYPE=\"WideText\"/>"
        "<FIELD attrname=\"G\" fieldtype=\"bin.hex\" SUBTYPE=\"Graphics\"/>"
        "<FIELD attrname=\"R\" fieldtype=\"bin.hex\" SUBTYPE=\"Text\"/>"
        "</FIELDS><PARAMS LCID=\"1046\"/></METADATA><ROWDATA>"
        "<ROW U=\"ação\" S=\"-3\" M=\"10.5\" F=\"1234.56\" T1=\"20250131T14:05:01\" T2=\"20250131T14:05:0100\" "
        "T3=\"20250131T14:05:01500\" W=\"a&#13;&#10;b\" G=\"AQI=\" R=\"x\r\ny\"/>"
        "</ROWDATA></DATAPACKET>";
    MemTable t;
    readDataPacket(t, xml);
    EXPECT_EQ(t.fieldDef("U").type, FieldType::String);
    EXPECT_EQ(t.asString("U"), QStringLiteral("ação"));
    EXPECT_EQ(t.value("S"), QVariant(-3));
    EXPECT_DOUBLE_EQ(t.asDouble("M"), 10.5);
    EXPECT_DOUBLE_EQ(t.asDouble("F"), 1234.56);
    EXPECT_EQ(t.value("T1").toDateTime(), QDateTime(QDate(2025, 1, 31), QTime(14, 5, 1)));
    EXPECT_EQ(t.value("T2").toDateTime(), QDateTime(QDate(2025, 1, 31), QTime(14, 5, 1)));
    EXPECT_EQ(t.value("T3").toDateTime(), QDateTime(QDate(2025, 1, 31), QTime(14, 5, 1, 500)));
    EXPECT_EQ(t.fieldDef("W").type, FieldType::Memo);
    EXPECT_EQ(t.asString("W"), QStringLiteral("a\r\nb"));
    EXPECT_EQ(t.fieldDef("G").type, FieldType::Blob);
    EXPECT_EQ(t.value("G").toByteArray(), QByteArray("\x01\x02"));
    EXPECT_EQ(t.asString("R"), QStringLiteral("x\r\ny")) << "a raw line break is kept";
}

// One text field of the given packet type and WIDTH, holding `value`.
QByteArray textFieldPacket(const char* fieldtype, int width, const QString& value)
{
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"
                          "<DATAPACKET Version=\"2.0\"><METADATA><FIELDS>"
                          "<FIELD attrname=\"NOME\" fieldtype=\"%1\" WIDTH=\"%2\"/>"
                          "</FIELDS><PARAMS/></METADATA><ROWDATA><ROW NOME=\"%3\"/></ROWDATA></DATAPACKET>")
        .arg(QLatin1String(fieldtype))
        .arg(width)
        .arg(value)
        .toUtf8();
}

TEST(DataPacket, WideTextWidthCountsUtf16Bytes)
{
    struct Case {
        const char* fieldtype;
        int width;
        int size;
    };
    const std::vector<Case> cases = {
        {"string", 40, 40},
        {"string.uni", 40, 20},
        {"string.uni", 2, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.fieldtype) + " " + std::to_string(c.width));
        const QString fits(c.size, QChar(u'ç'));
        MemTable t;
        readDataPacket(t, textFieldPacket(c.fieldtype, c.width, fits));
        EXPECT_EQ(t.fieldDef("NOME").size, c.size);
        EXPECT_EQ(t.asString("NOME"), fits);
    }
}

TEST(DataPacket, FixedPointValuesStayExact)
{
    // 22 significant digits: more than a double holds.
    const QByteArray fields = "<FIELD attrname=\"ID\" fieldtype=\"i4\"/>"
                              "<FIELD attrname=\"SALDO\" fieldtype=\"fixed\" DECIMALS=\"2\" WIDTH=\"24\"/>"
                              "<FIELD attrname=\"TAXA\" fieldtype=\"fixedFMT\" DECIMALS=\"4\" WIDTH=\"22\"/>";
    const QByteArray rows = "<ROW ID=\"1\" SALDO=\"12345678901234567890.13\" TAXA=\"-123456789012345678.9012\"/>"
                            "<ROW ID=\"2\" SALDO=\"12345678901234567890.12\" TAXA=\"0.5\"/>"
                            "<ROW ID=\"3\" SALDO=\"-0.01\"/>";
    const QByteArray xml = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"
                           "<DATAPACKET Version=\"2.0\"><METADATA><FIELDS>"
                           + fields + "</FIELDS><PARAMS/></METADATA><ROWDATA>" + rows + "</ROWDATA></DATAPACKET>";
    MemTable t;
    readDataPacket(t, xml);
    ASSERT_TRUE(t.locate("ID", {1}));
    EXPECT_EQ(t.asString("SALDO"), "12345678901234567890.13");
    EXPECT_EQ(t.asString("TAXA"), "-123456789012345678.9012");

    // Ordered by the exact value, not by a rounded one.
    t.setIndexFieldNames("SALDO");
    t.first();
    EXPECT_EQ(t.value("ID"), QVariant(3));
    t.next();
    EXPECT_EQ(t.value("ID"), QVariant(2));
    t.next();
    EXPECT_EQ(t.value("ID"), QVariant(1));

    const QByteArray back = writeDataPacket(t);
    EXPECT_TRUE(back.contains(fields)) << back.toStdString();
    EXPECT_TRUE(back.contains(rows)) << back.toStdString();
}

// One text field holding the raw bytes `value`, after `prolog` (BOM and declaration).
QByteArray rawTextPacket(const QByteArray& prolog, const QByteArray& value)
{
    return prolog
           + "<DATAPACKET Version=\"2.0\"><METADATA><FIELDS><FIELD attrname=\"NOME\" fieldtype=\"string\" "
             "WIDTH=\"20\"/>"
             "</FIELDS><PARAMS/></METADATA><ROWDATA><ROW NOME=\""
           + value + "\"/></ROWDATA></DATAPACKET>";
}

TEST(DataPacket, TextEncodingFollowsTheDeclarationAndTheWindowsDefault)
{
    // "Ã§Ã£o" in the Windows code page: bytes that also make valid UTF-8 ("ção").
    const QByteArray bytes = "\xC3\xA7\xC3\xA3o";
    const QString asWindows = QStringLiteral("Ã§Ã£o");
    const QString asUtf8 = QStringLiteral("ção");
    struct Case {
        const char* label;
        QByteArray prolog;
        QString expected;
    };
    const std::vector<Case> cases = {
        {"no encoding named", "<?xml version=\"1.0\" standalone=\"yes\"?>", asWindows},
        {"no declaration", "", asWindows},
        {"UTF-8", "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>", asUtf8},
        {"utf8", "<?xml version=\"1.0\" encoding=\"utf8\"?>", asUtf8},
        {"byte order mark", "\xEF\xBB\xBF<?xml version=\"1.0\" standalone=\"yes\"?>", asUtf8},
        {"windows-1252", "<?xml version=\"1.0\" encoding=\"windows-1252\"?>", asWindows},
        {"WIN1252", "<?xml version=\"1.0\" encoding=\"WIN1252\"?>", asWindows},
        {"Win-1252", "<?xml version=\"1.0\" encoding=\"Win-1252\"?>", asWindows},
        {"cp1252", "<?xml version=\"1.0\" encoding=\"cp1252\"?>", asWindows},
        {"x-cp1252", "<?xml version=\"1.0\" encoding='x-cp1252'?>", asWindows},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        MemTable t;
        try {
            readDataPacket(t, rawTextPacket(c.prolog, bytes));
        } catch (const DataSetError& e) {
            ADD_FAILURE() << e.message().toStdString();
            continue;
        }
        EXPECT_EQ(t.asString("NOME"), c.expected);
    }
}

TEST(DataPacket, EmptyMemoIsEmptyTextNotNull)
{
    const QByteArray xml =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?><DATAPACKET Version=\"2.0\"><METADATA><FIELDS>"
        "<FIELD attrname=\"ID\" fieldtype=\"i4\"/><FIELD attrname=\"OBS\" fieldtype=\"bin.hex\" SUBTYPE=\"Text\"/>"
        "</FIELDS><PARAMS/></METADATA><ROWDATA><ROW ID=\"1\" OBS=\"\"/><ROW ID=\"2\"/></ROWDATA></DATAPACKET>";
    MemTable t;
    readDataPacket(t, xml);
    ASSERT_TRUE(t.locate("ID", {1}));
    EXPECT_FALSE(t.isNull("OBS"));
    EXPECT_EQ(t.value("OBS"), QVariant(QString()));
    ASSERT_TRUE(t.locate("ID", {2}));
    EXPECT_TRUE(t.isNull("OBS"));

    const QByteArray back = writeDataPacket(t);
    EXPECT_TRUE(back.contains("<ROW ID=\"1\" OBS=\"\"/><ROW ID=\"2\"/>")) << back.toStdString();
}

TEST(DataPacket, BadPacketsAreRefusedAndLeaveTheTableAsItWas)
{
    const QByteArray head =
        "<?xml version=\"1.0\" standalone=\"yes\"?><DATAPACKET Version=\"2.0\"><METADATA><FIELDS>"
        "<FIELD attrname=\"ID\" fieldtype=\"i4\"/><FIELD attrname=\"NOME\" fieldtype=\"string\" WIDTH=\"20\"/>"
        "</FIELDS><PARAMS/></METADATA><ROWDATA>";
    const QByteArray tail = "</ROWDATA></DATAPACKET>";
    struct Case {
        const char* label;
        QByteArray xml;
        QString messagePart;
    };
    const std::vector<Case> cases = {
        {"empty", "", "não é um XML válido"},
        {"not XML", "ID;NOME\n1;Ana\n", "não é um XML válido"},
        {"cut short", head + "<ROW ID=\"1\"", "não é um XML válido"},
        {"wrong root", "<?xml version=\"1.0\"?><PACOTE Version=\"2.0\"/>", "\"PACOTE\""},
        {"no field list", "<DATAPACKET Version=\"2.0\"><ROWDATA/></DATAPACKET>", "METADATA/FIELDS"},
        {"no fields", "<DATAPACKET Version=\"2.0\"><METADATA><FIELDS/></METADATA></DATAPACKET>", "nenhum campo"},
        {"unknown field type",
         "<DATAPACKET Version=\"2.0\"><METADATA><FIELDS><FIELD attrname=\"X\" fieldtype=\"money\"/></FIELDS>"
         "</METADATA><ROWDATA/></DATAPACKET>",
         "tipo desconhecido: \"money\""},
        {"field without name",
         "<DATAPACKET Version=\"2.0\"><METADATA><FIELDS><FIELD fieldtype=\"i4\"/></FIELDS></METADATA></DATAPACKET>",
         "não tem nome"},
        {"field twice",
         "<DATAPACKET Version=\"2.0\"><METADATA><FIELDS><FIELD attrname=\"X\" fieldtype=\"i4\"/>"
         "<FIELD attrname=\"x\" fieldtype=\"i4\"/></FIELDS></METADATA></DATAPACKET>",
         "duas vezes"},
        {"row naming an unknown field", head + "<ROW ID=\"1\"/><ROW ID=\"2\" CIDADE=\"X\"/>" + tail,
         "linha 2 do pacote de dados tem o campo desconhecido \"CIDADE\""},
        {"integer that is not", head + "<ROW ID=\"12a\"/>" + tail, "Valor inválido \"12a\" para o campo ID na linha 1"},
        {"text longer than its width", head + "<ROW ID=\"1\" NOME=\"" + QByteArray(21, 'x') + "\"/>" + tail,
         "campo NOME na linha 1 do pacote de dados tem 21 caracteres"},
        {"wide text longer than its width", textFieldPacket("string.uni", 40, QString(21, QChar(u'ç'))),
         "campo NOME na linha 1 do pacote de dados tem 21 caracteres"},
        {"bad row state", head + "<ROW RowState=\"x\" ID=\"1\"/>" + tail, "RowState inválido"},
        {"change without original", head + "<ROW RowState=\"8\" ID=\"1\"/>" + tail, "sem o original"},
        {"change of a deleted row",
         head + "<ROW RowState=\"3\" ID=\"1\" NOME=\"Ana\"/><ROW RowState=\"8\" NOME=\"Bia\"/>" + tail,
         "linha 2 do pacote de dados altera um registro excluído"},
        {"Windows bytes declared as UTF-8",
         rawTextPacket("<?xml version=\"1.0\" encoding=\"UTF-8\"?>", "S\xC3O PAULO \xC7"),
         "bytes inválidos para a codificação \"UTF-8\""},
        {"unknown encoding", "<?xml version=\"1.0\" encoding=\"klingon-9\"?><DATAPACKET/>", "codificação desconhecida"},
    };

    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        MemTable t;
        t.addField({"CODIGO", FieldType::Int32});
        t.createDataSet();
        t.appendRecord({1});
        t.appendRecord({2});
        t.setIndexFieldNames("CODIGO");
        t.last();
        auto clone = t.cloneCursor();
        const QByteArray before = writeDataPacket(t);
        try {
            readDataPacket(t, c.xml);
            ADD_FAILURE() << "packet accepted";
        } catch (const DataSetError& e) {
            EXPECT_TRUE(e.message().contains(c.messagePart)) << e.message().toStdString();
        }
        EXPECT_EQ(writeDataPacket(t), before);
        EXPECT_EQ(t.recordCount(), 2);
        EXPECT_EQ(t.recNo(), 2);
        EXPECT_EQ(t.indexFieldNames(), "CODIGO");
        EXPECT_EQ(clone->fieldCount(), 1);
    }
}

TEST(DataPacket, LoadingReplacesTheContentSeenByClones)
{
    MemTable t;
    t.addField({"A", FieldType::Int32});
    t.createDataSet();
    t.appendRecord({1});
    auto clone = t.cloneCursor();
    readDataPacket(t, writeDataPacket(everyTypeTable()));
    EXPECT_EQ(clone->fieldCount(), 9);
    EXPECT_EQ(clone->recordCount(), 3);
}

}  // namespace
}  // namespace velmora::ds
