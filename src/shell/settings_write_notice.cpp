#include "shell/settings_write_notice.h"

#include "app/debug_log.h"
#include "app/messages.h"
#include "app/settings.h"
#include "app/ui/notice_box.h"
#include "desktop/desktop_notice.h"

#include <QCoreApplication>
#include <QThread>

namespace {
void Tell(const QPointer<QWidget>& main, const QPointer<QWidget>& mini, const QString& name) {
    const QString text = MsgF("SSettingsNotSaved", name);
    QWidget* shown = main && main->isVisible()   ? main.data()
                     : mini && mini->isVisible() ? mini.data()
                                                 : nullptr;
    if (!shown) {
        // The close hides the windows before they write: the queue may not
        // run again, so the desktop is told now.
        if (!SendDesktopNotice(Msg("SApplicationName"), text))
            DebugLog(QStringLiteral("No notification service for: %1").arg(text));
        return;
    }
    // Not inside the settings code that failed: the box comes a moment later.
    QMetaObject::invokeMethod(
        shown,
        [box = QPointer<QWidget>(shown), text] {
            if (box)
                ShowNoticeBox(box, Msg("SApplicationName"), text);
        },
        Qt::QueuedConnection);
}
} // namespace

void TellOfSettingsWriteFailures(QPointer<QWidget> main, QPointer<QWidget> mini) {
    SetSettingsWriteFailedHandler([main, mini](const QString& name) {
        DebugLog(MsgF("SSettingsNotSaved", name));
        QCoreApplication* app = QCoreApplication::instance();
        if (!app)
            return;
        if (QThread::currentThread() == app->thread())
            Tell(main, mini, name);
        else // a worker's write: the windows are looked at on their own thread
            QMetaObject::invokeMethod(
                app, [main, mini, name] { Tell(main, mini, name); }, Qt::QueuedConnection);
    });
}
