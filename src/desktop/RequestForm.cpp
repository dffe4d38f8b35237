/*
 * Asks for a period, a money unit and, on a shared database, an entity, then has a PrintJob build
 * the statement and shows the result. The constructor only lays out and connects the controls; the
 * first showEvent runs prepareForm, which gets the fiscal year, restores the remembered period and
 * creates job_. printStatement checks the input, keeps it in lastRequest_ and starts the job,
 * which answers through the PrintJob::Client overrides, with printDone at the end. While the job
 * is busy, printing, the layout manager, the chart and closing are all turned away. Errors go to
 * context_.reportError when it is set and are rethrown otherwise.
 */
#include "desktop/RequestForm.h"

#include "layouts/forms/LayoutChooserDialog.h"
#include "layouts/forms/LayoutDesigner.h"
#include "layouts/forms/LayoutManager.h"

#include "chart/forms/ChartWindow.h"
#include "desktop/DateField.h"
#include "platform/error/Error.h"
#include "statements/print/LayoutCheck.h"
#include "trace/Trace.h"
#include "trace/forms/TraceDialog.h"
#include "ui/Messages.h"
#include "ui/PreviewWindow.h"
#include "ui/TitlePanel.h"
#include "ui/WaitForm.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QStyle>
#include <QVBoxLayout>

