// The notification-area icon: hint "Kestrune player", a menu with the
// transport, restore and quit, double-click restores the application's main
// form, minimise to tray and song balloons as the options say. Where the
// desktop has no notification area nothing is shown and Available() is false.
#pragma once

#include <QObject>
#include <QString>

#include <functional>

class QMenu;
class QSystemTrayIcon;
class QWidget;

struct TTrayHooks {
    std::function<QWidget*()> mainForm; // main window, or the mini window in mini mode
    std::function<void()> play, pause, stop, previous, next, quit;
};

class TTrayIcon : public QObject {
    Q_OBJECT
public:
    explicit TTrayIcon(TTrayHooks hooks, QObject* parent = nullptr);
    ~TTrayIcon() override;

    bool Available() const;
    // The options window's "Minimize to tray" and "Enable notifications".
    void SetMinimizeToTray(bool on) { m_minimizeToTray = on; }
    void SetNotificationsEnabled(bool on) { m_notifications = on; }
    bool MinimizeToTray() const { return m_minimizeToTray; }
    bool NotificationsEnabled() const { return m_notifications; }

    // A balloon with an empty title and an information icon, for 10 seconds.
    void ShowBalloon(const QString& text);
    void SongNotification(const QString& text);
    void RestoreMainForm();
    // The main form was minimised: hides it into the tray when asked to.
    void MainFormMinimized(QWidget* form);
    // Watches a window that can be the main form for being minimised.
    void WatchForm(QWidget* form);

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    TTrayHooks m_hooks;
    QSystemTrayIcon* m_tray = nullptr;
    QMenu* m_menu = nullptr;
    bool m_minimizeToTray = false;
    bool m_notifications = false;
};
