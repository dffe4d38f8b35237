/*
 * Shows an HTML message in a modal window with an icon for its kind and one OK button. The
 * constructor builds the whole layout and fixes the size from an estimate of the body's lines and
 * the screen height; show() wraps it in a blocking call.
 */
#include "ui/HtmlMessageDialog.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTextBrowser>
#include <QVBoxLayout>

namespace velmora::ui {

namespace {

QStyle::StandardPixmap pixmapDe(TipoMensagem tipo)
{
    switch (tipo) {
    case TipoMensagem::Aviso:
        return QStyle::SP_MessageBoxWarning;
    case TipoMensagem::Erro:
        return QStyle::SP_MessageBoxCritical;
    case TipoMensagem::Confirmacao:
        return QStyle::SP_MessageBoxQuestion;
    // Kinds without a case of their own get the information icon.
    default:
        return QStyle::SP_MessageBoxInformation;
    }
}

}  // namespace

HtmlMessageDialog::HtmlMessageDialog(const QString& corpo, TipoMensagem tipo, QWidget* parent)
    : QDialog(parent), browser_(new QTextBrowser(this)), pagina_(paginaHtml(corpo))
{
    setWindowTitle(tituloTipo(tipo));

    auto* faixa = new QWidget(this);
    faixa->setFixedWidth(50);
    // A plain QWidget child does not paint its Window colour unless it fills its background.
    faixa->setAutoFillBackground(true);
    QPalette branco = faixa->palette();
    branco.setColor(QPalette::Window, Qt::white);
    faixa->setPalette(branco);
    auto* icone = new QLabel(faixa);
    icone->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    icone->setPixmap(style()->standardIcon(pixmapDe(tipo)).pixmap(32, 32));
    auto* faixaLayout = new QVBoxLayout(faixa);
    faixaLayout->setContentsMargins(0, 8, 0, 0);
    faixaLayout->addWidget(icone);
    faixaLayout->addStretch();

    browser_->setOpenExternalLinks(true);
    browser_->setFrameShape(QFrame::NoFrame);
    browser_->setHtml(pagina_);

    auto* rodape = new QWidget(this);
    rodape->setFixedHeight(40);
    auto* ok = new QPushButton(QStringLiteral("&OK"), rodape);
    // Enter presses this button.
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    auto* rodapeLayout = new QHBoxLayout(rodape);
    rodapeLayout->addStretch();
    rodapeLayout->addWidget(ok);
    rodapeLayout->addStretch();

    auto* meio = new QHBoxLayout;
    meio->setContentsMargins(0, 0, 0, 0);
    meio->setSpacing(0);
    meio->addWidget(faixa);
    // The stretch of 1 gives the text all the width beside the fixed 50-pixel strip.
    meio->addWidget(browser_, 1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addLayout(meio, 1);
    layout->addWidget(rodape);

    // Without a parent the primary screen is measured, and with no screen at all a height of 768
    // is assumed.
    const QScreen* tela = parent ? parent->screen() : QGuiApplication::primaryScreen();
    const int areaTrabalho = tela ? tela->availableGeometry().height() : 768;
    // The title bar is not known before the window exists; a usual height stands in.
    const int moldura =
        style()->pixelMetric(QStyle::PM_TitleBarHeight) + 2 * style()->pixelMetric(QStyle::PM_DefaultFrameWidth);
    // The estimate takes the bare body, not the full page built around it.
    setFixedSize(tamanhoDialogoHtml(estimativaLinhas(corpo), areaTrabalho, moldura));
}

// Returns after the window closes, with 0 however it was closed. Without a parent the active
// window is used, so the message stays above it.
int HtmlMessageDialog::show(const QString& corpo, TipoMensagem tipo, QWidget* parent)
{
    HtmlMessageDialog dialogo(corpo, tipo, parent ? parent : QApplication::activeWindow());
    dialogo.exec();
    return 0;
}

}  // namespace velmora::ui
