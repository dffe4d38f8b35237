// The request form: what choosing a period, switching the kind and typing dates do,
// and what a print hands on. The prints run on the fixture of the printed statements
// (PrintFixture.cpp says which journal rows make which amount); the fixture's fiscal
// year is 2025 and its journal reaches March.
#include "ModalWatcher.h"
#include "PrintFixture.h"

#include "desktop/DateField.h"
#include "desktop/RequestForm.h"
#include "layouts/LayoutStore.h"
#include "layouts/forms/LayoutChooserDialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include <gtest/gtest.h>

using namespace velmora;
using namespace velmora::statements;
using namespace velmora::desktop;
using namespace velmora::statements::printtest;
using velmora::testing::ModalWatcher;
using velmora::testing::waitUntil;

namespace {

// What the form handed on during a test.
struct Seen {
    // Whole documents, which stay readable after the preview hook has returned.
    std::vector<report::Document> previews;
    // Filled only when the form gets as far as publication, so an empty list means it held the
    // statement back.
    std::vector<PublicationRequest> publications;
    // One entry for each print that ended; printAndWait() watches this list grow.
    std::vector<PrintJob::Outcome> outcomes;
    std::vector<std::exception_ptr> errors;
};

// Makes a context whose hooks write into seen. They hold it by reference, so seen has to outlive
// the forms made with this context. No remembered period is set, so such a form opens without a
// period chosen.
RequestContext contextFor(int exercicio, Seen& seen)
{
    RequestContext c;
    c.connectParams = PrintDatabase::instance().params();
    c.refreshExercicio = [exercicio] { return exercicio; };
    // The year at its end matters to the reuse test below, which looks for the suffix printed
    // twice in a row.
    c.sufixoPlanilha = QStringLiteral(" - Planilha Saúde - Versão 2025");
    c.showPreview = [&seen](const report::PagedDocument& doc, const report::PdfOptions&, QWidget*) {
        seen.previews.push_back(doc.toDocument());
    };
    c.publish = [&seen](QuadroReport&, const PublicationRequest& p, QWidget*) { seen.publications.push_back(p); };
    c.reportError = [&seen](std::exception_ptr e) { seen.errors.push_back(e); };
    return c;
}

// Picks a period as the user would. setCurrentIndex() does not emit activated(), so the signal is
// sent by hand afterwards. An unknown item fails here, but ASSERT_GE leaves only this helper and
// the calling test runs on.
void choose(RequestForm& form, const QString& item)
{
    const int index = form.referencePeriod()->findText(item);
    ASSERT_GE(index, 0) << item.toStdString();
    form.referencePeriod()->setCurrentIndex(index);
    Q_EMIT form.referencePeriod()->activated(index);
}

// Waits for one more outcome than before, so it can be used several times in a test. The form's
// printFinished has to be connected to seen.outcomes, as open() does. A print refused before the
// build adds no outcome, so tests of such refusals call printStatement() directly.
void printAndWait(RequestForm& form, Seen& seen)
{
    const std::size_t before = seen.outcomes.size();
    form.printStatement();
    ASSERT_TRUE(waitUntil([&] { return seen.outcomes.size() > before; })) << "the print did not end";
}

class RequestFormTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { PrintDatabase::instance(); }

    std::unique_ptr<RequestForm> open(int quadro, int exercicio)
    {
        auto form = std::make_unique<RequestForm>(statementDef(quadro), contextFor(exercicio, seen));
        QObject::connect(form.get(), &RequestForm::printFinished,
                         [this](PrintJob::Outcome o) { seen.outcomes.push_back(o); });
        form->show();
        form->activateWindow();
        // Qt gives the keyboard focus only to widgets of the active window, and the platform may
        // activate a window late or not at all, so it is set directly.
        QApplication::setActiveWindow(form.get());
        return form;
    }

    // A member and not a local variable, so that it outlives the forms a test holds, whose hooks
    // refer to it.
    Seen seen;
};

