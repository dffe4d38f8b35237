// The entity of a shared database on the request form: offered only when the database
// is shared, required before a print when there are several, fixed to the session's,
// and what reaches the build.
//
// Shared database, entities 1 "ENTIDADE UM" and 3 "ENTIDADE TRÊS", own taxes 11130311
// collected on 621200000 in January 2025 (Quadro 1 row 2, total row 50):
//   J1 entity 1: 500,000.00 on 10.01
//   J3 entity 3: 300,000.00 on 10.01
// Entity 3's Quadro 1 collects 300,000.00 (J3); the two summed would be 800,000.00.
#include "ModalWatcher.h"
#include "TempDatabase.h"

#include "desktop/DateField.h"
#include "desktop/RequestForm.h"
#include "suitedb/SuiteDatabase.h"

#include <QApplication>
#include <QComboBox>

#include <gtest/gtest.h>

#include <cstdint>

using namespace velmora;
using namespace velmora::statements;
using namespace velmora::desktop;
using velmora::testing::ModalWatcher;
using velmora::testing::waitUntil;

namespace {

class SharedDatabase {
public:
    static SharedDatabase& instance()
    {
        static SharedDatabase db;
        return db;
    }
    fb::ConnectParams params() const { return db_.params(); }

private:
    SharedDatabase() : db_(QStringLiteral("form-entidades"))
    {
        suitedb::SchemaOptions options;
        options.sharedDatabase = true;
        suitedb::applySchema(db_.att(), options);
        db_.att().execute(QStringLiteral("INSERT INTO CADCLI (DB, CLNT1, MEXER) VALUES (1, 'ENTIDADE UM', '2025')"));
        db_.att().execute(QStringLiteral("INSERT INTO CADCLI (DB, CLNT1, MEXER) VALUES (3, 'ENTIDADE TRÊS', '2025')"));
        for (const auto& [db, credi] : {std::pair{1, "500000.00"}, std::pair{3, "300000.00"}})
            db_.att().execute(QStringLiteral("INSERT INTO CONDIA_TCE (DB, DATAE, BALCO, IE, DEBIT, CREDI, CODRE) "
                                             "VALUES (?, '2025-01-10', '621200000', 0, 0, ?, '11130311')"),
                              fb::Params{std::int32_t(db), fb::Decimal::fromString(QLatin1String(credi))});
        db_.att().detach();
    }
    velmora::testing::TempDatabase db_;
};

const std::vector<EntityChoice> kEntidades = {{1, QStringLiteral("ENTIDADE UM")}, {3, QStringLiteral("ENTIDADE TRÊS")}};

std::unique_ptr<RequestForm> openForm(std::vector<EntityChoice> entidades, int sessao, int& finished)
{
    RequestContext c;
    c.connectParams = SharedDatabase::instance().params();
    c.refreshExercicio = [] { return 2025; };
    c.showPreview = [](const report::PagedDocument&, const report::PdfOptions&, QWidget*) {};
    c.entidades = std::move(entidades);
    c.db = sessao;
    auto form = std::make_unique<RequestForm>(statementDef(1), std::move(c));
    QObject::connect(form.get(), &RequestForm::printFinished, [&finished](PrintJob::Outcome) { ++finished; });
    form->show();
    form->startField()->setText(QStringLiteral("01/01/2025"));
    form->endField()->setText(QStringLiteral("31/01/2025"));
    return form;
}

// Quadro 1's total collected (row 50) and the entity of the last build.
std::pair<double, Entidade> lastBuild(RequestForm& form)
{
    double total = -1;
    Entidade entidade;
    form.job()->withReport([&](QuadroReport& module) {
        entidade = module.quadroParams().entidade;
        ds::MemTable& t = module.tables().table(QStringLiteral("QUADRO1"));
        for (t.first(); !t.eof(); t.next())
            if (t.asInt(QStringLiteral("SEQ")) == 50)
                total = t.asDouble(QStringLiteral("ACUMULADO"));
    });
    return {total, entidade};
}

TEST(EntityChoice, OfferedOnlyOnASharedDatabase)
{
    int finished = 0;
    EXPECT_EQ(openForm({}, -1, finished)->entityChoice(), nullptr);
    const auto shared = openForm(kEntidades, -1, finished);
    ASSERT_NE(shared->entityChoice(), nullptr);
    EXPECT_EQ(shared->entityChoice()->count(), 2);
    EXPECT_EQ(shared->entityChoice()->itemText(1), QStringLiteral("3 - ENTIDADE TRÊS"));
    EXPECT_TRUE(shared->entityChoice()->isEnabled());
    EXPECT_EQ(shared->chosenEntity(), -1);
    // One entity is the only choice; the session's is fixed.
    EXPECT_EQ(openForm({kEntidades[0]}, -1, finished)->chosenEntity(), 1);
    const auto sessao = openForm(kEntidades, 3, finished);
    EXPECT_EQ(sessao->chosenEntity(), 3);
    EXPECT_FALSE(sessao->entityChoice()->isEnabled());
    shared->grab().save(velmora::testing::testTmpDir() + QStringLiteral("/request-form-entity.png"));
}

TEST(EntityChoice, NoPrintWithoutAnEntityAndTheChosenOneReachesTheBuild)
{
    int finished = 0;
    const auto form = openForm(kEntidades, -1, finished);
    {
        ModalWatcher watcher;
        form->printStatement();
        ASSERT_EQ(watcher.messageTexts.size(), 1);
        EXPECT_TRUE(watcher.messageTexts.front().contains(QStringLiteral("escolha a entidade")));
    }
    EXPECT_EQ(form->job()->prints(), 0);

    form->entityChoice()->setCurrentIndex(1);
    form->printStatement();
    ASSERT_TRUE(waitUntil([&] { return finished == 1; }));
    const auto [total, entidade] = lastBuild(*form);
    EXPECT_TRUE(entidade.compartilhada);
    EXPECT_EQ(entidade.db, 3);
    EXPECT_DOUBLE_EQ(total, 300000.0);  // J3 alone

    // The same form prints the other entity next.
    form->entityChoice()->setCurrentIndex(0);
    form->printStatement();
    ASSERT_TRUE(waitUntil([&] { return finished == 2; }));
    EXPECT_DOUBLE_EQ(lastBuild(*form).first, 500000.0);  // J1 alone
}

}  // namespace
