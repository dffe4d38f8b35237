/*
 * Builds the window and keeps the row list, the buttons' enabled state and the one-page preview in
 * step with one Gerenciador. Action buttons and menu entries go through run(), which calls a
 * Gerenciador member and then refills the list and redraws the preview. Questions, file names, the
 * designer and failures come back through the Dialogos overrides in the second half. The selection
 * lives in the Gerenciador and not in the tree, so the tree can be cleared and rebuilt at will.
 * The constructor makes the Gerenciador after the widgets and calls fillList() only then, because
 * filling reads it and sets the buttons.
 */
#include "layouts/forms/LayoutManager.h"

#include "platform/report/ReportPreview.h"
#include "ui/Messages.h"
#include "ui/TitlePanel.h"

#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace velmora::layouts {

namespace {

// Folds CR LF pairs into a lone CR, the line mark erro() also uses, before the ui helper sees the
// text. The copy is needed because replace() changes the string in place.
QString screenText(const QString& text)
{
    return ui::toScreenText(QString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\r")));
}

const QString kFiltro = QStringLiteral("Relatório Velmora (*%1)").arg(kExtensao);

}  // namespace

LayoutManager::LayoutManager(LayoutStore& store, report::Template original, ManagerContext context, QWidget* parent)
    : QDialog(parent), context_(std::move(context)), list_(new QTreeWidget(this)),
      preview_(new report::ReportPreview(this)), status_(new QLabel(this))
{
    setWindowTitle(QStringLiteral("VORN 8.0"));
    auto* title = new QLabel(textos::kTitulo, this);
    ui::styleTitlePanel(title, 1.3);
    auto* banner = new QLabel(textos::kBanner, this);

    list_->setHeaderLabels({QStringLiteral("Nome do Relatório"), QStringLiteral("Data/Hora"), QStringLiteral("Padrão"),
                            QStringLiteral("Origem")});
    list_->setRootIsDecorated(false);
    list_->header()->resizeSection(0, 420);
    list_->header()->resizeSection(1, 140);
    list_->setMaximumHeight(170);

    auto* buttons = new QHBoxLayout;
    // The caption doubles as the object name, which is how button() finds the widget later: a
    // changed caption must change in updateButtons() too. A null action leaves the button
    // unconnected, for "Opções" and "Sair", which get their own handlers below. The click handler
    // captures by value because it outlives this constructor.
    auto add = [&](const QString& caption, void (Gerenciador::*action)()) {
        auto* b = new QPushButton(caption, this);
        b->setObjectName(caption);
        if (action)
            connect(b, &QPushButton::clicked, this, [this, action] { run(action); });
        buttons->addWidget(b);
        return b;
    };
    add(QStringLiteral("Incluir"), &Gerenciador::incluir);
    add(QStringLiteral("Alterar"), &Gerenciador::alterar);
    add(QStringLiteral("Excluir"), &Gerenciador::excluir);
    QPushButton* opcoes = add(QStringLiteral("Opções"), nullptr);
    auto* menu = new QMenu(this);
    menu->addAction(QStringLiteral("Renomear"), this, [this] { run(&Gerenciador::renomear); });
    menu->addAction(QStringLiteral("Copiar"), this, [this] { run(&Gerenciador::copiar); });
    menu->addAction(QStringLiteral("Salvar em Arquivo"), this, [this] { run(&Gerenciador::salvarEmArquivo); });
    menu->addAction(QStringLiteral("Carregar de Arquivo"), this, [this] { run(&Gerenciador::carregarDeArquivo); });
    connect(opcoes, &QPushButton::clicked, this,
            [opcoes, menu] { menu->exec(opcoes->mapToGlobal(QPoint(0, opcoes->height()))); });
    add(QStringLiteral("Padrão"), &Gerenciador::padrao);
    add(QStringLiteral("Original"), &Gerenciador::original);
    ok_ = add(QStringLiteral("Ok"), &Gerenciador::ok);
    buttons->addStretch();
    QPushButton* sair = add(QStringLiteral("Sair"), nullptr);
    connect(sair, &QPushButton::clicked, this, &QDialog::accept);

    auto* previewBar = new QHBoxLayout;
    auto* cancelar = new QPushButton(QStringLiteral("Cancelar"), this);
    cancelar->setObjectName(QStringLiteral("Cancelar"));
    auto* menos = new QPushButton(QStringLiteral("-"), this);
    auto* mais = new QPushButton(QStringLiteral("+"), this);
    connect(cancelar, &QPushButton::clicked, this, &LayoutManager::cancelPreview);
    connect(menos, &QPushButton::clicked, this, [this] { preview_->zoomOut(5); });
    connect(mais, &QPushButton::clicked, this, [this] { preview_->zoomIn(5); });
    connect(preview_, &report::ReportPreview::zoomChanged, this, [this] { status_->setText(preview_->statusText()); });
    previewBar->addWidget(cancelar);
    previewBar->addWidget(menos);
    previewBar->addWidget(mais);
    previewBar->addWidget(status_, 1);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(title);
    layout->addWidget(banner);
    layout->addWidget(list_);
    layout->addLayout(buttons);
    layout->addWidget(preview_, 1);
    layout->addLayout(previewBar);
    // Within the screen's free area: a 1366x768 screen has about 730 pixels of height.
    QSize tamanho(1000, 760);
    // With a free area of 1366x730 the bound is 1350x690, so the window opens at 1000x690; on a
    // larger screen it keeps 1000x760.
    if (const QScreen* tela = screen())
        tamanho = tamanho.boundedTo(tela->availableGeometry().size() - QSize(16, 40));
    resize(tamanho);

    // The cast is written here because Dialogos is a private base: inside make_unique the
    // conversion would not be accessible. The check comes from context_, as the constructor's
    // parameter has already been moved from.
    gerenciador_ =
        std::make_unique<Gerenciador>(store, std::move(original), static_cast<Dialogos&>(*this), context_.check);
    // The index is read before fillList(), which deletes the tree's items, the clicked one
    // included; the pointer must not be used after it.
    connect(list_, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) {
        gerenciador_->seleciona(list_->indexOfTopLevelItem(item));
        fillList();
        refreshPreview();
    });
    connect(list_, &QTreeWidget::itemDoubleClicked, this, [this] { run(&Gerenciador::alterar); });
    fillList();
    refreshPreview();
}

