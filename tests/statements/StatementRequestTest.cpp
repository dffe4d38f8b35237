#include "statements/StatementRequest.h"
#include "platform/error/Error.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace velmora::statements;

TEST(ReferencePeriods, ItemTextsAreExactAndInListOrder)
{
    EXPECT_EQ(referencePeriodItems(Trimestre),
              (QStringList{QStringLiteral("1 - Janeiro - Fevereiro - Março"),
                           QStringLiteral("2 - Abril - Maio - Junho"), QStringLiteral("3 - Julho -  Agosto - Setembro"),
                           QStringLiteral("4 - Outubro - Novembro - Dezembro")}));
    EXPECT_EQ(referencePeriodItems(Quadrimestre),
              (QStringList{QStringLiteral("1 - Janeiro - Fevereiro - Março - Abril"),
                           QStringLiteral("2 - Maio - Junho - Julho -  Agosto"),
                           QStringLiteral("3 - Setembro - Outubro - Novembro - Dezembro")}));
    EXPECT_TRUE(referencePeriodItems(2).isEmpty());
}

TEST(ReferencePeriods, ChoosingAnItemSetsTheFirstAndLastDayOfItsMonths)
{
    struct Case {
        int kind;
        int index;
        int year;
        const char* start;
        const char* end;
    };
    const Case cases[] = {
        {Trimestre, 0, 2025, "01/01/2025", "31/03/2025"},
        {Trimestre, 0, 2024, "01/01/2024", "31/03/2024"},  // leap year: the end is still 31/03
        {Trimestre, 1, 2025, "01/04/2025", "30/06/2025"},
        {Trimestre, 2, 2025, "01/07/2025", "30/09/2025"},
        {Trimestre, 3, 2025, "01/10/2025", "31/12/2025"},  // December rolls over to January
        {Quadrimestre, 0, 2025, "01/01/2025", "30/04/2025"},
        {Quadrimestre, 1, 2024, "01/05/2024", "31/08/2024"},
        {Quadrimestre, 2, 2025, "01/09/2025", "31/12/2025"},
    };
    for (const auto& c : cases) {
        const QString item = referencePeriodItems(c.kind).at(c.index);
        SCOPED_TRACE(item.toStdString());
        const auto dates = datesForItem(c.kind, item, c.year);
        ASSERT_TRUE(dates.has_value());
        EXPECT_EQ(dates->startText, QLatin1String(c.start));
        EXPECT_EQ(dates->endText, QLatin1String(c.end));
        EXPECT_EQ(dates->start, QDate::fromString(QLatin1String(c.start), QStringLiteral("dd/MM/yyyy")));
        EXPECT_EQ(dates->end, QDate::fromString(QLatin1String(c.end), QStringLiteral("dd/MM/yyyy")));
    }
    EXPECT_FALSE(datesForItem(Quadrimestre, QStringLiteral("4 - Outubro - Novembro - Dezembro"), 2025));
    EXPECT_FALSE(datesForItem(Trimestre, QString(), 2025));
}

TEST(ReferencePeriods, LastDayOfMonthIsTheDayBeforeTheNextMonth)
{
    EXPECT_EQ(lastDayOfMonth(2024, 2), QDate(2024, 2, 29));
    EXPECT_EQ(lastDayOfMonth(2025, 2), QDate(2025, 2, 28));
    EXPECT_EQ(lastDayOfMonth(2025, 12), QDate(2025, 12, 31));
}

