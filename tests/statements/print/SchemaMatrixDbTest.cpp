// Every statement on databases that differ from the suite's own schema only where the
// suite leaves things open (types, character set, other columns and tables), each
// variant one line of kVariants. The same journal is loaded on each and every output
// must equal the reference's (NUMERIC(15,2), VARCHAR, DATE, WIN1252) byte for byte.
//
// The journal is the printed statements' fixture (amounts listed in PrintFixture.cpp),
// plus, on every variant alike:
//   M1-M3 IPTU collected 0,10 + 0,20 + 0,30 on 31.03, the end day (at 18:28 where DATAE
//         is a TIMESTAMP): Quadro 1's IPTU collected 60.250,40 -> 60.251,00, the taxes
//         91.651,00, own revenues 97.685,56, the total 213.685,56; floating amounts must
//         not turn these into 0,6000000000000001.
//   an entry of no amount on 31.12 (at 18:28 where DATAE is a TIMESTAMP), after every
//         end date: no statement counts it, and the checks find it inside the year;
//   the client's name and address with accents (as every name column of the fixture);
//   on a shared database every row belongs to entity 1, and entity 2 holds a copy of
//   the journal and of the appropriation lines (with subfunction 128) that must count
//   nowhere.

#include "PrintFixture.h"
#include "RunProgram.h"
#include "SchemaVariant.h"
#include "TempDatabase.h"
#include "TestFiles.h"
#include "checks/Checks.h"
#include "checks/ChecksOutput.h"
#include "export/StatementExport.h"
#include "layouts/LayoutStore.h"
#include "publication/PortalPublication.h"
#include "publication/SignatureBlocks.h"
#include "publication/XmlStore.h"
#include "statements/StatementBuild.h"
#include "statements/StatementRegistry.h"
#include "statements/print/Layouts.h"
#include "statements/print/QuadroReport.h"
#include "trace/Trace.h"
#include "trace/TraceOutput.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStringEncoder>
#include <QUuid>

#include <gtest/gtest.h>

#include <map>
#include <memory>

using velmora::testing::freshDir;

using namespace velmora;
using velmora::statements::printtest::kFimMarco;
using velmora::statements::printtest::kInicio;
using velmora::testing::SchemaVariant;
using velmora::testing::TableForm;