LayoutManager::~LayoutManager() = default;

QPushButton* LayoutManager::button(const QString& caption) const
{
    // Null when no button has that caption as its object name.
    return findChild<QPushButton*>(caption);
}

void LayoutManager::fillList()
{
    // Rows are added in the order of linhas(), so a row's position in the tree is its index there;
    // the click handler passes that position to seleciona(). Sorting the tree would break this.
    // Marking the current item does not emit itemClicked, so refilling does not call itself again.
    list_->clear();
    const auto& linhas = gerenciador_->linhas();
    for (std::size_t i = 0; i < linhas.size(); ++i) {
        const LayoutRow& r = linhas[i];
        // Another program's mark is not one of our defaults: it is not shown as one.
        const QString padrao = r.alheio ? QString() : r.padrao ? QStringLiteral("S") : QStringLiteral("N");
        auto* item = new QTreeWidgetItem(
            list_, {r.nome, dataHora(r.modificado), padrao, r.alheio ? QStringLiteral("Outro programa") : QString()});
        if (r.alheio)
            item->setToolTip(0, textos::recusaAlheio(r.nome));
        const bool selected = int(i) == gerenciador_->selecionado();
        item->setIcon(0, style()->standardIcon(selected ? QStyle::SP_DialogApplyButton : QStyle::SP_FileIcon));
        if (selected)
            list_->setCurrentItem(item);
    }
    updateButtons();
}

void LayoutManager::updateButtons()
{
    // Null without a selection, which disables all three row buttons below. Another program's row
    // can be deleted but neither edited nor made the default. "Ok" follows editando() and not the
    // selection.
    const LayoutRow* atual = gerenciador_->atual();
    const bool nosso = atual && !atual->alheio;
    button(QStringLiteral("Excluir"))->setEnabled(atual != nullptr);
    for (const char* name : {"Alterar", "Padrão"})
        button(QString::fromUtf8(name))->setEnabled(nosso);
    ok_->setEnabled(gerenciador_->editando());
}

void LayoutManager::run(void (Gerenciador::*action)())
{
    (gerenciador_.get()->*action)();
    fillList();
    refreshPreview();
}