namespace velmora::desktop {

using namespace velmora::statements;

QString invalidDateMessage(const QString& text)
{
    return QStringLiteral("A data %1 não existe.\rInforme uma data válida no formato dia/mês/ano (dd/mm/aaaa).")
        .arg(text);
}

RequestForm::RequestForm(const StatementDef& def, RequestContext context, QWidget* parent)
    : QDialog(parent), def_(&def), context_(std::move(context)), titulo_(new QLabel(this)),
      trimestre_(new QRadioButton(QStringLiteral("Trimestre"), this)),
      quadrimestre_(new QRadioButton(QStringLiteral("Quadrimestre"), this)), periodo_(new QButtonGroup(this)),
      panelPeriodo_(new QLabel(QStringLiteral("Trimestre de Referência"), this)), referencePeriod_(new QComboBox(this)),
      dataIni_(new DateField(this)), dataFim_(new DateField(this)), unid_(new QButtonGroup(this)),
      imprimir_(new QPushButton(QStringLiteral("&Imprimir"), this)),
      sair_(new QPushButton(QStringLiteral("Sair"), this))
{
    setObjectName(QStringLiteral("FrmQuadroGeral"));
    setWindowTitle(def.titles.value(0));
    setModal(true);

    // Title panel
    titulo_->setObjectName(QStringLiteral("PnTitulo"));
    // The first title is the window's; the others become the lines of the panel, so a statement
    // with a single title leaves the panel empty.
    titulo_->setText(def.titles.mid(1).join(QLatin1Char('\n')));
    titulo_->setAlignment(Qt::AlignCenter);
    titulo_->setWordWrap(true);
    titulo_->setMinimumHeight(56);
    ui::styleTitlePanel(titulo_, 1.2);

    // Period kind
    auto* radioPeriodo = new QGroupBox(this);
    radioPeriodo->setObjectName(QStringLiteral("RadioPeriodo"));
    auto* radioLayout = new QHBoxLayout(radioPeriodo);
    radioLayout->addWidget(trimestre_);
    radioLayout->addWidget(quadrimestre_);
    periodo_->addButton(trimestre_, Trimestre);
    periodo_->addButton(quadrimestre_, Quadrimestre);
    // Checked before the signal is connected, so periodKindChanged does not run here; the
    // reference list is filled by hand below to match.
    trimestre_->setChecked(true);
    // A change of kind toggles two buttons, one off and one on. Only the one switched on counts,
    // so the list is refilled once.
    connect(periodo_, &QButtonGroup::idToggled, this, [this](int id, bool checked) {
        if (checked)
            periodKindChanged(id);
    });

    // Reference period
    panelPeriodo_->setObjectName(QStringLiteral("PanelPeriodo"));
    panelPeriodo_->setAlignment(Qt::AlignCenter);
    panelPeriodo_->setFrameShape(QFrame::StyledPanel);
    referencePeriod_->setObjectName(QStringLiteral("cbMesRef"));
    referencePeriod_->setEditable(false);
    referencePeriod_->setMinimumContentsLength(40);
    referencePeriod_->addItems(referencePeriodItems(Trimestre));
    // Adding items to an empty, non-editable combo box selects the first one. The index goes back
    // to -1 so that no period looks chosen while the date fields are still empty.
    referencePeriod_->setCurrentIndex(-1);
    // activated comes only from the user's own choice, not from setCurrentIndex. Code that selects
    // an item must call referenceChosen itself, as prepareForm does.
    connect(referencePeriod_, &QComboBox::activated, this, &RequestForm::referenceChosen);

    // Dates
    auto* porPeriodo = new QGroupBox(QStringLiteral("Por Período"), this);
    dataIni_->setObjectName(QStringLiteral("evDataIni"));
    dataFim_->setObjectName(QStringLiteral("evDataFim"));
    auto* datas = new QHBoxLayout(porPeriodo);
    datas->addWidget(dataIni_);
    datas->addWidget(new QLabel(QStringLiteral("até"), porPeriodo));
    datas->addWidget(dataFim_);
    datas->addStretch();

    // Money unit
    auto* grUnid = new QGroupBox(this);
    grUnid->setObjectName(QStringLiteral("grUnid"));
    auto* unidLayout = new QHBoxLayout(grUnid);
    auto* real = new QRadioButton(QStringLiteral("R$1"), grUnid);
    auto* mil = new QRadioButton(QStringLiteral("R$1000"), grUnid);
    unidLayout->addWidget(real);
    unidLayout->addWidget(mil);
    // The ids are what unit() and unitButton() go by: 0 for R$1, 1 for R$1000.
    unid_->addButton(real, 0);
    unid_->addButton(mil, 1);
    real->setChecked(true);

    // Buttons
    imprimir_->setObjectName(QStringLiteral("BtnImprimir"));
    imprimir_->setDefault(true);
    imprimir_->setIcon(QIcon::fromTheme(QStringLiteral("document-print")));
    sair_->setObjectName(QStringLiteral("btncancel"));
    // An auto-default button takes over the Enter key when it has the focus. Switching that off
    // here and on the other side buttons leaves Enter to "Imprimir".
    sair_->setAutoDefault(false);
    sair_->setIcon(style()->standardIcon(QStyle::SP_DialogCloseButton));
    connect(imprimir_, &QPushButton::clicked, this, &RequestForm::printStatement);
    connect(sair_, &QPushButton::clicked, this, &RequestForm::reject);

    layouts_ = new QPushButton(QStringLiteral("&Layouts"), this);
    layouts_->setObjectName(QStringLiteral("BtnLayouts"));
    layouts_->setAutoDefault(false);
    layouts_->setToolTip(QStringLiteral("Gerenciador de relatórios: layouts guardados deste quadro"));
    connect(layouts_, &QPushButton::clicked, this, &RequestForm::openLayoutManager);

    auto* botoes = new QHBoxLayout;
    botoes->addWidget(layouts_);
    // Without a chart page grafico_ stays null, and so does grafico15_ further down; code that
    // uses either must allow for that.
    if (def.chartPage) {
        grafico_ = new QPushButton(QStringLiteral("&Gráfico"), this);
        grafico_->setObjectName(QStringLiteral("BtnGrafico"));
        grafico_->setAutoDefault(false);
        grafico_->setToolTip(
            QStringLiteral("Aplicação em saúde por período até o de referência, contra o mínimo de 15 %"));
        connect(grafico_, &QPushButton::clicked, this, &RequestForm::openChart);
        botoes->addWidget(grafico_);
    }
    botoes->addStretch();
    botoes->addWidget(imprimir_);
    botoes->addWidget(sair_);

    auto* corpo = new QVBoxLayout;
    corpo->setContentsMargins(12, 8, 12, 8);
    // A shared database holds several entities' journals: the statement is of one of
    // them, never of their sum.
    if (!context_.entidades.empty()) {
        auto* grupo = new QGroupBox(QStringLiteral("Entidade"), this);
        grupo->setObjectName(QStringLiteral("grEntidade"));
        entidade_ = new QComboBox(grupo);
        entidade_->setObjectName(QStringLiteral("cbEntidade"));
        entidade_->setEditable(false);
        for (const EntityChoice& e : context_.entidades)
            entidade_->addItem(QStringLiteral("%1 - %2").arg(e.db).arg(e.nome), e.db);
        entidade_->setPlaceholderText(QStringLiteral("Escolha a entidade"));
        // The session's entity is selected when it is in the list; failing that, a lone entity is
        // selected, and otherwise none. With entities 1 and 3, a session of 3 gives index 1, while
        // a session of -1 gives no selection and checkEntity asks for one before printing.
        const int daSessao = entidade_->findData(context_.db);
        entidade_->setCurrentIndex(daSessao >= 0 ? daSessao : (context_.entidades.size() == 1 ? 0 : -1));
        // The session's entity is the only one the user may print.
        entidade_->setEnabled(context_.db < 0);
        auto* linha = new QHBoxLayout(grupo);
        linha->addWidget(entidade_);
        corpo->addWidget(grupo);
    }
    corpo->addWidget(radioPeriodo);
    corpo->addWidget(panelPeriodo_);
    corpo->addWidget(referencePeriod_);
    corpo->addWidget(porPeriodo);
    corpo->addWidget(grUnid);
    if (def_->chartPage) {
        // The chart runs from the year's first period to the chosen one: it needs a reference period.
        grafico15_ = new QCheckBox(QStringLiteral("Incluir o gráfico dos 15 % por período"), this);
        grafico15_->setObjectName(QStringLiteral("chkGrafico15"));
        grafico15_->setToolTip(QStringLiteral("Uma página a mais, depois do quadro, com o percentual aplicado em saúde "
                                              "em cada período até o escolhido"));
        // Tied to currentIndexChanged rather than activated, so the box also follows changes made
        // by code, such as the list being cleared when the period kind changes. The direct call
        // sets the state for the start, when nothing is selected.
        auto syncGrafico = [this] { grafico15_->setEnabled(referencePeriod_->currentIndex() >= 0); };
        connect(referencePeriod_, &QComboBox::currentIndexChanged, this, syncGrafico);
        syncGrafico();
        corpo->addWidget(grafico15_);
    }
    corpo->addLayout(botoes);
    aviso_ = new QLabel(this);
    aviso_->setObjectName(QStringLiteral("aviso"));
    aviso_->setWordWrap(true);
    aviso_->hide();
    corpo->addWidget(aviso_);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(titulo_);
    layout->addLayout(corpo);
    setFixedWidth(460);
}

// Members are destroyed in reverse order of declaration, so chartPage_ and lastRequest_ would go
// before job_. Ending the job here keeps them alive for as long as it may call back.
RequestForm::~RequestForm()
{
    // The job's worker uses this form's steps until the job has ended.
    job_.reset();
}

// Null for an index other than 0 or 1, since the group then has no such button.
QRadioButton* RequestForm::unitButton(int index) const
{
    return qobject_cast<QRadioButton*>(unid_->button(index));
}

// Reads the number stored with the item, not its position in the list. No list and no selection
// both give -1; checkEntity tells the two apart by looking at entidade_ first.
int RequestForm::chosenEntity() const
{
    return entidade_ && entidade_->currentIndex() >= 0 ? entidade_->currentData().toInt() : -1;
}

// True at once when the database is not shared. Otherwise an entity must be selected; if none is,
// the user is told why, with a different text when the session fixed a number that the list does
// not hold.
bool RequestForm::checkEntity()
{
    if (!entidade_ || chosenEntity() >= 0)
        return true;
    ui::showMessage(
        context_.db >= 0
            ? QStringLiteral("A entidade %1 informada na sessão (NumeroDB) não está nesta base de dados.")
                  .arg(context_.db)
            : QStringLiteral("Esta base de dados é compartilhada por várias entidades: escolha a entidade."),
        ui::TipoMensagem::Informacao, QMessageBox::Ok, this);
    entidade_->setFocus();
    return false;
}

// One button is checked from the constructor on and the group is exclusive, so this is Trimestre
// or Quadrimestre.
int RequestForm::periodKind() const
{
    return periodo_->checkedId();
}

// A real change of kind goes through periodKindChanged, which empties the reference choice.
// Setting the kind already in force changes nothing and keeps the choice; an unknown kind is
// ignored.
void RequestForm::setPeriodKind(int kind)
{
    if (QAbstractButton* b = periodo_->button(kind))
        b->setChecked(true);
}

MoneyUnit RequestForm::unit() const
{
    return unid_->checkedId() == 1 ? MoneyUnit::Mil : MoneyUnit::Real;
}

// A dialog can be shown more than once, for instance after being hidden. prepared_ keeps the
// placing and the preparation to the first time, so a later show neither moves the form nor
// replaces the job and the typed dates.
void RequestForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (!prepared_) {
        prepared_ = true;
        // Puts the form's middle on the middle of the usable screen. With 1920 by 1040 usable at
        // the origin and a form of 460 by 400, the centres are (959, 519) and (229, 199), so it
        // moves to (730, 320).
        if (const QScreen* tela = screen())
            move(tela->availableGeometry().center() - rect().center());
        prepareForm();
    }
}

