#pragma once
// The report modules of the four health statements, without widgets: each owns its
// database connection, the table(s) of the statement's rows and the report, and
// Imprime builds the statement and prints it to the device it was given (the preview
// of the desktop program, a PDF file here).
//
//   TdmQuadroSaude3 q3(connectParams);
//   q3.Dispositivo = statements::pdfFile("/tmp/quadro3.pdf");
//   q3.ppLabelVersao().text += app::montaSufixoPlanilha(mexer);
//   q3.grUnidIndex = 1;                                   // R$ 1000
//   if (!q3.Imprime("01/01/2025", "31/03/2025", {2025, 1, 1}, {2025, 3, 31}, true, "", 0))
//       ...refused: the journal does not reach March (mensagemRecusa() for Quadro 5)
//
// Steps of Imprime, in order: the journal check (Quadros 2, 3, 5), the wait hooks
// around the revenue-code refresh (Quadro 1) and the build, the period label, the
// signature step, the print run (the unit label is set at the start of every run),
// and, when a reference period was chosen, the publication step. The signature and
// publication steps are hooks; without a signature hook the signature blocks are hidden,
// as with no stored signature settings.

#include "platform/dataset/MemTable.h"
#include "platform/firebird/Firebird.h"
#include "platform/report/Report.h"
#include "statements/QuadroParams.h"
#include "statements/StatementRequest.h"
#include "statements/print/Layouts.h"

#include <QDate>
#include <QString>

#include <functional>
#include <memory>

namespace velmora::statements {

// Where a finished print run goes. Throws on failure.
using PrintDevice = std::function<void(const report::Document&, const report::PdfOptions&)>;

// A PDF file, written completely or not at all (the file appears when it is whole).
PrintDevice pdfFile(const QString& path);

// The values the publication step hands to the portal (Tdm.SALVA_WEB), plus what the
// period check needs before it.
struct PublicationRequest {
    QString Entidade;  // empty: the company of the client record
    QString SIGLA;
    QString Titulo;
    QString PERIODO;   // the reference-period item, MesRef
    QString PGRUPO = QStringLiteral("PRESTACAO");
    QString PSUBGRUPO = QStringLiteral("RELPRESTACAO");
    QString ITEM = QStringLiteral("Anexos da Saúde - Audesp");
    int PeriodoSelc = 0;
    QString dataIniText;
    QString dataFimText;
};

// Publication values of a statement for a request.
PublicationRequest publicationRequest(int quadro, const QString& MesRef, int PeriodoSelc, const QString& dataIniText,
                                      const QString& dataFimText);

// Loads the report header's client and logo rows ("select * from CADCLI" / "select *
// from LOGO", scoped to the entity's database number `db` when it is not negative).
// The desktop program hands in the main data module's tables instead.
void loadHeaderTables(fb::Attachment& conexao, ds::MemTable& cliente, ds::MemTable& logo, int db = -1);

class TdmQuadroSaude {
public:
    virtual ~TdmQuadroSaude();
    TdmQuadroSaude(const TdmQuadroSaude&) = delete;
    TdmQuadroSaude& operator=(const TdmQuadroSaude&) = delete;

    int quadro() const { return quadro_; }
    const StatementFrame& frame() const { return statementFrame(quadro_); }

    // Money unit chosen by the caller before Imprime: 0 R$ 1, otherwise R$ 1000.
    int grUnidIndex = 0;

    // False when the statement was refused by the journal check; database errors
    // propagate after the wait hook has been closed.
    bool Imprime(const QString& dataIniText, const QString& dataFimText, const QDate& dataIniDate,
                 const QDate& dataFimDate, bool imprimir, const QString& MesRef, int PeriodoSelc);
    // The same from a request, whose unit it takes.
    bool Imprime(const StatementRequest& request);

    // Quadro 5's journal-check message after a refusal; empty otherwise.
    const QString& mensagemRecusa() const { return mensagemRecusa_; }

    // The module's own connection, attached at its first use; every command runs in
    // an automatic transaction of its own.
    fb::Attachment& _Conn();

    report::Report& Relatorio() { return relatorio_; }
    report::Element& ppPeriodo();
    report::Element& ppUnidade();
    report::Element& ppLabelVersao();

    // The builder inputs of the last build.
    const QuadroParams& Params() const { return params_; }

    // One print run of the report as it stands (rows of the last build) to the device;
    // the unit label follows grUnidIndex. Returns the pages that were printed.
    report::Document ImprimeRelatorio(const PrintDevice& device);
    // The pages of a run, printed nowhere.
    report::Document Layout();
    report::PdfOptions pdfOptions();

    // Header rows: tables of the caller (not owned), or null to have this module load
    // its own through its connection before every run, scoped to `db` when not negative.
    void setHeaderTables(ds::MemTable* cliente, ds::MemTable* logo);
    int db = -1;

    // Step 11's device.
    PrintDevice Dispositivo;
    // Shown around the build (the wait form); the closing call also follows a failure.
    std::function<void()> MostraAguarde;
    std::function<void()> FechaAguarde;
    // Step 10: the stored signature settings applied to this module's signature objects.
    std::function<void(TdmQuadroSaude&)> Assinaturas;
    // Step 12: period check and publication; called when printing with a reference period.
    std::function<void(TdmQuadroSaude&, const PublicationRequest&)> Publicacao;

protected:
    TdmQuadroSaude(int quadro, fb::ConnectParams params);
    // Steps 6 and 7: empty the statement's table(s) and run its builder.
    virtual void GeraQuadro(fb::Attachment& conexao, const QuadroParams& params) = 0;

private:
    void hideSignatures();
    void prepareHeader();

    int quadro_;
    fb::ConnectParams connectParams_;
    fb::Attachment conn_;
    report::Report relatorio_;
    QuadroParams params_;
    QString mensagemRecusa_;
    ds::MemTable ownCliente_;
    ds::MemTable ownLogo_;
    ds::MemTable* cliente_ = nullptr;
    ds::MemTable* logo_ = nullptr;
};

class TdmQuadroSaude1 : public TdmQuadroSaude {
public:
    explicit TdmQuadroSaude1(fb::ConnectParams params);
    ds::MemTable cdsQ1;

protected:
    void GeraQuadro(fb::Attachment& conexao, const QuadroParams& params) override;
};

class TdmQuadroSaude2 : public TdmQuadroSaude {
public:
    explicit TdmQuadroSaude2(fb::ConnectParams params);
    ds::MemTable cdsQ2;

protected:
    void GeraQuadro(fb::Attachment& conexao, const QuadroParams& params) override;
};

class TdmQuadroSaude3 : public TdmQuadroSaude {
public:
    explicit TdmQuadroSaude3(fb::ConnectParams params);
    ds::MemTable cdsQ3;

protected:
    void GeraQuadro(fb::Attachment& conexao, const QuadroParams& params) override;
};

class TdmQuadroSaude5 : public TdmQuadroSaude {
public:
    explicit TdmQuadroSaude5(fb::ConnectParams params);
    ds::MemTable cdsQ5A;
    ds::MemTable cdsQ5B;
    ds::MemTable cdsQ5C;

protected:
    void GeraQuadro(fb::Attachment& conexao, const QuadroParams& params) override;
};

// The module of a statement number; throws std::out_of_range for another number.
std::unique_ptr<TdmQuadroSaude> criaModuloQuadro(int quadro, fb::ConnectParams params);

}  // namespace velmora::statements
