// The splash window shown while the windows are created: caption with the
// version, a gauge and the current step.
#pragma once

#include <QWidget>

class QLabel;
class QProgressBar;

class TSplashScreen : public QWidget {
    Q_OBJECT
public:
    explicit TSplashScreen(const QString& versionText);
    // Sets the gauge and the step text, repaints and lets pending events run.
    void StartupStep(const QString& text, int percent);
    int percent() const;
    QString stepText() const;

private:
    QLabel* m_step;
    QProgressBar* m_gauge;
};
