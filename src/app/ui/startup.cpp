/*
 * Runs the registered steps in order, shows each step's message on the splash when there is one,
 * and logs how long each step's create call took.
 */
#include "app/ui/startup.h"

#include "app/debug_log.h"
#include "app/messages.h"
#include "app/ui/splash_screen.h"

#include <QElapsedTimer>

QString LoadingTimeText(const QString& name, qint64 elapsedMs) {
    // %f prints six decimals; for example, 1500 ms gives "1.500000 sec".
    return QString::asprintf("%s loading time = %f sec", name.toUtf8().constData(),
                             double(elapsedMs) / 1000.0);
}

void TStartup::Run(TSplashScreen* splash) const {
    for (const TStartupStep& step : m_steps) {
        if (splash)
            splash->StartupStep(Msg(step.message), step.percent);
        // A step without a create function only updates the splash.
        if (!step.create)
            continue;
        QElapsedTimer timer;
        timer.start();
        step.create();
        if (!step.logName.isEmpty())
            DebugLog(LoadingTimeText(step.logName, timer.elapsed()));
    }
}