TEST_F(RequestFormTest, OpensWithTheStatementsTextsAndNoPeriodChosen)
{
    auto form = open(5, 2025);
    EXPECT_EQ(form->windowTitle(), QStringLiteral("QUADRO 5"));
    EXPECT_EQ(form->titlePanel()->text(), QStringLiteral("Aplicação dos Recursos Próprios em Saúde"));
    EXPECT_TRUE(form->trimestre()->isChecked());
    EXPECT_EQ(form->periodPanel()->text(), QStringLiteral("Trimestre de Referência"));
    EXPECT_EQ(form->referencePeriod()->count(), 4);
    EXPECT_EQ(form->referencePeriod()->currentIndex(), -1);
    // Zeros are how an empty date field reads. The refusal test below types the same text to leave
    // a date empty.
    EXPECT_EQ(form->startField()->text(), QStringLiteral("00/00/0000"));
    EXPECT_EQ(form->endField()->text(), QStringLiteral("00/00/0000"));
    EXPECT_TRUE(form->unitButton(0)->isChecked());
    EXPECT_EQ(form->unitButton(1)->text(), QStringLiteral("R$1000"));
    EXPECT_EQ(form->printButton()->text(), QStringLiteral("&Imprimir"));
    EXPECT_TRUE(form->printButton()->isDefault());
    EXPECT_EQ(form->closeButton()->text(), QStringLiteral("Sair"));
    ASSERT_NE(form->job(), nullptr) << "the report module is made when the form shows";

    auto q1 = open(1, 2025);
    EXPECT_EQ(q1->titlePanel()->text(),
              QStringLiteral("Receitas de Impostos\nBase de Cálculo para Aplicação em Saúde"));
}

// The desktop keeps the period printed last for the next form: a quarter comes back
// with the next form's year; dates typed in come back as typed. Its first form starts
// with the year's first quarter, printable as it opens.
TEST_F(RequestFormTest, TheNextFormStartsWithThePeriodPrintedLast)
{
    ModalWatcher watcher;  // a message would otherwise wait for a click
    // The period sits behind a shared pointer, so forms made from copies of this context still
    // read and write the same one.
    RequestContext context = contextFor(2025, seen);
    context.rememberedPeriod = std::make_shared<RequestContext::RememberedPeriod>();
    auto openWith = [&](int quadro, int exercicio) {
        // Replaced before the form is made, so each form opens with the fiscal year asked for
        // here.
        context.refreshExercicio = [exercicio] { return exercicio; };
        auto form = std::make_unique<RequestForm>(statementDef(quadro), context);
        QObject::connect(form.get(), &RequestForm::printFinished,
                         [this](PrintJob::Outcome o) { seen.outcomes.push_back(o); });
        form->show();
        return form;
    };
    {
        auto q5 = openWith(5, 2025);
        // Nothing printed yet: the year's first quarter with its dates.
        EXPECT_EQ(q5->referencePeriod()->currentIndex(), 0);
        EXPECT_EQ(q5->startField()->text(), QStringLiteral("01/01/2025"));
        EXPECT_EQ(q5->endField()->text(), QStringLiteral("31/03/2025"));
        printAndWait(*q5, seen);
    }
    {
        // The quarter is remembered as a quarter and not as its dates: printed as 01/01/2025 to
        // 31/03/2025, it opens as 01/01/2024 to 31/03/2024 in a form for 2024. This form prints
        // nothing, so the remembered period stays as it was.
        auto q1 = openWith(1, 2024);
        EXPECT_TRUE(q1->trimestre()->isChecked());
        EXPECT_EQ(q1->referencePeriod()->currentIndex(), 0);
        EXPECT_EQ(q1->startField()->text(), QStringLiteral("01/01/2024"));
        EXPECT_EQ(q1->endField()->text(), QStringLiteral("31/03/2024"));
    }
    {
        auto q3 = openWith(3, 2025);
        // The form opens with the remembered quarter chosen. The item is emptied because an end
        // date of 15/03/2025 under the first quarter would bring up the mismatch message, and the
        // dates would not count as typed in freely.
        q3->referencePeriod()->setCurrentIndex(-1);
        q3->startField()->setText(kInicioTexto);
        q3->endField()->setText(QStringLiteral("15/03/2025"));
        printAndWait(*q3, seen);
    }
    // Without a chosen item the dates themselves were remembered, so both come back unchanged and
    // the list stays empty.
    auto q2 = openWith(2, 2025);
    EXPECT_EQ(q2->referencePeriod()->currentIndex(), -1);
    EXPECT_EQ(q2->startField()->text(), kInicioTexto);
    EXPECT_EQ(q2->endField()->text(), QStringLiteral("15/03/2025"));
    EXPECT_TRUE(watcher.messageTexts.isEmpty()) << watcher.messageTexts.join(QLatin1Char('|')).toStdString();
}

