// The fixture of the printed statements. Every journal row names what it makes; the
// amounts the statements print, up to 31/03/2025 in R$ 1:
//
// Quadro 1 (revenue base)
//   11125001 IPTU           initial 120.000,00  updated 120.000,00  collected 60.250,40   (R1a, R1b, R1c)
//   1114511101 ISS          initial  80.000,00  updated  86.500,00  collected 31.400,00   (R2a, R2b, R2c)
//     IMPOSTOS (row 3)              200.000,00           206.500,00            91.650,40
//   11125003 IPTU debt                                               collected  4.800,00   (R3)
//   11125002 IPTU interest                                           collected  1.234,56   (R4)
//     PROPRIOS (row 2)              200.000,00           206.500,00            97.684,96
//   1711511101 FPM          initial 300.000,00  updated 300.000,00  collected 76.000,00   (R5a, R5b less deduction R5c)
//   17215001 ICMS           initial 150.000,00  updated 150.000,00  collected 40.000,00   (R6a, R6b)
//     TRANSFERÊNCIAS (row 30)        450.000,00           450.000,00           116.000,00
//     TOTAL DE RECEITAS (row 50)     650.000,00           656.500,00           213.684,96
//   R7 is collected after the end date and R8 carries IE 33: neither counts.
//
// Quadro 2 (revenues linked to health), row group RECEITAS VINCULADAS
//   source 02 / 312 000   17235001  forecast 40.000,00  collected 10.000,00 less deduction 1.000,00 (L1a-c)
//   source 05 / 300 001   17135001  forecast 80.000,00  collected 21.000,00 (L2a, L2b)
//   source 05 / 301 002   17135001                      collected  9.500,50 (L3)
//   row group APLICAÇÕES FINANCEIRAS
//   source 05 / 301 002   13210011                      collected    250,75 (L4)
//
// Quadro 3 (function 10), typical subfunctions (301, 302, 122), atypical 128
//   E1 301 3.3.90.39.00 01/310  initial 200.000,00 updated 200.000,00 committed 150.000,00 liquidated 100.000,00 paid 80.000,00
//   E2 301 3.1.90.01.01 01/310  initial  50.000,00 updated  50.000,00 committed, liquidated, paid 40.000,00 (retirement)
//   E3 302 3.3.90.30.00 05/300/001 initial 30.000,00 updated 36.000,00 committed 12.000,00
//   E4 122 3.1.90.11.00 01/310  initial  90.000,00 updated  90.000,00 committed, liquidated, paid 20.000,00
//   E6 128 3.3.90.39.00 01/310  initial  30.000,00 updated  30.000,00 committed, liquidated, paid 22.000,00 (atypical)
//
//   typical totals 370.000,00 / 376.000,00 / 222.000,00 / 160.000,00 / 140.000,00 (E1-E4),
//   TOTAL with E6 400.000,00 / 406.000,00 / 244.000,00 / 182.000,00 / 162.000,00
//
// Quadro 5 reads the Quadro 1 base (A: own 206.500,00 / 97.684,96, federal 300.000,00 /
// 76.000,00, state 150.000,00 / 40.000,00; B: 15 % of 656.500,00 and 213.684,96 =
// 98.475,00 and 32.052,74) and the Quadro 3 rows of own resources (source 01):
// appropriation 320.000,00 (E1, E4, E6: a retirement classification such as E2's is left
// out), committed 232.000,00, liquidated 182.000,00, paid 162.000,00 (E1, E2, E4, E6);
// E2 is deducted as retirement (40.000,00), leaving 192.000,00 / 142.000,00 / 122.000,00.
// Percentages: appropriation of 656.500,00, the rest of 213.684,96.

#include "PrintFixture.h"

#include "suitedb/SuiteDatabase.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>

#include <cstdint>
#include <vector>

