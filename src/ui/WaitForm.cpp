#include "ui/WaitForm.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QStyle>

namespace velmora::ui {

WaitForm::WaitForm(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint),
      lblCaption_(new QLabel(QStringLiteral("Aguarde..."), this)), lmens1_(new QLabel(QStringLiteral("..."), this)),
      image1_(new QLabel(this)), progress_(new QProgressBar(this)),
      cancel_(new QPushButton(QStringLiteral("Cancelar"), this))
{
    setObjectName(QStringLiteral("frmAguardeVista"));
    setWindowTitle(QStringLiteral("Aguarde..."));
    setWindowModality(Qt::ApplicationModal);
    setFixedSize(400, 100);
    setWindowOpacity(230.0 / 255.0);
    setAutoFillBackground(true);
    QPalette verde = palette();
    verde.setColor(QPalette::Window, QColor(192, 220, 192));
    setPalette(verde);

    QFont fonte(QStringLiteral("Tahoma"), 16, QFont::Bold);
    lblCaption_->setFont(fonte);
    lblCaption_->setAlignment(Qt::AlignCenter);
    lblCaption_->setGeometry(8, 22, 384, 30);
    lmens1_->setGeometry(81, 52, 220, 17);
    image1_->setGeometry(3, 2, 76, 77);
    image1_->setScaledContents(true);
    image1_->setPixmap(style()->standardIcon(QStyle::SP_BrowserReload).pixmap(76, 77));
    progress_->setGeometry(0, 83, 400, 17);
    progress_->hide();
    cancel_->setGeometry(305, 50, 88, 26);
    cancel_->setAutoDefault(false);
    connect(cancel_, &QPushButton::clicked, this, [this] {
        cancel_->setEnabled(false);
        lmens1_->setText(QStringLiteral("Cancelando..."));
        Q_EMIT cancelRequested();
    });
}

WaitForm::~WaitForm()
{
    restoreCursor();
}

void WaitForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (const QScreen* tela = screen())
        move(tela->availableGeometry().center() - rect().center());
    if (!cursorSet_) {
        QApplication::setOverrideCursor(Qt::BusyCursor);
        cursorSet_ = true;
    }
    if (tag == 99 && progress_->maximum() > 1) {
        progress_->show();
        lblCaption_->setText(QStringLiteral("Aguarde..."));
    } else {
        progress_->hide();
    }
    cancel_->setEnabled(true);
}

void WaitForm::hideEvent(QHideEvent* event)
{
    restoreCursor();
    QDialog::hideEvent(event);
}

void WaitForm::restoreCursor()
{
    if (cursorSet_) {
        QApplication::restoreOverrideCursor();
        cursorSet_ = false;
    }
}

void WaitForm::keyPressEvent(QKeyEvent* event)
{
    // Key presses are ignored: Esc must not close the form under a running build.
    event->accept();
}

void WaitForm::closeEvent(QCloseEvent* event)
{
    // Only the owner hides it, when the build ends.
    if (event->spontaneous())
        event->ignore();
    else
        QDialog::closeEvent(event);
}

}  // namespace velmora::ui
