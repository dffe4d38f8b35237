#pragma once
// The main window: banner with the close button, the "Saúde" group with
// "&Demonstrativos", the settings menu, the statement menu as an MDI child, and the
// status bar (client, user, version).

#include "desktop/RequestForm.h"
#include "publication/PortalPublication.h"
#include "signing/PdfSigner.h"

#include <QMainWindow>
#include <QPointer>

#include <functional>

class QLabel;
class QMdiArea;
class QMdiSubWindow;
class QToolButton;

namespace velmora::data {
class YearDatabase;
}
namespace velmora::publication {
class SignatureDialog;
}
namespace velmora::checks {
class PainelCriticas;
}

namespace velmora::desktop {

class StatementMenu;

class ErrorReporter;

// " - Atualizado dia <date time> - Versão : <version>" after "Módulo Saúde - {PCASP}".
QString captionFor(const QDateTime& programModified, const QString& versao);

class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    MainWindow(data::YearDatabase& yearDatabase, ErrorReporter& errors, QWidget* parent = nullptr);
    ~MainWindow() override;

    QMdiArea* mdiArea() const { return mdi_; }
    StatementMenu* statementMenu() const;
    QToolButton* demonstrativosButton() const { return demonstrativos_; }
    QToolButton* closeButton() const { return fechar_; }
    QLabel* statusPanel(int index) const;  // 1..3

    // "&Demonstrativos": the statement menu, maximised, replacing the one showing.
    void openStatementMenu();
    // A request form for a statement, modal.
    void openRequest(const statements::StatementDef& def);
    // The close button: the active child first, then the program.
    void closeActive();

    // What a request form gets; tests and the screenshot tour adjust it.
    RequestContext requestContext();
    // Called with every request form before it is shown (tests, the screenshot tour).
    std::function<void(RequestForm&)> beforeRequest;
    // Publication after a passed period check: the right, the question, the portal row.
    std::function<void(statements::QuadroReport&, const statements::PublicationRequest&, QWidget*)> publish;
    // Called with the signature dialog before it is shown (tests, the screenshot tour).
    std::function<void(publication::SignatureDialog&)> beforeSignatures;
    // Called with the checks' panel before it is shown (tests, the screenshot tour).
    std::function<void(checks::PainelCriticas&)> beforeChecks;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void firstShow();
    void openQuadro2Option();
    void openSignatures();
    // Who writes, for the audit entries of publication and signature saves.
    publication::Authorship autoria();
    // The certificate the user picks for a statement PDF; null: not signed.
    std::unique_ptr<signing::PdfSigner> escolheAssinador(QWidget* parent);
    signing::SignatureDetails dadosAssinatura(const QString& periodo);
    // The checks of a printed statement before its publication question.
    bool confere(statements::QuadroReport& modulo, int exercicio, QWidget* parent);
    void publishStatement(statements::QuadroReport& modulo, const statements::PublicationRequest& pedido,
                          QWidget* parent);

    data::YearDatabase& yearDatabase_;
    ErrorReporter& errors_;
    QMdiArea* mdi_;
    QToolButton* demonstrativos_;
    QToolButton* fechar_;
    QLabel* panels_[3];
    QPointer<QMdiSubWindow> menuWindow_;
    bool shown_ = false;
    QString versionLabelSuffix_;  // after each printed version label; set on the first show
    // The period printed last: each request form of the run starts with it.
    std::shared_ptr<RequestContext::RememberedPeriod> rememberedPeriod_ =
        std::make_shared<RequestContext::RememberedPeriod>();
};

}  // namespace velmora::desktop
