/*
 * Joins a masked line edit and a pop-up calendar into one date field. The text in the line edit is
 * the only state: date() parses it on every call, and setDate() and the calendar write back to it.
 * Typed text that is no real date stays in place, and date() reports it as invalid.
 */
#include "desktop/DateField.h"

#include <QCalendarWidget>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenu>
#include <QStyle>
#include <QToolButton>
#include <QWidgetAction>

namespace velmora::desktop {

namespace {
const QString kVazia = QStringLiteral("00/00/0000");
}

QDate parseDataBR(const QString& text)
{
    return QDate::fromString(text.trimmed(), QStringLiteral("dd/MM/yyyy"));
}

DateField::DateField(QWidget* parent) : QWidget(parent), edit_(new QLineEdit(this)), button_(new QToolButton(this))
{
    // Each 9 asks for a digit and the underscore marks a position not yet filled. The slashes
    // belong to the mask, so the user types digits only.
    edit_->setInputMask(QStringLiteral("99/99/9999;_"));
    edit_->setText(kVazia);
    edit_->setMaximumWidth(110);
    // Focus given to the DateField lands in the line edit, so a form can call setFocus() on the
    // whole field.
    setFocusProxy(edit_);

    button_->setIcon(style()->standardIcon(QStyle::SP_FileDialogDetailedView));
    button_->setToolTip(QStringLiteral("Calendário"));
    button_->setPopupMode(QToolButton::InstantPopup);
    button_->setFocusPolicy(Qt::NoFocus);
    auto* menu = new QMenu(button_);
    auto* calendar = new QCalendarWidget(menu);
    calendar->setGridVisible(true);
    auto* action = new QWidgetAction(menu);
    action->setDefaultWidget(calendar);
    menu->addAction(action);
    button_->setMenu(menu);
    // The calendar is set each time it opens, because the text may have changed since. An empty or
    // impossible date opens it on today without altering the field.
    connect(menu, &QMenu::aboutToShow, this, [this, calendar] {
        const QDate d = date();
        calendar->setSelectedDate(d.isValid() ? d : QDate::currentDate());
    });
    connect(calendar, &QCalendarWidget::clicked, this, [this, menu](const QDate& d) {
        setDate(d);
        // A click inside an embedded widget does not close its menu, so it is closed here.
        menu->close();
        edit_->setFocus();
    });

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addWidget(edit_);
    layout->addWidget(button_);

    // A field left blank goes back to the empty date.
    connect(edit_, &QLineEdit::editingFinished, this, [this] {
        if (isEmpty())
            clear();
    });
}

QString DateField::text() const
{
    // displayText() keeps the mask's underscores, while QLineEdit::text() would drop them. A
    // half-typed day reads "1_/02/2025", which cannot be mistaken for a complete date.
    return edit_->displayText();
}

void DateField::setText(const QString& text)
{
    edit_->setText(text);
}

bool DateField::isEmpty() const
{
    // Both "00/00/0000" and "__/__/____" count as empty. "00/01/0000" does not, because of its 1,
    // and date() then returns an invalid date.
    for (QChar c : edit_->displayText())
        if (c.isDigit() && c != QLatin1Char('0'))
            return false;
    return true;
}

QDate DateField::date() const
{
    return isEmpty() ? QDate() : parseDataBR(text());
}

void DateField::setDate(const QDate& d)
{
    // An invalid date writes the empty text, so setDate(QDate()) has the same effect as clear().
    edit_->setText(d.isValid() ? d.toString(QStringLiteral("dd/MM/yyyy")) : kVazia);
}

void DateField::clear()
{
    edit_->setText(kVazia);
}

}  // namespace velmora::desktop