void RequestForm::prepareForm()
{
    // Comes first because referenceChosen below turns a period into dates of this year. Without a
    // refreshExercicio the calendar year is used.
    exercicio_ = context_.refreshExercicio ? context_.refreshExercicio() : QDate::currentDate().year();
    // The period printed last, with this year's dates once the year is known.
    if (const auto& remembered = context_.rememberedPeriod; remembered && remembered->kind >= 0) {
        // The kind goes before the item: changing it refills the list and drops the selection, and
        // the remembered index only has meaning in the list of its own kind.
        setPeriodKind(remembered->kind);
        if (remembered->item >= 0 && remembered->item < referencePeriod_->count()) {
            referencePeriod_->setCurrentIndex(remembered->item);
            referenceChosen(remembered->item);
        } else {
            // Dates that were typed in come back exactly as they were, with no reference item
            // selected.
            dataIni_->setDate(remembered->start);
            dataFim_->setDate(remembered->end);
        }
    } else if (remembered) {
        // The run's first form: the year's first period, never an empty one.
        referencePeriod_->setCurrentIndex(0);
        referenceChosen(0);
    }
    job_.reset();
    // PrintJob::Client is a private base, so the conversion has to be made here, inside the class;
    // make_unique could not do it from outside.
    job_ = std::make_unique<PrintJob>(*def_, context_.connectParams, static_cast<PrintJob::Client&>(*this));
    importDroppedLayout();
}

