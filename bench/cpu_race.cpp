// Starts real players side by side on one X display and measures what they
// cost while they sit there: CPU seconds per minute (utime + stime of the
// process, and of each thread by name) and wake-ups per second (context
// switches of all threads) over a fixed window, in three situations:
//
//   play      an MP3 plays, the default windows are shown (with --plain-seed:
//             whatever that seed hides, e.g. Kestrune's visualizer window)
//   idle      nothing plays (started without a file), windows as in "play"
//   vis       as "play", with the visualizer window shown and drawing
//   idle-vis  as "idle", with the visualizer window shown
//   The two "vis" scenarios take only the players given a --vis-seed.
//
//   cpu_race --display :99 --runs 3 --media music.mp3 [--scenarios play,idle,vis]
//            --player name=<program>[|arg...]@<main window title> ...
//            [--play-command name=<program>|arg...]   run once the window is up
//            [--seed name=<relative path>=<file to copy>]   into each fresh HOME
//            [--vis-seed name=<relative path>=<file to copy>]   "vis" scenarios
//            [--plain-seed name=<relative path>=<file to copy>] the others
//            [--settle-ms 6000] [--window-ms 20000] [--audio dummy] [--verbose]
//
// Each run gets a fresh HOME (and KESTRUNE_HOME); scenarios and players take
// turns run by run, so a load that comes and goes hits all of them alike.
// Medians are printed, then the first player's figures against the goals:
// playing at most the "audacious" player's, idle at most 0.3 s/min, the
// visualizer at most 1.5 x audacious playing.
#include "race_support.h"

#include <dirent.h>
#include <poll.h>

#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

using race::Clock;
using race::MsSince;
using race::Player;

// Parse fills these fields; the defaults are the ones the usage line shows. The seed tables are
// multimaps keyed by player name, so one player can have several seeded files, each stored as
// (path relative to HOME, file to copy).
struct Options {
    std::string display = ":99";
    int runs = 3;
    std::vector<std::string> scenarios = {"play", "idle", "vis", "idle-vis"};
    std::vector<Player> players;
    std::string media;
    std::map<std::string, std::vector<std::string>> playCommand;
    std::multimap<std::string, std::pair<std::string, std::string>> seeds, visSeeds, plainSeeds;
    int settleMs = 6000;
    int windowMs = 20000;
    std::string audio = "dummy";
    bool verbose = false;
};

// ------------------------------------------------------------ /proc snapshot

struct ThreadFigures {
    std::string name;
    long ticks = 0;
    long switches = 0; // voluntary + involuntary context switches
};

// Adds the voluntary and nonvoluntary counters from a /proc status file, e.g. 120 and 5 give 125.
// A missing file or a file without those lines gives 0.
long ContextSwitches(const std::string& statusPath) {
    std::ifstream in(statusPath);
    std::string line;
    long sum = 0;
    // rfind(prefix, 0) == 0 is a starts-with test, and atol skips the blanks after the colon.
    while (std::getline(in, line))
        if (line.rfind("voluntary_ctxt_switches:", 0) == 0 ||
            line.rfind("nonvoluntary_ctxt_switches:", 0) == 0)
            sum += std::atol(line.c_str() + line.find(':') + 1);
    return sum;
}

// Builds a per-thread map keyed by thread id from /proc/<pid>/task. If the process is gone the
// directory won't open and the map is empty. The leading-dot test skips "." and "..".
std::map<int, ThreadFigures> Snapshot(pid_t pid) {
    std::map<int, ThreadFigures> out;
    const std::string dir = "/proc/" + std::to_string(pid) + "/task";
    DIR* d = opendir(dir.c_str());
    if (!d)
        return out;
    while (dirent* e = readdir(d)) {
        if (e->d_name[0] == '.')
            continue;
        const std::string task = dir + "/" + e->d_name;
        ThreadFigures f;
        std::ifstream comm(task + "/comm");
        std::getline(comm, f.name);
        f.ticks = race::CpuTicksAt(task + "/stat");
        f.switches = ContextSwitches(task + "/status");
        // A thread whose stat gave negative ticks, such as one that ended between readdir and the
        // read, is left out of the snapshot.
        if (f.ticks >= 0)
            out[std::atoi(e->d_name)] = f;
    }
    closedir(d);
    return out;
}

// ------------------------------------------------------------ one run

bool IsVisScenario(const std::string& scenario) {
    // Matches both "vis" and "idle-vis".
    return scenario.find("vis") != std::string::npos;
}

struct Sample {
    // This stays false when the window never showed, the player ended early or the tick reads
    // failed. Summarise ignores such samples.
    bool ok = false;
    double cpuPerMin = 0;                    // whole process, s/min
    double wakeupsPerSec = 0;                // all threads
    // Threads that share a name add into one entry.
    std::map<std::string, double> perThread; // s/min by thread name
};

