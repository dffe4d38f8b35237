#pragma once
// A day/month/year date field with a calendar button. An empty field shows
// "00/00/0000"; a text that is no real date (31/02/2025) is kept as typed, so the
// form can refuse it and put the focus back.

#include <QDate>
#include <QWidget>

class QLineEdit;
class QToolButton;

namespace velmora::desktop {

class DateField : public QWidget {
    Q_OBJECT
public:
    explicit DateField(QWidget* parent = nullptr);

    // The text as shown, "dd/mm/yyyy".
    QString text() const;
    void setText(const QString& text);
    // No digit other than zero: nothing was given.
    bool isEmpty() const;
    // Invalid when empty or not a real date.
    QDate date() const;
    void setDate(const QDate& date);
    void clear();

    QLineEdit* edit() const { return edit_; }
    QToolButton* calendarButton() const { return button_; }

private:
    QLineEdit* edit_;
    QToolButton* button_;
};

// "dd/mm/yyyy" to a date; invalid for anything else (also 31/02/2025).
QDate parseDataBR(const QString& text);

}  // namespace velmora::desktop
