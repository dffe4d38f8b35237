#pragma once
// The "Aguarde..." wait form shown while a statement is built: borderless, money
// green, over the whole application (its input is blocked, its event loop is not),
// with the busy cursor while shown. Its "Cancelar" button asks the build to stop.

#include <QDialog>

class QLabel;
class QProgressBar;
class QPushButton;

namespace velmora::ui {

class WaitForm : public QDialog {
    Q_OBJECT
public:
    explicit WaitForm(QWidget* parent = nullptr);
    ~WaitForm() override;

    QLabel* caption() const { return lblCaption_; }
    QLabel* message() const { return lmens1_; }
    QProgressBar* progress() const { return progress_; }
    QPushButton* cancelButton() const { return cancel_; }

    // A form tagged 99 shows its progress bar when the maximum is above 1.
    int tag = 0;

Q_SIGNALS:
    void cancelRequested();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void restoreCursor();

    QLabel* lblCaption_;
    QLabel* lmens1_;
    QLabel* image1_;
    QProgressBar* progress_;
    QPushButton* cancel_;
    bool cursorSet_ = false;
};

}  // namespace velmora::ui
