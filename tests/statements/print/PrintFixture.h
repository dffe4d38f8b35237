#pragma once
// A small fiscal-year database for the printed statements: the entity and its logo,
// revenue and expenditure journal rows (each saying what it makes) and their names.
// The amounts the statements print from it are listed in PrintFixture.cpp.

#include "TempDatabase.h"
#include "platform/firebird/Firebird.h"
#include "statements/StatementRequest.h"
#include "statements/print/QuadroReport.h"

#include <QDate>
#include <QString>

#include <memory>

namespace velmora::statements::printtest {

inline const QDate kInicio(2025, 1, 1);
inline const QDate kFimMarco(2025, 3, 31);  // the journal reaches March
inline const QDate kFimJunho(2025, 6, 30);  // beyond the journal: refused
inline const QString kInicioTexto = QStringLiteral("01/01/2025");
inline const QString kFimMarcoTexto = QStringLiteral("31/03/2025");
inline const QString kReferencePeriodT1 = QStringLiteral("1 - Janeiro - Fevereiro - Março");

// A request from the first of January to `fim`.
inline StatementRequest requestUpTo(const QDate& fim, const QString& referencePeriod = {},
                                    MoneyUnit unit = MoneyUnit::Real)
{
    StatementRequest r;
    r.start = kInicio;
    r.end = fim;
    r.unit = unit;
    r.referencePeriod = referencePeriod;
    return r;
}

// The build and the print of a request, as the desktop and the command line chain them;
// false when the journal check refused it.
inline bool buildAndPrint(QuadroReport& module, const StatementRequest& request, const PrintDevice& device)
{
    if (!module.build(request))
        return false;
    module.print(request, device);
    return true;
}

inline const QString kEntidade = QStringLiteral("PREFEITURA MUNICIPAL DE VALE DO TESTE");

// Writes the fixture into a database that has the suite schema: removes the rows of
// every table the fixture fills, then inserts them all again.
void loadFixture(fb::Attachment& att);

// Creates the suite schema in a fresh database and loads the fixture.
void prepareDatabase(fb::Attachment& att);

// One database for a whole test program.
class PrintDatabase {
public:
    static PrintDatabase& instance();
    fb::Attachment& att() { return db_->att(); }
    fb::ConnectParams params() const { return db_->params(); }
    // Puts the fixture back as it was (a print of Quadro 1 rewrites RECTAB codes).
    void reload() { loadFixture(att()); }

private:
    PrintDatabase();
    std::unique_ptr<velmora::testing::TempDatabase> db_;
};

}  // namespace velmora::statements::printtest
