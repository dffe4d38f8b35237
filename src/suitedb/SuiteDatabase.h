#pragma once
// The suite's fiscal-year database objects this system relies on, as SQL scripts
// embedded in the library, so test and demo databases can be built from nothing.

#include <QString>

namespace velmora::fb {
class Attachment;
}

namespace velmora::suitedb {

// Structure script numbers: from this one on, shared tables carry the DB column.
inline constexpr int kSharedDatabaseScript = 15344;
inline constexpr int kSingleDatabaseScript = 15343;

struct SchemaOptions {
    // A database shared by several entities: an integer DB column in every shared
    // table and VERSAO.NROSCRIPT >= kSharedDatabaseScript.
    bool sharedDatabase = false;
    // Adds the trigger TLOG_CADCLI, whose presence means the database logs its own changes.
    bool logTrigger = false;
    // VERSAO.NROSCRIPT to record; 0 takes the variant's default
    // (kSharedDatabaseScript when shared, kSingleDatabaseScript otherwise).
    int nroScript = 0;
};

// The full script (SET TERM blocks included) for the given variant.
QString schemaScript(const SchemaOptions& options = {});

// Runs schemaScript(options) on an empty database (character set WIN1252, dialect 3).
// Throws fb::Error when a statement fails.
void applySchema(fb::Attachment& attachment, const SchemaOptions& options = {});

// The NROSCRIPT the options resolve to.
int effectiveNroScript(const SchemaOptions& options);

// Moves every key generator that a placeholder trigger draws from past the largest
// key already in its column, so that rows loaded with their own keys (a bulk load)
// never meet a key the trigger hands out later. Which generator fills which column
// is read from the triggers themselves. Throws fb::Error.
void advanceKeyGenerators(fb::Attachment& attachment);

}  // namespace velmora::suitedb
