/*
 * Builds the analytics identity from the settings, the client record and the session, then watches
 * the application's events to report windows as they are shown. The constructor decides once
 * whether anything is reported.
 */
#include "desktop/PageViews.h"

#include "analytics/Settings.h"
#include "config/ConfigFolder.h"
#include "data/YearDatabase.h"
#include "platform/version/Version.h"

#include <QApplication>
#include <QEvent>
#include <QScreen>
#include <QWidget>

namespace velmora::desktop {

PageViews::PageViews(QApplication& app, data::YearDatabase& yearDatabase)
{
    data::ClientRecord* clientRecord = yearDatabase.clientRecord();
    analytics::Identidade id =
        analytics::identidadeDaConfiguracao(config::settingsFiles(), clientRecord ? clientRecord->city() : QString(),
                                            clientRecord ? clientRecord->estado() : QString(),
                                            yearDatabase.session().loginUsuario(), version::programVersion());
    // Leaving here keeps cliente_ null, which is fine because the filter that uses it is not
    // installed either.
    if (!analytics::configurado(id))
        return;
    // Reports physical pixels: 1280x720 at a ratio of 1.5 becomes "1920x1080".
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QSize size = screen->size() * screen->devicePixelRatio();
        id.resolucao = QStringLiteral("%1x%2").arg(size.width()).arg(size.height());
        id.profundidadeCor = QStringLiteral("%1-bits").arg(screen->depth());
    }
    cliente_ = std::make_unique<analytics::Cliente>(std::move(id));
    app.installEventFilter(this);
}

PageViews::~PageViews() = default;

bool PageViews::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Show && watched->isWidgetType() && static_cast<QWidget*>(watched)->isWindow()) {
        const QString classe = QString::fromLatin1(watched->metaObject()->className());
        if (analytics::formReportado(classe))
            cliente_->pageView(classe, classe);
    }
    // False lets the event go on to its receiver.
    return false;
}

}  // namespace velmora::desktop