TEST_F(RequestFormTest, ChoosingAndSwitchingPeriodsSetsTheDates)
{
    const struct {
        const char* name;
        int exercicio;
        int kind;  // chosen before the item
        // Has to match the form's text character by character, including the two blanks before
        // "Agosto", because findText() compares exactly.
        QString item;
        int switchTo;  // -1: no switch afterwards
        QString ini, fim;
        bool itemKept;
    } casos[] = {
        {"four-month period 2 in 2024", 2024, Quadrimestre, QStringLiteral("2 - Maio - Junho - Julho -  Agosto"), -1,
         QStringLiteral("01/05/2024"), QStringLiteral("31/08/2024"), true},
        {"first quarter of a leap year ends on 31/03", 2024, Trimestre,
         QStringLiteral("1 - Janeiro - Fevereiro - Março"), -1, QStringLiteral("01/01/2024"),
         QStringLiteral("31/03/2024"), true},
        {"fourth quarter ends on 31/12", 2025, Trimestre, QStringLiteral("4 - Outubro - Novembro - Dezembro"), -1,
         QStringLiteral("01/10/2025"), QStringLiteral("31/12/2025"), true},
        {"switching the kind keeps the dates and empties the item", 2025, Trimestre,
         QStringLiteral("2 - Abril - Maio - Junho"), Quadrimestre, QStringLiteral("01/04/2025"),
         QStringLiteral("30/06/2025"), false},
        {"and back again", 2025, Quadrimestre, QStringLiteral("3 - Setembro - Outubro - Novembro - Dezembro"),
         Trimestre, QStringLiteral("01/09/2025"), QStringLiteral("31/12/2025"), false},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.name);
        // A new form for each case, so that no dates or items carry over from the case before.
        auto form = open(2, c.exercicio);
        form->setPeriodKind(c.kind);
        choose(*form, c.item);
        // The switch fills the list with the periods of the other kind, which leaves no item
        // chosen, but does not touch the dates. April to June, chosen as a quarter, stays
        // 01/04/2025 to 30/06/2025 under Quadrimestre.
        if (c.switchTo >= 0)
            form->setPeriodKind(c.switchTo);
        EXPECT_EQ(form->startField()->text(), c.ini);
        EXPECT_EQ(form->endField()->text(), c.fim);
        const int kind = c.switchTo >= 0 ? c.switchTo : c.kind;
        EXPECT_EQ(form->referencePeriod()->count(), kind == Quadrimestre ? 3 : 4);
        EXPECT_EQ(form->periodPanel()->text(), kind == Quadrimestre ? QStringLiteral("Quadrimestre de Referência")
                                                                    : QStringLiteral("Trimestre de Referência"));
        EXPECT_EQ(form->referencePeriod()->currentIndex() >= 0, c.itemKept);
        // Without an item there is no period to hold the dates against. Where one is kept, the
        // dates the form filled in have to pass the period check themselves, or its own choice
        // would count as a mismatch.
        if (c.itemKept)
            EXPECT_TRUE(checkPeriod({form->startField()->date(), form->endField()->date(), MoneyUnit::Real,
                                     form->referencePeriod()->currentText(), kind},
                                    c.exercicio)
                            .fits);
    }
}

TEST_F(RequestFormTest, EmptyOrNonExistentDatesAreRefusedWithTheFocusBack)
{
    // An empty date at either end gets the same message and sends the focus to the start. A date
    // that is not in the calendar is named in the message, and the focus goes to the field holding
    // it.
    const struct {
        const char* name;
        QString ini, fim;
        QString message;
        bool focusOnStart;
    } casos[] = {
        {"empty start", QStringLiteral("00/00/0000"), QStringLiteral("31/03/2025"),
         QStringLiteral("É Necessário Informar um intervalo Válido!"), true},
        {"empty end: the focus still goes to the start", QStringLiteral("01/01/2025"), QStringLiteral("00/00/0000"),
         QStringLiteral("É Necessário Informar um intervalo Válido!"), true},
        {"31 February", QStringLiteral("01/01/2025"), QStringLiteral("31/02/2025"),
         QStringLiteral("A data 31/02/2025 não existe.\nInforme uma data válida no formato dia/mês/ano (dd/mm/aaaa)."),
         false},
        {"month 13", QStringLiteral("01/13/2025"), QStringLiteral("31/03/2025"),
         QStringLiteral("A data 01/13/2025 não existe.\nInforme uma data válida no formato dia/mês/ano (dd/mm/aaaa)."),
         true},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.name);
        auto form = open(5, 2025);
        form->startField()->setText(c.ini);
        form->endField()->setText(c.fim);
        // The focus starts on the button, so the check below proves that the form moved it and not
        // that a field had it all along.
        form->printButton()->setFocus();
        // Has to exist before the print: the message is modal, and printStatement() would
        // otherwise wait for a click.
        ModalWatcher watcher;
        form->printStatement();
        ASSERT_EQ(watcher.messageTexts.size(), 1);
        EXPECT_EQ(watcher.messageTexts.front(), c.message);
        DateField* expected = c.focusOnStart ? form->startField() : form->endField();
        // The date field wraps a line edit, and it is this inner widget that takes the focus.
        EXPECT_EQ(form->focusWidget(), expected->edit()) << "the form gives the focus back to the field";
        EXPECT_FALSE(form->job()->busy()) << "nothing is built";
    }
    EXPECT_TRUE(seen.previews.empty());
}

