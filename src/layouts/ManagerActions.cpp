/*
 * Runs the layout manager's actions on one report's stored layouts, with user interaction going
 * through Dialogos. A writing action first checks the selection and whether the row may be
 * touched, asks what it needs, then writes through grava, which reports a failure and reads the
 * list again. Actions that set a name then select the row by that name. The selection is an index
 * into linhas_, which a reload replaces, so actions copy what they need from atual() before
 * writing.
 */
#include "layouts/ManagerActions.h"

#include <QSaveFile>

namespace velmora::layouts {

namespace {

const QString kValidacao = QStringLiteral("Validação");
const QString kAtencao = QStringLiteral("Atenção");
const QString kGerador = QStringLiteral("Gerador de Relatórios");
const QString kNomeInvalido = QStringLiteral("Nome de Relatório Inválido");
const QString kSelecione = QStringLiteral("Selecione um Relatório");
const QString kCopiar = QStringLiteral("Se Desejar Altera-lo Clique em \"Opções\" >> \"Copiar\"");

// The length is measured before trimming, while the callers store the trimmed name: 58 letters
// followed by three blanks make 61 and are refused.
bool nomeValido(const QString& nome)
{
    return !nome.trimmed().isEmpty() && nome.size() <= 60;
}

}  // namespace

namespace textos {
QString recusaAlterar()
{
    return QStringLiteral("Esse Relatório não Pode Sofrer Alteração\r\n") + kCopiar
           + QStringLiteral(" e Salve com outro nome!");
}
QString recusaExcluir()
{
    return QStringLiteral("Esse Relatório não Pode ser Excluído\r\n") + kCopiar;
}
QString recusaRenomear()
{
    return QStringLiteral("Esse Relatório não Pode Sofre Alteração\r\n") + kCopiar;
}
QString recusaAlheio(const QString& nome)
{
    return QStringLiteral("O layout \"%1\" foi feito por outro programa: aqui ele não é mostrado nem alterado, "
                          "só excluído.")
        .arg(nome.trimmed());
}
}  // namespace textos

Gerenciador::Gerenciador(LayoutStore& store, report::Template original, Dialogos& dialogos,
                         std::function<void(const report::Template&)> check)
    : store_(&store), original_(std::move(original)), dialogos_(&dialogos), check_(std::move(check))
{
    // This first read does not go through grava, so a database error here leaves the constructor
    // as an exception. The store and the dialogs are kept as pointers and must outlive this
    // object.
    recarrega();
}

void Gerenciador::recarrega()
{
    // The name is copied before the list is replaced, because atual() points into linhas_. If
    // rows() throws, the old list and selection stay as they were.
    const QString nome = atual() ? atual()->nome : QString();
    linhas_ = store_->rows();
    selecionado_ = -1;
    selecionaNome(nome);
}

// Leaves the selection alone when no row matches or the name is empty, so recarrega sets -1 first.
// When several rows share the name, the last one is selected.
void Gerenciador::selecionaNome(const QString& nome)
{
    for (std::size_t i = 0; i < linhas_.size(); ++i)
        if (!nome.isEmpty() && linhas_[i].nome == nome)
            selecionado_ = int(i);
}

void Gerenciador::seleciona(int indice)
{
    selecionado_ = indice >= 0 && indice < int(linhas_.size()) ? indice : -1;
}

// The pointer is good only until the next recarrega, which replaces the rows it points into.
const LayoutRow* Gerenciador::atual() const
{
    return selecionado_ >= 0 && selecionado_ < int(linhas_.size()) ? &linhas_[std::size_t(selecionado_)] : nullptr;
}

report::Template Gerenciador::layoutAtual() const
{
    if (!atual())
        return original_;
    if (atual()->alheio)
        throw Error(ErrorCategory::InvalidInput, textos::recusaAlheio(atual()->nome));
    return readLayout(atual()->layout);
}

// Returns whether the write itself succeeded; a failing reload is reported but does not change the
// answer. Exceptions of any type stop here, so the actions need no handler around their writes.
bool Gerenciador::grava(const std::function<void()>& escrita)
{
    bool ok = true;
    try {
        escrita();
    } catch (...) {
        ok = false;
        dialogos_->erro(std::current_exception());
    }
    // After a refusal the list shows what the database holds.
    try {
        recarrega();
    } catch (...) {
        dialogos_->erro(std::current_exception());
    }
    return ok;
}

bool Gerenciador::temSelecao()
{
    if (atual())
        return true;
    dialogos_->mensagem(kSelecione, kValidacao, Icone::Aviso);
    return false;
}

// True means the row was refused and the user has been told, so the caller only has to return.
// With no selection it answers false, which is why temSelecao is asked first.
bool Gerenciador::recusaFornecido(const QString& texto)
{
    if (!atual() || !atual()->fornecido)
        return false;
    dialogos_->mensagem(texto, kAtencao, Icone::Informacao);
    return true;
}

bool Gerenciador::recusaAlheio()
{
    if (!atual() || !atual()->alheio)
        return false;
    dialogos_->mensagem(textos::recusaAlheio(atual()->nome), kAtencao, Icone::Informacao);
    return true;
}

// Asks again after an invalid name until the user gives a valid one or cancels. The name comes
// back trimmed, so the caller can store it and look it up unchanged.
std::optional<QString> Gerenciador::pedeNome()
{
    for (;;) {
        const auto nome = dialogos_->pedeTexto(QStringLiteral("Nome do Relatório"), kGerador, {});
        if (!nome) {
            dialogos_->mensagem(QStringLiteral("Você clicou em \"Cancelar\". O Relatório não foi Salvo"), kAtencao,
                                Icone::Aviso);
            return std::nullopt;
        }
        if (nomeValido(*nome))
            return nome->trimmed();
        dialogos_->mensagem(kNomeInvalido, kValidacao, Icone::Aviso);
    }
}

void Gerenciador::incluir()
{
    const auto nome = pedeNome();
    if (!nome)
        return;
    // A new layout starts as the report's built-in one, serialized to the same bytes a stored row
    // holds.
    const QByteArray bytes = original_.save();
    if (grava([&] { store_->insert(*nome, bytes); })) {
        selecionaNome(*nome);
        editando_ = true;
    }
}

void Gerenciador::alterar()
{
    if (!temSelecao())
        return;
    // The first refusal that applies ends the test, so a row that is both supplied and another
    // program's gets one message only.
    if (recusaFornecido(textos::recusaAlterar()) || recusaAlheio())
        return;
    const LayoutRow linha = *atual();
    std::optional<report::Template> editado;
    try {
        // readLayout throws on a damaged row. Nothing has been written yet, so the error is
        // reported directly and the list is not read again.
        editado = dialogos_->desenha(readLayout(linha.layout));
    } catch (...) {
        dialogos_->erro(std::current_exception());
        return;
    }
    if (!editado
        || !dialogos_->pergunta(QStringLiteral("Deseja Salvar as Alterações feitas no Relatório Selecionado?"),
                                QStringLiteral("Salvar alterações")))
        return;
    // The check runs inside grava so that a layout it refuses reaches the user the same way as a
    // database error, before setLayout is called.
    grava([&] {
        if (check_)
            check_(*editado);
        store_->setLayout(linha.pk, editado->save());
    });
}

void Gerenciador::excluir()
{
    if (!temSelecao())
        return;
    // Another program's row is not refused here, as deleting is the one change allowed on it.
    if (recusaFornecido(textos::recusaExcluir()))
        return;
    if (!dialogos_->pergunta(QStringLiteral("Confirma Exclusão do Relatório Selecionado?"),
                             QStringLiteral("Excluir Relatório")))
        return;
    const QString nome = atual()->nome;
    // Starts as true so that a write that throws, already reported by grava, does not also bring
    // up the message below. It turns false only when removeByName found no row.
    bool achou = true;
    grava([&] { achou = store_->removeByName(nome); });
    if (!achou)
        dialogos_->mensagem(QStringLiteral("Falha ao Tentar Excluir Relatório"), QStringLiteral("Falha Excluir"),
                            Icone::Aviso);
}

void Gerenciador::renomear()
{
    if (!temSelecao())
        return;
    if (recusaFornecido(textos::recusaRenomear()) || recusaAlheio())
        return;
    const LayoutRow linha = *atual();
    const auto nome = dialogos_->pedeTexto(QStringLiteral("Novo nome do Relatório"), kGerador, linha.nome);
    if (!nome)
        return;
    if (!nomeValido(*nome)) {
        dialogos_->mensagem(kNomeInvalido, kValidacao, Icone::Aviso);
        return;
    }
    // The reload inside grava looks for the old name, so the renamed row has to be selected again
    // under its new one.
    if (grava([&] { store_->rename(linha.pk, nome->trimmed()); }))
        selecionaNome(nome->trimmed());
}

void Gerenciador::copiar()
{
    if (!temSelecao() || recusaAlheio())
        return;
    // The bytes are copied as stored, without being parsed. Supplied layouts are accepted, since
    // copying is how the user gets a version that can be changed.
    const QByteArray bytes = atual()->layout;
    const auto nome = pedeNome();
    if (nome && grava([&] { store_->insert(*nome, bytes); }))
        selecionaNome(*nome);
}

void Gerenciador::salvarEmArquivo()
{
    if (!temSelecao() || recusaAlheio())
        return;
    const LayoutRow linha = *atual();
    const auto caminho = dialogos_->arquivoParaSalvar(nomeArquivoProposto(linha.nome));
    if (!caminho)
        return;
    // QSaveFile writes to a temporary file and replaces the target only on commit. If opening,
    // writing or committing fails, a file already there keeps its content.
    QSaveFile file(*caminho);
    if (!file.open(QIODevice::WriteOnly) || file.write(linha.layout) != linha.layout.size() || !file.commit())
        dialogos_->mensagem(
            QStringLiteral("Não foi possível gravar o arquivo %1: %2").arg(*caminho, file.errorString()), kAtencao,
            Icone::Aviso);
}

void Gerenciador::carregarDeArquivo()
{
    const auto caminho = dialogos_->arquivoParaAbrir();
    if (!caminho)
        return;
    const auto nome = dialogos_->pedeTexto(QStringLiteral("Nome do Relatório"), kGerador, {});
    if (!nome) {
        dialogos_->mensagem(QStringLiteral("Você clicou em \"Cancelar\". O Relatório não foi Salvo"), kAtencao,
                            Icone::Aviso);
        return;
    }
    if (!nomeValido(*nome)) {
        dialogos_->mensagem(kNomeInvalido, kValidacao, Icone::Aviso);
        return;
    }
    QByteArray bytes;
    try {
        // The file is read, parsed and checked before anything is written. The bytes stored later
        // are those of the file itself, not the parsed template saved again.
        bytes = lerArquivoLayout(*caminho);
        const report::Template layout = readLayout(bytes);
        if (check_)
            check_(layout);
    } catch (const Error& e) {
        dialogos_->mensagem(e.message(), kAtencao, Icone::Aviso);
        return;
    }
    if (grava([&] { store_->insert(nome->trimmed(), bytes); }))
        selecionaNome(nome->trimmed());
}

void Gerenciador::padrao()
{
    if (!temSelecao() || recusaAlheio())
        return;
    // A supplied layout may become the default, because marking it does not alter its content.
    const std::int64_t pk = atual()->pk;
    grava([&] { store_->setPadrao(pk); });
    editando_ = false;
}

void Gerenciador::original()
{
    if (!dialogos_->pergunta(QStringLiteral("Tem certeza que deseja voltar o Layout Original ?"), kAtencao))
        return;
    // The success message depends on the write; after a failure the user sees only the error that
    // grava passed on.
    if (grava([&] { store_->clearPadrao(); }))
        dialogos_->mensagem(
            QStringLiteral("Layout Padrão Restaurado Com Sucesso! será Necessário Fechar a Tela Anterior..."), kAtencao,
            Icone::Informacao);
    editando_ = false;
}

void Gerenciador::ok()
{
    // Every action has written already; "Ok" confirms and ends the editing state.
    editando_ = false;
    dialogos_->mensagem(QStringLiteral("Informações salvas com sucesso!"), kAtencao, Icone::Informacao);
}

}  // namespace velmora::layouts
