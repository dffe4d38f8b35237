// Two entities in one shared database: each statement keeps to the asked entity's
// journal, names and appropriation lines, and the consolidated build takes both.
//
// Entity 1 (DB 1):
//   R1 11130311 collected 500,000.00 on 10.01 and 100,000.00 on 10.02 (after 31.01)
//   E1 ficha 1 (function 10, subfunction 301) committed 100,000.00 on 20.01
// Entity 2 (DB 2), nothing after January:
//   R1 11130311 collected 300,000.00 on 10.01
//   ficha 1 of entity 2 is education (function 12): its 70,000.00 is in no Quadro 3;
//   joined to entity 1's ficha 1 it would count as health
//   E2 ficha 2 (function 10, subfunction 302) committed 40,000.00 on 20.01
// Up to 31.01: entity 1 500,000 / 100,000; entity 2 300,000 / 40,000;
// consolidated 800,000 / 140,000. 15 % of the collected: 75,000, 45,000, 120,000.
#include "TempDatabase.h"
#include "platform/firebird/Firebird.h"
#include "statements/StatementBuild.h"
#include "statements/StatementRegistry.h"
#include "suitedb/SuiteDatabase.h"
#include "trace/Trace.h"

#include <gtest/gtest.h>

#include <cstdint>

using namespace velmora;
using namespace velmora::statements;