namespace {

const SchemaVariant kReference{"Reference"};

// Each dimension against the reference, then combinations where faults meet.
const SchemaVariant kVariants[] = {
    {.name = "Numeric18_2", .amount = "NUMERIC(18,2)"},
    {.name = "Decimal18_4", .amount = "DECIMAL(18,4)"},
    {.name = "DoublePrecision", .amount = "DOUBLE PRECISION"},
    {.name = "CharCodes", .code = "CHAR"},
    {.name = "WideCharCodes", .code = "CHAR", .codeWidening = 7},
    {.name = "WideVarcharCodes", .codeWidening = 12},
    {.name = "TimestampEntryDate", .entryDate = "TIMESTAMP"},
    {.name = "SmallintIe", .ie = "SMALLINT"},
    {.name = "Utf8Database", .charset = "UTF8"},
    {.name = "NoneDatabase", .charset = "NONE"},
    {.name = "OnlyReadColumns", .form = TableForm::Minimal},
    {.name = "ExtraColumnsAndTables", .form = TableForm::Extra},
    {.name = "SharedDatabase", .shared = true},
    // Worst cases: many dimensions at once, with VARCHAR codes and a DATE, then with CHAR
    // codes or a TIMESTAMP entry date.
    {.name = "DoubleNoneVarcharSmallintExtra",
     .amount = "DOUBLE PRECISION",
     .codeWidening = 9,
     .ie = "SMALLINT",
     .charset = "NONE",
     .form = TableForm::Extra},
    {.name = "DecimalUtf8MinimalShared",
     .amount = "DECIMAL(18,4)",
     .codeWidening = 3,
     .charset = "UTF8",
     .form = TableForm::Minimal,
     .shared = true},
    {.name = "DoubleNoneVarcharTimestampExtra",
     .amount = "DOUBLE PRECISION",
     .codeWidening = 9,
     .entryDate = "TIMESTAMP",
     .ie = "SMALLINT",
     .charset = "NONE",
     .form = TableForm::Extra},
    {.name = "DecimalUtf8CharMinimalShared",
     .amount = "DECIMAL(18,4)",
     .code = "CHAR",
     .codeWidening = 3,
     .entryDate = "TIMESTAMP",
     .charset = "UTF8",
     .form = TableForm::Minimal,
     .shared = true},
};

const QString kCliente = QStringLiteral("PREFEITURA MUNICIPAL DE SÃO JOÃO DA AÇUDEIRA");
const QString kEndereco = QStringLiteral("PRAÇA DA CONCEIÇÃO, 10 - CENTRO - SÃO JOÃO DA AÇUDEIRA/SP");

fb::ConnectParams paramsOf(const QString& path, const QString& charset)
{
    fb::ConnectParams p;
    p.database = path;
    p.user = QStringLiteral("SYSDBA");
    p.password = QStringLiteral("embedded");
    p.charset = charset;
    return p;
}

QStringList tablesWithColumn(fb::Attachment& att, const QString& column)
{
    QStringList tables;
    for (const fb::Row& r :
         att.query(QStringLiteral("SELECT TRIM(F.RDB$RELATION_NAME) FROM RDB$RELATION_FIELDS F "
                                  "JOIN RDB$RELATIONS R ON R.RDB$RELATION_NAME = F.RDB$RELATION_NAME "
                                  "WHERE F.RDB$FIELD_NAME = ? AND R.RDB$VIEW_BLR IS NULL "
                                  "AND COALESCE(R.RDB$SYSTEM_FLAG, 0) = 0"),
                   {column}))
        tables << fb::toString(r.at(0));
    return tables;
}

// Signature settings as the Windows suite stored them (the stored-documents tests list
// the traits): WIN1252 bytes, no encoding named, the consolidated entity "0".
QByteArray windowsSignatures()
{
    const QString packet = QStringLiteral(
        "<?xml version=\"1.0\" standalone=\"yes\"?>  \r\n<DATAPACKET Version=\"2.0\"><METADATA><FIELDS>"
        "<FIELD attrname=\"COD_EMPRESA\" fieldtype=\"string\" required=\"true\" WIDTH=\"6\"/>"
        "<FIELD attrname=\"FAZ_ESQUERDA\" fieldtype=\"boolean\"/>"
        "<FIELD attrname=\"NOME_ESQUERDA\" fieldtype=\"string\" SUBTYPE=\"FixedChar\" WIDTH=\"200\"/>"
        "<FIELD attrname=\"CARGO_ESQUERDA\" fieldtype=\"string.uni\" WIDTH=\"400\"/>"
        "<FIELD attrname=\"CPF_ESQUERDA\" fieldtype=\"string\" WIDTH=\"20\"/>"
        "<FIELD attrname=\"TIPO_ESQUERDA\" fieldtype=\"i4\"/>"
        "</FIELDS><PARAMS CHANGE_LOG=\"1 0 4\" LCID=\"1046\"/></METADATA><ROWDATA>"
        "<ROW RowState=\"4\" COD_EMPRESA=\"0\" FAZ_ESQUERDA=\"TRUE\" NOME_ESQUERDA=\"JOSÉ DA CONCEIÇÃO\" "
        "CARGO_ESQUERDA=\"SECRETÁRIO DE FINANÇAS\" CPF_ESQUERDA=\"123.456.789-00\" TIPO_ESQUERDA=\"5\"/>"
        "</ROWDATA></DATAPACKET>");
    QStringEncoder win1252("windows-1252");
    return win1252.encode(packet);
}

// A template of the suite's own report designer: not our layout format.
const QByteArray kForeignTemplate = QByteArray("TPF0\x0bTppReport\x0appRelatorio\x0b") + QByteArray(64, '\x07');

// Loads the journal through a connection of character set WIN1252, as the suite's own
// programs write: into NONE columns go Windows-1252 bytes.
void loadJournal(fb::Attachment& att, const SchemaVariant& v)
{
    statements::printtest::loadFixture(att);
    att.execute(QStringLiteral("UPDATE CADCLI SET CLNT1 = ?, ENDERE = ?"), {kCliente, kEndereco});
    for (const char* cents : {"0.10", "0.20", "0.30"})
        att.execute(QStringLiteral("INSERT INTO CONDIA_TCE (DATAE, BALCO, IE, DEBIT, CREDI, CODRE) "
                                   "VALUES ('2025-03-31', '621200000', 1, 0, ?, '11125001')"),
                    {fb::Decimal::fromString(QLatin1String(cents))});
    att.execute(QStringLiteral("INSERT INTO TABEMPRESA (PK_TABEMPRESA, EMPRESA, NOME, NOME_AUTORID, CARGO_AUTORID, "
                               "NOME_CONT, CARGO_CONTADOR, CPF_CONT) VALUES (-1, 1, ?, ?, ?, ?, ?, ?)"),
                {kCliente, QStringLiteral("JOÃO CÂNDIDO ESTÊVÃO"), QStringLiteral("PREFEITO MUNICIPAL"),
                 QStringLiteral("MARIA DA CONCEIÇÃO"), QStringLiteral("CONTADORA - CRC SP-1/O-7"),
                 QStringLiteral("987.654.321-00")});
    att.execute(QStringLiteral("INSERT INTO CONDIA_TCE (DATAE, BALCO, IE, DEBIT, CREDI) "
                               "VALUES ('2025-12-31', '111111111', 1, 0, 0)"));
    if (QLatin1String(v.entryDate) == QLatin1String("TIMESTAMP"))
        att.execute(QStringLiteral("UPDATE CONDIA_TCE SET DATAE = DATAE + 0.77"));
    if (!v.shared)
        return;
    for (const QString& table : tablesWithColumn(att, QStringLiteral("DB")))
        att.execute(QStringLiteral("UPDATE %1 SET DB = 1").arg(table));
    att.execute(QStringLiteral("INSERT INTO CADCLI (DB, CLNT1, MEXER) VALUES (2, 'CAMARA MUNICIPAL', '2025')"));
    att.execute(QStringLiteral("INSERT INTO CONDIA_TCE (DB, DATAE, BALCO, IE, DEBIT, CREDI, CODRE, FONGRUPO, VINGRUPO, "
                               "VINCODIGO, FICHA_DES) SELECT 2, DATAE, BALCO, IE, DEBIT, CREDI, CODRE, FONGRUPO, "
                               "VINGRUPO, VINCODIGO, FICHA_DES FROM CONDIA_TCE WHERE DB = 1"));
    att.execute(QStringLiteral("INSERT INTO DESDIS (DB, FICHA, FUNCAO, SUBFUNCAO, CATEC, MODALIDADE) "
                               "SELECT 2, FICHA, FUNCAO, '128', CATEC, MODALIDADE FROM DESDIS WHERE DB = 1"));
}

// A variant's database file, removed with the holder.
class VariantDatabase {
public:
    explicit VariantDatabase(const SchemaVariant& v)
        : variant_(v), path_(velmora::testing::testTmpDir()
                             + QStringLiteral("/matrix-%1-%2.fdb")
                                   .arg(QLatin1String(v.name))
                                   .arg(QUuid::createUuid().toString(QUuid::Id128).left(8)))
    {
        fb::Attachment att = velmora::testing::createVariantDatabase(paramsOf(path_, QStringLiteral("WIN1252")), v);
        loadJournal(att, v);
    }
    ~VariantDatabase() { QFile::remove(path_); }
    VariantDatabase(const VariantDatabase&) = delete;
    VariantDatabase& operator=(const VariantDatabase&) = delete;

