#include "ui/ModalBackdrop.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QScreen>
#include <QTimer>

namespace velmora::ui {

Backdrop::Backdrop(ModalBackdrops& owner, int level, QDialog* x)
    : QDialog(nullptr, Qt::Dialog | Qt::FramelessWindowHint), owner_(owner), level_(level), x_(x)
{
    setObjectName(level == 1 ? QStringLiteral("FrmFundo") : QStringLiteral("FrmFundo%1").arg(level));
    setAutoFillBackground(true);
    QPalette cinza = palette();
    cinza.setColor(QPalette::Window, QColor(83, 83, 83));
    setPalette(cinza);
    setWindowOpacity(200.0 / 255.0);
    const QScreen* tela = QGuiApplication::primaryScreen();
    if (!tela) {
        // Nothing to cover: the backdrop ends at once.
        QTimer::singleShot(0, this, &QDialog::reject);
        return;
    }
    const QRect area = tela->availableGeometry();
    setGeometry(0, 0, area.isValid() ? area.width() : tela->size().width(),
                area.isValid() ? area.height() : tela->size().height());
}

Backdrop::~Backdrop()
{
    auto& slot = owner_.slots_[std::size_t(level_ - 1)];
    if (slot == this)
        slot = nullptr;
}

void Backdrop::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Levels 4 and 5 wait for activation; a window manager that never activates the
    // backdrop must not leave it empty, so the show starts their timer as well.
    startTimer();
}

bool Backdrop::event(QEvent* event)
{
    if (event->type() == QEvent::WindowActivate)
        startTimer();
    return QDialog::event(event);
}

void Backdrop::startTimer()
{
    if (timerStarted_)
        return;
    timerStarted_ = true;
    QTimer::singleShot(level_ <= 3 ? 100 : 50, this, &Backdrop::showX);
}

void Backdrop::showX()
{
    try {
        if (!x_) {
            reject();
            return;
        }
        // Over this backdrop while shown, back to its own parent afterwards (so the
        // backdrop's end never frees it).
        QWidget* parent = x_->parentWidget();
        const Qt::WindowFlags flags = x_->windowFlags();
        x_->setParent(this, flags | Qt::Dialog);
        const int result = x_->exec();
        if (x_) {
            x_->setParent(parent, flags);
            tag = x_->property("tag").toInt();
        }
        if (result != 0) {
            done(result);
            return;
        }
        if (x_)
            x_->deleteLater();
        reject();
    } catch (...) {
        reject();
    }
}

void Backdrop::keyPressEvent(QKeyEvent* event)
{
    if (level_ == 1 && event->key() == Qt::Key_F4 && (event->modifiers() & Qt::AltModifier)) {
        event->accept();
        return;
    }
    // Esc on the backdrop itself would end it under its dialog.
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void Backdrop::closeEvent(QCloseEvent* event)
{
    // Alt+F4 reaches Linux windows as a close request from the window manager.
    if (level_ == 1 && event->spontaneous()) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

ModalBackdrops::~ModalBackdrops() = default;

int ModalBackdrops::levelsInUse() const
{
    int n = 0;
    for (const auto& s : slots_)
        n += s ? 1 : 0;
    return n;
}

Backdrop* ModalBackdrops::backdrop(int level) const
{
    return level >= 1 && level <= kLevels ? slots_[std::size_t(level - 1)].data() : nullptr;
}

int ModalBackdrops::showModal(QDialog* x)
{
    int level = 0;
    for (int i = 0; i < kLevels && level == 0; ++i)
        if (!slots_[std::size_t(i)])
            level = i + 1;
    if (level == 0)
        return 0;
    auto backdrop = std::make_unique<Backdrop>(*this, level, x);
    slots_[std::size_t(level - 1)] = backdrop.get();
    const int result = backdrop->exec();
    backdrop.reset();
    return result;
}

ModalBackdrops& ModalBackdrops::forApplication()
{
    auto* found = qApp->findChild<ModalBackdrops*>(QStringLiteral("velmoraModalBackdrops"), Qt::FindDirectChildrenOnly);
    if (!found) {
        found = new ModalBackdrops(qApp);
        found->setObjectName(QStringLiteral("velmoraModalBackdrops"));
    }
    return *found;
}

int showModalWithBackdrop(QDialog* x)
{
    return ModalBackdrops::forApplication().showModal(x);
}

}  // namespace velmora::ui