namespace {

class SharedDatabase {
public:
    static SharedDatabase& instance()
    {
        static SharedDatabase db;
        return db;
    }
    fb::Attachment& att() { return db_.att(); }

private:
    SharedDatabase() : db_(QStringLiteral("entidades"))
    {
        suitedb::SchemaOptions options;
        options.sharedDatabase = true;
        suitedb::applySchema(att(), options);
        struct Lancamento {
            int db;
            QDate data;
            const char* balco;
            const char* credi;
            const char* codre;
            int ficha;
        };
        const Lancamento lancamentos[] = {
            {1, QDate(2025, 1, 10), "621200000", "500000.00", "11130311", 0},
            {1, QDate(2025, 2, 10), "621200000", "100000.00", "11130311", 0},
            {1, QDate(2025, 1, 20), "622130100", "100000.00", nullptr, 1},
            {2, QDate(2025, 1, 10), "621200000", "300000.00", "11130311", 0},
            {2, QDate(2025, 1, 20), "622130100", "70000.00", nullptr, 1},
            {2, QDate(2025, 1, 20), "622130100", "40000.00", nullptr, 2},
        };
        for (const Lancamento& l : lancamentos)
            att().execute(QStringLiteral("INSERT INTO CONDIA_TCE (DB, DATAE, BALCO, IE, DEBIT, CREDI, CODRE, FONGRUPO, "
                                         "VINGRUPO, VINCODIGO, FICHA_DES) VALUES (?, ?, ?, 0, 0, ?, ?, '01', '310', "
                                         "'000', ?)"),
                          fb::Params{std::int32_t(l.db), l.data, QString::fromLatin1(l.balco),
                                     fb::Decimal::fromString(QLatin1String(l.credi)),
                                     l.codre ? fb::Value(QString::fromLatin1(l.codre)) : fb::Value(),
                                     l.ficha ? fb::Value(std::int32_t(l.ficha)) : fb::Value()});
        const char* fichas = "INSERT INTO DESDIS (DB, FICHA, FUNCAO, SUBFUNCAO, CATEC, MODALIDADE) VALUES ";
        att().execute(QLatin1String(fichas) + QStringLiteral("(1, 1, '10', '301', '3.3.90.39.00', '90')"));
        att().execute(QLatin1String(fichas) + QStringLiteral("(2, 1, '12', '361', '3.3.90.39.00', '90')"));
        att().execute(QLatin1String(fichas) + QStringLiteral("(2, 2, '10', '302', '3.3.90.39.00', '90')"));
        const char* nomes = "INSERT INTO RECTAB (DB, CODRE, CODRENUMERO, NOMRE) VALUES ";
        att().execute(QLatin1String(nomes) + QStringLiteral("(1, '1113.03.11.00', '1113031100', 'IPTU UM')"));
        att().execute(QLatin1String(nomes) + QStringLiteral("(2, '1113.03.11.00', '1113031100', 'IPTU DOIS')"));
        att().execute(QStringLiteral("INSERT INTO FONGRUPO (FONGRUPO, FONGRUPODESC) VALUES ('01', 'TESOURO')"));
    }
    velmora::testing::TempDatabase db_;
};

QuadroParams params(const Entidade& entidade, QDate fim = QDate(2025, 1, 31), JournalPath path = JournalPath::OneScan)
{
    QuadroParams p;
    p.path = path;
    p.dataInicio = QDate(2025, 1, 1);
    p.dataFim = fim;
    p.entidade = entidade;
    return p;
}

double soma(const StatementTables& t, const char* tabela, const char* campo, int seq = -1)
{
    ds::MemTable& m = t.table(QString::fromLatin1(tabela));
    if (seq >= 0)
        m.setFilter([seq](const ds::RecordView& r) { return r.value(QStringLiteral("SEQ")).toInt() == seq; });
    const double s = m.sum(QString::fromLatin1(campo));
    m.clearFilter();
    return s;
}

struct Caso {
    const char* quem;
    Entidade entidade;
    double arrecadado;  // Quadro 1 row 2
    double empenhado;   // Quadro 3
    double minimo;      // Quadro 5 B
    const char* nome;   // the revenue name in Quadro 1
};

const Caso kCasos[] = {
    {"entity 1", {true, 1}, 500000, 100000, 75000, "IPTU UM"},
    {"entity 2", {true, 2}, 300000, 40000, 45000, "IPTU DOIS"},
    {"consolidated", {true, -1}, 800000, 140000, 120000, nullptr},
};

TEST(EntidadesDb, EachEntityItsOwnRowsAndTheConsolidatedBoth)
{
    auto& att = SharedDatabase::instance().att();
    for (const JournalPath path : {JournalPath::OneScan, JournalPath::Literal})
        for (const Caso& caso : kCasos) {
            SCOPED_TRACE(caso.quem);
            SCOPED_TRACE(path == JournalPath::OneScan ? "one scan" : "literal queries");
            const QDate fim(2025, 1, 31);
            const StatementTables q1 = buildStatement(att, statementDef(1), params(caso.entidade, fim, path));
            EXPECT_DOUBLE_EQ(soma(q1, "QUADRO1", "ACUMULADO", 4), caso.arrecadado);
            if (caso.nome) {
                ds::MemTable& m = q1.table(QStringLiteral("QUADRO1"));
                ASSERT_TRUE(m.locate(QStringLiteral("SEQ"), {4}));
                EXPECT_TRUE(m.asString(QStringLiteral("TITULO")).endsWith(QString::fromLatin1(caso.nome)))
                    << m.asString(QStringLiteral("TITULO")).toStdString();
            }
            const StatementTables q3 = buildStatement(att, statementDef(3), params(caso.entidade, fim, path));
            EXPECT_DOUBLE_EQ(soma(q3, "QUADRO3", "EMPENHADO"), caso.empenhado);
            const StatementTables q5 = buildStatement(att, statementDef(5), params(caso.entidade, fim, path));
            EXPECT_DOUBLE_EQ(soma(q5, "QUADRO5B", "VALOR2"), caso.minimo);
        }
}

// A traced amount lists the asked entity's entries only, each with its entity; Quadro 3's
// entries are joined to the appropriation lines of their own entity (entity 2's 70,000
// on its education ficha 1 stays out).
TEST(EntidadesDb, ATraceKeepsToTheEntityOfItsStatement)
{
    const struct {
        const char* quem;
        Entidade entidade;
        const char* celula;
        std::vector<int> entidades;  // of the listed entries
        double soma;
    } casos[] = {
        {"entity 1, own taxes", {true, 1}, "QUADRO1:4:ACUMULADO", {1}, 500000},
        {"entity 2, own taxes", {true, 2}, "QUADRO1:4:ACUMULADO", {2}, 300000},
        {"consolidated, own taxes", {true, -1}, "QUADRO1:4:ACUMULADO", {1, 2}, 800000},
        {"entity 2, committed", {true, 2}, "QUADRO3:1:EMPENHADO", {2}, 40000},
        {"consolidated, ficha 1 of entity 1", {true, -1}, "QUADRO3:1:EMPENHADO", {1}, 100000},
    };
    for (const auto& c : casos) {
        const int quadro = QString::fromLatin1(c.celula).startsWith(QLatin1String("QUADRO1")) ? 1 : 3;
        const trace::Rastreio r = trace::traceCell(SharedDatabase::instance().att(), quadro, params(c.entidade),
                                                   trace::parseCell(QLatin1String(c.celula)));
        std::vector<int> entidades;
        for (const trace::Lancamento& l : r.lancamentos)
            entidades.push_back(l.entidade.value_or(0));
        EXPECT_EQ(entidades, c.entidades) << c.quem;
        EXPECT_DOUBLE_EQ(r.somaLancamentos, c.soma) << c.quem;
        EXPECT_TRUE(r.confere) << c.quem;
    }
}

TEST(EntidadesDb, TheJournalCheckReadsTheEntitysOwnLastEntry)
{
    auto& att = SharedDatabase::instance().att();
    const QDate fevereiro(2025, 2, 28);
    EXPECT_NO_THROW(buildStatement(att, statementDef(3), params({true, 1}, fevereiro)));
    EXPECT_THROW(buildStatement(att, statementDef(3), params({true, 2}, fevereiro)), StatementRefused);
}

}  // namespace
