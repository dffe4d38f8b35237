#pragma once
// "GERENCIADOR DE RELATÓRIOS": the stored layouts of one report, their actions and a
// preview of the selected one. The actions and their questions are Gerenciador's; this
// window asks them with message boxes and file dialogs.

#include "layouts/ManagerActions.h"

#include "platform/report/Document.h"

#include <QDialog>

#include <functional>
#include <memory>

class QLabel;
class QPushButton;
class QTreeWidget;

namespace velmora::report {
class ReportPreview;
}

namespace velmora::layouts {

struct ManagerContext {
    // Lays a layout out over the statement's rows for the preview.
    std::function<report::Document(const report::Template&)> render;
    // Throws for a layout that cannot print the statement.
    std::function<void(const report::Template&)> check;
    // The designer; unset: "Alterar" says it is not available.
    std::function<std::optional<report::Template>(const report::Template&, QWidget*)> design;
    // Failures of writes (after the rollback); unset: a plain message.
    std::function<void(std::exception_ptr)> reportError;
};

class LayoutManager : public QDialog, private Dialogos {
    Q_OBJECT
public:
    LayoutManager(LayoutStore& store, report::Template original, ManagerContext context, QWidget* parent = nullptr);
    ~LayoutManager() override;

    Gerenciador& gerenciador() { return *gerenciador_; }
    QTreeWidget* list() const { return list_; }
    report::ReportPreview* preview() const { return preview_; }
    QPushButton* button(const QString& caption) const;
    QLabel* status() const { return status_; }

    // The preview of the selected layout (the built-in one without a selection).
    void refreshPreview();
    void cancelPreview();

private:
    bool pergunta(const QString& texto, const QString& titulo) override;
    std::optional<QString> pedeTexto(const QString& pergunta, const QString& titulo, const QString& inicial) override;
    void mensagem(const QString& texto, const QString& titulo, Icone icone) override;
    std::optional<QString> arquivoParaSalvar(const QString& nomeProposto) override;
    std::optional<QString> arquivoParaAbrir() override;
    std::optional<report::Template> desenha(const report::Template& layout) override;
    void erro(std::exception_ptr falha) override;

    void fillList();
    void run(void (Gerenciador::*action)());
    void updateButtons();

    ManagerContext context_;
    std::unique_ptr<Gerenciador> gerenciador_;
    QTreeWidget* list_;
    report::ReportPreview* preview_;
    QLabel* status_;
    QPushButton* ok_ = nullptr;
    bool cancelled_ = false;
};

}  // namespace velmora::layouts
