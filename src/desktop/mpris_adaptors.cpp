/*
 * Implements the root and Player bus interfaces by forwarding each bus call to the service's hooks
 * and answering each property from a fresh State() snapshot. Neither adaptor keeps state of its
 * own. Writes go through a hook and then Refresh(), so the change goes out as PropertiesChanged. A
 * hook left empty turns the matching call into a no-op.
 */
#include "desktop/mpris_adaptors.h"

#include "desktop/mpris_service.h"

namespace {
// Calls the hook only when one was set, so an unfilled TMprisHooks entry makes the bus method do
// nothing.
void Call(const std::function<void()>& f) {
    if (f)
        f();
}
} // namespace

TMprisRootAdaptor::TMprisRootAdaptor(TMprisService* service)
    : QDBusAbstractAdaptor(service), m_service(service) {}

QStringList TMprisRootAdaptor::SupportedUriSchemes() const {
    return {QStringLiteral("file"), QStringLiteral("http"), QStringLiteral("https")};
}

QStringList TMprisRootAdaptor::SupportedMimeTypes() const {
    return {QStringLiteral("audio/mpeg"),      QStringLiteral("audio/ogg"),
            QStringLiteral("audio/flac"),      QStringLiteral("audio/x-wav"),
            QStringLiteral("audio/x-mpegurl"), QStringLiteral("audio/x-scpls")};
}

void TMprisRootAdaptor::Raise() {
    Call(m_service->Hooks().raise);
}

void TMprisRootAdaptor::Quit() {
    Call(m_service->Hooks().quit);
}

TMprisPlayerAdaptor::TMprisPlayerAdaptor(TMprisService* service)
    : QDBusAbstractAdaptor(service), m_service(service) {}

QString TMprisPlayerAdaptor::PlaybackStatus() const {
    return TMprisService::StatusText(m_service->State().status);
}

QString TMprisPlayerAdaptor::LoopStatus() const {
    return m_service->State().repeat ? QStringLiteral("Track") : QStringLiteral("None");
}

void TMprisPlayerAdaptor::SetLoopStatus(const QString& status) {
    // The player always wraps around the list; only repeating one track is a choice.
    if (m_service->Hooks().setRepeat)
        m_service->Hooks().setRepeat(status == QLatin1String("Track"));
    // Refresh runs even without a hook, so the bus sees the real state after the request; when
    // nothing changed, nothing is sent.
    m_service->Refresh();
}

bool TMprisPlayerAdaptor::Shuffle() const {
    return m_service->State().shuffle;
}

void TMprisPlayerAdaptor::SetShuffle(bool on) {
    if (m_service->Hooks().setShuffle)
        m_service->Hooks().setShuffle(on);
    m_service->Refresh();
}

QVariantMap TMprisPlayerAdaptor::Metadata() const {
    return TMprisService::Metadata(m_service->State());
}

double TMprisPlayerAdaptor::Volume() const {
    return m_service->State().volume;
}

void TMprisPlayerAdaptor::SetVolume(double v) {
    // Out-of-range requests are clamped before the hook sees them: 1.4 becomes 1.0 and -0.2
    // becomes 0.0.
    if (m_service->Hooks().setVolume)
        m_service->Hooks().setVolume(qBound(0.0, v, 1.0));
    m_service->Refresh();
}

qlonglong TMprisPlayerAdaptor::Position() const {
    return m_service->State().positionUs;
}

bool TMprisPlayerAdaptor::CanGoNext() const {
    return m_service->State().hasTracks;
}

bool TMprisPlayerAdaptor::CanPause() const {
    // Pausing is offered while Playing and while Paused, and only withheld when stopped.
    return m_service->State().status != TMprisState::Status::Stopped;
}

bool TMprisPlayerAdaptor::CanSeek() const {
    return m_service->State().seekable;
}

void TMprisPlayerAdaptor::Next() {
    Call(m_service->Hooks().next);
}

void TMprisPlayerAdaptor::Previous() {
    Call(m_service->Hooks().previous);
}

void TMprisPlayerAdaptor::Pause() {
    Call(m_service->Hooks().pause);
}

void TMprisPlayerAdaptor::PlayPause() {
    Call(m_service->Hooks().playPause);
}

void TMprisPlayerAdaptor::Stop() {
    Call(m_service->Hooks().stop);
}

void TMprisPlayerAdaptor::Play() {
    Call(m_service->Hooks().play);
}

void TMprisPlayerAdaptor::Seek(qlonglong offsetUs) {
    const TMprisState s = m_service->State();
    if (!s.seekable || !m_service->Hooks().setPosition)
        return;
    // Offsets are relative. At 30 s, a -40 s offset gives -10 s, which is sent as 0. On a 200 s
    // track, +180 s gives 210 s and goes to Next() instead.
    const qlonglong target = s.positionUs + offsetUs;
    // Past the end counts as the next track, as the interface says.
    if (s.lengthUs > 0 && target >= s.lengthUs) {
        Next();
        return;
    }
    // The player announces the seek (Seeked) once it has reached the channel.
    m_service->Hooks().setPosition(std::max<qlonglong>(target, 0));
}

void TMprisPlayerAdaptor::SetPosition(const QDBusObjectPath& trackId, qlonglong positionUs) {
    // Negative positions and positions past a known length are ignored; with length 0 (unknown),
    // any non-negative position is passed on.
    const TMprisState s = m_service->State();
    if (!s.seekable || !m_service->Hooks().setPosition || positionUs < 0 ||
        (s.lengthUs > 0 && positionUs > s.lengthUs))
        return;
    // The id must match the one Metadata builds from the current trackKey, so a request aimed at a
    // track that has since changed is dropped.
    if (TMprisService::Metadata(s)
            .value(QStringLiteral("mpris:trackid"))
            .value<QDBusObjectPath>() != trackId)
        return;
    m_service->Hooks().setPosition(positionUs);
}

void TMprisPlayerAdaptor::OpenUri(const QString& uri) {
    if (m_service->Hooks().openUri)
        m_service->Hooks().openUri(uri);
}
