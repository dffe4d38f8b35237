#pragma once
// Expenditure fixtures for the Quadro 3 and Quadro 5 tests: appropriation lines,
// commitments, names, and journal rows with their expenditure dimensions.

#include "JournalFixture.h"

#include <QDate>
#include <QString>

#include <cstdint>
#include <vector>

namespace velmora::statements::fixture {

// A journal row of the expenditure side. Null text (nullptr) and 0 for FICHA_DES and
// PKEMP leave the column NULL, so the dimension comes from elsewhere.
struct ExpenseRow {
    const char* what;  // which statement amount this row makes
    QDate datae;
    const char* balco;
    const char* debit;  // decimal text
    const char* credi;
    int ficha = 0;
    std::int64_t pkemp = 0;
    const char* fongrupo = "01";
    const char* vingrupo = "310";
    const char* vincodigo = "000";
    const char* cdfuncao = nullptr;
    const char* cdsubfuncao = nullptr;
    const char* cdcatec = nullptr;
    int ie = 0;
};

// An appropriation line (DESDIS).
struct Ficha {
    int ficha;
    const char* funcao;
    const char* subfuncao;
    const char* catec;
    const char* modalidade;
};

// A commitment (DESPES).
struct Empenho {
    std::int64_t pkemp;
    int ficha;  // 0: none
    const char* catec;
    const char* catecAnt;
    const char* cfproAnt;
    const char* modalidade;
};

inline fb::Value textoOuNulo(const char* text)
{
    if (!text)
        return {};
    return QString::fromUtf8(text);
}

inline void clearExpenditure(fb::Attachment& att)
{
    for (const char* table :
         {"CONDIA_TCE", "DESDIS", "DESPES", "TABCATEC", "TABSUBFUNCAO", "FONGRUPO", "VINCODIGO", "RECTAB"})
        att.execute(QStringLiteral("DELETE FROM ") + QLatin1String(table));
}

inline void insertExpenses(fb::Attachment& att, const std::vector<ExpenseRow>& rows)
{
    for (const auto& r : rows) {
        att.execute(QStringLiteral("INSERT INTO CONDIA_TCE (DATAE, BALCO, IE, DEBIT, CREDI, FONGRUPO, VINGRUPO, "
                                   "VINCODIGO, CDFUNCAO, CDSUBFUNCAO, CDCATEC, FICHA_DES, PKEMP) "
                                   "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                    fb::Params{r.datae, QString::fromLatin1(r.balco), std::int32_t(r.ie),
                               fb::Decimal::fromString(QLatin1String(r.debit)),
                               fb::Decimal::fromString(QLatin1String(r.credi)), textoOuNulo(r.fongrupo),
                               textoOuNulo(r.vingrupo), textoOuNulo(r.vincodigo), textoOuNulo(r.cdfuncao),
                               textoOuNulo(r.cdsubfuncao), textoOuNulo(r.cdcatec),
                               r.ficha ? fb::Value(std::int32_t(r.ficha)) : fb::Value(),
                               r.pkemp ? fb::Value(std::int64_t(r.pkemp)) : fb::Value()});
    }
}

inline void insertFichas(fb::Attachment& att, const std::vector<Ficha>& fichas)
{
    for (const auto& f : fichas)
        att.execute(QStringLiteral("INSERT INTO DESDIS (FICHA, FUNCAO, SUBFUNCAO, CATEC, MODALIDADE) "
                                   "VALUES (?, ?, ?, ?, ?)"),
                    fb::Params{std::int32_t(f.ficha), textoOuNulo(f.funcao), textoOuNulo(f.subfuncao),
                               textoOuNulo(f.catec), textoOuNulo(f.modalidade)});
}

inline void insertEmpenhos(fb::Attachment& att, const std::vector<Empenho>& empenhos)
{
    for (const auto& e : empenhos)
        att.execute(QStringLiteral("INSERT INTO DESPES (PKEMP, FICHA, CATEC, CATEC_ANT, CFPRO_ANT, MODALIDADE) "
                                   "VALUES (?, ?, ?, ?, ?, ?)"),
                    fb::Params{std::int64_t(e.pkemp), e.ficha ? fb::Value(std::int32_t(e.ficha)) : fb::Value(),
                               textoOuNulo(e.catec), textoOuNulo(e.catecAnt), textoOuNulo(e.cfproAnt),
                               textoOuNulo(e.modalidade)});
}

inline void insertName(fb::Attachment& att, const char* sql, const QString& code, const QString& name)
{
    att.execute(QString::fromLatin1(sql), fb::Params{code, name});
}

inline void insertSubfuncao(fb::Attachment& att, const QString& code, const QString& name)
{
    insertName(att, "INSERT INTO TABSUBFUNCAO (SUBFUNCAO, NOME) VALUES (?, ?)", code, name);
}

inline void insertCatec(fb::Attachment& att, const QString& code, const QString& name)
{
    insertName(att, "INSERT INTO TABCATEC (CATEC, NOME) VALUES (?, ?)", code, name);
}

}  // namespace velmora::statements::fixture
