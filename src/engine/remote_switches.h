// Control switches of the command line: "--play", "--pause", "--stop",
// "--next", "--previous", "--volume N", "--mute" send the matching remote
// command to the running instance; "--help" lists them. They are never names
// for the playlist.
#pragma once

#include <QString>
#include <QStringList>

#include "app/single_inst.h"

#include <functional>
#include <optional>

struct TRemoteSwitches {
    bool help = false;
    QStringList commands; // remote-command texts in command-line order
    QString error;        // usage error, empty when the switches parse
    bool any() const { return help || !commands.isEmpty() || !error.isEmpty(); }
};

// args without the program name. Without any control switch nothing is set
// and the program starts normally.
TRemoteSwitches ParseRemoteSwitches(const QStringList& args);
QString RemoteSwitchesHelp(const QString& programName);

// Sends one command text to the running instance.
using TSendStatus = TSingleInst::TSendStatus;
using TRemoteSender = std::function<TSendStatus(const QString& text)>;

// For the process entry: nullopt when the arguments hold no control switch
// (start normally); otherwise the exit code after acting on them: 0 done,
// 1 no running instance, 2 usage error or a running instance that did not
// answer in time (busy). Messages go to stdout / stderr. Needs no display:
// the process entry runs it before any GUI object exists.
std::optional<int> RunRemoteSwitches(const QStringList& args, const QString& programName,
                                     const TRemoteSender& sender = {});
