#pragma once
// One analytics page view for every program window shown, named by its class, except
// the wait form and the backdrops. Inert (no filter, no thread) unless the settings
// file or the environment configure the analytics.

#include "analytics/Analytics.h"

#include <QObject>

#include <memory>

class QApplication;

namespace velmora::data {
class YearDatabase;
}

namespace velmora::desktop {

class PageViews : public QObject {
    Q_OBJECT
public:
    PageViews(QApplication& app, data::YearDatabase& yearDatabase);
    ~PageViews() override;

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::unique_ptr<analytics::Cliente> cliente_;
};

}  // namespace velmora::desktop