void LayoutManager::refreshPreview()
{
    cancelled_ = false;
    if (!context_.render) {
        preview_->setDocument(report::Document{});
        return;
    }
    // A layout that cannot be drawn leaves an empty preview with the reason in the status line,
    // and the window stays usable. The text is set after the document because the zoomChanged
    // handler writes to the same label.
    try {
        report::Document doc = context_.render(gerenciador_->layoutAtual());
        // The first page is enough to judge a layout.
        if (doc.pages.size() > 1)
            doc.pages.resize(1);
        preview_->setDocument(std::move(doc));
        status_->setText(preview_->statusText());
    } catch (const std::exception& e) {
        preview_->setDocument(report::Document{});
        status_->setText(QString::fromUtf8(e.what()));
    }
}

// The emptied preview lasts until refreshPreview() runs again, which a click on a row or an action
// brings about.
void LayoutManager::cancelPreview()
{
    cancelled_ = true;
    preview_->setDocument(report::Document{});
    status_->setText(QStringLiteral("Visualização Cancelada"));
}

// "No" is the default button, and closing the box counts as a refusal too, since only an explicit
// "Yes" gives true.
bool LayoutManager::pergunta(const QString& texto, const QString& titulo)
{
    return QMessageBox::question(this, titulo, screenText(texto), QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
           == QMessageBox::Yes;
}

// Nothing means the user cancelled; an empty string means they confirmed an empty box, so callers
// must keep the two apart. The box's width follows the title: one 200 pixels wide gives max(300,
// 340) = 340, one of 100 pixels gives 300.
std::optional<QString> LayoutManager::pedeTexto(const QString& pergunta, const QString& titulo, const QString& inicial)
{
    QInputDialog dialog(this);
    dialog.setWindowTitle(titulo);
    dialog.setLabelText(pergunta);
    dialog.setTextValue(inicial);
    // Wide enough for its title: a window manager cuts a narrow box's title short ("Gerad… tórios").
    // (Its layout fixes the size to its contents, so the width goes to the text box.)
    if (auto* edit = dialog.findChild<QLineEdit*>())
        edit->setMinimumWidth(std::max(300, fontMetrics().horizontalAdvance(titulo) + 140));
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.textValue();
}

void LayoutManager::mensagem(const QString& texto, const QString& titulo, Icone icone)
{
    QMessageBox box(icone == Icone::Aviso ? QMessageBox::Warning : QMessageBox::Information, titulo, screenText(texto),
                    QMessageBox::Ok, this);
    box.exec();
}

std::optional<QString> LayoutManager::arquivoParaSalvar(const QString& nomeProposto)
{
    const QString path = QFileDialog::getSaveFileName(this, QStringLiteral("Salvar em Arquivo"), nomeProposto, kFiltro);
    if (path.isEmpty())
        return std::nullopt;
    // The ending is compared without regard to case, so a name typed with it in capitals does not
    // get it twice.
    return path.endsWith(kExtensao, Qt::CaseInsensitive) ? path : path + kExtensao;
}

std::optional<QString> LayoutManager::arquivoParaAbrir()
{
    const QString path =
        QFileDialog::getOpenFileName(this, QStringLiteral("Carregar de Arquivo"), {},
                                     QStringLiteral("Relatórios Velmora (*%1);;Todos (*.*)").arg(kExtensao));
    // The file dialog returns an empty path when it is cancelled.
    return path.isEmpty() ? std::nullopt : std::optional<QString>(path);
}

std::optional<report::Template> LayoutManager::desenha(const report::Template& layout)
{
    if (!context_.design) {
        mensagem(QStringLiteral("O editor de layouts não está disponível."), QStringLiteral("Atenção"), Icone::Aviso);
        return std::nullopt;
    }
    return context_.design(layout, this);
}

// The caller's handler takes precedence over the plain message. The pointer must hold an
// exception: rethrowing is the way to reach its text, and rethrowing a null pointer is undefined.
void LayoutManager::erro(std::exception_ptr falha)
{
    if (context_.reportError) {
        context_.reportError(falha);
        return;
    }
    try {
        std::rethrow_exception(falha);
    } catch (const std::exception& e) {
        mensagem(QStringLiteral("Ocorreu algum erro! O layout não foi salvo!\r") + QString::fromUtf8(e.what()),
                 QStringLiteral("Atenção"), Icone::Aviso);
    }
}

}  // namespace velmora::layouts
