/*
 * Publishes the player on the session bus under the MPRIS object path, with the two adaptors as
 * its exported interfaces. Register() must succeed before Refresh() or NotifySeeked() send
 * anything, and it records the state it starts from. Each Refresh() pulls a new state through the
 * state hook and compares it with the last published one. It then sends one PropertiesChanged
 * carrying only the Player properties that changed.
 */
#include "desktop/mpris_service.h"

#include "desktop/mpris_adaptors.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>

namespace {
const QString kObjectPath = QStringLiteral("/org/mpris/MediaPlayer2");
const QString kRoot = QStringLiteral("org.mpris.MediaPlayer2");
const QString kPlayer = QStringLiteral("org.mpris.MediaPlayer2.Player");

// A valid object path that names the playing entry.
QDBusObjectPath TrackId(const QString& key) {
    // An empty key means nothing is playing and maps to the reserved NoTrack path. Otherwise, the
    // first 16 hex digits of the key's SHA-1 give a path that stays the same while the key does.
    if (key.isEmpty())
        return QDBusObjectPath(QStringLiteral("/org/mpris/MediaPlayer2/TrackList/NoTrack"));
    const QByteArray hash = QCryptographicHash::hash(key.toUtf8(), QCryptographicHash::Sha1);
    return QDBusObjectPath(QStringLiteral("/org/kestrune/track/T") +
                           QString::fromLatin1(hash.toHex().left(16)));
}
} // namespace

TMprisService::TMprisService(TMprisHooks hooks, QObject* parent)
    : QObject(parent), m_hooks(std::move(hooks)) {
    // The adaptors become children of this object, which is how registerObject with ExportAdaptors
    // finds them.
    new TMprisRootAdaptor(this);
    new TMprisPlayerAdaptor(this);
}

TMprisService::~TMprisService() {
    if (!m_registered)
        return;
    QDBusConnection bus = QDBusConnection::sessionBus();
    bus.unregisterObject(kObjectPath);
    bus.unregisterService(m_service);
}

bool TMprisService::Register(const QString& serviceSuffix) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        m_error = QStringLiteral("no session bus");
        return false;
    }
    // The object is exported before the name is claimed, and it is withdrawn again if no name can
    // be had.
    if (!bus.registerObject(kObjectPath, this, QDBusConnection::ExportAdaptors)) {
        m_error = QStringLiteral("cannot register %1").arg(kObjectPath);
        return false;
    }
    m_service = kRoot + QLatin1Char('.') + serviceSuffix;
    if (!bus.registerService(m_service)) {
        // Another player process of the same user holds the name: take a
        // per-process instance name, as the interface allows.
        m_service += QStringLiteral(".instance%1").arg(QCoreApplication::applicationPid());
        // For example, process 4321 retries as the base name plus ".instance4321"; if that fails
        // too, the bus error becomes LastError().
        if (!bus.registerService(m_service)) {
            bus.unregisterObject(kObjectPath);
            m_error = bus.lastError().message();
            return false;
        }
    }
    m_registered = true;
    // The first Refresh compares against the state at registration, so only later changes are
    // sent.
    m_published = State();
    return true;
}

TMprisState TMprisService::State() const {
    // Without a state hook every field keeps its default: stopped, no tracks, empty key.
    return m_hooks.state ? m_hooks.state() : TMprisState();
}

QString TMprisService::StatusText(TMprisState::Status s) {
    switch (s) {
    case TMprisState::Status::Playing:
        return QStringLiteral("Playing");
    case TMprisState::Status::Paused:
        return QStringLiteral("Paused");
    // Any other status value reads as Stopped.
    default:
        return QStringLiteral("Stopped");
    }
}

QVariantMap TMprisService::Metadata(const TMprisState& s) {
    QVariantMap m;
    m.insert(QStringLiteral("mpris:trackid"), QVariant::fromValue(TrackId(s.trackKey)));
    // With no track, only the trackid entry is sent.
    if (s.trackKey.isEmpty())
        return m;
    if (s.lengthUs > 0)
        m.insert(QStringLiteral("mpris:length"), qlonglong(s.lengthUs));
    m.insert(QStringLiteral("xesam:title"), s.title);
    // The artist goes out as a one-item list, because the xesam:artist key holds a list of
    // strings.
    if (!s.artist.isEmpty())
        m.insert(QStringLiteral("xesam:artist"), QStringList{s.artist});
    if (!s.album.isEmpty())
        m.insert(QStringLiteral("xesam:album"), s.album);
    if (!s.artUrl.isEmpty())
        m.insert(QStringLiteral("mpris:artUrl"), s.artUrl);
    return m;
}

void TMprisService::Refresh() {
    if (!m_registered)
        return;
    const TMprisState now = State();
    const TMprisState was = m_published;
    m_published = now;
    QVariantMap player;
    // CanPause depends only on the status, so it is sent whenever the status changes.
    if (now.status != was.status) {
        player.insert(QStringLiteral("PlaybackStatus"), StatusText(now.status));
        player.insert(QStringLiteral("CanPause"), now.status != TMprisState::Status::Stopped);
    }
    if (now.volume != was.volume)
        player.insert(QStringLiteral("Volume"), now.volume);
    if (now.repeat != was.repeat)
        player.insert(QStringLiteral("LoopStatus"),
                      now.repeat ? QStringLiteral("Track") : QStringLiteral("None"));
    if (now.shuffle != was.shuffle)
        player.insert(QStringLiteral("Shuffle"), now.shuffle);
    if (now.hasTracks != was.hasTracks) {
        for (const char* name : {"CanGoNext", "CanGoPrevious", "CanPlay"})
            player.insert(QString::fromLatin1(name), now.hasTracks);
    }
    if (now.seekable != was.seekable)
        player.insert(QStringLiteral("CanSeek"), now.seekable);
    // Position is not compared here; position jumps go out through NotifySeeked instead.
    if (now.trackKey != was.trackKey || now.title != was.title || now.artist != was.artist ||
        now.album != was.album || now.artUrl != was.artUrl || now.lengthUs != was.lengthUs)
        player.insert(QStringLiteral("Metadata"), Metadata(now));
    if (!player.isEmpty())
        SendChanged(kPlayer, player);
}

void TMprisService::NotifySeeked(qlonglong positionUs) {
    if (!m_registered)
        return;
    if (auto* player = findChild<TMprisPlayerAdaptor*>())
        Q_EMIT player->Seeked(positionUs);
}

void TMprisService::SendChanged(const QString& interface, const QVariantMap& changed) {
    QDBusMessage signal =
        QDBusMessage::createSignal(kObjectPath, QStringLiteral("org.freedesktop.DBus.Properties"),
                                   QStringLiteral("PropertiesChanged"));
    // The invalidated list is empty because each changed value is sent in full.
    signal << interface << changed << QStringList();
    QDBusConnection::sessionBus().send(signal);
}
