/*
 * Builds semicolon-separated text in one growing string. CsvWriter::line quotes its fields and
 * passes them to rawLine, which joins them, and bytes encodes whatever has been gathered so far.
 */
#include "platform/format/Csv.h"

#include "platform/format/NumberFormat.h"

namespace velmora::format {

namespace {

const QString kFimLinha = QStringLiteral("\r\n");

}  // namespace

QString csvField(const QString& text)
{
    if (!text.contains(QLatin1Char(';')) && !text.contains(QLatin1Char('"')) && !text.contains(QLatin1Char('\n'))
        && !text.contains(QLatin1Char('\r')))
        return text;
    QString quoted = text;
    // Inner quotes are doubled before the outer ones go on, which must stay single: a;"b" becomes
    // "a;""b""".
    quoted.replace(QLatin1String("\""), QLatin1String("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

QString csvAmount(const std::optional<double>& value)
{
    // Rounding comes first because QString::number alone works on the binary value: 1.005 would
    // give 1.00 instead of 1.01.
    return value ? QString::number(roundDecimal(*value, 2), 'f', 2).replace(QLatin1Char('.'), QLatin1Char(','))
                 : QString();
}

CsvWriter& CsvWriter::line(const QStringList& fields)
{
    QStringList quoted;
    quoted.reserve(fields.size());
    for (const QString& f : fields)
        quoted << csvField(f);
    return rawLine(quoted);
}

CsvWriter& CsvWriter::rawLine(const QStringList& fields)
{
    text_ += fields.join(QLatin1Char(';')) + kFimLinha;
    return *this;
}

CsvWriter& CsvWriter::blankLine()
{
    text_ += kFimLinha;
    return *this;
}

QByteArray CsvWriter::bytes() const
{
    return QByteArray("\xEF\xBB\xBF") + text_.toUtf8();
}

}  // namespace velmora::format
