#pragma once
// What the request form hands to a statement's report module, the reference
// periods a user can pick, and the check that the dates agree with the period.

#include "statements/QuadroParams.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace velmora::statements {

enum PeriodKind : int {
    Trimestre = 0,     // quarter
    Quadrimestre = 1,  // four-month period
};

// The money unit the amounts are printed in.
enum class MoneyUnit { Real, Mil };

// What the builders divide by: 1 or 1000.
int divisorOf(MoneyUnit unit);
// The unit of a divisor: 1000 is thousands, anything else reais.
MoneyUnit unitOfDivisor(int divisor);

struct StatementRequest {
    QDate start;
    QDate end;
    MoneyUnit unit = MoneyUnit::Real;
    QString referencePeriod;  // the chosen reference-period item; empty when none
    int periodKind = Trimestre;
};

// A date as the statements print it: "dd/mm/yyyy".
QString dateText(const QDate& date);

struct ReferencePeriod {
    int kind;      // PeriodKind
    QString text;  // item text, exactly as listed
    int firstMonth;
    int lastMonth;
};

// Every reference period, quarters first, in list order.
const std::vector<ReferencePeriod>& referencePeriods();

// Item texts of one kind, in list order (empty for an unknown kind).
QStringList referencePeriodItems(int kind);

// The period an item names: its first character ("1".."4") within the kind.
// nullopt for an empty text, an unknown character or an unknown kind.
std::optional<ReferencePeriod> findReferencePeriod(int kind, const QString& itemText);

// Last day of a month: the day before the first day of the next month.
QDate lastDayOfMonth(int year, int month);

struct PeriodDates {
    QDate start;
    QDate end;
    QString startText;  // "dd/mm/yyyy"
    QString endText;
};

// The dates that choosing an item sets, in the fiscal year `year`. Throws Error
// (InvalidInput) for a year outside 1 to 9999.
std::optional<PeriodDates> datesForItem(int kind, const QString& itemText, int year);

// Result of the period check: `fits`, or the message to show before cancelling.
struct PeriodCheck {
    bool fits = false;
    QString message;  // empty when the dates fit
};

// Message shown when the dates do not agree with the chosen period ("\r" breaks lines).
QString periodMismatchMessage();

// Checks the request's dates against its reference period of the fiscal year `exercicio`
// (the client record's year): they must be the period's first and last day.
PeriodCheck checkPeriod(const StatementRequest& request, int exercicio);

// Why dates cannot make a statement of fiscal year `exercicio`, in one Portuguese line:
// a start after the end, or a date outside the year (the journal holds one year, and
// its check compares months only, so another year's dates would print this year's
// figures under their label). Empty when they can.
QString requestDatesProblem(const QDate& inicio, const QDate& fim, int exercicio);

// Builder inputs from two dates and the money unit. Throws Error (InvalidInput) for an
// invalid date.
QuadroParams makeQuadroParams(const QDate& start, const QDate& end, MoneyUnit unit);

// The money unit's caption, as the statements print it: "R$ 1" or "R$ 1000".
QString unitCaption(MoneyUnit unit);

// An amount of a statement built with `divisor` (1 or 1000) for a message:
// "R$ 1.234,56" in reais, "1.234,56 (R$ 1000)" in thousands.
QString amountInUnit(double amount, int divisor);

// Builder inputs of a request.
QuadroParams quadroParamsFor(const StatementRequest& request);

}  // namespace velmora::statements