namespace velmora::statements::printtest {

namespace {

const QDate kJan2(2025, 1, 2);
const QDate kFeb10(2025, 2, 10);
const QDate kMar14(2025, 3, 14);
const QDate kMar20(2025, 3, 20);
const QDate kApr1(2025, 4, 1);

struct Receita {
    const char* what;
    QDate datae;
    const char* balco;
    int ie;
    const char* debit;
    const char* credi;
    const char* codre;
    const char* fongrupo = nullptr;
    const char* vingrupo = nullptr;
    const char* vincodigo = nullptr;
};

const std::vector<Receita> kReceitas = {
    // Quadro 1, taxes (row 4)
    {"R1a IPTU initial forecast 120.000,00", kJan2, "521110101", 1, "120000.00", "0", "11125001"},
    {"R1b IPTU collected 45.000,00", kFeb10, "621200000", 1, "0", "45000.00", "11125001"},
    {"R1c IPTU collected 15.250,40", kMar14, "621200000", 1, "0", "15250.40", "11125001"},
    {"R2a ISS initial forecast 80.000,00", kJan2, "521110101", 1, "80000.00", "0", "1114511101"},
    {"R2b ISS forecast change +6.500,00 (updated only)", kJan2, "521210101", 1, "6500.00", "0", "1114511101"},
    {"R2c ISS collected 31.400,00", kFeb10, "621200000", 1, "0", "31400.00", "1114511101"},
    // tax debt (row 11) and interest (row 21)
    {"R3 IPTU debt collected 4.800,00", kFeb10, "621200000", 1, "0", "4800.00", "11125003"},
    {"R4 IPTU interest collected 1.234,56", kFeb10, "621200000", 1, "0", "1234.56", "11125002"},
    // federal (row 32) and state (row 41) transfers
    {"R5a FPM initial forecast 300.000,00", kJan2, "521110101", 1, "300000.00", "0", "1711511101"},
    {"R5b FPM collected 95.000,00", kFeb10, "621200000", 1, "0", "95000.00", "1711511101"},
    {"R5c FPM deduction 19.000,00", kFeb10, "621300000", 1, "0", "19000.00", "1711511101"},
    {"R6a ICMS initial forecast 150.000,00", kJan2, "521110101", 1, "150000.00", "0", "17215001"},
    {"R6b ICMS collected 40.000,00", kMar14, "621200000", 1, "0", "40000.00", "17215001"},
    {"R7 IPTU collected after the end date: nowhere", kApr1, "621200000", 1, "0", "77777.00", "11125001"},
    {"R8 IPTU collected with IE 33: nowhere", kFeb10, "621200000", 33, "0", "88888.00", "11125001"},
    // Quadro 2, linked revenues
    {"L1a state health transfer forecast 40.000,00", kJan2, "521110101", 1, "40000.00", "0", "17235001", "02", "312",
     "000"},
    {"L1b state health transfer collected 10.000,00", kFeb10, "621200000", 1, "0", "10000.00", "17235001", "02", "312",
     "000"},
    {"L1c state health transfer deduction 1.000,00", kFeb10, "621300000", 1, "0", "1000.00", "17235001", "02", "312",
     "000"},
    {"L2a SUS forecast 80.000,00", kJan2, "521110101", 1, "80000.00", "0", "17135001", "05", "300", "001"},
    {"L2b SUS collected 21.000,00", kMar14, "621200000", 1, "0", "21000.00", "17135001", "05", "300", "001"},
    {"L3 SUS primary care collected 9.500,50", kMar14, "621200000", 1, "0", "9500.50", "17135001", "05", "301", "002"},
    {"L4 earnings of the primary care account 250,75", kMar14, "621200000", 1, "0", "250.75", "13210011", "05", "301",
     "002"},
};

struct Ficha {
    int ficha;
    const char* subfuncao;
    const char* catec;
};

const std::vector<Ficha> kFichas = {
    {1, "301", "3.3.90.39.00"},  // E1
    {2, "301", "3.1.90.01.01"},  // E2
    {3, "302", "3.3.90.30.00"},  // E3
    {4, "122", "3.1.90.11.00"},  // E4
    {6, "128", "3.3.90.39.00"},  // E6
};

struct Despesa {
    const char* what;
    QDate datae;
    const char* balco;
    const char* debit;
    const char* credi;
    int ficha;
    const char* fongrupo = "01";
    const char* vingrupo = "310";
    const char* vincodigo = "000";
};

// Committed, liquidated and paid the same amount: the three stages of the ledger.
std::vector<Despesa> executa(const char* what, const char* valor, int ficha)
{
    return {{what, kFeb10, "622130100", "0", valor, ficha},
            {what, kFeb10, "622130100", valor, "0", ficha},
            {what, kFeb10, "622130300", "0", valor, ficha},
            {what, kMar20, "622130300", valor, "0", ficha},
            {what, kMar20, "622130400", "0", valor, ficha}};
}

std::vector<Despesa> despesas()
{
    std::vector<Despesa> rows = {
        {"E1 initial and updated 200.000,00", kJan2, "522110100", "200000.00", "0", 1},
        {"E1 committed 150.000,00", kFeb10, "622130100", "0", "150000.00", 1},
        {"E1 liquidation leaves 'to liquidate'", kFeb10, "622130100", "100000.00", "0", 1},
        {"E1 liquidated 100.000,00", kFeb10, "622130300", "0", "100000.00", 1},
        {"E1 payment leaves 'liquidated'", kMar20, "622130300", "80000.00", "0", 1},
        {"E1 paid 80.000,00", kMar20, "622130400", "0", "80000.00", 1},
        {"E2 initial and updated 50.000,00", kJan2, "522110100", "50000.00", "0", 2},
        {"E3 initial and updated 30.000,00", kJan2, "522110100", "30000.00", "0", 3, "05", "300", "001"},
        {"E3 supplementary credit 6.000,00 (updated only)", kFeb10, "522120100", "6000.00", "0", 3, "05", "300", "001"},
        {"E3 committed 12.000,00", kMar20, "622130100", "0", "12000.00", 3, "05", "300", "001"},
        {"E4 initial and updated 90.000,00", kJan2, "522110100", "90000.00", "0", 4},
        {"E6 initial and updated 30.000,00", kJan2, "522110100", "30000.00", "0", 6},
    };
    for (const auto& block : {executa("E2 40.000,00 committed, liquidated, paid", "40000.00", 2),
                              executa("E4 20.000,00 committed, liquidated, paid", "20000.00", 4),
                              executa("E6 22.000,00 committed, liquidated, paid", "22000.00", 6)})
        rows.insert(rows.end(), block.begin(), block.end());
    return rows;
}

fb::Value textOrNull(const char* text)
{
    if (!text || !*text)
        return {};
    return QString::fromUtf8(text);
}

QByteArray logoPng()
{
    QImage image(60, 60, QImage::Format_ARGB32);
    image.fill(QColor(20, 60, 140));
    QPainter p(&image);
    p.fillRect(QRect(24, 10, 12, 40), Qt::white);
    p.fillRect(QRect(10, 24, 40, 12), Qt::white);
    p.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

}  // namespace

void loadFixture(fb::Attachment& att)
{
    for (const char* table : {"CONDIA_TCE", "RECTAB", "FONGRUPO", "VINCODIGO", "DESDIS", "DESPES", "TABCATEC",
                              "TABSUBFUNCAO", "CADCLI", "LOGO"})
        att.execute(QStringLiteral("DELETE FROM ") + QLatin1String(table));

    att.execute(QStringLiteral("INSERT INTO CADCLI (CLNT1, ENDERE, CGC, MEXER) VALUES (?, ?, ?, ?)"),
                fb::Params{kEntidade, QStringLiteral("RUA DAS FLORES, 10 - CENTRO - VALE DO TESTE/SP"),
                           QStringLiteral("11.222.333/0001-44"), QStringLiteral("2025")});
    att.execute(QStringLiteral("INSERT INTO LOGO (LOGO, MOSTRA) VALUES (?, 'S')"), fb::Params{fb::Binary{logoPng()}});

    for (const auto& [code, name] :
         std::vector<std::pair<const char*, const char*>>{{"01", "TESOURO"},
                                                          {"02", "TRANSFERÊNCIAS E CONVÊNIOS ESTADUAIS-VINCULADOS"},
                                                          {"05", "TRANSFERÊNCIAS E CONVÊNIOS FEDERAIS-VINCULADOS"}})
        att.execute(QStringLiteral("INSERT INTO FONGRUPO (FONGRUPO, FONGRUPODESC) VALUES (?, ?)"),
                    fb::Params{QString::fromUtf8(code), QString::fromUtf8(name)});
    for (const auto& [grupo, codigo, name] : std::vector<std::tuple<const char*, const char*, const char*>>{
             {"300", "001", "SAÚDE - GERAL"},
             {"301", "002", "SAÚDE - ATENÇÃO PRIMÁRIA"},
             {"310", "000", "SAÚDE - RECURSOS PRÓPRIOS"},
             {"312", "000", "SAÚDE - TRANSFERÊNCIAS ESTADUAIS"}})
        att.execute(QStringLiteral("INSERT INTO VINCODIGO (VINGRUPO, VINCODIGO, VINCODIGONOME) VALUES (?, ?, ?)"),
                    fb::Params{QString::fromUtf8(grupo), QString::fromUtf8(codigo), QString::fromUtf8(name)});
    // Revenue names: RECTAB.CODRENUMERO holds the 10 digits of the dotted code, the
    // journal's 8-digit code padded with zeros.
    for (const auto& [codre, numero, name] : std::vector<std::tuple<const char*, const char*, const char*>>{
             {"1713.50.01.00.00", "1713500100", "TRANSFERÊNCIAS DO SUS - BLOCO DE MANUTENÇÃO"},
             {"1723.50.01.00.00", "1723500100", "TRANSFERÊNCIAS DO ESTADO - SAÚDE"},
             {"1321.00.11.00.00", "1321001100", "REMUNERAÇÃO DE DEPÓSITOS BANCÁRIOS"}})
        att.execute(QStringLiteral("INSERT INTO RECTAB (CODRE, CODRENUMERO, NOMRE) VALUES (?, ?, ?)"),
                    fb::Params{QString::fromUtf8(codre), QString::fromUtf8(numero), QString::fromUtf8(name)});

    for (const auto& [code, name] :
         std::vector<std::pair<const char*, const char*>>{{"122", "ADMINISTRAÇÃO GERAL"},
                                                          {"128", "FORMAÇÃO DE RECURSOS HUMANOS"},
                                                          {"301", "ATENÇÃO BÁSICA"},
                                                          {"302", "ASSISTÊNCIA HOSPITALAR E AMBULATORIAL"}})
        att.execute(QStringLiteral("INSERT INTO TABSUBFUNCAO (SUBFUNCAO, FUNCAO, NOME) VALUES (?, '10', ?)"),
                    fb::Params{QString::fromUtf8(code), QString::fromUtf8(name)});
    for (const auto& [code, name] : std::vector<std::pair<const char*, const char*>>{
             {"3.1.90.01.01", "APOSENTADORIAS DO RPPS"},
             {"3.1.90.11.00", "VENCIMENTOS E VANTAGENS FIXAS - PESSOAL CIVIL"},
             {"3.3.90.30.00", "MATERIAL DE CONSUMO"},
             {"3.3.90.39.00", "OUTROS SERVIÇOS DE TERCEIROS - PESSOA JURÍDICA"}})
        att.execute(QStringLiteral("INSERT INTO TABCATEC (CATEC, NOME) VALUES (?, ?)"),
                    fb::Params{QString::fromUtf8(code), QString::fromUtf8(name)});
    for (const Ficha& f : kFichas)
        att.execute(QStringLiteral("INSERT INTO DESDIS (FICHA, FUNCAO, SUBFUNCAO, CATEC, MODALIDADE) "
                                   "VALUES (?, '10', ?, ?, '90')"),
                    fb::Params{std::int32_t(f.ficha), QString::fromUtf8(f.subfuncao), QString::fromUtf8(f.catec)});

    for (const Receita& r : kReceitas)
        att.execute(QStringLiteral("INSERT INTO CONDIA_TCE (DATAE, BALCO, IE, DEBIT, CREDI, CODRE, FONGRUPO, "
                                   "VINGRUPO, VINCODIGO) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                    fb::Params{r.datae, QString::fromLatin1(r.balco), std::int32_t(r.ie),
                               fb::Decimal::fromString(QLatin1String(r.debit)),
                               fb::Decimal::fromString(QLatin1String(r.credi)), textOrNull(r.codre),
                               textOrNull(r.fongrupo), textOrNull(r.vingrupo), textOrNull(r.vincodigo)});
    for (const Despesa& d : despesas())
        att.execute(QStringLiteral("INSERT INTO CONDIA_TCE (DATAE, BALCO, IE, DEBIT, CREDI, FONGRUPO, VINGRUPO, "
                                   "VINCODIGO, FICHA_DES) VALUES (?, ?, 1, ?, ?, ?, ?, ?, ?)"),
                    fb::Params{d.datae, QString::fromLatin1(d.balco), fb::Decimal::fromString(QLatin1String(d.debit)),
                               fb::Decimal::fromString(QLatin1String(d.credi)), textOrNull(d.fongrupo),
                               textOrNull(d.vingrupo), textOrNull(d.vincodigo), std::int32_t(d.ficha)});
}

void prepareDatabase(fb::Attachment& att)
{
    suitedb::applySchema(att);
    loadFixture(att);
}

PrintDatabase& PrintDatabase::instance()
{
    static PrintDatabase db;
    return db;
}

PrintDatabase::PrintDatabase() : db_(std::make_unique<velmora::testing::TempDatabase>(QStringLiteral("print")))
{
    prepareDatabase(db_->att());
}

}  // namespace velmora::statements::printtest