    const QString& path() const { return path_; }
    // As the programs connect.
    fb::Attachment open() const { return fb::Attachment::attach(paramsOf(path_, QStringLiteral("UTF8"))); }
    statements::Entidade entidade() const { return {variant_.shared, variant_.shared ? 1 : -1}; }
    QStringList entityArgs() const
    {
        return variant_.shared ? QStringList{QStringLiteral("--entidade"), QStringLiteral("1")} : QStringList{};
    }

private:
    SchemaVariant variant_;
    QString path_;
};

velmora::testing::ProgramRun runCli(const QStringList& args)
{
    return velmora::testing::runProgram(
        QStringLiteral(VELMORA_QUADROS_BIN), args,
        {{QStringLiteral("VELMORA_HOME"), freshDir(QStringLiteral("matrix-cli-home"))}});
}

QByteArray commandOutput(const QString& program, const QStringList& args)
{
    QProcess p;
    p.start(program, args);
    p.waitForFinished(120000);
    return p.readAllStandardOutput();
}

// The traced cells: a journal sum of each statement and Quadro 5's derived amounts.
const char* const kTracedCells[][2] = {
    {"1", "QUADRO1:4:ACUMULADO"}, {"2", "QUADRO2:2:ACUMULADO"},  {"3", "QUADRO3:1:EMPENHADO"},
    {"5", "QUADRO5B:1:VALOR2"},   {"5", "QUADRO5C:1:EMPENHADO"},
};

using Outputs = std::map<QString, QByteArray>;

QStringList pdfArgs(const VariantDatabase& db, const QString& quadro, const QString& dir)
{
    return QStringList{QStringLiteral("--banco"),  db.path(), QStringLiteral("--periodo"),   QStringLiteral("T1"),
                       QStringLiteral("--quadro"), quadro,    QStringLiteral("--formato"),   QStringLiteral("pdf"),
                       QStringLiteral("--saida"),  dir,       QStringLiteral("--silencioso")}
           + db.entityArgs();
}

// The printed text of each PDF in `dir`, keyed by its statement ("quadro3.pdf").
void readPdfs(Outputs& out, const QString& prefix, const QString& dir)
{
    static const QRegularExpression quadro(QStringLiteral("^(quadro\\d)"));
    for (const QString& file : QDir(dir).entryList(QDir::Files, QDir::Name))
        out[prefix + quadro.match(file).captured(1) + QStringLiteral(".pdf")] =
            commandOutput(QStringLiteral("pdftotext"),
                          {QStringLiteral("-layout"), dir + QLatin1Char('/') + file, QStringLiteral("-")});
}

// The preview's double click: the printed text's cell (print::dataCell) traced with
// the print's own inputs. Every amount cell of the first page of Quadros 1 and 3.
void traceDoubleClicks(const VariantDatabase& db, Outputs& out)
{
    for (int quadro : {1, 3}) {
        const statements::StatementDef& def = statements::statementDef(quadro);
        statements::QuadroReport module(def, paramsOf(db.path(), QStringLiteral("UTF8")));
        module.db = db.entidade().db;
        std::optional<report::Page> first;
        ASSERT_TRUE(statements::printtest::buildAndPrint(
            module, statements::printtest::requestUpTo(kFimMarco),
            [&first](const report::PagedDocument& doc, const report::PdfOptions&) { first = doc.page(0); }));
        ASSERT_TRUE(first);
        QByteArray traced;
        for (const report::Primitive* text : first->texts()) {
            const auto cell = statements::print::dataCell(def, module.report().layoutTemplate(), *text);
            if (!cell)
                continue;
            const trace::Celula celula{cell->table, cell->row + 1, cell->field};
            try {
                trace::checkCell(quadro, celula);
            } catch (const Error&) {
                continue;  // a code or a name
            }
            const trace::Rastreio r = trace::traceCell(module.connection(), quadro, module.quadroParams(), celula);
            EXPECT_TRUE(r.confere) << celula.texto().toStdString();
            traced += (celula.texto() + QLatin1Char(' ') + text->text + QLatin1Char(' ')
                       + trace::valorBr(r.valorCalculado) + QLatin1Char('\n'))
                          .toUtf8();
        }
        EXPECT_FALSE(traced.isEmpty()) << quadro;
        out[QStringLiteral("duplo clique quadro%1").arg(quadro)] = traced;
    }
}

// Everything the statements give out for T1 2025: built in this process in every export
// format and unit, the checks and traces, and the command line's JSON and PDF text.
Outputs outputsOf(const VariantDatabase& db)
{
    Outputs out;
    {
        fb::Attachment att = db.open();
        for (int divisor : {1, 1000}) {
            std::vector<statements::StatementTables> built;
            std::vector<exporting::StatementOutput> outputs;
            for (const statements::StatementDef& def : statements::statementRegistry()) {
                statements::QuadroParams params;
                params.dataInicio = kInicio;
                params.dataFim = kFimMarco;
                params.divisor = divisor;
                params.entidade = db.entidade();
                built.push_back(statements::buildStatement(att, def, params));
            }
            for (size_t i = 0; i < built.size(); ++i) {
                const statements::StatementDef& def = statements::statementRegistry().at(i);
                exporting::StatementOutput o{def.numero, def.titles, kInicio, kFimMarco, divisor, {}};
                for (const QString& name : def.tableNames)
                    o.tables.push_back({name, &built[i].table(name)});
                outputs.push_back(o);
                const QString stem = QStringLiteral("quadro%1-%2").arg(def.numero).arg(divisor);
                out[stem + QStringLiteral(".txt")] = exporting::toText(o).toUtf8();
                out[stem + QStringLiteral(".csv")] = exporting::toCsv(o);
            }
            out[QStringLiteral("quadros-%1.json").arg(divisor)] = exporting::toJson(outputs);
            const QString xlsx = freshDir(QStringLiteral("matrix-xlsx")) + QStringLiteral("/q.xlsx");
            exporting::writeXlsx(outputs, xlsx);
            out[QStringLiteral("quadros-%1.xlsx sheets").arg(divisor)] =
                commandOutput(QStringLiteral("unzip"), {QStringLiteral("-p"), xlsx, QStringLiteral("xl/worksheets/*"),
                                                        QStringLiteral("xl/sharedStrings.xml")});
        }
        checks::Pedido pedido{kInicio, kFimMarco, 1, 2025, db.entidade()};
        out[QStringLiteral("criticas.json")] = checks::comoJson(checks::executaCriticas(att, pedido));
        for (const auto& [quadro, cell] : kTracedCells) {
            statements::QuadroParams params;
            params.dataInicio = kInicio;
            params.dataFim = kFimMarco;
            params.entidade = db.entidade();
            trace::Rastreio r =
                trace::traceCell(att, QByteArray(quadro).toInt(), params, trace::parseCell(QString::fromLatin1(cell)));
            EXPECT_TRUE(r.confere) << cell;
            for (trace::Lancamento& l : r.lancamentos)
                l.entidade.reset();  // what a shared database adds: its entity number
            out[QStringLiteral("rastreio %1").arg(QLatin1String(cell))] = trace::comoJson(r);
        }
    }

    traceDoubleClicks(db, out);

    const QStringList common = QStringList{QStringLiteral("--banco"),   db.path(),
                                           QStringLiteral("--periodo"), QStringLiteral("T1"),
                                           QStringLiteral("--quadro"),  QStringLiteral("todos")}
                               + db.entityArgs();
    const auto json = runCli(common + QStringList{QStringLiteral("--formato"), QStringLiteral("json")});
    EXPECT_EQ(json.status, 0) << json.err.toStdString();
    out[QStringLiteral("cli json")] = json.out.toUtf8();

    const auto rastrear = runCli(common.mid(0, 4) + db.entityArgs()
                                 + QStringList{QStringLiteral("--quadro"), QStringLiteral("5"),
                                               QStringLiteral("--rastrear"), QStringLiteral("QUADRO5C:1:EMPENHADO"),
                                               QStringLiteral("--formato"), QStringLiteral("json")});
    EXPECT_EQ(rastrear.status, 0) << rastrear.err.toStdString();
    // A shared database adds each entry's entity number; the rest must be the same.
    static const QRegularExpression entityField(QStringLiteral("\\n *\"entidade\": [^\\n]*"));
    out[QStringLiteral("cli rastrear")] = QString(rastrear.out).remove(entityField).toUtf8();
    return out;
}

// The first line where two outputs part, for a failure message that says where.
std::string firstDifference(const QByteArray& want, const QByteArray& got)
{
    const QList<QByteArray> a = want.split('\n');
    const QList<QByteArray> b = got.split('\n');
    for (qsizetype i = 0; i < std::max(a.size(), b.size()); ++i) {
        const QByteArray x = i < a.size() ? a[i] : QByteArray("(end)");
        const QByteArray y = i < b.size() ? b[i] : QByteArray("(end)");
        if (x != y)
            return QStringLiteral("line %1\n  reference: %2\n  variant:   %3")
                .arg(i + 1)
                .arg(QString::fromUtf8(x), QString::fromUtf8(y))
                .toStdString();
    }
    return {};
}

// The suite's other features on the variant: signature settings the Windows suite
// stored, the entity list and suggested signers, our own stored layout, the portal's
// row written and replaced, and the prints that use them.
void addFeatures(const VariantDatabase& db, Outputs& out)
{
    const int entity = db.entidade().compartilhada ? 1 : -1;
    {
        fb::Attachment att = db.open();
        publication::XmlStore(att).write(publication::kSignatureDocument, windowsSignatures());
        out[QStringLiteral("entidades")] = publication::entidadeItems(att).join(QLatin1Char('\n')).toUtf8();
        for (int papel = 0; papel < int(publication::signatureRoles().size()); ++papel) {
            const auto b = publication::suggestSignature(att, QStringLiteral("1"), papel);
            out[QStringLiteral("sugestao %1").arg(papel)] =
                b ? (b->nome + QLatin1Char('|') + b->cargo + QLatin1Char('|') + b->cpf).toUtf8() : QByteArray("-");
        }
        const statements::StatementDef& q3 = statements::statementDef(3);
        layouts::LayoutStore(att, {statements::print::layoutForm(3), statements::print::kLayoutComponent, entity})
            .insertAsDefault(QStringLiteral("QUADRO 3 - SAÚDE"), statements::print::builtIn(q3).save());

        publication::PortalDocument d{QStringLiteral("2025"),
                                      QStringLiteral("1"),
                                      QStringLiteral("PRESTACAO"),
                                      QStringLiteral("RELPRESTACAO"),
                                      QStringLiteral("QUADRO 3_SAÚDE"),
                                      QStringLiteral("QUADRO 3"),
                                      statements::printtest::kReferencePeriodT1,
                                      QStringLiteral("Anexos da Saúde - Audesp"),
                                      QByteArray("%PDF-primeira"),
                                      kInicio,
                                      kFimMarco};
        publication::storeTranspWeb(att, d, entity, {});
        d.pdf = QByteArray("%PDF-segunda");
        publication::storeTranspWeb(att, d, entity, {});
        QByteArray portal;
        for (const fb::Row& r : att.query(QStringLiteral("SELECT EXERCICIO, ENTIDADE, CODIGOREL, RELATORIO, PERIODO, "
                                                         "ITEM, PDF FROM TAB_TRANSP_WEB")))
            for (const fb::Value& v : r.values)
                portal +=
                    (std::holds_alternative<fb::Binary>(v) ? std::get<fb::Binary>(v).bytes : fb::toString(v).toUtf8())
                    + '|';
        out[QStringLiteral("portal")] = portal;
    }
    const QString dir = freshDir(QStringLiteral("matrix-pdf"));
    const auto pdf = runCli(pdfArgs(db, QStringLiteral("todos"), dir));
    EXPECT_EQ(pdf.status, 0) << pdf.err.toStdString();
    readPdfs(out, QStringLiteral("cli "), dir);
}

// Outputs, then the features (which write to the database), then the printed PDFs.
Outputs everythingOf(const VariantDatabase& db)
{
    Outputs out = outputsOf(db);
    addFeatures(db, out);
    return out;
}

const Outputs& referenceOutputs()
{
    static const Outputs reference = [] {
        VariantDatabase db(kReference);
        return everythingOf(db);
    }();
    return reference;
}

// Templates of the suite's own designer stored beside ours, one the default of Quadro 5.
void storeForeignTemplates(const VariantDatabase& db)
{
    fb::Attachment att = db.open();
    int codigo = 900;
    for (const auto& [quadro, padrao] : {std::pair{5, "S"}, std::pair{1, "N"}})
        att.execute(QStringLiteral("INSERT INTO RB_RELATORIOS (PK_RB_RELATORIOS, PASTA, CODIGO, NOME, TAMANHO, TIPO, "
                                   "MODIFICADO, LAYOUT, FORMULARIO, COMPONENTE, PADRAO) "
                                   "VALUES (-1, 0, ?, ?, ?, 1, '2019-05-02 10:00:00', ?, ?, ?, ?)"),
                    {std::int32_t(++codigo), QStringLiteral("MODELO ANTIGO DO ANEXO %1").arg(quadro),
                     std::int32_t(kForeignTemplate.size()), fb::Binary{kForeignTemplate},
                     statements::print::layoutForm(quadro), statements::print::kLayoutComponent,
                     QString::fromLatin1(padrao)});
    if (db.entidade().compartilhada)
        att.execute(QStringLiteral("UPDATE RB_RELATORIOS SET DB = 1"));
}

void expectSame(const Outputs& want, const Outputs& got)
{
    for (const auto& [name, bytes] : want) {
        SCOPED_TRACE(name.toStdString());
        const auto it = got.find(name);
        if (it == got.end()) {
            ADD_FAILURE() << "missing";
            continue;
        }
        EXPECT_TRUE(it->second == bytes) << firstDifference(bytes, it->second);
    }
    EXPECT_EQ(got.size(), want.size());
}

class SchemaMatrix : public ::testing::TestWithParam<SchemaVariant> {};

TEST_P(SchemaMatrix, EveryOutputEqualsTheReference)
{
    VariantDatabase db(GetParam());
    expectSame(referenceOutputs(), everythingOf(db));
}

// A stored template another program made is not ours: the print goes on with the
// built-in layout and says so once.
class ForeignTemplates : public ::testing::TestWithParam<SchemaVariant> {};

TEST_P(ForeignTemplates, DoNotStopThePrint)
{
    VariantDatabase db(GetParam());
    const QString before = freshDir(QStringLiteral("matrix-own"));
    ASSERT_EQ(runCli(pdfArgs(db, QStringLiteral("5"), before)).status, 0);
    storeForeignTemplates(db);
    const QString after = freshDir(QStringLiteral("matrix-foreign"));
    const auto r = runCli(pdfArgs(db, QStringLiteral("5"), after));
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(QStringLiteral("MODELO ANTIGO DO ANEXO 5"))) << r.err.toStdString();
    Outputs want, got;
    readPdfs(want, {}, before);
    readPdfs(got, {}, after);
    expectSame(want, got);
}