TEST_F(RequestFormTest, ATypedEndDatePreviewsThenShowsTheMismatchAndPublishesNothing)
{
    PrintDatabase::instance().reload();
    auto form = open(3, 2025);
    choose(*form, kReferencePeriodT1);
    // Changed after the choice, so the item still says first quarter while the dates end a month
    // before its 31/03/2025. The print follows the typed dates, and the disagreement only keeps
    // the statement from being published.
    form->endField()->setText(QStringLiteral("28/02/2025"));
    ModalWatcher watcher;
    printAndWait(*form, seen);
    ASSERT_EQ(seen.outcomes.back(), PrintJob::Outcome::Printed);
    ASSERT_EQ(seen.previews.size(), 1u);
    EXPECT_EQ(seen.previews.back().pages.front().textOf(QStringLiteral("ppPeriodo")),
              QStringLiteral("Período: 01/01/2025  até  28/02/2025"));
    ASSERT_EQ(watcher.messageTexts.size(), 1);
    EXPECT_TRUE(watcher.messageTexts.front().startsWith(QStringLiteral("Atenção!\nO relatório não será publicado")));
    EXPECT_TRUE(seen.publications.empty());
}

TEST_F(RequestFormTest, DatesOutsideTheFiscalYearOrInReverseAreRefusedBeforeAnyBuild)
{
    struct Case {
        const char* inicio;
        const char* fim;
        const char* messageStart;
    };
    const Case cases[] = {
        {"01/01/2026", "31/03/2026", "A data 01/01/2026 está fora do exercício 2025"},
        {"01/12/2024", "31/03/2025", "A data 01/12/2024 está fora do exercício 2025"},
        {"01/04/2025", "31/03/2025", "A data inicial 01/04/2025 é posterior à data final 31/03/2025"},
    };
    // One form serves all cases, so a refusal also has to leave it ready for the next try.
    auto form = open(1, 2025);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.inicio);
        form->startField()->setText(QString::fromLatin1(c.inicio));
        form->endField()->setText(QString::fromLatin1(c.fim));
        ModalWatcher watcher;
        // Called directly: the refusal comes before the build, so printFinished is not emitted and
        // there would be nothing to wait for.
        form->printStatement();
        ASSERT_EQ(watcher.messageTexts.size(), 1);
        // The expected messages hold accented letters and are read as UTF-8, while the dates above
        // are plain ASCII.
        EXPECT_TRUE(watcher.messageTexts.front().startsWith(QString::fromUtf8(c.messageStart)))
            << watcher.messageTexts.front().toStdString();
    }
    EXPECT_TRUE(seen.outcomes.empty()) << "nothing was built";
    EXPECT_TRUE(seen.previews.empty());
}

TEST_F(RequestFormTest, SwitchingTheKindAfterChoosingPrintsWithoutPublication)
{
    PrintDatabase::instance().reload();
    auto form = open(3, 2025);
    choose(*form, kReferencePeriodT1);
    // Empties the chosen item but keeps 01/01/2025 to 31/03/2025. The request then has dates and
    // no period, so there is nothing to compare them with and nothing to publish them under.
    form->setPeriodKind(Quadrimestre);
    ModalWatcher watcher;
    printAndWait(*form, seen);
    EXPECT_EQ(seen.outcomes.back(), PrintJob::Outcome::Printed);
    // A null and an empty QString compare equal, so this holds for either.
    EXPECT_EQ(form->lastRequest().referencePeriod, QString());
    EXPECT_EQ(form->lastRequest().end, kFimMarco);
    EXPECT_EQ(seen.previews.size(), 1u);
    EXPECT_TRUE(watcher.messageTexts.isEmpty()) << "no period check without a period";
    EXPECT_TRUE(seen.publications.empty());
}

