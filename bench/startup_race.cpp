// Starts real players side by side on one X display and measures what a user
// feels first: exec to the X MapNotify of the main window, resident memory,
// the time until the process is idle, and the orderly close.
//
//   startup_race --display :99 --runs 5 --scenario start|m3u|kvl|restart
//                --player name=<program>[|arg...]@<main window title> ...
//                [--m3u file] [--kvl file] [--close] [--verbose]
//
// Each run gets a fresh HOME (and KESTRUNE_HOME); the players take turns, run
// by run, so a load that comes and goes hits all of them alike. Medians are
// printed, with each player's ratio to the first one named.
//
// "idle": the process used at most IdleTicks clock ticks of CPU during
// IdleWindowMs; the time printed is the start of that quiet window.
#include "race_support.h"

#include <cerrno>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <poll.h>

namespace {

constexpr int IdleWindowMs = 500;
constexpr long IdleTicks = 2; // 20 ms of CPU in 0.5 s: timers ticking, nothing else
constexpr int SampleMs = 20;
constexpr int RssAtMs = 3000;
constexpr int GiveUpMs = 90000;

using race::Clock;
using race::MsSince;
using race::Player;
using race::XWatcher;

struct Sample {
    std::optional<double> mappedMs, idleMs, closeMs;
    double rssMb = 0, peakMb = 0;
};

struct Options {
    std::string display = ":99";
    int runs = 5;
    std::string scenario = "start";
    std::vector<Player> players;
    std::string m3u, kvl;
    bool close = false;
    bool verbose = false;
};

// ------------------------------------------------------------ one run

pid_t Launch(const Player& p, const std::vector<std::string>& extraArgs, const std::string& home,
             const Options& o) {
    std::vector<std::string> args = p.argv;
    args.insert(args.end(), extraArgs.begin(), extraArgs.end());
    return race::Launch(args, home, {o.display, "disk", o.verbose});
}

std::optional<double> Close(pid_t pid) {
    const double ms = race::Close(pid);
    return ms < 0 ? std::nullopt : std::optional<double>(ms);
}

Sample RunOnce(const Player& p, const Options& o, XWatcher& x, const std::string& home,
               bool waitIdle, bool close) {
    std::vector<std::string> extra;
    if (o.scenario == "m3u")
        extra.push_back(o.m3u);
    Sample s;
    x.MainMapped("\x01", false); // drop old events
    const auto t0 = Clock::now();
    const pid_t pid = Launch(p, extra, home, o);
    long lastTicks = -1;
    std::vector<std::pair<double, long>> ticks; // time, cumulative CPU ticks
    bool rssTaken = false;
    for (;;) {
        pollfd pfd{x.Fd(), POLLIN, 0};
        poll(&pfd, 1, SampleMs);
        const double now = MsSince(t0);
        if (!s.mappedMs && x.MainMapped(p.title, o.verbose))
            s.mappedMs = now;
        if (waitpid(pid, nullptr, WNOHANG) == pid) {
            std::fprintf(stderr, "%s ended early\n", p.name.c_str());
            return s;
        }
        const long t = race::CpuTicks(pid);
        if (t != lastTicks || ticks.empty())
            ticks.push_back({now, t});
        lastTicks = t;
        if (!rssTaken && now >= RssAtMs) {
            s.rssMb = race::StatusMb(pid, "VmRSS:");
            rssTaken = true;
        }
        // Idle: during the last IdleWindowMs the process used at most
        // IdleTicks; it counts from the start of that quiet window.
        if (s.mappedMs && waitIdle && !s.idleMs && now >= IdleWindowMs) {
            long atWindowStart = -1;
            for (const auto& [when, value] : ticks)
                if (when <= now - IdleWindowMs)
                    atWindowStart = value;
            if (atWindowStart >= 0 && t - atWindowStart <= IdleTicks)
                s.idleMs = std::max(*s.mappedMs, now - IdleWindowMs);
        }
        const bool done = s.mappedMs && rssTaken && (!waitIdle || s.idleMs);
        if (done || now > GiveUpMs)
            break;
    }
    s.peakMb = race::StatusMb(pid, "VmHWM:");
    if (close && s.mappedMs)
        s.closeMs = Close(pid);
    else
        race::Stop(pid);
    return s;
}

std::string PrepareHome(const Player& p, const Options& o) {
    const std::string home = race::PrepareHome();
    // Every build of the player raced ("kestrune", "kestrune-before", ...).
    if (o.scenario == "kvl" && p.name.rfind("kestrune", 0) == 0)
        race::CopyFile(o.kvl, home + "/kestrune/Playlist.kvl");
    return home;
}

// ------------------------------------------------------------ report

std::vector<double> Values(const std::vector<Sample>& samples,
                           std::optional<double> Sample::*field) {
    std::vector<double> out;
    for (const Sample& s : samples)
        if (s.*field)
            out.push_back(*(s.*field));
    return out;
}

void Report(const Options& o, const std::map<std::string, std::vector<Sample>>& all) {
    std::printf("scenario %s, %d runs, medians\n", o.scenario.c_str(), o.runs);
    std::printf("%-10s %10s %10s %10s %10s %10s %6s\n", "player", "mapped ms", "idle ms",
                "RSS@3s MB", "peak MB", "close ms", "runs");
    double refMapped = -1, refIdle = -1, refRss = -1;
    for (const Player& p : o.players) {
        const auto& samples = all.at(p.name);
        std::vector<double> rss, peak;
        for (const Sample& s : samples) {
            rss.push_back(s.rssMb);
            peak.push_back(s.peakMb);
        }
        const double mapped = race::Median(Values(samples, &Sample::mappedMs));
        const double idle = race::Median(Values(samples, &Sample::idleMs));
        const double close = race::Median(Values(samples, &Sample::closeMs));
        std::printf("%-10s %10.0f %10.0f %10.1f %10.1f %10.0f %6zu\n", p.name.c_str(), mapped, idle,
                    race::Median(rss), race::Median(peak), close, samples.size());
        if (refMapped < 0) {
            refMapped = mapped, refIdle = idle, refRss = race::Median(rss);
        } else if (refMapped > 0) {
            std::printf("%-10s mapped %.2fx, idle %.2fx, RSS %.2fx of %s\n", "", mapped / refMapped,
                        refIdle > 0 ? idle / refIdle : 0,
                        refRss > 0 ? race::Median(rss) / refRss : 0,
                        o.players.front().name.c_str());
        }
    }
    // The ratio the goals are stated against: each player to Audacious.
    for (const Player& ref : o.players) {
        if (ref.name != "audacious")
            continue;
        const auto& rs = all.at(ref.name);
        const double rm = race::Median(Values(rs, &Sample::mappedMs));
        const double ri = race::Median(Values(rs, &Sample::idleMs));
        for (const Player& p : o.players) {
            if (p.name == ref.name)
                continue;
            const auto& ps = all.at(p.name);
            std::printf("%s / audacious: mapped %.2f, idle %.2f\n", p.name.c_str(),
                        race::Median(Values(ps, &Sample::mappedMs)) / rm,
                        ri > 0 ? race::Median(Values(ps, &Sample::idleMs)) / ri : 0);
        }
    }
    std::fflush(stdout);
}

Options Parse(int argc, char** argv) {
    Options o;
    for (race::ArgReader args(argc, argv); args.Next();) {
        const std::string& a = args.Arg();
        auto next = [&] { return args.Value(); };
        if (a == "--display")
            o.display = next();
        else if (a == "--runs")
            o.runs = std::atoi(next().c_str());
        else if (a == "--scenario")
            o.scenario = next();
        else if (a == "--m3u")
            o.m3u = next();
        else if (a == "--kvl")
            o.kvl = next();
        else if (a == "--close")
            o.close = true;
        else if (a == "--verbose")
            o.verbose = true;
        else if (a == "--player") {
            o.players.push_back(race::ParsePlayer(next()));
        } else {
            std::fprintf(stderr, "unknown argument %s\n", a.c_str());
            std::exit(2);
        }
    }
    if (o.players.empty()) {
        std::fprintf(stderr, "no --player given\n");
        std::exit(2);
    }
    return o;
}

} // namespace

