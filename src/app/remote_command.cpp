/*
 * Parses received three-digit codes into commands and runs them through the caller's handler,
 * builds the codes sent out, and passes outgoing texts to one replaceable notifier kept under a
 * mutex.
 */
#include "app/remote_command.h"

#include <algorithm>
#include <mutex>

namespace {
std::optional<int> StrictInt(QStringView text) {
    if (text.isEmpty())
        return std::nullopt;
    bool ok = false;
    const int v = text.toInt(&ok, 10);
    return ok ? std::optional<int>(v) : std::nullopt;
}

std::mutex g_bandMutex;
TBandNotifier g_band;
} // namespace

std::optional<TRemoteCommand> ParseRemoteCommand(const QString& text) {
    if (text.size() < 3)
        return std::nullopt;
    // The first three characters must read as a number in 101..107; text after them is ignored
    // except for SetVolume.
    const std::optional<int> code = StrictInt(QStringView(text).left(3));
    if (!code || *code < 101 || *code > 107)
        return std::nullopt;
    TRemoteCommand cmd{TRemoteAction(*code)};
    if (cmd.action == TRemoteAction::SetVolume) {
        // "10375" sets 75, "103150" is clamped to 100, and a bare "103" is rejected.
        const std::optional<int> volume = StrictInt(QStringView(text).mid(3));
        if (!volume)
            return std::nullopt;
        cmd.volume = std::clamp(*volume, 0, 100);
    }
    return cmd;
}

QString RemoteCommandText(TRemoteAction action) {
    return QString::number(int(action));
}
QString RemoteVolumeText(int volume) {
    return QStringLiteral("103") + QString::number(volume);
}
QString RemoteMuteStateText(bool muted) {
    return muted ? QStringLiteral("-1") : QStringLiteral("0");
}

bool HandleRemoteCommand(const QString& text, const TRemoteCommandHandler& handler) {
    const std::optional<TRemoteCommand> cmd = ParseRemoteCommand(text);
    if (!cmd || !handler)
        return false;
    handler(*cmd);
    return true;
}

void SetBandNotifier(TBandNotifier notifier) {
    std::lock_guard lock(g_bandMutex);
    g_band = std::move(notifier);
}

void NotifyBand(const QString& text) {
    // The notifier is copied under the lock and called after it is released, so a notifier that
    // sets another one does not block.
    TBandNotifier band;
    {
        std::lock_guard lock(g_bandMutex);
        band = g_band;
    }
    if (band)
        band(text);
}
