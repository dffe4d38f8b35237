#include "statements/print/QuadroSaude.h"

#include "statements/EnsinoQ1.h"
#include "statements/EnsinoQ2.h"
#include "statements/EnsinoQ3.h"
#include "statements/EnsinoQ5.h"
#include "statements/JournalCheck.h"

#include <stdexcept>

namespace velmora::statements {

namespace {

// Closes the wait hook whichever way the build ends.
class WaitScope {
public:
    WaitScope(const std::function<void()>& show, const std::function<void()>& close) : close_(close)
    {
        if (show)
            show();
    }
    ~WaitScope()
    {
        if (close_)
            close_();
    }
    WaitScope(const WaitScope&) = delete;
    WaitScope& operator=(const WaitScope&) = delete;

private:
    const std::function<void()>& close_;
};


void emptyIfOpen(ds::MemTable& table)
{
    if (table.isActive())
        table.emptyDataSet();
}

}  // namespace

PrintDevice pdfFile(const QString& path)
{
    return [path](const report::Document& doc, const report::PdfOptions& options) {
        report::writePdf(doc, path, options);
    };
}

PublicationRequest publicationRequest(int quadro, const QString& MesRef, int PeriodoSelc, const QString& dataIniText,
                                      const QString& dataFimText)
{
    const StatementFrame& f = statementFrame(quadro);
    PublicationRequest p;
    p.SIGLA = f.sigla;
    p.Titulo = f.titulo;
    p.PERIODO = MesRef;
    p.PeriodoSelc = PeriodoSelc;
    p.dataIniText = dataIniText;
    p.dataFimText = dataFimText;
    return p;
}

void loadHeaderTables(fb::Attachment& conexao, ds::MemTable& cliente, ds::MemTable& logo, int db)
{
    const QString filtro = db >= 0 ? QStringLiteral(" WHERE DB = %1").arg(db) : QString();
    ds::loadQuery(cliente, conexao, QStringLiteral("select * from CADCLI") + filtro);
    ds::loadQuery(logo, conexao, QStringLiteral("select * from LOGO") + filtro);
}

// ---- the frame ----------------------------------------------------------------------

TdmQuadroSaude::TdmQuadroSaude(int quadro, fb::ConnectParams params)
    : quadro_(quadro), connectParams_(std::move(params)), relatorio_(layouts::builtIn(quadro))
{
    relatorio_.setDataSource(layouts::kCliente, &ownCliente_);
    relatorio_.setDataSource(layouts::kLogotipo, &ownLogo_);
    layouts::attachHooks(quadro, relatorio_, [this] { return grUnidIndex; });
}

TdmQuadroSaude::~TdmQuadroSaude() = default;

fb::Attachment& TdmQuadroSaude::_Conn()
{
    if (!conn_.isConnected())
        conn_ = fb::Attachment::attach(connectParams_);
    return conn_;
}

report::Element& TdmQuadroSaude::ppPeriodo()
{
    return *relatorio_.findElement(QStringLiteral("ppPeriodo"));
}

report::Element& TdmQuadroSaude::ppUnidade()
{
    return *relatorio_.findElement(QStringLiteral("ppUnidade"));
}

report::Element& TdmQuadroSaude::ppLabelVersao()
{
    return *relatorio_.findElement(QStringLiteral("ppLabelVersao"));
}

void TdmQuadroSaude::setHeaderTables(ds::MemTable* cliente, ds::MemTable* logo)
{
    cliente_ = cliente;
    logo_ = logo;
    relatorio_.setDataSource(layouts::kCliente, cliente ? cliente : &ownCliente_);
    relatorio_.setDataSource(layouts::kLogotipo, logo ? logo : &ownLogo_);
}

void TdmQuadroSaude::prepareHeader()
{
    if (!cliente_ || !logo_) {
        loadHeaderTables(_Conn(), ownCliente_, ownLogo_, db);
    }
    for (ds::MemTable* t : {cliente_, logo_})
        if (t && t->isActive() && !t->isEmpty())
            t->first();
}

bool TdmQuadroSaude::Imprime(const StatementRequest& request)
{
    grUnidIndex = request.grUnidIndex;
    return Imprime(request.dataIniText, request.dataFimText, request.dataIniDate, request.dataFimDate,
                   request.imprimir, request.MesRef, request.PeriodoSelc);
}

bool TdmQuadroSaude::Imprime(const QString& dataIniText, const QString& dataFimText, const QDate& dataIniDate,
                             const QDate& dataFimDate, bool imprimir, const QString& MesRef, int PeriodoSelc)
{
    const StatementFrame& f = frame();
    mensagemRecusa_.clear();

    // The journal must reach the end month; nothing is built or printed otherwise.
    if (f.journalCheck && !journalAllows(_Conn(), dataFimDate)) {
        if (f.refusalMessage)
            mensagemRecusa_ = journalRefusalMessage();
        return false;
    }

    {
        WaitScope wait(MostraAguarde, FechaAguarde);
        if (f.revenueRefresh)
            refreshRevenueCodes(_Conn());
        params_ = makeQuadroParams(dataIniDate, dataFimDate, grUnidIndex);
        GeraQuadro(_Conn(), params_);
    }

    ppPeriodo().text = layouts::periodLabel(dataIniText, dataFimText);

    if (Assinaturas)
        Assinaturas(*this);
    else
        hideSignatures();

    if (imprimir) {
        if (!Dispositivo)
            throw report::ReportError(QStringLiteral("Nenhum dispositivo de impressão foi escolhido para o relatório."));
        ImprimeRelatorio(Dispositivo);
    }

    if (imprimir && !MesRef.isEmpty() && Publicacao)
        Publicacao(*this, publicationRequest(quadro_, MesRef, PeriodoSelc, dataIniText, dataFimText));
    return true;
}

void TdmQuadroSaude::hideSignatures()
{
    for (const QString& name : layouts::signatureObjects())
        if (report::Element* e = relatorio_.findElement(name))
            e->visible = false;
}

report::Document TdmQuadroSaude::Layout()
{
    prepareHeader();
    return relatorio_.layout();
}

report::PdfOptions TdmQuadroSaude::pdfOptions()
{
    report::PdfOptions options;
    options.title = frame().titulo;
    ds::MemTable* cliente = cliente_ ? cliente_ : &ownCliente_;
    if (cliente->isActive() && !cliente->isEmpty() && cliente->hasField(QStringLiteral("CLNT1")))
        options.author = cliente->asString(QStringLiteral("CLNT1")).trimmed();
    return options;
}

report::Document TdmQuadroSaude::ImprimeRelatorio(const PrintDevice& device)
{
    report::Document doc = Layout();
    device(doc, pdfOptions());
    return doc;
}

// ---- the four statements ------------------------------------------------------------

TdmQuadroSaude1::TdmQuadroSaude1(fb::ConnectParams params) : TdmQuadroSaude(1, std::move(params))
{
    Relatorio().setRows(&cdsQ1);
}

void TdmQuadroSaude1::GeraQuadro(fb::Attachment& conexao, const QuadroParams& params)
{
    emptyIfOpen(cdsQ1);
    TEnsinoQ1::GeraQuadro(conexao, cdsQ1, params);
}

TdmQuadroSaude2::TdmQuadroSaude2(fb::ConnectParams params) : TdmQuadroSaude(2, std::move(params))
{
    Relatorio().setRows(&cdsQ2);
}

void TdmQuadroSaude2::GeraQuadro(fb::Attachment& conexao, const QuadroParams& params)
{
    emptyIfOpen(cdsQ2);
    TEnsinoQ2::GeraQuadro(conexao, cdsQ2, params);
}

TdmQuadroSaude3::TdmQuadroSaude3(fb::ConnectParams params) : TdmQuadroSaude(3, std::move(params))
{
    Relatorio().setRows(&cdsQ3);
}

void TdmQuadroSaude3::GeraQuadro(fb::Attachment& conexao, const QuadroParams& params)
{
    emptyIfOpen(cdsQ3);
    TEnsinoQ3::GeraQuadro(conexao, cdsQ3, params);
}

TdmQuadroSaude5::TdmQuadroSaude5(fb::ConnectParams params) : TdmQuadroSaude(5, std::move(params))
{
    Relatorio().setRows(&cdsQ5C);
    Relatorio().setDataSource(layouts::kQ5A, &cdsQ5A);
    Relatorio().setDataSource(layouts::kQ5B, &cdsQ5B);
}

void TdmQuadroSaude5::GeraQuadro(fb::Attachment& conexao, const QuadroParams& params)
{
    for (ds::MemTable* t : {&cdsQ5A, &cdsQ5B, &cdsQ5C})
        emptyIfOpen(*t);
    // C reads the revenue bases that B leaves behind: A, B, C in this order.
    TEnsinoQ5::GeraQuadroA(conexao, cdsQ5A, params);
    TEnsinoQ5::GeraQuadroB(conexao, cdsQ5B, params);
    TEnsinoQ5::GeraQuadroC(conexao, cdsQ5C, params);
}

std::unique_ptr<TdmQuadroSaude> criaModuloQuadro(int quadro, fb::ConnectParams params)
{
    switch (quadro) {
    case 1:
        return std::make_unique<TdmQuadroSaude1>(std::move(params));
    case 2:
        return std::make_unique<TdmQuadroSaude2>(std::move(params));
    case 3:
        return std::make_unique<TdmQuadroSaude3>(std::move(params));
    case 5:
        return std::make_unique<TdmQuadroSaude5>(std::move(params));
    default:
        throw std::out_of_range("statement number");
    }
}

}  // namespace velmora::statements
