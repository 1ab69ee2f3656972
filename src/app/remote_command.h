// The three-digit remote-command protocol spoken by other programs (and the
// desk-band companion): "101" play ... "107" next, "103"+number the volume.
#pragma once

#include <QString>

#include <functional>
#include <optional>

enum class TRemoteAction { Play = 101, Pause, SetVolume, Mute, Stop, Previous, Next };

struct TRemoteCommand {
    TRemoteAction action;
    int volume = 0; // SetVolume only, 0..100
    bool operator==(const TRemoteCommand&) const = default;
};

// Parses a received text; nullopt for an unknown code or a text that does not
// parse (such a command is ignored without a message).
std::optional<TRemoteCommand> ParseRemoteCommand(const QString& text);

// The codes sent after each change: "101".."107", "103"+volume, and after a
// mute change "104" followed by "-1" (muted) or "0".
QString RemoteCommandText(TRemoteAction action);
QString RemoteVolumeText(int volume);
QString RemoteMuteStateText(bool muted);

// The main window installs here what a parsed command does.
using TRemoteCommandHandler = std::function<void(const TRemoteCommand&)>;
// Parses and, when it parses, runs the handler. Returns whether it ran.
bool HandleRemoteCommand(const QString& text, const TRemoteCommandHandler& handler);

// Where the codes go after each change. Nothing listens on this platform yet
// (a desktop bridge may set it); when nothing is set nothing is sent.
using TBandNotifier = std::function<void(const QString& text)>;
void SetBandNotifier(TBandNotifier notifier);
void NotifyBand(const QString& text);
