#include "statements/print/QuadroReport.h"

#include "statements/StatementBuild.h"

#include "platform/dataset/QueryRows.h"

#include <stdexcept>

namespace velmora::statements {

PrintDevice pdfFile(const QString& path)
{
    return [path](const report::PagedDocument& doc, const report::PdfOptions& options) {
        report::writePdf(doc, path, options);
    };
}

PublicationRequest publicationRequest(const StatementDef& def, const StatementRequest& request)
{
    PublicationRequest p;
    p.sigla = def.sigla;
    p.titulo = def.titulo;
    p.periodo = request.referencePeriod;
    p.request = request;
    return p;
}

std::size_t PrintSteps::chooseLayout(const std::vector<layouts::LayoutRow>& rows)
{
    return layouts::newestLayout(rows);
}

void PrintSteps::notice(const QString&)
{}

void PrintSteps::applySignatures(QuadroReport& module)
{
    module.hideSignatures();
}

void PrintSteps::addPages(QuadroReport&, report::PagedDocument&)
{}

void loadHeaderTables(fb::Attachment& conexao, ds::MemTable& cliente, ds::MemTable& logo, int db)
{
    const QString filtro = db >= 0 ? QStringLiteral(" WHERE DB = %1").arg(db) : QString();
    ds::loadQuery(cliente, conexao, QStringLiteral("select * from CADCLI") + filtro);
    ds::loadQuery(logo, conexao, QStringLiteral("select * from LOGO") + filtro);
}

// ---- the module ----------------------------------------------------------------------

QuadroReport::QuadroReport(const StatementDef& def, fb::ConnectParams params)
    : def_(&def), connectParams_(std::move(params)), tables_(def), report_(print::builtIn(def))
{
    report_.setDataSource(print::kCliente, &ownCliente_);
    report_.setDataSource(print::kLogotipo, &ownLogo_);
    bindTables();
    print::attachHooks(def.numero, report_, [this] { return unit; });
}

void QuadroReport::bindTables()
{
    report_.setRows(&rows());
    for (const auto& [source, table] : def_->printSources)
        report_.setDataSource(source, &tables_.table(table));
}

QuadroReport::~QuadroReport() = default;

fb::Attachment& QuadroReport::connection()
{
    if (!conn_.isConnected())
        conn_ = fb::Attachment::attach(connectParams_);
    return conn_;
}

report::Element& QuadroReport::periodLabel()
{
    return *report_.findElement(QStringLiteral("ppPeriodo"));
}

report::Element& QuadroReport::unitLabel()
{
    return *report_.findElement(QStringLiteral("ppUnidade"));
}

report::Element& QuadroReport::versionLabel()
{
    return *report_.findElement(QStringLiteral("ppLabelVersao"));
}

void QuadroReport::setHeaderTables(ds::MemTable* cliente, ds::MemTable* logo)
{
    cliente_ = cliente;
    logo_ = logo;
    report_.setDataSource(print::kCliente, cliente ? cliente : &ownCliente_);
    report_.setDataSource(print::kLogotipo, logo ? logo : &ownLogo_);
}

void QuadroReport::prepareHeader()
{
    if (!cliente_ || !logo_)
        loadHeaderTables(connection(), ownCliente_, ownLogo_, db);
    for (ds::MemTable* t : {cliente_, logo_})
        if (t && t->isActive() && !t->isEmpty())
            t->first();
}

bool QuadroReport::build(const StatementRequest& request, const BuildHooks& hooks)
{
    refusalMessage_.clear();
    unit = request.unit;
    loadDefaultLayout();
    try {
        QuadroParams params = quadroParamsFor(request);
        params.entidade = Entidade{baseCompartilhada || db >= 0, db};
        params_ = buildStatement(connection(), *def_, params, tables_, hooks);
    } catch (const StatementRefused& refused) {
        if (refused.told())
            refusalMessage_ = refused.message();
        return false;
    }
    return true;
}

void QuadroReport::adopt(const StatementRequest& request, StatementTables tables, const QuadroParams& params)
{
    refusalMessage_.clear();
    unit = request.unit;
    loadDefaultLayout();
    tables_ = std::move(tables);
    bindTables();
    params_ = params;
}

report::PagedDocument QuadroReport::print(const StatementRequest& request, const PrintDevice& device)
{
    unit = request.unit;
    periodLabel().text = print::periodLabel(request.start, request.end);
    signatureStep();
    if (!device)
        throw report::ReportError(QStringLiteral("Nenhum dispositivo de impressão foi escolhido para o relatório."));
    return printRun(device);
}

layouts::LayoutStore QuadroReport::layoutStore()
{
    return layouts::LayoutStore(connection(), {print::layoutForm(def_->numero), print::kLayoutComponent, db});
}

void QuadroReport::loadDefaultLayout()
{
    layouts::LayoutStore store = layoutStore();
    const layouts::LayoutPadrao padrao = layouts::carregarLayoutPadrao(
        store, [this](const std::vector<layouts::LayoutRow>& rows) { return steps_->chooseLayout(rows); });
    storedLayoutLoaded_ = padrao.linha.has_value();
    useLayout(padrao.linha ? layouts::readLayout(padrao.linha->layout) : print::builtIn(*def_));
    if (!padrao.alheios.isEmpty())
        steps_->notice(
            QStringLiteral("QUADRO %1: %2").arg(def_->numero).arg(layouts::avisoLayoutsAlheios(padrao.alheios)));
}

void QuadroReport::useLayout(report::Template layout)
{
    print::checkLayout(def_->numero, layout);
    // The module's own texts (footer note and suffix, period) are not the layout's to keep.
    for (const char* name : {"ppLabelVersao", "ppPeriodo"})
        if (const report::Element* current = report_.findElement(QLatin1String(name)))
            layout.findElement(QLatin1String(name))->text = current->text;
    report_.setTemplate(std::move(layout));
}

void QuadroReport::signatureStep()
{
    steps_->applySignatures(*this);
}

void QuadroReport::hideSignatures()
{
    for (const QString& name : print::signatureObjects())
        if (report::Element* e = report_.findElement(name))
            e->visible = false;
}

report::Document QuadroReport::layout()
{
    prepareHeader();
    return report_.layout();
}

report::PdfOptions QuadroReport::pdfOptions()
{
    report::PdfOptions options;
    options.title = def_->titulo;
    ds::MemTable* cliente = cliente_ ? cliente_ : &ownCliente_;
    if (cliente->isActive() && !cliente->isEmpty() && cliente->hasField(QStringLiteral("CLNT1")))
        options.author = cliente->asString(QStringLiteral("CLNT1")).trimmed();
    return options;
}

report::PagedDocument QuadroReport::layoutPaged()
{
    prepareHeader();
    return report_.layoutPaged();
}

report::PagedDocument QuadroReport::printRun(const PrintDevice& device)
{
    report::PagedDocument doc = layoutPaged();
    steps_->addPages(*this, doc);
    device(doc, pdfOptions());
    return doc;
}

}  // namespace velmora::statements
