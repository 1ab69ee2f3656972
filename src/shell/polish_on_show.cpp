#include "shell/polish_on_show.h"

#include <QCoreApplication>
#include <QEvent>
#include <QWidget>

namespace {
class TPolishOnShow : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* e) override {
        // The request Qt posts for each new widget; an explicit
        // ensurePolished() (a size hint, a show) never passes here.
        if (e->type() == QEvent::PolishRequest && watched->isWidgetType() &&
            !static_cast<QWidget*>(watched)->window()->isVisible())
            return true;
        return false;
    }
};
} // namespace

void PolishWidgetsWhenShown(QCoreApplication& app) {
    app.installEventFilter(new TPolishOnShow(&app));
}
