#pragma once
// The layout manager's actions, questions and messages, apart from its window: the
// window answers the questions (Dialogos) and shows the list and the preview; tests
// answer them from a script.
//
// Every action that writes does so in one transaction of the store; a refused row
// rolls it back, the error goes to Dialogos::erro and the list is read again.

#include "layouts/LayoutStore.h"

#include <QString>

#include <exception>
#include <functional>
#include <optional>
#include <vector>

namespace velmora::layouts {

enum class Icone { Informacao, Aviso, Pergunta };

class Dialogos {
public:
    virtual ~Dialogos() = default;
    // Yes/No question; true for Yes.
    virtual bool pergunta(const QString& texto, const QString& titulo) = 0;
    // A line of text; nullopt when cancelled.
    virtual std::optional<QString> pedeTexto(const QString& pergunta, const QString& titulo,
                                             const QString& inicial) = 0;
    virtual void mensagem(const QString& texto, const QString& titulo, Icone icone) = 0;
    // File dialogs; nullopt when cancelled.
    virtual std::optional<QString> arquivoParaSalvar(const QString& nomeProposto) = 0;
    virtual std::optional<QString> arquivoParaAbrir() = 0;
    // The designer on a copy of the layout; the edited layout, or nullopt when nothing changed.
    virtual std::optional<report::Template> desenha(const report::Template& layout) = 0;
    // A failure of a write, after the rollback.
    virtual void erro(std::exception_ptr falha) = 0;
};

// Texts of the manager (line breaks as single carriage returns).
namespace textos {
inline const QString kTitulo = QStringLiteral("   GERENCIADOR DE RELATÓRIOS");
inline const QString kBanner = QStringLiteral("Selecione o Relatório Abaixo");
QString recusaAlterar();
QString recusaExcluir();
QString recusaRenomear();
// A row another program made: only listed, and deleted when the user asks.
QString recusaAlheio(const QString& nome);
}  // namespace textos

class Gerenciador {
public:
    // `original`: the report's built-in layout; `check` throws for a layout that cannot
    // print the report.
    Gerenciador(LayoutStore& store, report::Template original, Dialogos& dialogos,
                std::function<void(const report::Template&)> check = {});

    const std::vector<LayoutRow>& linhas() const { return linhas_; }
    // Reads the list again; the selection follows the name when it is still there.
    void recarrega();

    // -1 when nothing is selected.
    int selecionado() const { return selecionado_; }
    void seleciona(int indice);
    const LayoutRow* atual() const;
    // The layout shown in the preview: the selected one, else the built-in one. Throws
    // Error (InvalidInput) for another program's row, which is never loaded.
    report::Template layoutAtual() const;

    // Whether "Ok" has something to confirm (after "Incluir").
    bool editando() const { return editando_; }

    void incluir();
    void alterar();
    void excluir();
    void renomear();
    void copiar();
    void salvarEmArquivo();
    void carregarDeArquivo();
    void padrao();
    void original();
    void ok();

private:
    std::optional<QString> pedeNome();
    bool grava(const std::function<void()>& escrita);
    bool temSelecao();  // tells "Selecione um Relatório" when nothing is selected
    bool recusaFornecido(const QString& texto);
    bool recusaAlheio();
    void selecionaNome(const QString& nome);

    LayoutStore* store_;
    report::Template original_;
    Dialogos* dialogos_;
    std::function<void(const report::Template&)> check_;
    std::vector<LayoutRow> linhas_;
    int selecionado_ = -1;
    bool editando_ = false;
};

}  // namespace velmora::layouts