// Prefers the program's main connection. Otherwise the form attaches one of its own at the first
// need and keeps it in ownConnection_ for later calls, so the reference lasts as long as the form.
fb::Attachment& RequestForm::layoutConnection()
{
    if (context_.mainConnection)
        return context_.mainConnection();
    if (!ownConnection_.isConnected())
        ownConnection_ = fb::Attachment::attach(context_.connectParams);
    return ownConnection_;
}

// The key holds the statement's layout form, the print component and the entity. On a shared
// database the entity is read from the list at the moment of the call, so a store made earlier
// does not follow a later choice.
layouts::LayoutStore RequestForm::layoutStore()
{
    return layouts::LayoutStore(layoutConnection(), {print::layoutForm(def_->numero), print::kLayoutComponent,
                                                     entidade_ ? chosenEntity() : context_.db});
}

// Offers the statement's layout file from the configured folders to the store, with validateLayout
// as the check. With no folders it returns before any connection is opened.
void RequestForm::importDroppedLayout()
{
    if (context_.layoutFolders.isEmpty())
        return;
    try {
        layouts::LayoutStore store = layoutStore();
        const int numero = def_->numero;
        fb::Attachment& att = layoutConnection();
        const int db = store.key().db;
        layouts::importarArquivoLayout(
            store, context_.layoutFolders, print::layoutFileName(numero),
            [numero, &att, db](const report::Template& t) { print::validateLayout(numero, t, att, db); });
    } catch (...) {
        reportFailure(std::current_exception());
    }
}

// Expects a real exception, since rethrowing a null one is undefined. With no reportError it does
// not return: the exception leaves through the caller's catch block.
void RequestForm::reportFailure(std::exception_ptr error)
{
    if (context_.reportError)
        context_.reportError(error);
    else
        std::rethrow_exception(error);
}

