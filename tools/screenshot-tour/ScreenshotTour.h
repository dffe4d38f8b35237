#pragma once
// A scripted walk through the program for scripts/screenshots.sh: the main window,
// the statement menu, the request form of Quadro 5 with the first quarter, the wait
// form, the preview, the publication question (where the user may publish) and the
// signature dialog, each saved as a PNG in a folder; then the program ends. It
// also writes how long the preview's first page took after "Imprimir".

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

class QWidget;

namespace velmora::desktop {

class RequestForm;

class MainWindow;

class ScreenshotTour : public QObject {
    Q_OBJECT
public:
    ScreenshotTour(MainWindow& window, QString folder);
    void start();

private:
    void step();
    void save(QWidget* widget, const QString& name);

    MainWindow& window_;
    QString folder_;
    QTimer timer_;
    int state_ = 0;
    int ticks_ = 0;
    bool waitSaved_ = false;
    bool traceSaved_ = false;
    QPointer<RequestForm> form_;
    QElapsedTimer sincePrint_;
};

}  // namespace velmora::desktop
