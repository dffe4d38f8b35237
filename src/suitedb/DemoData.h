#pragma once
// Reference data of the demo municipality: revenue codes with their forecasts and
// the sources and application codes they are collected under, appropriation lines
// of the budget, and the national code tables they point at. Amounts are yearly
// figures in reais before the seeded variation.

#include <QString>
#include <QStringList>

#include <vector>

namespace velmora::suitedb::detail {

struct Destination {
    QString fonte;          // source group (FONGRUPO)
    QString vingrupo;       // application group
    QString vincodigo;      // application code within the group
    int weight = 1;         // share of the collections booked here
    bool forecast = false;  // the forecast is booked here
};

enum class RevenueKind {
    OwnTax,    // own taxes, tax debt, fines and interest
    Transfer,  // constitutional transfers: the forecast and collections lose 20 % to FUNDEB
    Linked,    // revenues linked to health
    Earnings,  // financial investment earnings
    Other      // revenues outside every statement list
};

struct RevenueItem {
    QString code;  // journal code, 8 digits
    QString name;  // revenue name; empty: the code has no row in RECTAB
    RevenueKind kind = RevenueKind::Other;
    double forecast = 0;    // initial forecast; 0: collected without forecast
    bool collected = true;  // false: forecast only
    std::vector<Destination> destinations;
};

struct AppropriationSpec {
    int ficha = 0;
    QString funcao;
    QString subfuncao;
    QString catec;  // element level, "3.3.90.39.00"
    QString fonte;
    QString vingrupo;
    QString vincodigo;
    double initial = 0;       // initial appropriation
    QStringList subElements;  // classifications commitments may use instead of `catec`
};

struct CodeName {
    QString code;
    QString name;
};

struct ApplicationCode {
    QString vingrupo;
    QString vincodigo;
    QString name;
};

struct Subfunction {
    QString code;
    QString funcao;
    QString name;
};

const std::vector<RevenueItem>& revenueSpecs();
const std::vector<AppropriationSpec>& appropriationSpecs();
const std::vector<CodeName>& sourceGroups();             // FONGRUPO rows
const std::vector<ApplicationCode>& applicationCodes();  // VINCODIGO rows
const std::vector<Subfunction>& subfunctions();          // TABSUBFUNCAO rows
const std::vector<CodeName>& classifications();          // TABCATEC rows
const QStringList& suppliers();

// Modality of a dotted classification: characters 5 and 6 ("90" of 3.3.90.39.00).
QString modalityOf(const QString& catec);
// The formatted revenue code of RECTAB (9999.99.99.99.99) for a journal code.
QString formattedRevenueCode(const QString& code);

}  // namespace velmora::suitedb::detail
