#include "statements/StatementRequest.h"

#include "platform/format/NumberFormat.h"

#include "platform/error/Error.h"

#include <stdexcept>

namespace velmora::statements {

const std::vector<ReferencePeriod>& referencePeriods()
{
    // The two blanks before "Agosto" belong to the item texts: they travel to the
    // publication as its period label.
    static const std::vector<ReferencePeriod> periods = {
        {Trimestre, QStringLiteral("1 - Janeiro - Fevereiro - Março"), 1, 3},
        {Trimestre, QStringLiteral("2 - Abril - Maio - Junho"), 4, 6},
        {Trimestre, QStringLiteral("3 - Julho -  Agosto - Setembro"), 7, 9},
        {Trimestre, QStringLiteral("4 - Outubro - Novembro - Dezembro"), 10, 12},
        {Quadrimestre, QStringLiteral("1 - Janeiro - Fevereiro - Março - Abril"), 1, 4},
        {Quadrimestre, QStringLiteral("2 - Maio - Junho - Julho -  Agosto"), 5, 8},
        {Quadrimestre, QStringLiteral("3 - Setembro - Outubro - Novembro - Dezembro"), 9, 12},
    };
    return periods;
}

QStringList referencePeriodItems(int kind)
{
    QStringList items;
    for (const auto& p : referencePeriods())
        if (p.kind == kind)
            items << p.text;
    return items;
}

std::optional<ReferencePeriod> findReferencePeriod(int kind, const QString& itemText)
{
    if (itemText.isEmpty())
        return std::nullopt;
    // Only the leading digit names the period: the rest of the text is not compared.
    const QChar first = itemText.front();
    for (const auto& p : referencePeriods())
        if (p.kind == kind && p.text.front() == first)
            return p;
    return std::nullopt;
}

QDate lastDayOfMonth(int year, int month)
{
    return QDate(year, month, 1).addMonths(1).addDays(-1);
}

std::optional<PeriodDates> datesForItem(int kind, const QString& itemText, int year)
{
    const auto period = findReferencePeriod(kind, itemText);
    if (!period)
        return std::nullopt;
    if (year < 1 || year > 9999)
        throw Error(ErrorCategory::InvalidInput, QStringLiteral("Exercício inválido: %1.").arg(year));
    PeriodDates dates;
    dates.start = QDate(year, period->firstMonth, 1);
    dates.end = lastDayOfMonth(year, period->lastMonth);
    dates.startText = dateText(dates.start);
    dates.endText = dateText(dates.end);
    return dates;
}

QString periodMismatchMessage()
{
    return QStringLiteral("Atenção!\rO relatório não será publicado no Vurozu Dirivavurarur Uzo.\r"
                          "As datas informadas não estão em acordo com o trimestre selecionado.");
}

PeriodCheck checkPeriod(const StatementRequest& request, int exercicio)
{
    const auto period = findReferencePeriod(request.periodKind, request.referencePeriod);
    // Compared as the texts the user saw: the year as written, so a year that is not
    // four digits never matches (no end month is February, so the year's leap day is moot).
    if (period && exercicio > 0) {
        const QDate end = lastDayOfMonth(2000, period->lastMonth);
        const QString year = QString::number(exercicio);
        const QString startText = QStringLiteral("01/%1/").arg(period->firstMonth, 2, 10, QLatin1Char('0')) + year;
        const QString endText = QStringLiteral("%1/%2/")
                                    .arg(end.day(), 2, 10, QLatin1Char('0'))
                                    .arg(period->lastMonth, 2, 10, QLatin1Char('0'))
                                + year;
        if (dateText(request.start) == startText && dateText(request.end) == endText)
            return {true, {}};
    }
    return {false, periodMismatchMessage()};
}

int divisorOf(MoneyUnit unit)
{
    return unit == MoneyUnit::Mil ? 1000 : 1;
}

MoneyUnit unitOfDivisor(int divisor)
{
    return divisor == 1000 ? MoneyUnit::Mil : MoneyUnit::Real;
}

QString dateText(const QDate& date)
{
    return date.toString(QStringLiteral("dd/MM/yyyy"));
}

QString unitCaption(MoneyUnit unit)
{
    return unit == MoneyUnit::Mil ? QStringLiteral("R$ 1000") : QStringLiteral("R$ 1");
}

QString amountInUnit(double amount, int divisor)
{
    const QString text = format::formatNumber(amount, QStringLiteral("#,##0.00"), format::brazilianLocale());
    if (divisor == 1)
        return QStringLiteral("R$ ") + text;
    return QStringLiteral("%1 (%2)").arg(text, unitCaption(MoneyUnit::Mil));
}

QString requestDatesProblem(const QDate& inicio, const QDate& fim, int exercicio)
{
    if (inicio > fim)
        return QStringLiteral("A data inicial %1 é posterior à data final %2: informe um início antes do fim.")
            .arg(dateText(inicio), dateText(fim));
    for (const QDate& d : {inicio, fim}) {
        if (d.year() != exercicio)
            return QStringLiteral("A data %1 está fora do exercício %2 desta base de dados: informe datas de "
                                  "01/01/%2 a 31/12/%2, ou abra a base do exercício %3.")
                .arg(dateText(d))
                .arg(exercicio)
                .arg(d.year());
    }
    return {};
}

QuadroParams makeQuadroParams(const QDate& start, const QDate& end, MoneyUnit unit)
{
    if (!start.isValid() || !end.isValid())
        throw Error(ErrorCategory::InvalidInput, QStringLiteral("Data inválida: informe um intervalo válido."));
    return {start, end, divisorOf(unit)};
}

QuadroParams quadroParamsFor(const StatementRequest& request)
{
    return makeQuadroParams(request.start, request.end, request.unit);
}

}  // namespace velmora::statements
