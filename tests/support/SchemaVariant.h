#pragma once
// Fiscal-year databases that differ from the suite's own schema only where the suite
// leaves things open: the types of amounts, codes, the entry date and IE, the
// database's character set, which columns beside the read ones a table has and in
// which order, and other tables. One variant is one line of a table; the schema is the
// suite's script rewritten for it.

#include "platform/firebird/Firebird.h"

#include <QString>
#include <QStringList>

#include <iosfwd>

namespace velmora::testing {

enum class TableForm {
    Suite,    // the columns of the suite's script, in its order
    Minimal,  // only the columns the statements read, with the keys and DB of the conventions
    Extra,    // more columns (first), every column in reverse order, and unrelated tables
};

struct SchemaVariant {
    const char* name;                      // a test name: letters, digits, underscores
    const char* amount = "NUMERIC(15,2)";  // every amount column (journal, forecast, values)
    const char* code = "VARCHAR";          // codes and accounts: CHAR or VARCHAR
    int codeWidening = 0;                  // added to the width of every code and account
    const char* entryDate = "DATE";        // CONDIA_TCE.DATAE
    const char* ie = "INTEGER";            // CONDIA_TCE.IE
    const char* charset = "WIN1252";       // the database's default character set
    TableForm form = TableForm::Suite;
    bool shared = false;  // a database of several entities (DB columns)
};

// The tables the statements read, whose columns a variant changes.
const QStringList& statementTables();

// The suite's schema script rewritten for `variant`.
QString variantSchemaScript(const SchemaVariant& variant);

// A new embedded database at `params.database` of the variant's character set, with
// the variant's schema. The attachment it returns uses `params.charset`.
fb::Attachment createVariantDatabase(const fb::ConnectParams& params, const SchemaVariant& variant);

// For test names and failure messages.
void PrintTo(const SchemaVariant& variant, std::ostream* os);

}  // namespace velmora::testing