TEST(PeriodCheck, DatesMustBeThePeriodsFirstAndLastDayOfTheFiscalYear)
{
    const QString q1 = QStringLiteral("1 - Janeiro - Fevereiro - Março");
    const QString q2 = QStringLiteral("2 - Abril - Maio - Junho");
    const QString m2 = QStringLiteral("2 - Maio - Junho - Julho -  Agosto");
    struct Case {
        const char* what;
        int kind;
        QString referencePeriod;
        QDate start;
        QDate end;
        int exercicio;
        bool fits;
    };
    const Case cases[] = {
        {"first quarter", Trimestre, q1, {2024, 1, 1}, {2024, 3, 31}, 2024, true},
        {"second quarter", Trimestre, q2, {2024, 4, 1}, {2024, 6, 30}, 2024, true},
        {"second four-month period", Quadrimestre, m2, {2024, 5, 1}, {2024, 8, 31}, 2024, true},
        {"only the leading digit names the period",
         Trimestre,
         QStringLiteral("2"),
         {2024, 4, 1},
         {2024, 6, 30},
         2024,
         true},
        {"quarter dates under the four-month kind",
         Quadrimestre,
         QStringLiteral("2 - Abril - Maio - Junho"),
         {2024, 4, 1},
         {2024, 6, 30},
         2024,
         false},
        {"typed end date", Trimestre, q2, {2024, 4, 1}, {2024, 6, 15}, 2024, false},
        {"another year than the client record's", Trimestre, q1, {2023, 1, 1}, {2023, 3, 31}, 2024, false},
        {"a fiscal year that is not four digits", Trimestre, q1, {25, 1, 1}, {25, 3, 31}, 25, false},
        {"no fiscal year", Trimestre, q1, {2024, 1, 1}, {2024, 3, 31}, 0, false},
        {"no period chosen", Trimestre, QString(), {2024, 1, 1}, {2024, 3, 31}, 2024, false},
        {"fifth quarter", Trimestre, QStringLiteral("5 - x"), {2024, 1, 1}, {2024, 3, 31}, 2024, false},
        {"fourth four-month period",
         Quadrimestre,
         QStringLiteral("4 - Outubro - Novembro - Dezembro"),
         {2024, 10, 1},
         {2024, 12, 31},
         2024,
         false},
        {"unknown kind", 2, q1, {2024, 1, 1}, {2024, 3, 31}, 2024, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        StatementRequest request;
        request.start = c.start;
        request.end = c.end;
        request.referencePeriod = c.referencePeriod;
        request.periodKind = c.kind;
        const auto r = checkPeriod(request, c.exercicio);
        EXPECT_EQ(r.fits, c.fits);
        EXPECT_EQ(r.message, c.fits ? QString() : periodMismatchMessage());
    }
}

TEST(PeriodCheck, MismatchMessageIsExact)
{
    EXPECT_EQ(periodMismatchMessage(),
              QStringLiteral("Atenção!\rO relatório não será publicado no Vurozu Dirivavurarur Uzo.\r"
                             "As datas informadas não estão em acordo com o trimestre selecionado."));
}

TEST(QuadroParamsFromRequest, DatesAndDivisor)
{
    StatementRequest r;
    r.start = QDate(2025, 1, 1);
    r.end = QDate(2025, 3, 31);
    auto p = quadroParamsFor(r);
    EXPECT_EQ(p.dataInicio, QDate(2025, 1, 1));
    EXPECT_EQ(p.dataFim, QDate(2025, 3, 31));
    EXPECT_EQ(p.divisor, 1);

    r.unit = MoneyUnit::Mil;
    EXPECT_EQ(quadroParamsFor(r).divisor, 1000);

    // The start may lie after the end: nothing checks it.
    r.start = QDate(2025, 12, 31);
    EXPECT_EQ(quadroParamsFor(r).dataInicio, QDate(2025, 12, 31));

    r.end = QDate();
    EXPECT_THROW(quadroParamsFor(r), velmora::Error);
}

TEST(MoneyUnits, DivisorsAndCaptions)
{
    EXPECT_EQ(divisorOf(MoneyUnit::Real), 1);
    EXPECT_EQ(divisorOf(MoneyUnit::Mil), 1000);
    EXPECT_EQ(unitOfDivisor(1000), MoneyUnit::Mil);
    EXPECT_EQ(unitOfDivisor(1), MoneyUnit::Real);
    EXPECT_EQ(unitCaption(MoneyUnit::Real), QStringLiteral("R$ 1"));
    EXPECT_EQ(unitCaption(MoneyUnit::Mil), QStringLiteral("R$ 1000"));
}