// Makes a fresh HOME with race::PrepareHome. It first plants the seeds every scenario gets, then
// either the vis or the plain seeds, so a later file at the same path overwrites an earlier one.
std::string SeedHome(const Player& p, const std::string& scenario, const Options& o) {
    const std::string home = race::PrepareHome();
    auto plant = [&](const auto& table) {
        auto [from, to] = table.equal_range(p.name);
        for (auto it = from; it != to; ++it) {
            // The slash search starts past the home prefix, so only folders inside HOME are made.
            // For home /tmp/h and path a/b/c.conf it makes /tmp/h/a, then /tmp/h/a/b. mkdir's
            // failure on an existing folder is ignored.
            const std::string target = home + "/" + it->second.first;
            // Make the parent folders of the seeded file.
            for (size_t slash = target.find('/', home.size() + 1); slash != std::string::npos;
                 slash = target.find('/', slash + 1))
                mkdir(target.substr(0, slash).c_str(), 0700);
            if (!race::CopyFile(it->second.second, target))
                std::fprintf(stderr, "cannot seed %s\n", target.c_str());
        }
    };
    plant(o.seeds);
    plant(IsVisScenario(scenario) ? o.visSeeds : o.plainSeeds);
    return home;
}

// Waits on the X connection in 20 ms polls for up to 60 s until the main window titled p.title is
// mapped. It gives up early if the player exits; that waitpid also reaps it.
bool WaitMapped(race::XWatcher& x, const Player& p, pid_t pid, const Options& o) {
    const auto t0 = Clock::now();
    while (MsSince(t0) < 60000) {
        pollfd pfd{x.Fd(), POLLIN, 0};
        poll(&pfd, 1, 20);
        if (x.MainMapped(p.title, o.verbose))
            return true;
        if (waitpid(pid, nullptr, WNOHANG) == pid)
            return false;
    }
    return false;
}

// Runs in a fixed order: seed HOME, launch, wait for the window, run the play command, settle,
// then measure between two snapshots. The settling keeps start-up work out of the window, and
// ticks are converted to seconds of CPU per minute of wall time.
Sample RunOnce(const Player& p, const std::string& scenario, const Options& o, race::XWatcher& x) {
    Sample s;
    const std::string home = SeedHome(p, scenario, o);
    const race::LaunchEnv env{o.display, o.audio, o.verbose};
    std::vector<std::string> args = p.argv;
    // "play" and "vis" pass the media file; "idle" and "idle-vis" start the player without one.
    const bool playing = scenario.rfind("idle", 0) != 0;
    if (playing)
        args.push_back(o.media);
    // Drains queued events before the launch, so a window mapped in an earlier run is not taken
    // for this player's.
    x.MainMapped("\x01", false); // drop old events
    const pid_t pid = race::Launch(args, home, env);
    if (!WaitMapped(x, p, pid, o)) {
        std::fprintf(stderr, "%s: no main window (%s)\n", p.name.c_str(), scenario.c_str());
        race::Stop(pid);
        race::RemoveTree(home);
        return s;
    }
    // The play command runs only in playing scenarios. Its exit is awaited before settling starts,
    // so its own start-up falls outside the window.
    if (auto cmd = o.playCommand.find(p.name); playing && cmd != o.playCommand.end()) {
        const pid_t control = race::Launch(cmd->second, home, env);
        waitpid(control, nullptr, 0);
    }
    usleep(useconds_t(o.settleMs) * 1000);
    const auto before = Snapshot(pid);
    const long ticksBefore = race::CpuTicks(pid);
    const auto t0 = Clock::now();
    usleep(useconds_t(o.windowMs) * 1000);
    const long ticksAfter = race::CpuTicks(pid);
    const double seconds = MsSince(t0) / 1000.0;
    const auto after = Snapshot(pid);
    // If the player exits inside the window, the sample keeps ok false and no figures.
    if (waitpid(pid, nullptr, WNOHANG) == pid) {
        std::fprintf(stderr, "%s ended early (%s)\n", p.name.c_str(), scenario.c_str());
    } else {
        const double hz = double(sysconf(_SC_CLK_TCK));
        // Factor from ticks to s/min. With 100 ticks/s and a 20 s window it is 60/20/100 = 0.03,
        // so 30 ticks give 0.9 s/min.
        const double perMin = 60.0 / seconds / hz;
        s.ok = ticksBefore >= 0 && ticksAfter >= 0;
        s.cpuPerMin = double(ticksAfter - ticksBefore) * perMin;
        long switches = 0;
        for (const auto& [tid, f] : after) {
            const auto was = before.find(tid);
            // A thread started during the window counts from zero. A thread that ended during it
            // is absent from after and adds nothing.
            const long t0Ticks = was == before.end() ? 0 : was->second.ticks;
            const long t0Switches = was == before.end() ? 0 : was->second.switches;
            s.perThread[f.name] += double(f.ticks - t0Ticks) * perMin;
            switches += f.switches - t0Switches;
        }
        // For example, 4000 switches over 20 s give 200 wake-ups/s.
        s.wakeupsPerSec = double(switches) / seconds;
        race::Close(pid);
    }
    // waitpid returns 0 only while the player still runs: after a Close that did not end it, or
    // after a missing window. Then it is stopped by force.
    if (waitpid(pid, nullptr, WNOHANG) == 0)
        race::Stop(pid);
    race::RemoveTree(home);
    return s;
}