INSTANTIATE_TEST_SUITE_P(Variants, SchemaMatrix, ::testing::ValuesIn(kVariants),
                         [](const ::testing::TestParamInfo<SchemaVariant>& info) {
                             return std::string(info.param.name);
                         });

// RB_RELATORIOS differs only with the character set, the shared form and other objects.
std::vector<SchemaVariant> templateVariants()
{
    std::vector<SchemaVariant> chosen{kReference};
    for (const SchemaVariant& v : kVariants) {
        const bool sameColumns = QLatin1String(v.amount) == QLatin1String(kReference.amount)
                                 && QLatin1String(v.code) == QLatin1String(kReference.code) && v.codeWidening == 0
                                 && QLatin1String(v.entryDate) == QLatin1String(kReference.entryDate)
                                 && QLatin1String(v.ie) == QLatin1String(kReference.ie);
        if (sameColumns
            && (QLatin1String(v.charset) != QLatin1String("WIN1252") || v.shared || v.form == TableForm::Extra))
            chosen.push_back(v);
    }
    return chosen;
}

INSTANTIATE_TEST_SUITE_P(Variants, ForeignTemplates, ::testing::ValuesIn(templateVariants()),
                         [](const ::testing::TestParamInfo<SchemaVariant>& info) {
                             return std::string(info.param.name);
                         });

