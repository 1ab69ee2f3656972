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
#include <xcb/xcb.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr int IdleWindowMs = 500;
constexpr long IdleTicks = 2; // 20 ms of CPU in 0.5 s: timers ticking, nothing else
constexpr int SampleMs = 20;
constexpr int RssAtMs = 3000;
constexpr int GiveUpMs = 90000;

using Clock = std::chrono::steady_clock;

double MsSince(Clock::time_point t0) {
    return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

struct Player {
    std::string name;
    std::vector<std::string> argv; // program and fixed arguments
    std::string title;             // WM_NAME of the main window (substring)
};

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

// ------------------------------------------------------------ /proc

long CpuTicks(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(in)), {});
    const size_t paren = text.rfind(')');
    if (paren == std::string::npos)
        return -1;
    std::istringstream rest(text.substr(paren + 2));
    std::string field;
    long utime = 0, stime = 0;
    for (int i = 3; i <= 15 && rest >> field; ++i) {
        if (i == 14)
            utime = std::atol(field.c_str());
        if (i == 15)
            stime = std::atol(field.c_str());
    }
    return utime + stime;
}

double StatusMb(pid_t pid, const char* key) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(key, 0) == 0)
            return std::atof(line.c_str() + std::strlen(key)) / 1024.0;
    return 0;
}

// ------------------------------------------------------------ files

std::string MakeTempDir() {
    char pattern[] = "/tmp/startup-race-XXXXXX";
    const char* dir = mkdtemp(pattern);
    if (!dir) {
        std::perror("mkdtemp");
        std::exit(2);
    }
    return dir;
}