// Needs an idle job, because the preview borrows the same report module that prints use.
void RequestForm::openLayoutManager()
{
    if (!job_ || job_->busy())
        return;
    try {
        layouts::LayoutStore store = layoutStore();
        layouts::ManagerContext mc;
        const int numero = def_->numero;
        // The preview lays the layout out in the report module, over the rows of its last build.
        mc.render = [this](const report::Template& layout) {
            // The step below writes to these two locals by reference, so the code relies on
            // withReport not returning until the step has ended.
            report::Document doc;
            std::exception_ptr failure;
            job_->withReport([&](QuadroReport& module) {
                // The tried layout replaces the module's own for a moment. The template in use is
                // kept here and put back after success and failure alike, or the next print would
                // come out in a layout that was only being previewed.
                const report::Template current = module.report().layoutTemplate();
                try {
                    module.useLayout(layout);
                    module.signatureStep();
                    doc = module.layout();
                } catch (...) {
                    // Held back instead of leaving the step, so that the template is restored
                    // first; it is rethrown once withReport is done.
                    failure = std::current_exception();
                }
                module.report().setTemplate(current);
            });
            if (failure)
                std::rethrow_exception(failure);
            return doc;
        };
        const int db = store.key().db;
        mc.check = [this, numero, db](const report::Template& t) {
            print::validateLayout(numero, t, layoutConnection(), db);
        };
        // render is copied into the closure because mc itself is moved into the manager below.
        mc.design = [render = mc.render, numero](const report::Template& t, QWidget* parent) {
            layouts::LayoutEditor editor(t, print::requiredElements(numero), print::courtTexts(t));
            return layouts::LayoutDesigner::edit(std::move(editor), render, parent);
        };
        mc.reportError = context_.reportError;
        layouts::LayoutManager manager(store, print::builtIn(*def_), std::move(mc), this);
        manager.exec();
    } catch (...) {
        reportFailure(std::current_exception());
    }
}

// Works from the controls as they stand, not from the last print, and needs a reference item:
// typed dates alone do not say where the chart ends.
void RequestForm::openChart()
{
    if ((job_ && job_->busy()) || !checkEntity())
        return;
    const int item = referencePeriod_->currentIndex();
    if (item < 0) {
        ui::showMessage(QStringLiteral("Escolha o período de referência: o gráfico vai do primeiro período do ano "
                                       "até ele."),
                        ui::TipoMensagem::Informacao, QMessageBox::Ok, this);
        referencePeriod_->setFocus();
        return;
    }
    chart::PedidoGrafico pedido;
    pedido.kind = periodKind();
    // Items count from 0 and periods from 1: the third item, index 2, asks for periods 1 to 3.
    pedido.ate = item + 1;
    pedido.exercicio = exercicio_;
    pedido.divisor = divisorOf(unit());
    pedido.cliente = context_.cliente;
    if (entidade_) {
        pedido.entidade = Entidade{true, chosenEntity()};
        // The list was filled in the order of context_.entidades, so one index serves both.
        // checkEntity has already made sure that it is not -1.
        pedido.cliente = context_.entidades[static_cast<size_t>(entidade_->currentIndex())].nome;
    }
    try {
        chart::abreGrafico(context_.connectParams, pedido, this);
    } catch (...) {
        reportFailure(std::current_exception());
    }
}

// Refills the list for the new kind and leaves it unselected. The date fields keep their text
// until a period is chosen.
void RequestForm::periodKindChanged(int kind)
{
    referencePeriod_->clear();
    referencePeriod_->addItems(referencePeriodItems(kind));
    referencePeriod_->setCurrentIndex(-1);
    panelPeriodo_->setText(kind == Quadrimestre ? QStringLiteral("Quadrimestre de Referência")
                                                : QStringLiteral("Trimestre de Referência"));
}

// Fills both date fields from the item's text, the period kind and exercicio_. When no dates can
// be worked out, the fields stay as they were.
void RequestForm::referenceChosen(int index)
{
    if (index < 0)
        return;
    const auto dates = datesForItem(periodKind(), referencePeriod_->itemText(index), exercicio_);
    if (!dates)
        return;
    dataIni_->setText(dates->startText);
    dataFim_->setText(dates->endText);
}