// ------------------------------------------------------------ report

struct Summary {
    // -1 marks a summary without any ok run, and it prints as such.
    double cpu = -1, wakeups = -1, low = -1, high = -1;
    int runs = 0;
};

// Uses only ok samples. cpu and wakeups are medians over those, and low/high are the CPU extremes.
Summary Summarise(const std::vector<Sample>& samples) {
    std::vector<double> cpu, wake;
    for (const Sample& s : samples)
        if (s.ok) {
            cpu.push_back(s.cpuPerMin);
            wake.push_back(s.wakeupsPerSec);
        }
    Summary out;
    out.runs = int(cpu.size());
    if (cpu.empty())
        return out;
    out.cpu = race::Median(cpu);
    out.wakeups = race::Median(wake);
    out.low = *std::min_element(cpu.begin(), cpu.end());
    out.high = *std::max_element(cpu.begin(), cpu.end());
    return out;
}

using Results = std::map<std::string, std::map<std::string, std::vector<Sample>>>;

// Prints players in command-line order and skips those that have no samples for this scenario. For
// each one it lists up to five threads ranked by their median s/min.
void PrintScenario(const std::string& scenario, const Options& o, const Results& all) {
    std::printf("%s: CPU s/min (median, min-max), wake-ups/s, busiest threads s/min\n",
                scenario.c_str());
    for (const Player& p : o.players) {
        const auto byScenario = all.find(scenario);
        if (byScenario == all.end() || !byScenario->second.count(p.name))
            continue;
        const auto& samples = byScenario->second.at(p.name);
        const Summary sum = Summarise(samples);
        std::printf("  %-10s %6.2f (%.2f-%.2f) %7.0f/s  runs %d\n", p.name.c_str(), sum.cpu,
                    sum.low, sum.high, sum.wakeups, sum.runs);
        std::set<std::string> names;
        // Thread names come from every sample, but each median uses only ok samples. A thread
        // missing from one of them counts as 0 there.
        for (const Sample& s : samples)
            for (const auto& [name, v] : s.perThread)
                names.insert(name);
        std::vector<std::pair<double, std::string>> threads;
        for (const std::string& name : names) {
            std::vector<double> v;
            for (const Sample& s : samples)
                if (s.ok)
                    v.push_back(s.perThread.count(name) ? s.perThread.at(name) : 0.0);
            threads.push_back({race::Median(v), name});
        }
        // Sorting through reverse iterators gives descending order, by median and then by name on
        // ties.
        std::sort(threads.rbegin(), threads.rend());
        std::printf("  %-10s", "");
        for (size_t i = 0; i < threads.size() && i < 5; ++i)
            std::printf(" %s %.2f;", threads[i].second.c_str(), threads[i].first);
        std::printf("\n");
    }
}

// Returns -1 when the scenario or player was not run or no run was ok.
double Figure(const Results& all, const std::string& scenario, const std::string& player) {
    const auto s = all.find(scenario);
    if (s == all.end() || !s->second.count(player))
        return -1;
    return Summarise(s->second.at(player)).cpu;
}

// The subject is the first --player. Each goal line is printed only when its figures exist; the
// playing and visual lines also need a player named "audacious" with a positive "play" median.
void PrintGoals(const Options& o, const Results& all) {
    const std::string subject = o.players.front().name;
    const double audPlay = Figure(all, "play", "audacious");
    const double play = Figure(all, "play", subject);
    const double idle = Figure(all, "idle", subject);
    const double vis = Figure(all, "vis", subject);
    auto verdict = [](bool met) { return met ? "met" : "MISSED"; };
    std::printf("goals for %s:\n", subject.c_str());
    if (play >= 0 && audPlay > 0)
        std::printf("  playing %.2f s/min = %.2fx audacious (goal <= 1.00x): %s\n", play,
                    play / audPlay, verdict(play <= audPlay));
    if (idle >= 0)
        std::printf("  idle    %.2f s/min (goal <= 0.30): %s\n", idle, verdict(idle <= 0.3));
    if (vis >= 0 && audPlay > 0)
        std::printf("  visual  %.2f s/min = %.2fx audacious playing (goal <= 1.50x): %s\n", vis,
                    vis / audPlay, verdict(vis <= 1.5 * audPlay));
    std::fflush(stdout);
}

