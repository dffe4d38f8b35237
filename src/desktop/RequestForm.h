#pragma once
// The request form of one statement: the period kind and the reference period, or
// explicit dates, the money unit, and "&Imprimir". It makes the statement's report
// module (a PrintJob) when it is shown and reuses it for every print.

#include "desktop/ChartPage.h"
#include "desktop/PrintJob.h"
#include "platform/firebird/Firebird.h"
#include "statements/StatementRegistry.h"
#include "statements/StatementRequest.h"

#include <QDialog>
#include <QPointer>

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QRadioButton;

#include "ui/WaitForm.h"

namespace velmora::desktop {

class DateField;

// An entity of a shared database, as the form offers it.
struct EntityChoice {
    int db = -1;
    QString nome;
};

// What the form needs from the program around it.
struct RequestContext {
    fb::ConnectParams connectParams;  // the fiscal year's database, for the report module
    // The session's entity on a shared database, the only one the form prints; -1: the
    // user picks one of `entidades`.
    int db = -1;
    // The entities of a shared database, offered on the form; empty: not shared, and the
    // form looks as it always has.
    std::vector<EntityChoice> entidades;
    QString cliente;  // the client's name (CLNT1), in the chart's title
    // Re-reads the client record and answers its fiscal year (MEXER).
    std::function<int()> refreshExercicio;
    // Appended to the footer's layout note (" - Planilha Saúde - Versão " + MEXER).
    QString sufixoPlanilha;
    // The stored signatures, applied on the report module's thread; unset: hidden.
    std::function<void(statements::QuadroReport&)> applySignatures;
    // Publication after a passed period check (user-interface thread; see
    // PrintJob::Client::publish); unset: nothing is published.
    std::function<void(statements::QuadroReport&, const statements::PublicationRequest&, QWidget* parent)> publish;
    // Each PDF saved from the preview, with the printed period's text (the digital
    // signature); may throw, then the file is removed. Unset: saved as printed.
    std::function<void(const QString& arquivo, const QString& periodo, QWidget* parent)> finishPdf;
    // The modal preview; unset: the program's preview window.
    std::function<void(const report::PagedDocument&, const report::PdfOptions&, QWidget* parent)> showPreview;
    // Errors of a print; unset: rethrown into the event loop (the application's handler).
    std::function<void(std::exception_ptr)> reportError;
    // The main connection, where the layout manager writes; unset: one of the form's own.
    std::function<fb::Attachment&()> mainConnection;
    // Folders where a layout file dropped for this statement is imported from (path
    // codes "RTM" and "D"); empty: none.
    QStringList layoutFolders;
    // The period printed last, which the next form starts with; the desktop keeps one for
    // the whole run, and its first form starts with the year's first period. Unset: every
    // form starts without a period.
    struct RememberedPeriod {
        int kind = -1;  // Trimestre or Quadrimestre
        int item = -1;  // the reference item; -1: dates typed in
        QDate start, end;
    };
    std::shared_ptr<RememberedPeriod> rememberedPeriod;
};

// The message when a date field holds a day that does not exist.
QString invalidDateMessage(const QString& text);

class RequestForm : public QDialog, private PrintJob::Client {
    Q_OBJECT
public:
    RequestForm(const statements::StatementDef& def, RequestContext context, QWidget* parent = nullptr);
    ~RequestForm() override;

    const statements::StatementDef& def() const { return *def_; }
    int exercicio() const { return exercicio_; }
    PrintJob* job() const { return job_.get(); }  // the report module; null until shown
    const statements::StatementRequest& lastRequest() const { return lastRequest_; }
    ui::WaitForm* waitForm() const { return wait_; }

    // Controls, by their roles.
    QLabel* titlePanel() const { return titulo_; }
    QRadioButton* trimestre() const { return trimestre_; }
    QRadioButton* quadrimestre() const { return quadrimestre_; }
    QLabel* periodPanel() const { return panelPeriodo_; }
    QComboBox* referencePeriod() const { return referencePeriod_; }
    DateField* startField() const { return dataIni_; }
    DateField* endField() const { return dataFim_; }
    QRadioButton* unitButton(int index) const;
    QPushButton* printButton() const { return imprimir_; }
    QPushButton* closeButton() const { return sair_; }
    QPushButton* layoutsButton() const { return layouts_; }
    // The status line under the buttons: the print's notices; hidden when there is none.
    QLabel* noticeLine() const { return aviso_; }
    // The entity of a shared database; null when the database is not shared.
    QComboBox* entityChoice() const { return entidade_; }
    // Quadro 5's "&Gráfico" (the 15 % chart); null for the other statements.
    QPushButton* chartButton() const { return grafico_; }

    // The chosen entity's number; -1 when none is chosen or the database is not shared.
    int chosenEntity() const;
    // The 15 % chart's page after the statement (Quadro 5 only; null otherwise).
    QCheckBox* chartPageOption() const { return grafico15_; }

    int periodKind() const;
    void setPeriodKind(int kind);
    statements::MoneyUnit unit() const;

    // The "&Imprimir" button: checks the dates and starts the print (it runs on).
    void printStatement();
    // The "&Layouts" button: the manager of this statement's stored layouts.
    void openLayoutManager();
    // The "&Gráfico" button: the 15 % chart up to the chosen reference period.
    void openChart();

Q_SIGNALS:
    // A print has ended (built and previewed, refused, cancelled or failed).
    void printFinished(velmora::desktop::PrintJob::Outcome outcome);

protected:
    void showEvent(QShowEvent* event) override;
    void reject() override;

private:
    void prepareForm();
    fb::Attachment& layoutConnection();
    layouts::LayoutStore layoutStore();
    void importDroppedLayout();
    void reportFailure(std::exception_ptr error);
    void periodKindChanged(int kind);
    void referenceChosen(int index);
    bool checkEntity();

    // PrintJob::Client
    void prepare(statements::QuadroReport& module) override;
    void applySignatures(statements::QuadroReport& module) override;
    void addPages(statements::QuadroReport& module, report::PagedDocument& doc) override;
    void buildStarted() override;
    void buildFinished() override;
    void showPreview(const report::PagedDocument& doc, const report::PdfOptions& options) override;
    void publish(statements::QuadroReport& module, const statements::PublicationRequest& publication) override;
    void printDone(const PrintJob::Result& result) override;
    std::optional<std::size_t> askLayout(const std::vector<layouts::LayoutRow>& rows) override;
    void showNotice(const QString& line) override;
    // A double click on a printed amount: the list of what makes it.
    void traceAmount(const report::Primitive& text, QWidget* parent);

    const statements::StatementDef* def_;
    RequestContext context_;
    int exercicio_ = 0;
    std::unique_ptr<PrintJob> job_;
    fb::Attachment ownConnection_;
    statements::StatementRequest lastRequest_;
    bool prepared_ = false;

    QPushButton* layouts_ = nullptr;
    QComboBox* entidade_ = nullptr;
    QPushButton* grafico_ = nullptr;
    QCheckBox* grafico15_ = nullptr;
    ChartPage chartPage_;
    QLabel* titulo_;
    QRadioButton* trimestre_;
    QRadioButton* quadrimestre_;
    QButtonGroup* periodo_;
    QLabel* panelPeriodo_;
    QLabel* aviso_ = nullptr;
    QComboBox* referencePeriod_;
    DateField* dataIni_;
    DateField* dataFim_;
    QButtonGroup* unid_;
    QPushButton* imprimir_;
    QPushButton* sair_;
    QPointer<ui::WaitForm> wait_;
};

}  // namespace velmora::desktop
