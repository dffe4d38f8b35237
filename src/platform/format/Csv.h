#pragma once
// The semicolon-separated files the accountants open in a Brazilian spreadsheet
// program: every CSV the programs make is written by CsvWriter.

#include <QString>
#include <QStringList>

#include <optional>

namespace velmora::format {

// `text` as it is, or quoted (inner quotes doubled) when it holds a separator, a
// quote or a line break.
QString csvField(const QString& text);

// An amount rounded to the cent with a decimal comma and no thousands separator
// ("1234,56", which spreadsheets read as a number); empty for none.
QString csvAmount(const std::optional<double>& value);

// UTF-8 with a byte-order mark, ";" between fields, CRLF after every line.
class CsvWriter {
public:
    // One line of fields, each quoted when it needs to be.
    CsvWriter& line(const QStringList& fields);
    // One line whose fields are already CSV (quoted or amounts).
    CsvWriter& rawLine(const QStringList& fields);
    CsvWriter& blankLine();
    // The file's bytes (the mark first).
    QByteArray bytes() const;
    // The lines without the mark, to join files.
    const QString& text() const { return text_; }

private:
    QString text_;
};

}  // namespace velmora::format