// ------------------------------------------------------------ options

std::vector<std::string> Split(const std::string& text, char sep) {
    std::vector<std::string> out;
    std::stringstream in(text);
    for (std::string part; std::getline(in, part, sep);)
        if (!part.empty())
            out.push_back(part);
    return out;
}

// "name=rest" -> {name, rest}
std::pair<std::string, std::string> NameAndRest(const std::string& value) {
    // The split is at the first '=', so the rest may hold more. The seed options apply it twice:
    // "k=.config/x=/tmp/x" gives name k, path .config/x and file /tmp/x.
    const size_t eq = value.find('=');
    if (eq == std::string::npos) {
        std::fprintf(stderr, "expected name=...: %s\n", value.c_str());
        std::exit(2);
    }
    return {value.substr(0, eq), value.substr(eq + 1)};
}

// Exits with status 2 on an unknown argument, on a value without '=' where one is needed, or
// without --media and a --player. Numeric values go through atoi, so text that is not a number
// becomes 0.
Options Parse(int argc, char** argv) {
    Options o;
    for (race::ArgReader args(argc, argv); args.Next();) {
        const std::string& a = args.Arg();
        auto next = [&] { return args.Value(); };
        if (a == "--display")
            o.display = next();
        else if (a == "--runs")
            o.runs = std::atoi(next().c_str());
        else if (a == "--scenarios")
            o.scenarios = Split(next(), ',');
        else if (a == "--media")
            o.media = next();
        else if (a == "--player")
            o.players.push_back(race::ParsePlayer(next()));
        else if (a == "--play-command") {
            const auto [name, cmd] = NameAndRest(next());
            o.playCommand[name] = Split(cmd, '|');
        } else if (a == "--seed" || a == "--vis-seed" || a == "--plain-seed") {
            const auto [name, rest] = NameAndRest(next());
            const auto [path, file] = NameAndRest(rest);
            // Picks the table for this option. Later entries for the same player add to the
            // earlier ones instead of replacing them.
            auto& table = a == "--seed" ? o.seeds : a == "--vis-seed" ? o.visSeeds : o.plainSeeds;
            table.insert({name, {path, file}});
        } else if (a == "--settle-ms")
            o.settleMs = std::atoi(next().c_str());
        else if (a == "--window-ms")
            o.windowMs = std::atoi(next().c_str());
        else if (a == "--audio")
            o.audio = next();
        else if (a == "--verbose")
            o.verbose = true;
        else {
            std::fprintf(stderr, "unknown argument %s\n", a.c_str());
            std::exit(2);
        }
    }
    if (o.players.empty() || o.media.empty()) {
        std::fprintf(stderr, "give --media and at least one --player\n");
        std::exit(2);
    }
    return o;
}

} // namespace

// The loops nest run, then scenario, then player, so each run passes through every pair once
// before the next run starts.
int main(int argc, char** argv) {
    const Options o = Parse(argc, argv);
    // With SIGPIPE ignored, a write to a closed pipe returns an error instead of ending the
    // program.
    signal(SIGPIPE, SIG_IGN);
    race::XWatcher x(o.display);
    Results all;
    for (int run = 0; run < o.runs; ++run)
        for (const std::string& scenario : o.scenarios)
            for (const Player& p : o.players) {
                // A --vis-seed entry is what admits a player to "vis" and "idle-vis".
                if (IsVisScenario(scenario) && !o.visSeeds.count(p.name))
                    continue;
                const Sample s = RunOnce(p, scenario, o, x);
                if (o.verbose)
                    std::fprintf(stderr, "run %d %s %s: %.2f s/min, %.0f wake-ups/s\n", run + 1,
                                 scenario.c_str(), p.name.c_str(), s.cpuPerMin, s.wakeupsPerSec);
                // Failed samples are kept too; Summarise filters them, and the runs count shows
                // how many were ok.
                all[scenario][p.name].push_back(s);
            }
    std::printf("%d runs, %d ms window after %d ms settling, SDL_AUDIODRIVER=%s\n", o.runs,
                o.windowMs, o.settleMs, o.audio.c_str());
    for (const std::string& scenario : o.scenarios)
        PrintScenario(scenario, o, all);
    PrintGoals(o, all);
    return 0;
}