// The reference itself holds the fixture's amounts, so equal outputs are right ones.
TEST(SchemaMatrixReference, HoldsTheFixtureAmounts)
{
    const Outputs& ref = referenceOutputs();
    const QString q1 = QString::fromUtf8(ref.at(QStringLiteral("quadro1-1.txt")));
    for (const char* amount : {"60.251,00", "91.651,00", "97.685,56", "213.685,56"})
        EXPECT_TRUE(q1.contains(QLatin1String(amount))) << amount << "\n" << q1.toStdString();
    const QString q3 = QString::fromUtf8(ref.at(QStringLiteral("cli quadro3.pdf")));
    EXPECT_TRUE(q3.contains(QStringLiteral("162.000,00"))) << "E1, E2, E4, E6 paid";
    EXPECT_TRUE(q3.contains(QStringLiteral("ATENÇÃO BÁSICA")));
    EXPECT_TRUE(q3.contains(kCliente));

    const Outputs& features = ref;
    for (int quadro : {1, 2, 3, 5}) {
        const QString text = QString::fromUtf8(features.at(QStringLiteral("cli quadro%1.pdf").arg(quadro)));
        EXPECT_TRUE(text.contains(QStringLiteral("JOSÉ DA CONCEIÇÃO"))) << quadro;
        EXPECT_TRUE(text.contains(QStringLiteral("SECRETÁRIO DE FINANÇAS"))) << quadro;
    }
    EXPECT_TRUE(features.at(QStringLiteral("entidades")).contains(kCliente.toUtf8()));
    EXPECT_TRUE(features.at(QStringLiteral("portal")).endsWith("%PDF-segunda|"));
}

}  // namespace