int main(int argc, char** argv) {
    const Options o = Parse(argc, argv);
    signal(SIGPIPE, SIG_IGN);
    XWatcher x(o.display);
    std::map<std::string, std::vector<Sample>> all;
    const bool waitIdle = o.scenario == "m3u" || o.scenario == "kvl";
    for (int run = 0; run < o.runs; ++run) {
        for (const Player& p : o.players) {
            const std::string home = PrepareHome(p, o);
            if (o.scenario == "restart") {
                // An earlier run leaves its data folder behind: start, settle, close.
                Sample warm = RunOnce(p, o, x, home, true, true);
                if (!warm.closeMs)
                    std::fprintf(stderr, "%s: warm-up run did not close\n", p.name.c_str());
            }
            Sample s = RunOnce(p, o, x, home, waitIdle, o.close);
            if (o.verbose)
                std::fprintf(stderr,
                             "run %d %s: mapped %.0f idle %.0f rss %.1f peak %.1f close %.0f\n",
                             run + 1, p.name.c_str(), s.mappedMs.value_or(-1),
                             s.idleMs.value_or(-1), s.rssMb, s.peakMb, s.closeMs.value_or(-1));
            all[p.name].push_back(s);
            race::RemoveTree(home);
        }
    }
    Report(o, all);
    return 0;
}