TEST_F(RequestFormTest, PrintingTwiceReusesTheReportModuleWithTheNewUnit)
{
    PrintDatabase::instance().reload();
    auto form = open(5, 2025);
    // Kept to show after two prints that the form still uses the same job and did not make a new
    // one.
    PrintJob* module = form->job();
    choose(*form, kReferencePeriodT1);
    printAndWait(*form, seen);
    form->unitButton(1)->setChecked(true);
    printAndWait(*form, seen);

    EXPECT_EQ(form->job(), module);
    EXPECT_EQ(module->prints(), 2);
    ASSERT_EQ(seen.previews.size(), 2u);
    const report::Page& primeiro = seen.previews[0].pages.front();
    const report::Page& segundo = seen.previews[1].pages.front();
    EXPECT_EQ(primeiro.textOf(QStringLiteral("ppUnidade")), QStringLiteral("R$ 1"));
    // The printed unit has a blank after the sign, which the button's "R$1000" lacks.
    EXPECT_EQ(segundo.textOf(QStringLiteral("ppUnidade")), QStringLiteral("R$ 1000"));
    EXPECT_TRUE(
        primeiro.textOf(QStringLiteral("ppLabelVersao")).endsWith(QStringLiteral(" - Planilha Saúde - Versão 2025")));
    // A second append would make the label end in "Versão 2025 - Planilha Saúde - Versão 2025".
    // The pattern begins with the year that ends the first suffix, so it matches only such a
    // doubled one.
    EXPECT_FALSE(
        segundo.textOf(QStringLiteral("ppLabelVersao")).endsWith(QStringLiteral("2025 - Planilha Saúde - Versão 2025")))
        << "the suffix is appended once, when the module is made";
    // Both prints passed the period check and reached publication with the item text.
    ASSERT_EQ(seen.publications.size(), 2u);
    EXPECT_EQ(seen.publications[1].periodo, kReferencePeriodT1);
    EXPECT_EQ(seen.publications[1].sigla, QStringLiteral("QUADRO 5_SAÚDE"));
    EXPECT_EQ(seen.publications[1].request.unit, MoneyUnit::Mil);
}

// The suite's own designer left its template as Quadro 5's default: the print goes on
// with the built-in layout and the form says so in its status line.
TEST_F(RequestFormTest, AnotherProgramsDefaultLayoutIsToldUnderTheButtons)
{
    PrintDatabase::instance().reload();
    // Leaves the layout inserted next as the only default. With a second one the print would stop
    // at the layout chooser, as in the test after this.
    PrintDatabase::instance().att().execute(QStringLiteral("DELETE FROM RB_RELATORIOS"));
    layouts::LayoutStore(PrintDatabase::instance().att(), {print::layoutForm(5), print::kLayoutComponent, -1})
        .insert(QStringLiteral("QUADRO 5 DO DESIGNER"), QByteArray("TPF0\x0bTppReport", 15), true);
    auto form = open(5, 2025);
    // isVisibleTo() asks whether the line itself is shown within the form, whatever the state of
    // the form's window.
    EXPECT_FALSE(form->noticeLine()->isVisibleTo(form.get()));
    choose(*form, kReferencePeriodT1);
    printAndWait(*form, seen);
    // Done before the assertions, so that a failing ASSERT cannot leave the layout behind in the
    // shared database for later tests.
    PrintDatabase::instance().att().execute(QStringLiteral("DELETE FROM RB_RELATORIOS"));

    ASSERT_EQ(seen.outcomes.back(), PrintJob::Outcome::Printed);
    ASSERT_EQ(seen.previews.size(), 1u);
    // The notice may be set only after the outcome has been reported, so it is waited for and not
    // read at once.
    ASSERT_TRUE(waitUntil([&] { return form->noticeLine()->isVisibleTo(form.get()); }));
    EXPECT_EQ(form->noticeLine()->text(),
              QStringLiteral("QUADRO 5: O layout guardado \"QUADRO 5 DO DESIGNER\" foi feito por "
                             "outro programa e não foi usado."));
}