void RemoveTree(const std::string& dir) {
    if (dir.rfind("/tmp/startup-race-", 0) != 0)
        return;
    const pid_t pid = fork();
    if (pid == 0) {
        execlp("rm", "rm", "-rf", "--", dir.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    waitpid(pid, nullptr, 0);
}

bool CopyFile(const std::string& from, const std::string& to) {
    std::ifstream in(from, std::ios::binary);
    std::ofstream out(to, std::ios::binary);
    out << in.rdbuf();
    return bool(in) && bool(out);
}

// ------------------------------------------------------------ X

class XWatcher {
public:
    explicit XWatcher(const std::string& display) {
        m_conn = xcb_connect(display.c_str(), nullptr);
        if (xcb_connection_has_error(m_conn)) {
            std::fprintf(stderr, "cannot open display %s\n", display.c_str());
            std::exit(2);
        }
        m_root = xcb_setup_roots_iterator(xcb_get_setup(m_conn)).data->root;
        const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(m_conn, m_root, XCB_CW_EVENT_MASK, &mask);
        xcb_flush(m_conn);
        m_wmName = Atom("_NET_WM_NAME");
        m_utf8 = Atom("UTF8_STRING");
    }
    ~XWatcher() { xcb_disconnect(m_conn); }

    // Drains what arrived; true when a mapped window's title holds `title`.
    bool MainMapped(const std::string& title, bool verbose) {
        bool found = false;
        while (xcb_generic_event_t* ev = xcb_poll_for_event(m_conn)) {
            if ((ev->response_type & 0x7f) == XCB_MAP_NOTIFY) {
                const auto* map = reinterpret_cast<xcb_map_notify_event_t*>(ev);
                const std::string name = Title(map->window);
                if (verbose)
                    std::fprintf(stderr, "  map 0x%x \"%s\"%s\n", map->window, name.c_str(),
                                 map->override_redirect ? " (override)" : "");
                if (!map->override_redirect && name.find(title) != std::string::npos)
                    found = true;
            }
            std::free(ev);
        }
        return found;
    }
    int Fd() const { return xcb_get_file_descriptor(m_conn); }

private:
    xcb_atom_t Atom(const char* name) {
        auto cookie = xcb_intern_atom(m_conn, 0, uint16_t(std::strlen(name)), name);
        xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(m_conn, cookie, nullptr);
        const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        std::free(reply);
        return atom;
    }
    std::string Property(xcb_window_t w, xcb_atom_t prop, xcb_atom_t type) {
        auto cookie = xcb_get_property(m_conn, 0, w, prop, type, 0, 256);
        xcb_get_property_reply_t* reply = xcb_get_property_reply(m_conn, cookie, nullptr);
        std::string out;
        if (reply)
            out.assign(static_cast<const char*>(xcb_get_property_value(reply)),
                       size_t(xcb_get_property_value_length(reply)));
        std::free(reply);
        return out;
    }
    std::string Title(xcb_window_t w) {
        std::string name = Property(w, m_wmName, m_utf8);
        return name.empty() ? Property(w, XCB_ATOM_WM_NAME, XCB_ATOM_STRING) : name;
    }

    xcb_connection_t* m_conn = nullptr;
    xcb_window_t m_root = 0;
    xcb_atom_t m_wmName = 0, m_utf8 = 0;
};

// ------------------------------------------------------------ one run

pid_t Launch(const Player& p, const std::vector<std::string>& extraArgs, const std::string& home,
             const Options& o) {
    std::vector<std::string> args = p.argv;
    args.insert(args.end(), extraArgs.begin(), extraArgs.end());
    const pid_t pid = fork();
    if (pid != 0)
        return pid;
    setenv("DISPLAY", o.display.c_str(), 1);
    setenv("HOME", home.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home + "/.config").c_str(), 1);
    setenv("XDG_DATA_HOME", (home + "/.local/share").c_str(), 1);
    setenv("XDG_CACHE_HOME", (home + "/.cache").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", (home + "/run").c_str(), 1);
    setenv("KESTRUNE_HOME", (home + "/kestrune").c_str(), 1);
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", "/dev/null", 1);
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    unsetenv("DBUS_SESSION_BUS_ADDRESS");
    if (chdir(home.c_str()) != 0)
        _exit(127);
    const int null = open("/dev/null", O_RDWR);
    dup2(null, 0);
    dup2(null, 1);
    if (!o.verbose)
        dup2(null, 2);
    std::vector<char*> cargs;
    for (auto& a : args)
        cargs.push_back(a.data());
    cargs.push_back(nullptr);
    execvp(cargs[0], cargs.data());
    _exit(127);
}

void Stop(pid_t pid) {
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
}

// Sends SIGTERM (the orderly close) and waits; ms until it ended.
std::optional<double> Close(pid_t pid) {
    const auto t0 = Clock::now();
    kill(pid, SIGTERM);
    while (MsSince(t0) < 20000) {
        if (waitpid(pid, nullptr, WNOHANG) == pid)
            return MsSince(t0);
        usleep(2000);
    }
    Stop(pid);
    return std::nullopt;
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
        const long t = CpuTicks(pid);
        if (t != lastTicks || ticks.empty())
            ticks.push_back({now, t});
        lastTicks = t;
        if (!rssTaken && now >= RssAtMs) {
            s.rssMb = StatusMb(pid, "VmRSS:");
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
    s.peakMb = StatusMb(pid, "VmHWM:");
    if (close && s.mappedMs)
        s.closeMs = Close(pid);
    else
        Stop(pid);
    return s;
}

std::string PrepareHome(const Player& p, const Options& o) {
    const std::string home = MakeTempDir();
    for (const char* sub : {"/.config", "/.local", "/.local/share", "/.cache", "/run", "/kestrune"})
        mkdir((home + sub).c_str(), 0700);
    // Every build of the player raced ("kestrune", "kestrune-before", ...).
    if (o.scenario == "kvl" && p.name.rfind("kestrune", 0) == 0)
        CopyFile(o.kvl, home + "/kestrune/Playlist.kvl");
    return home;
}

// ------------------------------------------------------------ report

double Median(std::vector<double> v) {
    if (v.empty())
        return -1;
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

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
        const double mapped = Median(Values(samples, &Sample::mappedMs));
        const double idle = Median(Values(samples, &Sample::idleMs));
        const double close = Median(Values(samples, &Sample::closeMs));
        std::printf("%-10s %10.0f %10.0f %10.1f %10.1f %10.0f %6zu\n", p.name.c_str(), mapped, idle,
                    Median(rss), Median(peak), close, samples.size());
        if (refMapped < 0) {
            refMapped = mapped, refIdle = idle, refRss = Median(rss);
        } else if (refMapped > 0) {
            std::printf("%-10s mapped %.2fx, idle %.2fx, RSS %.2fx of %s\n", "", mapped / refMapped,
                        refIdle > 0 ? idle / refIdle : 0, refRss > 0 ? Median(rss) / refRss : 0,
                        o.players.front().name.c_str());
        }
    }
    // The ratio the goals are stated against: each player to Audacious.
    for (const Player& ref : o.players) {
        if (ref.name != "audacious")
            continue;
        const auto& rs = all.at(ref.name);
        const double rm = Median(Values(rs, &Sample::mappedMs));
        const double ri = Median(Values(rs, &Sample::idleMs));
        for (const Player& p : o.players) {
            if (p.name == ref.name)
                continue;
            const auto& ps = all.at(p.name);
            std::printf("%s / audacious: mapped %.2f, idle %.2f\n", p.name.c_str(),
                        Median(Values(ps, &Sample::mappedMs)) / rm,
                        ri > 0 ? Median(Values(ps, &Sample::idleMs)) / ri : 0);
        }
    }
    std::fflush(stdout);
}

Options Parse(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        auto next = [&]() -> std::string {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "%s needs a value\n", a.c_str());
                std::exit(2);
            }
            return argv[++i];
        };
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
            // name=program|arg|arg@title
            const std::string playerArg = next();
            const size_t eq = playerArg.find('='), at = playerArg.rfind('@');
            if (eq == std::string::npos || at == std::string::npos || at < eq) {
                std::fprintf(stderr, "bad --player %s\n", playerArg.c_str());
                std::exit(2);
            }
            Player p;
            p.name = playerArg.substr(0, eq);
            p.title = playerArg.substr(at + 1);
            std::stringstream cmd(playerArg.substr(eq + 1, at - eq - 1));
            for (std::string part; std::getline(cmd, part, '|');)
                p.argv.push_back(part);
            o.players.push_back(p);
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
            RemoveTree(home);
        }
    }
    Report(o, all);
    return 0;
}
