/*
 * Drives the desktop portal's global-shortcut handshake. Start() listens for two signals and asks
 * for a session. The portal's Response to that request triggers SessionCreated, which binds every
 * hotkey row and waits for a second Response in ShortcutsBound. Responses arrive on paths built
 * from the connection's unique name and a fixed token, so each listener is connected before its
 * call is sent. After binding, Activated turns the portal's shortcut ids back into actions.
 */
#include "desktop/portal_shortcuts.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusPendingCall>
#include <QDBusPendingCallWatcher>

namespace {
const QString kService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kInterface = QStringLiteral("org.freedesktop.portal.GlobalShortcuts");
const QString kRequest = QStringLiteral("org.freedesktop.portal.Request");

// One portal shortcut as the bus sees it: a structure of an id and a property map, marshalled by
// the two operators below.
struct TPortalShortcut {
    QString id;
    QVariantMap properties;
};
using TPortalShortcutList = QList<TPortalShortcut>;

QDBusArgument& operator<<(QDBusArgument& arg, const TPortalShortcut& s) {
    arg.beginStructure();
    arg << s.id << s.properties;
    arg.endStructure();
    return arg;
}

const QDBusArgument& operator>>(const QDBusArgument& arg, TPortalShortcut& s) {
    arg.beginStructure();
    arg >> s.id >> s.properties;
    arg.endStructure();
    return arg;
}
} // namespace

Q_DECLARE_METATYPE(TPortalShortcut)

TPortalShortcuts::TPortalShortcuts(QObject* parent) : QObject(parent) {
    // Both the element and the list must be known to Qt's D-Bus type system before a list can be
    // sent as a variant.
    qDBusRegisterMetaType<TPortalShortcut>();
    qDBusRegisterMetaType<TPortalShortcutList>();
}

void TPortalShortcuts::Log(const QString& text) {
    if (OnLog)
        OnLog(text);
}

// Where the portal will answer a request made with this token.
QString TPortalShortcuts::RequestPath(const QString& token) const {
    // The unique name loses its leading colon and its dots become underscores: ":1.42" becomes
    // "1_42", so the path ends in "/request/1_42/" plus the token.
    QString sender = QDBusConnection::sessionBus().baseService().mid(1);
    sender.replace(QLatin1Char('.'), QLatin1Char('_'));
    return kPath + QStringLiteral("/request/") + sender + QLatin1Char('/') + token;
}

bool TPortalShortcuts::Start() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    // The portal service must already be on the bus; Start() does not wait for it.
    if (!bus.isConnected() || !bus.interface() ||
        !bus.interface()->isServiceRegistered(kService).value())
        return false;
    const QString token = QStringLiteral("kestrune_session");
    // Subscribing before the call means a fast answer cannot arrive unheard.
    bus.connect(kService, RequestPath(token), kRequest, QStringLiteral("Response"), this,
                SLOT(SessionCreated(uint, QVariantMap)));
    bus.connect(kService, kPath, kInterface, QStringLiteral("Activated"), this,
                SLOT(Activated(QDBusObjectPath, QString, qulonglong, QVariantMap)));
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface,
                                                       QStringLiteral("CreateSession"));
    QVariantMap options;
    options.insert(QStringLiteral("handle_token"), token);
    options.insert(QStringLiteral("session_handle_token"), QStringLiteral("kestrune"));
    call << options;
    // Not waited for: the answer comes as the request's Response.
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), this);
    // Only a failed call is logged here; success just means the request exists, and the real
    // answer arrives at SessionCreated.
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* w) {
        if (w->isError())
            Log(QStringLiteral("Hotkeys: the desktop portal offers no global shortcuts (%1)")
                    .arg(w->error().message()));
        w->deleteLater();
    });
    return true;
}

void TPortalShortcuts::SessionCreated(uint response, const QVariantMap& results) {
    // Any non-zero response stops here, and nothing is bound.
    if (response != 0) {
        Log(QStringLiteral("Hotkeys: the desktop portal refused a shortcut session"));
        return;
    }
    m_session = results.value(QStringLiteral("session_handle")).toString();
    QDBusConnection bus = QDBusConnection::sessionBus();
    const QString token = QStringLiteral("kestrune_bind");
    bus.connect(kService, RequestPath(token), kRequest, QStringLiteral("Response"), this,
                SLOT(ShortcutsBound(uint, QVariantMap)));
    TPortalShortcutList shortcuts;
    // Each row's text serves as both its id and its description; its trigger is only a preference
    // the compositor may override.
    for (const THotkey& key : GlobalHotkeys()) {
        TPortalShortcut s;
        s.id = QString::fromLatin1(key.text);
        s.properties.insert(QStringLiteral("description"), QString::fromLatin1(key.text));
        s.properties.insert(QStringLiteral("preferred_trigger"), QString::fromLatin1(key.trigger));
        shortcuts << s;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface,
                                                       QStringLiteral("BindShortcuts"));
    QVariantMap options;
    options.insert(QStringLiteral("handle_token"), token);
    // The empty string stands for no parent window.
    call << QVariant::fromValue(QDBusObjectPath(m_session)) << QVariant::fromValue(shortcuts)
         << QString() << options;
    bus.asyncCall(call);
}

void TPortalShortcuts::ShortcutsBound(uint response, const QVariantMap&) {
    m_bound = response == 0;
    Log(m_bound ? QStringLiteral("Hotkeys: bound through the desktop portal")
                : QStringLiteral("Hotkeys: the desktop portal did not bind the shortcuts"));
}

void TPortalShortcuts::Activated(const QDBusObjectPath& session, const QString& id, qulonglong,
                                 const QVariantMap&) {
    // Presses from other sessions are ignored; if several rows share the same text, each of their
    // actions fires.
    if (session.path() != m_session || !OnHotkey)
        return;
    for (const THotkey& key : GlobalHotkeys())
        if (id == QLatin1String(key.text))
            OnHotkey(key.action);
}
