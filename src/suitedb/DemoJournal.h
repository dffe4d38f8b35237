#pragma once
// Plans the demo journal: a fixed part that gives every statement group rows
// (forecasts, appropriations, one collection per revenue destination, one
// commitment chain per appropriation line, the rows the statements must leave
// out), and a seeded random part that fills the asked number of rows over the
// twelve months. Every entry is balanced (debits equal credits). No database
// access: the caller writes what it is handed.

#include "suitedb/DemoData.h"
#include "suitedb/DemoRandom.h"

#include <QDate>
#include <QString>

#include <functional>
#include <map>
#include <set>
#include <vector>

namespace velmora::suitedb::detail {

// One journal row. Amounts in cents; empty texts and zero numbers are NULL.
struct Posting {
    QString balco;
    qint64 debit = 0;
    qint64 credit = 0;
    QString codre;
    QString fonte;
    QString vingrupo;
    QString vincodigo;
    QString cdfuncao;
    QString cdsubfuncao;
    QString cdcatec;
    int ficha = 0;
    qint64 pkemp = 0;
};

// One accounting entry: two or three rows with the same date, IE and number.
struct Entry {
    QDate date;
    int ie = 0;
    std::vector<Posting> postings;
    qint64 sequence = 0;  // creation order, breaks ties between equal dates
};

// A commitment (DESPES row). Carried-over commitments have no appropriation line
// and keep the previous year's functional code and classification.
struct Commitment {
    qint64 pkemp = 0;
    int nemp = 0;
    QDate date;
    int ficha = 0;
    QString catec;
    QString catecAnt;
    QString cfproAnt;
    QString modalidade;
    qint64 amount = 0;
    QString supplier;
};

class JournalPlanner {
public:
    JournalPlanner(int year, qint64 rows, quint32 seed);

    // Rows of the fixed part (the same for every seed and year).
    static qint64 fixedRows();

    // Runs the twelve months in order. `month` receives each month's entries sorted
    // by date; `commitment` every commitment, before the first row that uses it.
    void run(const std::function<void(const std::vector<Entry>&)>& month,
             const std::function<void(const Commitment&)>& commitment);

    // Seeded yearly figures, in cents, for the reference tables.
    qint64 forecastOf(const QString& revenueCode) const;
    qint64 appropriationOf(int ficha) const;

private:
    struct EntryStyle {
        bool withDimensions = true;
    };
    enum class RowsAllowed { TwoOrThree, TwoOnly, ThreeOnly };
    struct Pending {
        Entry entry;
        qint64 chain = 0;
        int stage = 0;  // 1 liquidation, 2 payment
    };

    void planAmounts();
    void planFixedPart();
    Entry makeEntry(QDate date, int ie);
    void addFixed(Entry entry);

    // Fixed-part builders.
    void fixedForecasts();
    void fixedAppropriations();
    void fixedCarriedOver();
    void fixedCollections();
    void fixedDeductions();
    void fixedBudgetChanges();
    void fixedCommitmentChains();
    void fixedExcludedRows();

    // Random part.
    void newRandomEvent(int month, RowsAllowed allowed, std::vector<Entry>& out,
                        const std::function<void(const Commitment&)>& sink);
    EntryStyle drawStyle();
    int pickWeighted(const std::vector<double>& cumulative);
    QDate randomDay(int month);

    // Postings.
    Posting revenuePosting(const QString& balco, const RevenueItem& item, const Destination& d, qint64 debit,
                           qint64 credit) const;
    Posting appropriationPosting(const QString& balco, const AppropriationSpec& line, qint64 debit, qint64 credit,
                                 EntryStyle style) const;
    Posting executionPosting(const QString& balco, const AppropriationSpec& line, const Commitment& c, qint64 debit,
                             qint64 credit, EntryStyle style) const;
    Posting carriedOverPosting(const QString& balco, const Commitment& c, qint64 debit, qint64 credit) const;

    Entry collection(QDate date, const RevenueItem& item, const Destination& d, qint64 amount, int ie);
    Commitment newCommitment(QDate date, const AppropriationSpec& line, qint64 amount, bool useFirstDetail);
    // The commitment, liquidation and payment entries of one commitment.
    std::vector<Entry> commitmentChain(const AppropriationSpec& line, const Commitment& c, QDate liquidation,
                                       QDate payment);

    const Destination& forecastDestination(const RevenueItem& item) const;
    const Destination& pickDestination(const RevenueItem& item);
    qint64 cents(double reais) const;

    int year_;
    qint64 rows_;
    DemoRandom random_;
    qint64 sequence_ = 0;
    qint64 nextPkemp_ = 1;
    int nextNemp_ = 1;

    const std::vector<RevenueItem>& revenues_;
    const std::vector<AppropriationSpec>& lines_;
    QDate lastDay_;  // the last date an entry may carry: today in the current year

    std::vector<qint64> forecast_;             // per revenue item, cents
    std::vector<qint64> collectTarget_;        // per revenue item, cents
    std::vector<double> meanCollection_;       // per revenue item, cents per collection
    std::vector<double> meanFundeb_;           // per revenue item (transfers), cents per deduction
    std::vector<qint64> appropriation_;        // per line, cents
    std::vector<double> meanCommitment_;       // per line, cents per commitment
    std::vector<double> meanSupplement_;       // per line, cents per supplementary credit
    std::vector<double> meanReduction_;        // per line, cents per reduction
    std::vector<double> meanAdditional_;       // per revenue item, cents per additional forecast
    std::vector<double> collectedCumulative_;  // pick weights of collected revenues
    std::vector<int> collectedIndex_;
    std::vector<double> transferCumulative_;
    std::vector<int> transferIndex_;
    std::vector<double> deductibleCumulative_;
    std::vector<int> deductibleIndex_;
    std::vector<double> forecastCumulative_;
    std::vector<int> forecastIndex_;
    std::vector<double> lineCumulative_;
    std::vector<double> eventCumulative_;

    std::map<int, std::vector<Entry>> fixed_;   // month -> entries
    std::vector<Commitment> fixedCommitments_;  // handed out before January's rows
    std::multimap<qint64, Pending> pending_;    // julian day -> follow-up
    std::set<qint64> droppedChains_;
    qint64 nextChain_ = 1;
    qint64 fixedRowCount_ = 0;
    qint64 expectedFixedRows_ = 0;
};

}  // namespace velmora::suitedb::detail
