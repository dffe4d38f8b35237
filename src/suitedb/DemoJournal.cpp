#include "suitedb/DemoJournal.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <stdexcept>

namespace velmora::suitedb::detail {

namespace {

// Budget accounts of the national chart (9 digits).
const QString kForecastInitial = QStringLiteral("521110000");
const QString kForecastFundeb = QStringLiteral("521120101");  // left out of the forecasts
const QString kForecastOtherDeduction = QStringLiteral("521129900");
const QString kForecastAdditional = QStringLiteral("521210100");
const QString kForecastReestimate = QStringLiteral("521210301");  // left out of the updated forecast
const QString kRevenueToCollect = QStringLiteral("621100000");
const QString kRevenueCollected = QStringLiteral("621200000");
const QString kDeductionFundeb = QStringLiteral("621310100");  // never reduces the collection
const QString kDeductionRefund = QStringLiteral("621320000");
const QString kDeductionOther = QStringLiteral("621390000");
const QString kAppropriationInitial = QStringLiteral("522110100");
const QString kAppropriationSupplement = QStringLiteral("522120101");
const QString kAppropriationSpecial = QStringLiteral("522130100");  // left out of the updated appropriation
const QString kAppropriationReduction = QStringLiteral("522190400");
const QString kCreditAvailable = QStringLiteral("622110000");
const QString kCommitted = QStringLiteral("622130100");
const QString kLiquidated = QStringLiteral("622130300");
const QString kPaid = QStringLiteral("622130400");
const QString kCarriedOverControl = QStringLiteral("853100000");
const QString kCarriedOverCommitted = QStringLiteral("853210100");
const QString kCarriedOverLiquidated = QStringLiteral("853230100");
const QString kCarriedOverPaid = QStringLiteral("853240100");

// IE of the entry kinds; above 32 the revenue statements leave a row out, 34 every statement.
constexpr int kIeForecast = 1;
constexpr int kIeAppropriation = 2;
constexpr int kIeBudgetChange = 3;
constexpr int kIeCollection = 5;
constexpr int kIeDeduction = 9;
constexpr int kIeCommitment = 10;
constexpr int kIeLiquidation = 11;
constexpr int kIePayment = 12;
constexpr int kIeCarriedOver = 20;
constexpr int kIeClosing = 34;
constexpr int kIeAdjustments[] = {33, 35, 36, 40};

enum class EventKind {
    Collection,
    CompoundCollection,
    Reversal,
    DeductionOther,
    DeductionFundeb,
    Commitment,
    Supplement,
    Reduction,
    AdditionalForecast,
    AdjustmentIe,
    Closing,
};

struct EventWeight {
    EventKind kind;
    double weight;
};

constexpr EventWeight kEvents[] = {
    {EventKind::Collection, 40},    {EventKind::CompoundCollection, 4}, {EventKind::Reversal, 1.5},
    {EventKind::DeductionOther, 2}, {EventKind::DeductionFundeb, 3},    {EventKind::Commitment, 18},
    {EventKind::Supplement, 0.8},   {EventKind::Reduction, 0.4},        {EventKind::AdditionalForecast, 0.4},
    {EventKind::AdjustmentIe, 0.4}, {EventKind::Closing, 0.5},
};

double eventShare(EventKind kind)
{
    double total = 0;
    double mine = 0;
    for (const EventWeight& e : kEvents) {
        total += e.weight;
        if (e.kind == kind)
            mine = e.weight;
    }
    return mine / total;
}

// Rows a new random event brings on average, its follow-ups included.
double rowsPerRandomEvent()
{
    return 2.0 + eventShare(EventKind::CompoundCollection) + 4.0 * eventShare(EventKind::Commitment);
}

std::vector<double> cumulative(const std::vector<double>& weights)
{
    std::vector<double> out;
    out.reserve(weights.size());
    double sum = 0;
    for (double w : weights) {
        sum += w;
        out.push_back(sum);
    }
    return out;
}

QString supplierFor(const QString& catec, DemoRandom& random)
{
    const QStringList& names = suppliers();
    if (catec.startsWith(QLatin1String("3.1.90.11")) || catec.startsWith(QLatin1String("3.1.90.13"))
        || catec.startsWith(QLatin1String("3.1.90.08")))
        return names.at(0);
    if (catec.startsWith(QLatin1String("3.1.90.01")) || catec.startsWith(QLatin1String("3.1.90.03"))
        || catec.startsWith(QLatin1String("3.1.91")) || catec.startsWith(QLatin1String("3.3.90.59")))
        return names.at(5);
    if (catec.startsWith(QLatin1String("3.3.7")))
        return names.at(4);
    if (catec.startsWith(QLatin1String("3.3.50")))
        return names.at(1);
    return names.at(static_cast<int>(random.below(static_cast<std::uint64_t>(names.size() - 6))) + 6);
}

bool isOwnTaxPrincipal(const RevenueItem& item)
{
    return item.kind == RevenueKind::OwnTax && item.code.endsWith(QLatin1Char('1'));
}

// Previous-year commitments still open at the start of the year.
struct CarriedOverSpec {
    const char* cfproAnt;
    const char* catec;
    const char* catecAnt;
    const char* fonte;
    const char* vingrupo;
    double amount;
};

constexpr CarriedOverSpec kCarriedOver[] = {
    {"10.302.0010.2015", nullptr, "3.3.90.39.00", "01", "310", 380'000},
    {"10.301.0010.2001", "3.3.90.30.00", nullptr, "05", "301", 145'000},
    {"10.122.0001.2002", nullptr, "3.3.90.39.00", "01", "310", 96'000},
    {"10.121.0001.2003", nullptr, "3.3.90.39.00", "01", "310", 41'000},
};

}  // namespace

JournalPlanner::JournalPlanner(int year, qint64 rows, quint32 seed)
    : year_(year), rows_(rows), random_(seed), revenues_(revenueSpecs()), lines_(appropriationSpecs()),
      lastDay_(year == QDate::currentDate().year() ? QDate::currentDate() : QDate(year, 12, 31))
{
    // The fixed part's size does not depend on the amounts; a planner of no rows
    // measures it (and needs no measure itself).
    expectedFixedRows_ = rows > 0 ? fixedRows() : 0;
    planAmounts();
    planFixedPart();
}

qint64 JournalPlanner::fixedRows()
{
    static const qint64 count = JournalPlanner(2025, 0, 1).fixedRowCount_;
    return count;
}

qint64 JournalPlanner::cents(double reais) const
{
    return std::llround(reais * 100.0);
}

qint64 JournalPlanner::forecastOf(const QString& revenueCode) const
{
    for (size_t i = 0; i < revenues_.size(); ++i)
        if (revenues_[i].code == revenueCode)
            return forecast_[i];
    return 0;
}

qint64 JournalPlanner::appropriationOf(int ficha) const
{
    for (size_t i = 0; i < lines_.size(); ++i)
        if (lines_[i].ficha == ficha)
            return appropriation_[i];
    return 0;
}

void JournalPlanner::planAmounts()
{
    const double randomRows = std::max<double>(0, static_cast<double>(rows_ - expectedFixedRows_));
    const double randomEvents = randomRows / rowsPerRandomEvent();

    // Revenues: yearly forecast in whole reais and a collection target near it.
    std::vector<double> collectedWeights;
    std::vector<double> transferWeights;
    std::vector<double> deductibleWeights;
    std::vector<double> forecastWeights;
    forecast_.resize(revenues_.size());
    collectTarget_.resize(revenues_.size());
    for (size_t i = 0; i < revenues_.size(); ++i) {
        const RevenueItem& r = revenues_[i];
        forecast_[i] = r.forecast > 0 ? cents(std::round(r.forecast * random_.real(0.9, 1.1))) : 0;
        const double base = r.forecast > 0 ? r.forecast : 25'000.0;
        collectTarget_[i] = r.collected ? cents(base * random_.real(0.85, 1.08)) : 0;
        const double weight = std::sqrt(static_cast<double>(collectTarget_[i]));
        if (r.collected) {
            collectedWeights.push_back(weight);
            collectedIndex_.push_back(static_cast<int>(i));
        }
        if (r.kind == RevenueKind::Transfer) {
            transferWeights.push_back(weight);
            transferIndex_.push_back(static_cast<int>(i));
        } else if (r.collected && r.kind != RevenueKind::Other) {
            deductibleWeights.push_back(weight);
            deductibleIndex_.push_back(static_cast<int>(i));
        }
        if (forecast_[i] > 0) {
            forecastWeights.push_back(std::sqrt(static_cast<double>(forecast_[i])));
            forecastIndex_.push_back(static_cast<int>(i));
        }
    }
    collectedCumulative_ = cumulative(collectedWeights);
    transferCumulative_ = cumulative(transferWeights);
    deductibleCumulative_ = cumulative(deductibleWeights);
    forecastCumulative_ = cumulative(forecastWeights);

    // Mean amount per collection: the target over the collections the year will hold
    // (one fixed collection per destination plus the random share of the code).
    const double collectedTotal = collectedCumulative_.empty() ? 1 : collectedCumulative_.back();
    const double collectionEvents = randomEvents
                                    * (eventShare(EventKind::Collection) + 2 * eventShare(EventKind::CompoundCollection)
                                       + eventShare(EventKind::AdjustmentIe));
    meanCollection_.assign(revenues_.size(), 0);
    for (size_t k = 0; k < collectedIndex_.size(); ++k) {
        const int i = collectedIndex_[k];
        const double share = collectedWeights[k] / collectedTotal;
        int fixedCount = 0;
        for (const Destination& d : revenues_[i].destinations)
            if (d.weight > 0)
                ++fixedCount;
        meanCollection_[i] = static_cast<double>(collectTarget_[i]) / (fixedCount + collectionEvents * share);
    }
    const double transferTotal = transferCumulative_.empty() ? 1 : transferCumulative_.back();
    meanFundeb_.assign(revenues_.size(), 0);
    for (size_t k = 0; k < transferIndex_.size(); ++k) {
        const int i = transferIndex_[k];
        const double expected =
            randomEvents * eventShare(EventKind::DeductionFundeb) * transferWeights[k] / transferTotal;
        meanFundeb_[i] = 0.2 * static_cast<double>(collectTarget_[i]) / (1 + expected);
    }

    // Appropriations in whole reais; commitments reach most of them over the year.
    std::vector<double> lineWeights;
    appropriation_.resize(lines_.size());
    meanCommitment_.resize(lines_.size());
    for (size_t i = 0; i < lines_.size(); ++i) {
        appropriation_[i] = cents(std::round(lines_[i].initial * random_.real(0.92, 1.08)));
        lineWeights.push_back(std::sqrt(static_cast<double>(appropriation_[i])));
    }
    lineCumulative_ = cumulative(lineWeights);
    const double lineTotal = lineCumulative_.back();
    for (size_t i = 0; i < lines_.size(); ++i) {
        const double expected = randomEvents * eventShare(EventKind::Commitment) * lineWeights[i] / lineTotal;
        const double target = static_cast<double>(appropriation_[i]) * random_.real(0.80, 0.97);
        meanCommitment_[i] = target / (1 + expected);
    }

    // Budget changes and additional forecasts: a yearly share of the line or code,
    // spread over however many such events the year will hold.
    meanSupplement_.resize(lines_.size());
    meanReduction_.resize(lines_.size());
    for (size_t i = 0; i < lines_.size(); ++i) {
        const double share = lineWeights[i] / lineTotal;
        const double supplements = randomEvents * eventShare(EventKind::Supplement) * share;
        const double reductions = randomEvents * eventShare(EventKind::Reduction) * share;
        meanSupplement_[i] = static_cast<double>(appropriation_[i]) * random_.real(0.04, 0.12) / (1 + supplements);
        meanReduction_[i] = static_cast<double>(appropriation_[i]) * random_.real(0.01, 0.04) / (1 + reductions);
    }
    meanAdditional_.assign(revenues_.size(), 0);
    const double forecastTotal = forecastCumulative_.empty() ? 1 : forecastCumulative_.back();
    for (size_t k = 0; k < forecastIndex_.size(); ++k) {
        const int i = forecastIndex_[k];
        const double expected =
            randomEvents * eventShare(EventKind::AdditionalForecast) * forecastWeights[k] / forecastTotal;
        meanAdditional_[i] = static_cast<double>(forecast_[i]) * random_.real(0.02, 0.06) / (1 + expected);
    }

    std::vector<double> eventWeights;
    for (const EventWeight& e : kEvents)
        eventWeights.push_back(e.weight);
    eventCumulative_ = cumulative(eventWeights);
}

int JournalPlanner::pickWeighted(const std::vector<double>& cumulativeWeights)
{
    const double x = random_.unit() * cumulativeWeights.back();
    const auto it = std::upper_bound(cumulativeWeights.begin(), cumulativeWeights.end(), x);
    return static_cast<int>(std::min<std::ptrdiff_t>(it - cumulativeWeights.begin(),
                                                     static_cast<std::ptrdiff_t>(cumulativeWeights.size()) - 1));
}

QDate JournalPlanner::randomDay(int month)
{
    const QDate first(year_, month, 1);
    return first.addDays(random_.between(0, first.daysInMonth() - 1));
}

Entry JournalPlanner::makeEntry(QDate date, int ie)
{
    Entry e;
    // A journal of the current year ends today: what falls later is posted today, so the
    // rows (and their order) stay and no entry lies in the future.
    e.date = std::min(date, lastDay_);
    e.ie = ie;
    e.sequence = ++sequence_;
    return e;
}

void JournalPlanner::addFixed(Entry entry)
{
    fixedRowCount_ += static_cast<qint64>(entry.postings.size());
    fixed_[entry.date.month()].push_back(std::move(entry));
}

const Destination& JournalPlanner::forecastDestination(const RevenueItem& item) const
{
    for (const Destination& d : item.destinations)
        if (d.forecast)
            return d;
    return item.destinations.front();
}

const Destination& JournalPlanner::pickDestination(const RevenueItem& item)
{
    int total = 0;
    for (const Destination& d : item.destinations)
        total += d.weight;
    int x = static_cast<int>(random_.below(static_cast<std::uint64_t>(std::max(total, 1))));
    for (const Destination& d : item.destinations) {
        if (x < d.weight)
            return d;
        x -= d.weight;
    }
    return forecastDestination(item);
}

Posting JournalPlanner::revenuePosting(const QString& balco, const RevenueItem& item, const Destination& d,
                                       qint64 debit, qint64 credit) const
{
    Posting p;
    p.balco = balco;
    p.debit = debit;
    p.credit = credit;
    p.codre = item.code;
    p.fonte = d.fonte;
    p.vingrupo = d.vingrupo;
    p.vincodigo = d.vincodigo;
    return p;
}

JournalPlanner::EntryStyle JournalPlanner::drawStyle()
{
    EntryStyle style;
    // Some entries carry their dimensions, others only point at the appropriation
    // line (and the commitment). Every entry carries its application code: a row
    // "000" without a name is not what an auditor expects of a real journal.
    style.withDimensions = random_.chance(0.6);
    return style;
}

Posting JournalPlanner::appropriationPosting(const QString& balco, const AppropriationSpec& line, qint64 debit,
                                             qint64 credit, EntryStyle style) const
{
    Posting p;
    p.balco = balco;
    p.debit = debit;
    p.credit = credit;
    p.fonte = line.fonte;
    p.vingrupo = line.vingrupo;
    p.vincodigo = line.vincodigo;
    p.ficha = line.ficha;
    if (style.withDimensions) {
        p.cdfuncao = line.funcao;
        p.cdsubfuncao = line.subfuncao;
        p.cdcatec = line.catec;
    }
    return p;
}

Posting JournalPlanner::executionPosting(const QString& balco, const AppropriationSpec& line, const Commitment& c,
                                         qint64 debit, qint64 credit, EntryStyle style) const
{
    Posting p = appropriationPosting(balco, line, debit, credit, style);
    p.pkemp = c.pkemp;
    if (!p.cdcatec.isEmpty())
        p.cdcatec = c.catec;
    return p;
}

Posting JournalPlanner::carriedOverPosting(const QString& balco, const Commitment& c, qint64 debit, qint64 credit) const
{
    Posting p;
    p.balco = balco;
    p.debit = debit;
    p.credit = credit;
    p.pkemp = c.pkemp;
    for (const CarriedOverSpec& s : kCarriedOver) {
        if (c.cfproAnt == QLatin1String(s.cfproAnt)) {
            p.fonte = QString::fromLatin1(s.fonte);
            p.vingrupo = QString::fromLatin1(s.vingrupo);
            p.vincodigo = QStringLiteral("000");
        }
    }
    return p;
}

Entry JournalPlanner::collection(QDate date, const RevenueItem& item, const Destination& d, qint64 amount, int ie)
{
    Entry e = makeEntry(date, ie);
    e.postings.push_back(revenuePosting(kRevenueToCollect, item, d, amount, 0));
    e.postings.push_back(revenuePosting(kRevenueCollected, item, d, 0, amount));
    return e;
}

Commitment JournalPlanner::newCommitment(QDate date, const AppropriationSpec& line, qint64 amount, bool useFirstDetail)
{
    Commitment c;
    c.pkemp = nextPkemp_++;
    c.nemp = nextNemp_++;
    c.date = std::min(date, lastDay_);
    c.ficha = line.ficha;
    c.catec = line.catec;
    if (!line.subElements.isEmpty()) {
        if (useFirstDetail)
            c.catec = line.subElements.front();
        else if (random_.chance(0.25))
            c.catec = line.subElements.at(
                static_cast<int>(random_.below(static_cast<std::uint64_t>(line.subElements.size()))));
    }
    // Some commitments leave the modality to their appropriation line.
    if (!random_.chance(0.2))
        c.modalidade = modalityOf(c.catec);
    c.amount = amount;
    c.supplier = supplierFor(c.catec, random_);
    return c;
}

std::vector<Entry> JournalPlanner::commitmentChain(const AppropriationSpec& line, const Commitment& c,
                                                   QDate liquidation, QDate payment)
{
    std::vector<Entry> chain;
    // One style for the whole chain: a commitment liquidated or paid under another
    // application code or element would show liquidated above committed on its row.
    const EntryStyle style = drawStyle();
    Entry commit = makeEntry(c.date, kIeCommitment);
    commit.postings.push_back(executionPosting(kCreditAvailable, line, c, c.amount, 0, style));
    commit.postings.push_back(executionPosting(kCommitted, line, c, 0, c.amount, style));
    chain.push_back(std::move(commit));
    if (liquidation.isValid()) {
        Entry liq = makeEntry(liquidation, kIeLiquidation);
        liq.postings.push_back(executionPosting(kCommitted, line, c, c.amount, 0, style));
        liq.postings.push_back(executionPosting(kLiquidated, line, c, 0, c.amount, style));
        chain.push_back(std::move(liq));
    }
    if (liquidation.isValid() && payment.isValid()) {
        Entry pay = makeEntry(payment, kIePayment);
        pay.postings.push_back(executionPosting(kLiquidated, line, c, c.amount, 0, style));
        pay.postings.push_back(executionPosting(kPaid, line, c, 0, c.amount, style));
        chain.push_back(std::move(pay));
    }
    return chain;
}

// ------------------------------------------------------------------ fixed part

void JournalPlanner::planFixedPart()
{
    fixedForecasts();
    fixedAppropriations();
    fixedCarriedOver();
    fixedCollections();
    fixedDeductions();
    fixedBudgetChanges();
    fixedCommitmentChains();
    fixedExcludedRows();
}

void JournalPlanner::fixedForecasts()
{
    const QDate day(year_, 1, 2);
    for (size_t i = 0; i < revenues_.size(); ++i) {
        const RevenueItem& r = revenues_[i];
        if (forecast_[i] <= 0)
            continue;
        const Destination& d = forecastDestination(r);
        Entry e = makeEntry(day, kIeForecast);
        e.postings.push_back(revenuePosting(kForecastInitial, r, d, forecast_[i], 0));
        e.postings.push_back(revenuePosting(kRevenueToCollect, r, d, 0, forecast_[i]));
        addFixed(std::move(e));
        // The FUNDEB share of the transfers is deducted from the forecast on an
        // account the statements leave out; another deduction of IPTU counts.
        if (r.kind == RevenueKind::Transfer || r.code == QLatin1String("11125001")) {
            const bool fundeb = r.kind == RevenueKind::Transfer;
            const qint64 amount = fundeb ? forecast_[i] / 5 : forecast_[i] / 100;
            Entry ded = makeEntry(day, kIeForecast);
            ded.postings.push_back(revenuePosting(kRevenueToCollect, r, d, amount, 0));
            ded.postings.push_back(revenuePosting(fundeb ? kForecastFundeb : kForecastOtherDeduction, r, d, 0, amount));
            addFixed(std::move(ded));
        }
    }
}

void JournalPlanner::fixedAppropriations()
{
    const QDate day(year_, 1, 2);
    for (size_t i = 0; i < lines_.size(); ++i) {
        const EntryStyle style = drawStyle();
        Entry e = makeEntry(day, kIeAppropriation);
        e.postings.push_back(appropriationPosting(kAppropriationInitial, lines_[i], appropriation_[i], 0, style));
        e.postings.push_back(appropriationPosting(kCreditAvailable, lines_[i], 0, appropriation_[i], style));
        addFixed(std::move(e));
    }
}

void JournalPlanner::fixedCarriedOver()
{
    // Registered in January, liquidated in February and paid in March.
    for (const CarriedOverSpec& s : kCarriedOver) {
        Commitment c;
        c.pkemp = nextPkemp_++;
        c.nemp = nextNemp_++;
        c.date = QDate(year_ - 1, 12, 15);
        c.cfproAnt = QString::fromLatin1(s.cfproAnt);
        c.catec = s.catec ? QString::fromLatin1(s.catec) : QString();
        c.catecAnt = s.catecAnt ? QString::fromLatin1(s.catecAnt) : QString();
        c.modalidade = QStringLiteral("90");
        c.amount = cents(s.amount);
        c.supplier = supplierFor(c.catec.isEmpty() ? c.catecAnt : c.catec, random_);
        fixedCommitments_.push_back(c);

        Entry open = makeEntry(QDate(year_, 1, 2), kIeCarriedOver);
        open.postings.push_back(carriedOverPosting(kCarriedOverControl, c, c.amount, 0));
        open.postings.push_back(carriedOverPosting(kCarriedOverCommitted, c, 0, c.amount));
        addFixed(std::move(open));
        Entry liq = makeEntry(randomDay(2), kIeCarriedOver + 1);
        liq.postings.push_back(carriedOverPosting(kCarriedOverCommitted, c, c.amount, 0));
        liq.postings.push_back(carriedOverPosting(kCarriedOverLiquidated, c, 0, c.amount));
        addFixed(std::move(liq));
        Entry pay = makeEntry(randomDay(3), kIeCarriedOver + 2);
        pay.postings.push_back(carriedOverPosting(kCarriedOverLiquidated, c, c.amount, 0));
        pay.postings.push_back(carriedOverPosting(kCarriedOverPaid, c, 0, c.amount));
        addFixed(std::move(pay));
    }
}

void JournalPlanner::fixedCollections()
{
    // One collection in January on every destination of every collected revenue.
    for (size_t i = 0; i < revenues_.size(); ++i) {
        const RevenueItem& r = revenues_[i];
        if (!r.collected)
            continue;
        for (const Destination& d : r.destinations) {
            if (d.weight <= 0)
                continue;
            const QDate day = QDate(year_, 1, 5).addDays(random_.between(0, 26));
            const qint64 amount = std::max<qint64>(100, std::llround(meanCollection_[i] * random_.real(0.6, 1.4)));
            addFixed(collection(day, r, d, amount, kIeCollection));
        }
    }
}

void JournalPlanner::fixedDeductions()
{
    for (size_t i = 0; i < revenues_.size(); ++i) {
        const RevenueItem& r = revenues_[i];
        const Destination& d = forecastDestination(r);
        QString account;
        qint64 amount = 0;
        if (r.kind == RevenueKind::Transfer) {
            account = kDeductionFundeb;
            amount = std::llround(meanFundeb_[i]);
        } else if (isOwnTaxPrincipal(r)
                   && (r.code == QLatin1String("11125001") || r.code == QLatin1String("11145111")
                       || r.code == QLatin1String("11125301"))) {
            account = kDeductionOther;
            amount = std::llround(meanCollection_[i] * 0.05);
        } else if (r.code == QLatin1String("17135001") || r.code == QLatin1String("13210011")) {
            account = kDeductionRefund;
            amount = std::llround(meanCollection_[i] * 0.04);
        } else {
            continue;
        }
        Entry e = makeEntry(randomDay(2), kIeDeduction);
        e.postings.push_back(revenuePosting(account, r, d, std::max<qint64>(amount, 100), 0));
        e.postings.push_back(revenuePosting(kRevenueToCollect, r, d, 0, std::max<qint64>(amount, 100)));
        addFixed(std::move(e));
    }
}

void JournalPlanner::fixedBudgetChanges()
{
    const QDate april(year_, 4, 10);
    for (size_t i = 0; i < revenues_.size(); ++i) {
        const RevenueItem& r = revenues_[i];
        const bool additional = r.code == QLatin1String("11125001") || r.code == QLatin1String("11145111")
                                || r.code == QLatin1String("17135001") || r.code == QLatin1String("13210011");
        const bool reestimate = r.code == QLatin1String("17215001") || r.code == QLatin1String("17235001");
        if (!additional && !reestimate)
            continue;
        const Destination& d = forecastDestination(r);
        const qint64 amount = forecast_[i] * (additional ? 8 : 5) / 100;
        Entry e = makeEntry(april, kIeForecast);
        e.postings.push_back(revenuePosting(additional ? kForecastAdditional : kForecastReestimate, r, d, amount, 0));
        e.postings.push_back(revenuePosting(kRevenueToCollect, r, d, 0, amount));
        addFixed(std::move(e));
    }

    const QDate may(year_, 5, 15);
    for (size_t i = 0; i < lines_.size(); ++i) {
        const int f = lines_[i].ficha;
        const bool supplement = f == 1 || f == 8 || f == 10 || f == 21 || f == 41;
        const bool reduction = f == 11 || f == 28;
        const bool special = f == 3;
        if (!supplement && !reduction && !special)
            continue;
        const qint64 amount = appropriation_[i] * (reduction ? 3 : 7) / 100;
        const EntryStyle style = drawStyle();
        Entry e = makeEntry(may, kIeBudgetChange);
        if (reduction) {
            e.postings.push_back(appropriationPosting(kCreditAvailable, lines_[i], amount, 0, style));
            e.postings.push_back(appropriationPosting(kAppropriationReduction, lines_[i], 0, amount, style));
        } else {
            e.postings.push_back(appropriationPosting(special ? kAppropriationSpecial : kAppropriationSupplement,
                                                      lines_[i], amount, 0, style));
            e.postings.push_back(appropriationPosting(kCreditAvailable, lines_[i], 0, amount, style));
        }
        addFixed(std::move(e));
    }
}

void JournalPlanner::fixedCommitmentChains()
{
    // Every appropriation line is committed in February, liquidated in March and
    // paid in April, so each statement line has all five amounts.
    for (size_t i = 0; i < lines_.size(); ++i) {
        const qint64 amount = std::max<qint64>(100, std::llround(meanCommitment_[i] * random_.real(0.6, 1.4)));
        Commitment c = newCommitment(randomDay(2), lines_[i], amount, true);
        fixedCommitments_.push_back(c);
        for (Entry& e : commitmentChain(lines_[i], c, randomDay(3), randomDay(4)))
            addFixed(std::move(e));
    }
}

void JournalPlanner::fixedExcludedRows()
{
    auto revenueAt = [this](const char* code) -> size_t {
        for (size_t i = 0; i < revenues_.size(); ++i)
            if (revenues_[i].code == QLatin1String(code))
                return i;
        throw std::logic_error("demo revenue missing");
    };
    // Collections the revenue statements leave out (IE above 32).
    const size_t iss = revenueAt("11145111");
    addFixed(collection(QDate(year_, 3, 20), revenues_[iss], forecastDestination(revenues_[iss]),
                        std::llround(meanCollection_[iss]), 33));
    const size_t sus = revenueAt("17135001");
    addFixed(collection(QDate(year_, 6, 10), revenues_[sus], forecastDestination(revenues_[sus]),
                        std::llround(meanCollection_[sus]), 35));

    // Closing entries of 31 December (IE 34), left out of every statement.
    const QDate closing(year_, 12, 31);
    const size_t icms = revenueAt("17215001");
    Entry rev = makeEntry(closing, kIeClosing);
    const Destination& d = forecastDestination(revenues_[icms]);
    rev.postings.push_back(revenuePosting(kRevenueCollected, revenues_[icms], d, collectTarget_[icms], 0));
    rev.postings.push_back(revenuePosting(kRevenueToCollect, revenues_[icms], d, 0, collectTarget_[icms]));
    addFixed(std::move(rev));

    const EntryStyle style = drawStyle();
    Entry paid = makeEntry(closing, kIeClosing);
    paid.postings.push_back(appropriationPosting(kPaid, lines_[0], appropriation_[0] / 2, 0, style));
    paid.postings.push_back(appropriationPosting(kCreditAvailable, lines_[0], 0, appropriation_[0] / 2, style));
    addFixed(std::move(paid));

    Entry approp = makeEntry(closing, kIeClosing);
    approp.postings.push_back(appropriationPosting(kAppropriationInitial, lines_[7], appropriation_[7] / 3, 0, style));
    approp.postings.push_back(appropriationPosting(kCreditAvailable, lines_[7], 0, appropriation_[7] / 3, style));
    addFixed(std::move(approp));
}

// ----------------------------------------------------------------- random part

void JournalPlanner::newRandomEvent(int month, RowsAllowed allowed, std::vector<Entry>& out,
                                    const std::function<void(const Commitment&)>& sink)
{
    EventKind kind = kEvents[pickWeighted(eventCumulative_)].kind;
    if (kind == EventKind::Closing && month != 12)
        kind = EventKind::Collection;
    // Only a compound collection has three rows; it also settles an odd remainder.
    if (allowed == RowsAllowed::ThreeOnly)
        kind = EventKind::CompoundCollection;
    else if (kind == EventKind::CompoundCollection && allowed == RowsAllowed::TwoOnly)
        kind = EventKind::Collection;

    const QDate day = randomDay(month);
    switch (kind) {
    case EventKind::Collection:
    case EventKind::AdjustmentIe: {
        const RevenueItem& r = revenues_[collectedIndex_[pickWeighted(collectedCumulative_)]];
        const size_t i = static_cast<size_t>(&r - revenues_.data());
        const Destination& d = pickDestination(r);
        const qint64 amount = std::max<qint64>(100, std::llround(meanCollection_[i] * random_.real(0.4, 1.6)));
        const int ie =
            kind == EventKind::Collection ? kIeCollection : kIeAdjustments[random_.below(std::size(kIeAdjustments))];
        out.push_back(collection(day, r, d, amount, ie));
        return;
    }
    case EventKind::CompoundCollection: {
        const RevenueItem& r = revenues_[collectedIndex_[pickWeighted(collectedCumulative_)]];
        const size_t i = static_cast<size_t>(&r - revenues_.data());
        const Destination& d1 = pickDestination(r);
        const Destination& d2 = pickDestination(r);
        const qint64 a1 = std::max<qint64>(100, std::llround(meanCollection_[i] * random_.real(0.4, 1.6)));
        const qint64 a2 = std::max<qint64>(100, std::llround(meanCollection_[i] * random_.real(0.4, 1.6)));
        Entry e = makeEntry(day, kIeCollection);
        e.postings.push_back(revenuePosting(kRevenueToCollect, r, d1, a1 + a2, 0));
        e.postings.push_back(revenuePosting(kRevenueCollected, r, d1, 0, a1));
        e.postings.push_back(revenuePosting(kRevenueCollected, r, d2, 0, a2));
        out.push_back(std::move(e));
        return;
    }
    case EventKind::Reversal: {
        const RevenueItem& r = revenues_[collectedIndex_[pickWeighted(collectedCumulative_)]];
        const size_t i = static_cast<size_t>(&r - revenues_.data());
        const Destination& d = pickDestination(r);
        const qint64 amount = std::max<qint64>(100, std::llround(meanCollection_[i] * random_.real(0.02, 0.2)));
        Entry e = makeEntry(day, kIeCollection);
        e.postings.push_back(revenuePosting(kRevenueCollected, r, d, amount, 0));
        e.postings.push_back(revenuePosting(kRevenueToCollect, r, d, 0, amount));
        out.push_back(std::move(e));
        return;
    }
    case EventKind::DeductionOther:
    case EventKind::DeductionFundeb: {
        const bool fundeb = kind == EventKind::DeductionFundeb;
        const int i = fundeb ? transferIndex_[pickWeighted(transferCumulative_)]
                             : deductibleIndex_[pickWeighted(deductibleCumulative_)];
        const RevenueItem& r = revenues_[i];
        const Destination& d = fundeb ? forecastDestination(r) : pickDestination(r);
        const double mean = fundeb ? meanFundeb_[i] : meanCollection_[i] * random_.real(0.01, 0.08);
        const qint64 amount = std::max<qint64>(100, std::llround(mean * (fundeb ? random_.real(0.7, 1.3) : 1.0)));
        Entry e = makeEntry(day, kIeDeduction);
        e.postings.push_back(revenuePosting(
            fundeb ? kDeductionFundeb : (random_.chance(0.5) ? kDeductionOther : kDeductionRefund), r, d, amount, 0));
        e.postings.push_back(revenuePosting(kRevenueToCollect, r, d, 0, amount));
        out.push_back(std::move(e));
        return;
    }
    case EventKind::AdditionalForecast: {
        const int i = forecastIndex_[pickWeighted(forecastCumulative_)];
        const RevenueItem& r = revenues_[i];
        const Destination& d = forecastDestination(r);
        const qint64 amount = std::max<qint64>(100, std::llround(meanAdditional_[i] * random_.real(0.5, 1.5)));
        Entry e = makeEntry(day, kIeForecast);
        e.postings.push_back(revenuePosting(kForecastAdditional, r, d, amount, 0));
        e.postings.push_back(revenuePosting(kRevenueToCollect, r, d, 0, amount));
        out.push_back(std::move(e));
        return;
    }
    case EventKind::Supplement:
    case EventKind::Reduction: {
        const int i = pickWeighted(lineCumulative_);
        const AppropriationSpec& line = lines_[i];
        const bool supplement = kind == EventKind::Supplement;
        const qint64 amount = std::max<qint64>(
            100, std::llround((supplement ? meanSupplement_[i] : meanReduction_[i]) * random_.real(0.5, 1.5)));
        const EntryStyle style = drawStyle();
        Entry e = makeEntry(day, kIeBudgetChange);
        if (supplement) {
            e.postings.push_back(appropriationPosting(kAppropriationSupplement, line, amount, 0, style));
            e.postings.push_back(appropriationPosting(kCreditAvailable, line, 0, amount, style));
        } else {
            e.postings.push_back(appropriationPosting(kCreditAvailable, line, amount, 0, style));
            e.postings.push_back(appropriationPosting(kAppropriationReduction, line, 0, amount, style));
        }
        out.push_back(std::move(e));
        return;
    }
    case EventKind::Closing: {
        const QDate last(year_, 12, 31);
        Entry e = makeEntry(last, kIeClosing);
        if (random_.chance(0.5)) {
            const int i = collectedIndex_[pickWeighted(collectedCumulative_)];
            const Destination& d = forecastDestination(revenues_[i]);
            const qint64 amount = std::max<qint64>(100, std::llround(meanCollection_[i] * random_.real(2, 6)));
            e.postings.push_back(revenuePosting(kRevenueCollected, revenues_[i], d, amount, 0));
            e.postings.push_back(revenuePosting(kRevenueToCollect, revenues_[i], d, 0, amount));
        } else {
            const int i = pickWeighted(lineCumulative_);
            const qint64 amount = std::max<qint64>(100, std::llround(meanCommitment_[i] * random_.real(1, 3)));
            const EntryStyle style = drawStyle();
            e.postings.push_back(appropriationPosting(kPaid, lines_[i], amount, 0, style));
            e.postings.push_back(appropriationPosting(kCreditAvailable, lines_[i], 0, amount, style));
        }
        out.push_back(std::move(e));
        return;
    }
    case EventKind::Commitment: {
        const int i = pickWeighted(lineCumulative_);
        const AppropriationSpec& line = lines_[i];
        const qint64 amount = std::max<qint64>(100, std::llround(meanCommitment_[i] * random_.real(0.3, 1.7)));
        const Commitment c = newCommitment(day, line, amount, false);
        sink(c);
        const QDate liquidation = random_.chance(0.93) ? day.addDays(random_.between(0, 45)) : QDate();
        const QDate payment =
            liquidation.isValid() && random_.chance(0.95) ? liquidation.addDays(random_.between(0, 30)) : QDate();
        std::vector<Entry> chain = commitmentChain(line, c, liquidation, payment);
        out.push_back(std::move(chain.front()));
        const qint64 id = nextChain_++;
        const QDate yearEnd(year_, 12, 31);
        for (size_t k = 1; k < chain.size(); ++k) {
            if (chain[k].date > yearEnd)
                break;
            Pending p{std::move(chain[k]), id, static_cast<int>(k)};
            pending_.emplace(p.entry.date.toJulianDay(), std::move(p));
        }
        return;
    }
    }
}

void JournalPlanner::run(const std::function<void(const std::vector<Entry>&)>& month,
                         const std::function<void(const Commitment&)>& commitment)
{
    if (rows_ < fixedRowCount_ + 2)
        throw std::invalid_argument("journal too small");
    for (const Commitment& c : fixedCommitments_)
        commitment(c);

    const qint64 randomRows = rows_ - fixedRowCount_;
    qint64 left = randomRows;
    for (int m = 1; m <= 12; ++m) {
        std::vector<Entry> entries = std::move(fixed_[m]);
        const qint64 emittedBefore = randomRows - left;
        qint64 quota = m == 12 ? left : randomRows * m / 12 - emittedBefore;
        const qint64 monthEnd = QDate(year_, m, 1).addMonths(1).toJulianDay();

        // A row count fits when it keeps within the month's quota and never leaves a
        // single row over at the end of the year (entries have two or three rows).
        auto fits = [&](qint64 size) { return size <= quota && size <= left && left - size != 1; };
        while (quota >= 2 && left >= 2) {
            const auto next = pending_.begin();
            if (next != pending_.end() && next->first < monthEnd) {
                Pending p = std::move(next->second);
                pending_.erase(next);
                const auto size = static_cast<qint64>(p.entry.postings.size());
                if (droppedChains_.count(p.chain) || !fits(size)) {
                    droppedChains_.insert(p.chain);
                    continue;
                }
                quota -= size;
                left -= size;
                entries.push_back(std::move(p.entry));
                continue;
            }
            // Entries have two or three rows: three rows left must be one entry.
            RowsAllowed allowed = RowsAllowed::TwoOrThree;
            if (left == 3) {
                if (quota < 3)
                    break;
                allowed = RowsAllowed::ThreeOnly;
            } else if (left == 4 || quota < 3) {
                allowed = RowsAllowed::TwoOnly;
            }
            std::vector<Entry> produced;
            newRandomEvent(m, allowed, produced, commitment);
            for (Entry& e : produced) {
                const auto size = static_cast<qint64>(e.postings.size());
                quota -= size;
                left -= size;
                entries.push_back(std::move(e));
            }
        }
        // Follow-ups of this month that found no room are dropped with their chain.
        while (!pending_.empty() && pending_.begin()->first < monthEnd) {
            droppedChains_.insert(pending_.begin()->second.chain);
            pending_.erase(pending_.begin());
        }
        std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
            return a.date != b.date ? a.date < b.date : a.sequence < b.sequence;
        });
        month(entries);
    }
    pending_.clear();
    if (left != 0)
        throw std::logic_error("demo journal row count missed");
}

}  // namespace velmora::suitedb::detail
