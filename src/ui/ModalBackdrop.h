#pragma once
// showModalWithBackdrop: a dialog shown modally over a dimmed backdrop that covers the work
// area. Five levels, one slot each, so dialogs opened from dialogs stack up to five
// deep; a sixth call shows nothing and answers 0.
//
//   auto* dlg = new LayoutManager;                 // heap: a result of 0 frees it
//   int r = ui::showModalWithBackdrop(dlg);               // the application's five slots
//
// A dialog that closes with a result other than 0 ends the backdrop with that result
// and is left to the caller; one that closes with 0 is freed by the backdrop. The
// dialog's "tag" property is copied to the backdrop.

#include <QDialog>
#include <QPointer>

#include <array>

namespace velmora::ui {

class ModalBackdrops;

class Backdrop : public QDialog {
    Q_OBJECT
public:
    Backdrop(ModalBackdrops& owner, int level, QDialog* x);
    ~Backdrop() override;

    int level() const { return level_; }
    QDialog* x() const { return x_; }
    int tag = 0;

protected:
    void showEvent(QShowEvent* event) override;
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void startTimer();
    void showX();

    ModalBackdrops& owner_;
    int level_;
    QPointer<QDialog> x_;
    bool timerStarted_ = false;
};

// The five slots. The application keeps one set (forApplication); tests make their own.
class ModalBackdrops : public QObject {
    Q_OBJECT
public:
    explicit ModalBackdrops(QObject* parent = nullptr) : QObject(parent) {}
    ~ModalBackdrops() override;

    static constexpr int kLevels = 5;

    // Shows `x` over the first free level; 0 when all five are in use.
    int showModal(QDialog* x);
    int levelsInUse() const;
    Backdrop* backdrop(int level) const;  // 1-based

    static ModalBackdrops& forApplication();

private:
    friend class Backdrop;
    std::array<QPointer<Backdrop>, kLevels> slots_{};
};

// The application's showModalWithBackdrop.
int showModalWithBackdrop(QDialog* x);

}  // namespace velmora::ui
