/*
 * Colours the focused input by swapping its palette, one widget at a time. On each focus change
 * the previous widget gets its saved palette and fill flag back before the next is saved and
 * painted.
 */
#include "ui/FocusHighlight.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace velmora::ui {

FocusHighlight::FocusHighlight(QObject* parent) : QObject(parent)
{
    connect(qApp, &QApplication::focusChanged, this, &FocusHighlight::focusChanged);
}

FocusHighlight::~FocusHighlight()
{
    restore();
}

bool FocusHighlight::isInput(const QWidget* w)
{
    if (!w)
        return false;
    if (const auto* edit = qobject_cast<const QLineEdit*>(w))
        return !edit->isReadOnly();
    return qobject_cast<const QComboBox*>(w) || qobject_cast<const QAbstractSpinBox*>(w)
           || qobject_cast<const QPlainTextEdit*>(w)
           || (qobject_cast<const QTextEdit*>(w) && !static_cast<const QTextEdit*>(w)->isReadOnly());
}

void FocusHighlight::restore()
{
    // The guarded pointer is null once the widget is destroyed, so a closed form needs no
    // clean-up.
    if (painted_) {
        painted_->setPalette(saved_);
        painted_->setAutoFillBackground(savedAutoFill_);
    }
    painted_ = nullptr;
}

void FocusHighlight::focusChanged(QWidget*, QWidget* now)
{
    // An edit inside a combo box or spin box colours its owner.
    QWidget* target = now;
    if (now && now->parentWidget()
        && (qobject_cast<QComboBox*>(now->parentWidget()) || qobject_cast<QAbstractSpinBox*>(now->parentWidget())))
        target = now->parentWidget();
    // Focus moving between a combo box and its inner edit resolves to the same owner, which keeps
    // its colour.
    if (target == painted_)
        return;
    restore();
    if (!isInput(target))
        return;
    painted_ = target;
    // Saved before painting, so restore() returns the widget's own colours.
    saved_ = target->palette();
    savedAutoFill_ = target->autoFillBackground();
    QPalette verde = saved_;
    verde.setColor(QPalette::Base, kCorFoco);
    verde.setColor(QPalette::Button, kCorFoco);
    target->setPalette(verde);
}

}  // namespace velmora::ui