// Checks in order that both dates are filled in, that they exist, that they suit the fiscal year
// and that an entity is chosen, stopping at the first problem with the focus on its field. It
// returns as soon as the job is started; the outcome arrives later in printDone.
void RequestForm::printStatement()
{
    if (job_ && job_->busy())
        return;
    if (dataIni_->isEmpty() || dataFim_->isEmpty()) {
        ui::showMessage(QStringLiteral("É Necessário Informar um intervalo Válido!"), ui::TipoMensagem::Informacao,
                        QMessageBox::Ok, this);
        dataIni_->setFocus();
        return;
    }
    // Both dates must be real before requestDatesProblem compares them with the year. The wrong
    // text is selected so that typing replaces it.
    for (DateField* field : {dataIni_, dataFim_}) {
        if (!field->date().isValid()) {
            ui::showMessage(invalidDateMessage(field->text()), ui::TipoMensagem::Aviso, QMessageBox::Ok, this);
            field->setFocus();
            field->edit()->selectAll();
            return;
        }
    }
    // Another year's dates would print this year's journal under their label.
    if (const QString problem = requestDatesProblem(dataIni_->date(), dataFim_->date(), exercicio_);
        !problem.isEmpty()) {
        ui::showMessage(problem, ui::TipoMensagem::Aviso, QMessageBox::Ok, this);
        dataIni_->setFocus();
        return;
    }
    if (!checkEntity())
        return;
    if (!job_)
        throw Error(ErrorCategory::Internal, QStringLiteral("Data Module do quadro não instanciado!"));
    // Set again for each print, since the user may have picked another entity since the last one
    // and the module is reused.
    if (entidade_) {
        const int db = chosenEntity();
        job_->withReport([db](QuadroReport& module) {
            module.db = db;
            module.baseCompartilhada = true;
        });
    }

    StatementRequest request;
    request.start = dataIni_->date();
    request.end = dataFim_->date();
    request.unit = unit();
    // Left empty when no reference item is selected; showPreview then names the print by its
    // dates.
    request.referencePeriod = referencePeriod_->currentIndex() >= 0 ? referencePeriod_->currentText() : QString();
    request.periodKind = periodKind();
    lastRequest_ = request;
    // The object is shared with the program, so the next form opened with it starts from this
    // period. An index of -1 records that the dates were typed in.
    if (context_.rememberedPeriod)
        *context_.rememberedPeriod = {request.periodKind, referencePeriod_->currentIndex(), request.start, request.end};
    // Set before the job starts, because addPages uses it during the print. A disabled box can
    // still be checked, so both states are tested, and the box is null for statements without a
    // chart.
    chartPage_.request(grafico15_ && grafico15_->isEnabled() && grafico15_->isChecked(), request.periodKind,
                       request.referencePeriod, exercicio_);
    job_->start(request);
}

// The suffix is appended, not assigned, so a second call on the same module would print it twice.
void RequestForm::prepare(QuadroReport& module)
{
    module.versionLabel().text += context_.sufixoPlanilha;
    module.db = context_.db;
}

void RequestForm::applySignatures(QuadroReport& module)
{
    if (context_.applySignatures)
        context_.applySignatures(module);
    else
        module.hideSignatures();
}

void RequestForm::addPages(QuadroReport& module, report::PagedDocument& doc)
{
    chartPage_.addTo(module, doc);
}

// The wait form is made at the first build and then reused. Its signal is connected in the same
// block, so one press of cancel does not reach the job several times after several prints.
void RequestForm::buildStarted()
{
    if (!wait_) {
        wait_ = new ui::WaitForm(this);
        connect(wait_, &ui::WaitForm::cancelRequested, this, [this] {
            if (job_)
                job_->cancel();
        });
    }
    wait_->show();
    wait_->raise();
}

void RequestForm::buildFinished()
{
    if (wait_)
        wait_->hide();
}

// The wait form is taken away first so that it does not lie over the question put to the user.
std::optional<std::size_t> RequestForm::askLayout(const std::vector<layouts::LayoutRow>& rows)
{
    if (wait_)
        wait_->hide();
    return layouts::LayoutChooserDialog::choose(rows, this);
}

void RequestForm::showNotice(const QString& line)
{
    aviso_->setText(line);
    aviso_->show();
}

