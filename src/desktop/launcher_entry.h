// Task-bar progress through the launcher-entry interface that docks and task
// managers read: com.canonical.Unity.LauncherEntry.Update with "progress"
// (0..1) and "progress-visible", sent only when either changes.
#pragma once

#include <QObject>
#include <QString>

class TLauncherEntry : public QObject {
    Q_OBJECT
public:
    explicit TLauncherEntry(QString desktopFile = QStringLiteral("kestrune.desktop"),
                            QObject* parent = nullptr);

    bool Available() const;
    // position / maximum; maximum 0 hides the progress.
    void SetProgress(qint64 position, qint64 maximum);
    double Progress() const { return m_progress; }
    bool ProgressVisible() const { return m_visible; }

private:
    QString m_appUri;
    double m_progress = -1;
    bool m_visible = false;
    bool m_sentOnce = false;
};
