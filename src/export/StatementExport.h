#pragma once
// Writes built statements in the command-line tool's formats: an aligned text table,
// CSV for a Brazilian spreadsheet program, JSON for other tools, and XLSX.

#include "platform/dataset/MemTable.h"

#include <QByteArray>
#include <QDate>
#include <QString>
#include <QStringList>

#include <vector>

namespace velmora::exporting {

struct ResultTable {
    QString name;  // "QUADRO1", "QUADRO5A", ...
    const ds::MemTable* table = nullptr;
};

struct StatementOutput {
    int quadro = 0;
    QStringList titles;  // entity, statement title, period, unit
    QDate inicio;
    QDate fim;
    int divisor = 1;
    std::vector<ResultTable> tables;
};

QString toText(const StatementOutput& statement);
QByteArray toCsv(const StatementOutput& statement);  // UTF-8 with BOM, ";" and decimal comma, CRLF
// Several statements in one file: one BOM at the start, a blank line between them.
QByteArray toCsv(const std::vector<StatementOutput>& statements);
QByteArray toJson(const std::vector<StatementOutput>& statements);
// Writes one sheet per result table; throws std::runtime_error with a Portuguese message.
void writeXlsx(const std::vector<StatementOutput>& statements, const QString& path);

}  // namespace velmora::exporting