// A preview supplied by the context takes over completely: the file name, the PDF finishing step
// and the tracing of amounts below belong to the built-in window only.
void RequestForm::showPreview(const report::PagedDocument& doc, const report::PdfOptions& options)
{
    if (wait_)
        wait_->hide();
    if (context_.showPreview) {
        context_.showPreview(doc, options, this);
        return;
    }
    ui::PreviewWindow preview(doc, options, this);
    // As velmora-quadros names its files: quadro3-T2-2025, or the dates typed in.
    const int item = referencePeriod_->currentIndex();
    // The first Quadrimestre of statement 5 in 2024 gives quadro5-Q1-2024. Typed dates from 1
    // February to 31 March give quadro5-01022024-31032024-2024.
    const QString periodo =
        !lastRequest_.referencePeriod.isEmpty() && item >= 0
            ? (lastRequest_.periodKind == Quadrimestre ? QStringLiteral("Q%1") : QStringLiteral("T%1")).arg(item + 1)
            : lastRequest_.start.toString(QStringLiteral("ddMMyyyy")) + QLatin1Char('-')
                  + lastRequest_.end.toString(QStringLiteral("ddMMyyyy"));
    preview.suggestedFileName = QStringLiteral("quadro%1-%2-%3").arg(def_->numero).arg(periodo).arg(exercicio_);
    if (context_.finishPdf) {
        const QString periodo =
            !lastRequest_.referencePeriod.isEmpty()
                ? lastRequest_.referencePeriod
                : QStringLiteral("%1 a %2").arg(dateText(lastRequest_.start), dateText(lastRequest_.end));
        // preview is a local held by reference, here and in the connection below. That holds
        // because exec does not return until the window is closed, and both closures belong to the
        // window.
        preview.finishPdf = [this, periodo, &preview](const QString& arquivo) {
            context_.finishPdf(arquivo, periodo, &preview);
        };
    }
    connect(preview.preview(), &report::ReportPreview::textDoubleClicked, &preview,
            [this, &preview](const report::Primitive& text) { traceAmount(text, &preview); });
    preview.setWindowState(preview.windowState() | Qt::WindowMaximized);
    preview.exec();
}

// A double click that is not on a data cell, or comes when the job has no module in preview, ends
// quietly.
void RequestForm::traceAmount(const report::Primitive& text, QWidget* parent)
{
    QuadroReport* module = job_ ? job_->previewing() : nullptr;
    if (!module)
        return;
    const std::optional<print::DataCell> cell = print::dataCell(*def_, module->report().layoutTemplate(), text);
    if (!cell)
        return;
    // The print counts rows from 0 and the trace from 1, so the fifth data row, index 4, is traced
    // as row 5.
    const trace::Celula celula{cell->table, cell->row + 1, cell->field};
    try {
        trace::checkCell(def_->numero, celula);
    } catch (const Error&) {
        return;  // a code or a title: nothing to trace
    }
    // Traced again from the journal with the preview's own inputs (period, unit, entity),
    // off the window's thread: a large journal takes seconds.
    const QuadroParams params = module->quadroParams();
    // Captures copies only, so the dialog can call it again for other cells without touching the
    // report module.
    auto rastrear = [conexao = context_.connectParams, numero = def_->numero, params](const trace::Celula& c) {
        return trace::traceInBackground(conexao, numero, params, c);
    };
    try {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        trace::Rastreio rastreio = rastrear(celula);
        QApplication::restoreOverrideCursor();
        trace::RastreioDialog dialog(std::move(rastreio), rastrear, parent);
        dialog.exec();
    } catch (...) {
        QApplication::restoreOverrideCursor();
        reportFailure(std::current_exception());
    }
}

void RequestForm::publish(QuadroReport& module, const PublicationRequest& publication)
{
    // Checks the request that was printed, carried in the publication, not what the controls show
    // now.
    const PeriodCheck check = checkPeriod(publication.request, exercicio_);
    if (!check.fits) {
        ui::showMessage(check.message, ui::TipoMensagem::Informacao, QMessageBox::Ok, this);
        return;  // silent cancel: nothing is published
    }
    if (context_.publish)
        context_.publish(module, publication, this);
}

// The one place where a print ends, whatever the outcome. A refusal is explained when it carries a
// message; a cancelled print closes the wait form and says nothing.
void RequestForm::printDone(const PrintJob::Result& result)
{
    if (wait_)
        wait_->hide();
    if (result.outcome == PrintJob::Outcome::Refused && !result.refusalMessage.isEmpty())
        ui::showMessage(result.refusalMessage, ui::TipoMensagem::Informacao, QMessageBox::Ok, this);
    // Emitted before the error is passed on, because rethrowing leaves the function and listeners
    // would otherwise not hear of a failed print.
    Q_EMIT printFinished(result.outcome);
    if (result.outcome == PrintJob::Outcome::Failed && result.error) {
        if (context_.reportError)
            context_.reportError(result.error);
        else
            std::rethrow_exception(result.error);
    }
}

// "Sair", Esc and the window's close button all arrive here, since QDialog turns the last two into
// reject. Returning early leaves the form open, which keeps it alive for the worker that is using
// it.
void RequestForm::reject()
{
    // A running build ends first (the wait form offers "Cancelar").
    if (job_ && job_->busy())
        return;
    QDialog::reject();
}

}  // namespace velmora::desktop
