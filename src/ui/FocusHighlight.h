#pragma once
// The input that has the focus is painted money green (RGB 192,220,192); fonts are
// not changed. One application-wide event filter instead of a component per form.

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QWidget>

namespace velmora::ui {

inline const QColor kCorFoco(192, 220, 192);

class FocusHighlight : public QObject {
    Q_OBJECT
public:
    // Watches focus changes of the whole application while it lives.
    explicit FocusHighlight(QObject* parent = nullptr);
    ~FocusHighlight() override;

    // Whether a widget is an input the colour applies to (edits, combo boxes, spin boxes).
    static bool isInput(const QWidget* widget);

private:
    void focusChanged(QWidget* old, QWidget* now);
    void restore();

    QPointer<QWidget> painted_;
    QPalette saved_;
    bool savedAutoFill_ = false;
};

}  // namespace velmora::ui
