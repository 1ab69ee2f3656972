/*
 * Turns command-line switches into remote-control commands for a running player and sends them.
 * Parsing starts only when at least one control switch appears. In that case every argument must
 * be a switch, --volume must be followed by a number from 0 to 100, and the command texts keep the
 * order of the arguments. RunRemoteSwitches prints help or an error, sends each command through
 * the given sender or a single-instance client, and turns the outcome into an exit code.
 */
#include "engine/remote_switches.h"

#include "app/app_path.h"
#include "app/remote_command.h"
#include "app/single_inst.h"

#include <cstdio>

namespace {
struct SwitchCode {
    const char* name;
    TRemoteAction action;
};
constexpr SwitchCode Plain[] = {
    {"--play", TRemoteAction::Play},         {"--pause", TRemoteAction::Pause},
    {"--stop", TRemoteAction::Stop},         {"--next", TRemoteAction::Next},
    {"--previous", TRemoteAction::Previous}, {"--mute", TRemoteAction::Mute},
};

// --volume counts as a control switch even without its number, so a bad value is reported rather
// than taken as a file name.
bool IsControlSwitch(const QString& arg) {
    if (arg == QLatin1String("--help") || arg == QLatin1String("--volume"))
        return true;
    for (const SwitchCode& s : Plain)
        if (arg == QLatin1String(s.name))
            return true;
    return false;
}

void Print(std::FILE* stream, const QString& text) {
    std::fputs(text.toLocal8Bit().constData(), stream);
    std::fflush(stream);
}
} // namespace

TRemoteSwitches ParseRemoteSwitches(const QStringList& args) {
    TRemoteSwitches result;
    bool anySwitch = false;
    // A first pass decides the mode: a control switch anywhere puts every argument under the
    // strict parse. Without one the result stays empty and the names are left for the playlist.
    for (const QString& arg : args)
        anySwitch = anySwitch || IsControlSwitch(arg);
    if (!anySwitch)
        return result;
    for (int i = 0; i < args.size(); ++i) {
        const QString& arg = args[i];
        if (arg == QLatin1String("--help")) {
            result.help = true;
            continue;
        }
        if (arg == QLatin1String("--volume")) {
            bool ok = false;
            // A missing or non-numeric value leaves ok false. For example, "--volume 150" parses
            // but fails the range check, and a trailing "--volume" is also an error. A valid value
            // is consumed by advancing i.
            const int volume = i + 1 < args.size() ? args[i + 1].toInt(&ok) : 0;
            if (!ok || volume < 0 || volume > 100) {
                result.error = QStringLiteral("--volume needs a number from 0 to 100");
                return result;
            }
            result.commands << RemoteVolumeText(volume);
            ++i;
            continue;
        }
        bool known = false;
        for (const SwitchCode& s : Plain) {
            if (arg == QLatin1String(s.name)) {
                result.commands << RemoteCommandText(s.action);
                known = true;
            }
        }
        // A file name mixed with control switches ends the parse with an error. The commands
        // gathered so far remain in the result, but RunRemoteSwitches returns before sending any
        // of them.
        if (!known) {
            result.error = QStringLiteral("%1 cannot be given with a control switch").arg(arg);
            return result;
        }
    }
    return result;
}

QString RemoteSwitchesHelp(const QString& programName) {
    return QStringLiteral("Usage: %1 [FILE|FOLDER|PLAYLIST|ADDRESS]...\n"
                          "       %1 CONTROL...\n"
                          "\n"
                          "Without a control switch the names are added to the playlist (of the\n"
                          "running player, when one runs).\n"
                          "\n"
                          "Controls for the running player:\n"
                          "  --play        play (resume when paused)\n"
                          "  --pause       pause or resume\n"
                          "  --stop        stop\n"
                          "  --next        next entry\n"
                          "  --previous    previous entry\n"
                          "  --volume N    set the volume to N (0..100)\n"
                          "  --mute        switch mute on or off\n"
                          "  --help        show this text\n")
        .arg(programName);
}

// Returns nullopt when switches.any() is false. Otherwise it returns the exit status: 0 on success
// or help alone, 1 when no player runs, 2 for bad switches or a missing answer.
std::optional<int> RunRemoteSwitches(const QStringList& args, const QString& programName,
                                     const TRemoteSender& sender) {
    const TRemoteSwitches switches = ParseRemoteSwitches(args);
    if (!switches.any())
        return std::nullopt;
    if (!switches.error.isEmpty()) {
        Print(stderr,
              QStringLiteral("%1: %2\nTry '%1 --help'.\n").arg(programName, switches.error));
        return 2;
    }
    // Help is printed first, and any commands given with it are still sent.
    if (switches.help) {
        Print(stdout, RemoteSwitchesHelp(programName));
        if (switches.commands.isEmpty())
            return 0;
    }
    TRemoteSender send = sender;
    // Without an injected sender, each command opens a single-instance client for the application
    // path and waits up to 5000 ms for an answer.
    if (!send) {
        send = [](const QString& text) {
            TMySingleInst instance(SingleInstanceServerName(ApplicationPath()));
            instance.sendTimeoutMs = 5000;
            return instance.SendRemoteCommandStatus(text);
        };
    }
    // Commands go out one at a time; the first one that finds no player or gets no answer ends the
    // run, and the commands after it are not sent.
    for (const QString& command : switches.commands) {
        switch (send(command)) {
        case TSendStatus::Delivered:
        case TSendStatus::Refused: // answered: the player ignores what it cannot parse
            break;
        case TSendStatus::NotRunning:
            Print(stderr, QStringLiteral("%1: Kestrune Player is not running.\n").arg(programName));
            return 1;
        case TSendStatus::NoAnswer:
            Print(stderr,
                  QStringLiteral("%1: Kestrune Player is running but did not answer in time.\n")
                      .arg(programName));
            return 2;
        }
    }
    return 0;
}
