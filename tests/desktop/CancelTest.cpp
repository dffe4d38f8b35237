// "Cancelar" on the wait form stops a running build. The journal of this database is
// a view whose rows come from a procedure that counts to DEMORA_CFG.N first, so a
// build takes as long as the test wants: long for the cancel, nothing afterwards.
// Quadro 1 is used because it has no journal check (the count runs inside the build).
#include "ModalWatcher.h"
#include "PrintFixture.h"
#include "TempDatabase.h"

#include "desktop/RequestForm.h"
#include "ui/WaitForm.h"

#include <QComboBox>
#include <QPushButton>

#include <gtest/gtest.h>

using namespace velmora;
using namespace velmora::statements;
using namespace velmora::desktop;
using namespace velmora::statements::printtest;
using velmora::testing::waitUntil;

namespace {

const char* const kSlowJournal[] = {
    "DROP TRIGGER TBI_CONDIA_TCE",
    "DROP TABLE CONDIA_TCE",
    "CREATE TABLE CONDIA_VAZIA (PK_CONDIA_TCE BIGINT, DB INTEGER, NRLAN INTEGER, DATAE DATE, BALCO VARCHAR(20),"
    " IE INTEGER, DEBIT NUMERIC(15,2), CREDI NUMERIC(15,2), CODRE VARCHAR(13), FONGRUPO VARCHAR(3),"
    " VINGRUPO VARCHAR(3), VINCODIGO VARCHAR(3), CDFUNCAO VARCHAR(2), CDSUBFUNCAO VARCHAR(3),"
    " CDCATEC VARCHAR(13), FICHA_DES INTEGER, PKEMP BIGINT)",
    "CREATE TABLE DEMORA_CFG (N BIGINT)",
    "CREATE PROCEDURE DEMORA RETURNS (R INTEGER) AS DECLARE I BIGINT = 0; DECLARE N BIGINT;"
    " BEGIN SELECT N FROM DEMORA_CFG INTO :N; WHILE (I < N) DO I = I + 1; R = 1; SUSPEND; END",
    "CREATE VIEW CONDIA_TCE AS SELECT C.PK_CONDIA_TCE, C.DB, C.NRLAN, C.DATAE, C.BALCO, C.IE, C.DEBIT, C.CREDI,"
    " C.CODRE, C.FONGRUPO, C.VINGRUPO, C.VINCODIGO, C.CDFUNCAO, C.CDSUBFUNCAO, C.CDCATEC, C.FICHA_DES, C.PKEMP"
    " FROM DEMORA D LEFT JOIN CONDIA_VAZIA C ON 1 = 1",
};

class CancelBuild : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        db = new velmora::testing::TempDatabase(QStringLiteral("cancel"));
        prepareDatabase(db->att());
        for (const char* sql : kSlowJournal)
            db->att().execute(QString::fromLatin1(sql));
    }
    static void TearDownTestSuite()
    {
        delete db;
        db = nullptr;
    }
    static void setCount(qint64 n)
    {
        db->att().execute(QStringLiteral("DELETE FROM DEMORA_CFG"));
        db->att().execute(QStringLiteral("INSERT INTO DEMORA_CFG (N) VALUES (%1)").arg(n));
    }
    static velmora::testing::TempDatabase* db;
};

velmora::testing::TempDatabase* CancelBuild::db = nullptr;

TEST_F(CancelBuild, CancelStopsTheRunningQueryAndTheNextPrintWorks)
{
    setCount(4'000'000'000LL);  // minutes of counting: only a cancel ends it in time

    std::vector<PrintJob::Outcome> outcomes;
    std::vector<std::exception_ptr> errors;
    int previews = 0;
    RequestContext context;
    context.connectParams = db->params();
    context.refreshExercicio = [] { return 2025; };
    context.showPreview = [&previews](const report::PagedDocument&, const report::PdfOptions&, QWidget*) {
        ++previews;
    };
    context.reportError = [&errors](std::exception_ptr e) { errors.push_back(e); };
    RequestForm form(statementDef(1), context);
    QObject::connect(&form, &RequestForm::printFinished, [&outcomes](PrintJob::Outcome o) { outcomes.push_back(o); });
    form.show();
    const int t1 = form.referencePeriod()->findText(kReferencePeriodT1);
    form.referencePeriod()->setCurrentIndex(t1);
    Q_EMIT form.referencePeriod()->activated(t1);

    form.printStatement();
    ASSERT_TRUE(waitUntil([&] { return form.waitForm() && form.waitForm()->isVisible(); }));
    EXPECT_TRUE(form.job()->busy());
    form.closeButton()->click();
    EXPECT_TRUE(form.isVisible()) << "the form does not close under a running build";
    form.waitForm()->cancelButton()->click();
    ASSERT_TRUE(waitUntil([&] { return !outcomes.empty(); }, 60000)) << "the cancel did not stop the build";
    EXPECT_EQ(outcomes.back(), PrintJob::Outcome::Cancelled);
    EXPECT_EQ(previews, 0) << "nothing half-built is shown";
    EXPECT_TRUE(errors.empty()) << "a cancel is not an error";
    EXPECT_FALSE(form.waitForm()->isVisible());
    EXPECT_FALSE(form.job()->busy());

    // The next print runs on a fresh attachment, with no cancel left pending.
    setCount(0);
    form.printStatement();
    ASSERT_TRUE(waitUntil([&] { return outcomes.size() == 2; }, 60000));
    EXPECT_EQ(outcomes.back(), PrintJob::Outcome::Printed);
    EXPECT_EQ(previews, 1);
    EXPECT_TRUE(errors.empty());
}

}  // namespace