// Two defaults stored for Quadro 1: closing the chooser with Esc cancels the print,
// with nothing previewed and no message or error.
TEST_F(RequestFormTest, ClosingTheLayoutChooserCancelsThePrint)
{
    PrintDatabase::instance().reload();
    PrintDatabase::instance().att().execute(QStringLiteral("DELETE FROM RB_RELATORIOS"));
    layouts::LayoutStore store(PrintDatabase::instance().att(), {print::layoutForm(1), print::kLayoutComponent, -1});
    // Two layouts marked as default leave the print without a clear one, so it has to ask through
    // the chooser. Both are the built-in layout, as their content does not matter here.
    store.insert(QStringLiteral("Primeiro"), print::builtIn(1).save(), true);
    store.insert(QStringLiteral("Segundo"), print::builtIn(1).save(), true);
    ModalWatcher watcher;
    int escolhas = 0;
    watcher.onModal = [&escolhas](QWidget* w) {
        if (!qobject_cast<layouts::LayoutChooserDialog*>(w))
            return false;
        ++escolhas;
        // QDialog rejects itself on Esc, so sending the key to the dialog takes the same way out
        // as the user's key press.
        QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(w, &esc);
        return true;
    };
    auto form = open(1, 2025);
    choose(*form, kReferencePeriodT1);
    printAndWait(*form, seen);
    PrintDatabase::instance().att().execute(QStringLiteral("DELETE FROM RB_RELATORIOS"));

    // The chooser comes up once for the print; closing it is not answered by asking again.
    EXPECT_EQ(escolhas, 1);
    // A cancelled print still reports its end, which is what lets printAndWait() return.
    EXPECT_EQ(seen.outcomes.back(), PrintJob::Outcome::Cancelled);
    EXPECT_TRUE(seen.previews.empty());
    EXPECT_TRUE(seen.errors.empty());
    EXPECT_TRUE(watcher.messageTexts.isEmpty()) << watcher.messageTexts.join(QLatin1Char('|')).toStdString();
}

TEST_F(RequestFormTest, QuadroFiveBeyondTheJournalIsRefusedWithItsMessage)
{
    PrintDatabase::instance().reload();
    auto form = open(5, 2025);
    // The second quarter lies inside fiscal year 2025, so the form accepts the dates and the print
    // starts. The refusal comes from the job, which is why an outcome arrives here and none does
    // for dates outside the year.
    choose(*form, QStringLiteral("2 - Abril - Maio - Junho"));
    ModalWatcher watcher;
    printAndWait(*form, seen);
    EXPECT_EQ(seen.outcomes.back(), PrintJob::Outcome::Refused);
    EXPECT_TRUE(seen.previews.empty());
    EXPECT_EQ(watcher.messageTexts.size(), 1) << "Quadro 5 tells its refusal";
}

TEST_F(RequestFormTest, QuadroFiveOffersTheChartPageAfterItsOwnPages)
{
    PrintDatabase::instance().reload();
    EXPECT_EQ(open(1, 2025)->chartPageOption(), nullptr) << "only Quadro 5 prints the chart";
    auto form = open(5, 2025);
    QCheckBox* grafico = form->chartPageOption();
    ASSERT_NE(grafico, nullptr);
    EXPECT_FALSE(grafico->isEnabled()) << "the chart runs up to a chosen period";
    choose(*form, kReferencePeriodT1);
    EXPECT_TRUE(grafico->isEnabled());

    // Printed once without the chart to learn how many pages Quadro 5 takes by itself, so the
    // comparison below does not rest on a fixed number.
    printAndWait(*form, seen);
    grafico->setChecked(true);
    printAndWait(*form, seen);
    ASSERT_EQ(seen.previews.size(), 2u);
    const report::Document& plain = seen.previews[0];
    const report::Document& withChart = seen.previews[1];
    ASSERT_EQ(withChart.pageCount(), plain.pageCount() + 1);
    const report::Page& last = withChart.pages.back();
    // The added page holds one picture and no texts, and has the size of the statement's first
    // page.
    ASSERT_EQ(last.items.size(), 1u);
    EXPECT_EQ(last.items.front().kind, report::Primitive::Kind::Picture);
    EXPECT_EQ(last.items.front().element, QStringLiteral("grafico15"));
    EXPECT_EQ(last.sizeMm, plain.pages.front().sizeMm);
    // Both prints reach publication, with the chart and without it.
    ASSERT_EQ(seen.publications.size(), 2u) << "the chart changes nothing else";
}

}  // namespace
