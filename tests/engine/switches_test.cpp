// Control switches of the command line.
#include "engine/remote_switches.h"

#include <gtest/gtest.h>

TEST(RemoteSwitches, ParseIntoRemoteCommands) {
    // A file name and an unknown single-dash switch yield no remote command at all.
    EXPECT_FALSE(ParseRemoteSwitches({"song.mp3", "-hm"}).any());
    const TRemoteSwitches s = ParseRemoteSwitches(
        {"--volume", "40", "--play", "--pause", "--stop", "--next", "--previous", "--mute"});
    EXPECT_TRUE(s.error.isEmpty());
    // Commands keep the order of the switches; the volume value is appended to its code, so 40
    // gives "10340".
    EXPECT_EQ(s.commands, QStringList({"10340", "101", "102", "105", "107", "106", "104"}));
    EXPECT_TRUE(ParseRemoteSwitches({"--help"}).help);
}

TEST(RemoteSwitches, UsageErrors) {
    // Missing value, non-numeric value, volume above 100, a plain argument after a switch, and an
    // unknown double-dash switch are each a usage error.
    const QStringList bad[] = {{"--volume"},
                               {"--volume", "x"},
                               {"--volume", "101"},
                               {"--play", "song.mp3"},
                               {"--play", "--bogus"}};
    for (const QStringList& args : bad)
        EXPECT_FALSE(ParseRemoteSwitches(args).error.isEmpty()) << args.join(' ').toStdString();
}

TEST(RemoteSwitches, SendOrReportNoInstanceOrABusyOne) {
    QStringList sent;
    // Records every text it is given and reports it delivered, through the comma operator.
    auto accept = [&](const QString& t) { return sent << t, TSendStatus::Delivered; };
    // Without control switches there is no exit code at all, rather than 0.
    EXPECT_EQ(RunRemoteSwitches({"a.mp3"}, "kestrune", accept), std::nullopt);
    EXPECT_EQ(RunRemoteSwitches({"--next", "--volume", "5"}, "kestrune", accept), 0);
    // Volume 5 is sent as "1035", after "107" for next.
    EXPECT_EQ(sent, QStringList({"107", "1035"}));
    const struct {
        TSendStatus status;
        int exitCode;
    } outcomes[] = {{TSendStatus::NotRunning, 1}, {TSendStatus::NoAnswer, 2}};
    for (const auto& o : outcomes)
        EXPECT_EQ(
            RunRemoteSwitches({"--stop"}, "kestrune", [&](const QString&) { return o.status; }),
            o.exitCode);
    // A usage error also exits with 2, like an instance that does not answer.
    EXPECT_EQ(RunRemoteSwitches({"--volume"}, "kestrune", accept), 2);
    EXPECT_EQ(RunRemoteSwitches({"--help"}, "kestrune", accept), 0);
}
