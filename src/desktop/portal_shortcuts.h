// Global hotkeys through the desktop portal (org.freedesktop.portal.
// GlobalShortcuts) where no X11 key grabs are possible, as on a Wayland
// session the user chose to run natively. The rows of the hotkey table are
// bound as shortcuts of one session, identified by their row text; the
// compositor decides the keys (offered: the table's) and reports presses
// with Activated. Without the portal nothing is bound and Start() says so.
#pragma once

#include "desktop/desktop_actions.h"

#include <QDBusObjectPath>
#include <QObject>
#include <QString>
#include <QVariantMap>

#include <functional>

class TPortalShortcuts : public QObject {
    Q_OBJECT
public:
    explicit TPortalShortcuts(QObject* parent = nullptr);

    // Asks for a session and binds the table when it comes; false when there is no portal.
    bool Start();
    bool Bound() const { return m_bound; }

    std::function<void(TDesktopAction)> OnHotkey;
    std::function<void(const QString&)> OnLog;

private Q_SLOTS:
    void SessionCreated(uint response, const QVariantMap& results);
    void ShortcutsBound(uint response, const QVariantMap& results);
    void Activated(const QDBusObjectPath& session, const QString& id, qulonglong timestamp,
                   const QVariantMap& options);

private:
    QString RequestPath(const QString& token) const;
    void Log(const QString& text);

    QString m_session;
    bool m_bound = false;
};
