#pragma once
// The check a layout passes before it is stored (the command line's import, a file
// dropped into the layout folders, the manager's "Carregar de Arquivo" and the designer's
// save): it must be this statement's, fit the paper, and print, laid out for real over
// sample rows of the statement, every element the print fills and every text the audit
// court requires, on the page, with at least one of the statement's data fields.
//
//   validateLayout(1, report::Template::load(bytes), att, db);  // throws: nothing is stored

#include "platform/dataset/MemTable.h"
#include "platform/firebird/Firebird.h"
#include "platform/report/Template.h"

namespace velmora::statements::print {

// The tables of the report's header for the trial run. Unset: one sample row in the
// fields the built-in header reads.
struct HeaderTables {
    ds::MemTable* cliente = nullptr;
    ds::MemTable* logo = nullptr;
};

// Throws report::ReportError (InvalidInput) with one Portuguese line naming what is wrong.
void validateLayout(int quadro, const report::Template& layout, const HeaderTables& header = {});
// The same over the entity's own header rows (CADCLI, LOGO), so that a layout may print
// any column of the client record.
void validateLayout(int quadro, const report::Template& layout, fb::Attachment& att, int db);

}  // namespace velmora::statements::print
