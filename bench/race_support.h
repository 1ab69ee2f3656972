// Helpers shared by the races that start real players side by side on one X
// display (startup_race, cpu_race): /proc figures, private data folders, the
// X watcher that sees a main window map, launching and ending a player.
#pragma once

#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace race {

using Clock = std::chrono::steady_clock;

// Milliseconds, with fractions, from t0 on the steady clock.
inline double MsSince(Clock::time_point t0) {
    return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

struct Player {
    std::string name;
    std::vector<std::string> argv; // program and fixed arguments
    std::string title;             // WM_NAME of the main window (substring)
};

// "name=program|arg|arg@title"; exits on a malformed value.
inline Player ParsePlayer(const std::string& value) {
    // eq is the first '=' and at is the last '@', so the title cannot contain '@' but the
    // arguments can. "k=/usr/bin/k|--x@Main" gives the name "k", argv {"/usr/bin/k", "--x"} and
    // the title "Main".
    const size_t eq = value.find('='), at = value.rfind('@');
    if (eq == std::string::npos || at == std::string::npos || at < eq) {
        std::fprintf(stderr, "bad --player %s\n", value.c_str());
        std::exit(2);
    }
    Player p;
    p.name = value.substr(0, eq);
    p.title = value.substr(at + 1);
    std::stringstream cmd(value.substr(eq + 1, at - eq - 1));
    // Splits on '|'. An inner "||" yields an empty argument, while a trailing '|' adds none.
    for (std::string part; std::getline(cmd, part, '|');)
        p.argv.push_back(part);
    return p;
}

// ------------------------------------------------------------ /proc

// utime + stime in clock ticks of a /proc/<pid>/stat or /proc/<pid>/task/<tid>/stat; -1 if gone.
inline long CpuTicksAt(const std::string& statPath) {
    std::ifstream in(statPath);
    std::string text((std::istreambuf_iterator<char>(in)), {});
    // The command name in parentheses may itself hold spaces or ')', so the search goes from the
    // last ')'; skipping ") " makes the stream start at field 3. A missing file gives empty text
    // and -1.
    const size_t paren = text.rfind(')');
    if (paren == std::string::npos)
        return -1;
    std::istringstream rest(text.substr(paren + 2));
    std::string field;
    long utime = 0, stime = 0;
    // i numbers the fields from 3, so utime is field 14 and stime field 15; the loop stops after
    // field 15 or when the stream runs out.
    for (int i = 3; i <= 15 && rest >> field; ++i) {
        if (i == 14)
            utime = std::atol(field.c_str());
        if (i == 15)
            stime = std::atol(field.c_str());
    }
    return utime + stime;
}

inline long CpuTicks(pid_t pid) {
    return CpuTicksAt("/proc/" + std::to_string(pid) + "/stat");
}

// Finds the line that starts with key, for example "VmRSS:   51200 kB", and turns its kB value
// into MB (50). Gives 0 when the key or the process is gone.
inline double StatusMb(pid_t pid, const char* key) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(key, 0) == 0)
            return std::atof(line.c_str() + std::strlen(key)) / 1024.0;
    return 0;
}

// ------------------------------------------------------------ files

constexpr const char* TempPrefix = "/tmp/startup-race-";

inline std::string MakeTempDir() {
    std::string pattern = std::string(TempPrefix) + "XXXXXX";
    // mkdtemp replaces the XXXXXX in place and creates the folder with mode 0700.
    const char* dir = mkdtemp(pattern.data());
    if (!dir) {
        std::perror("mkdtemp");
        std::exit(2);
    }
    return dir;
}

inline void RemoveTree(const std::string& dir) {
    // Refuses any path that does not begin with TempPrefix, so only folders from MakeTempDir can
    // be removed.
    if (dir.rfind(TempPrefix, 0) != 0)
        return;
    const pid_t pid = fork();
    if (pid == 0) {
        // "--" ends rm's options. If the exec fails, the child leaves with 127, and the parent
        // waits for it in either case.
        execlp("rm", "rm", "-rf", "--", dir.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    waitpid(pid, nullptr, 0);
}

inline bool CopyFile(const std::string& from, const std::string& to) {
    std::ifstream in(from, std::ios::binary);
    std::ofstream out(to, std::ios::binary);
    out << in.rdbuf();
    // False if reading or writing failed.
    return bool(in) && bool(out);
}

// A fresh HOME with the usual XDG folders and a "kestrune" data folder.
inline std::string PrepareHome() {
    const std::string home = MakeTempDir();
    // ".local" comes before ".local/share" because mkdir does not create parent folders; mkdir
    // errors are ignored.
    for (const char* sub : {"/.config", "/.local", "/.local/share", "/.cache", "/run", "/kestrune"})
        mkdir((home + sub).c_str(), 0700);
    return home;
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
        // Watches the first screen's root window.
        m_root = xcb_setup_roots_iterator(xcb_get_setup(m_conn)).data->root;
        const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        // SubstructureNotify on the root makes the server report MapNotify for every top-level
        // window, so any player's main window can be seen.
        xcb_change_window_attributes(m_conn, m_root, XCB_CW_EVENT_MASK, &mask);
        xcb_flush(m_conn);
        m_wmName = Atom("_NET_WM_NAME");
        m_utf8 = Atom("UTF8_STRING");
    }
    ~XWatcher() { xcb_disconnect(m_conn); }
    XWatcher(const XWatcher&) = delete;
    XWatcher& operator=(const XWatcher&) = delete;

    // Drains what arrived; true when a mapped window's title holds `title`.
    bool MainMapped(const std::string& title, bool verbose) {
        bool found = false;
        while (xcb_generic_event_t* ev = xcb_poll_for_event(m_conn)) {
            // The mask clears the bit the server sets on events sent with SendEvent, so those
            // count as MapNotify too.
            if ((ev->response_type & 0x7f) == XCB_MAP_NOTIFY) {
                const auto* map = reinterpret_cast<xcb_map_notify_event_t*>(ev);
                const std::string name = Title(map->window);
                if (verbose)
                    std::fprintf(stderr, "  map 0x%x \"%s\"%s\n", map->window, name.c_str(),
                                 map->override_redirect ? " (override)" : "");
                // Override-redirect windows such as menus or splashes never count, even when their
                // title matches.
                if (!map->override_redirect && name.find(title) != std::string::npos)
                    found = true;
            }
            std::free(ev);
        }
        return found;
    }
    // For poll(), so the caller sleeps until X events arrive.
    int Fd() const { return xcb_get_file_descriptor(m_conn); }

private:
    xcb_atom_t Atom(const char* name) {
        // only_if_exists is 0, so the server creates the atom if it does not exist yet.
        auto cookie = xcb_intern_atom(m_conn, 0, uint16_t(std::strlen(name)), name);
        xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(m_conn, cookie, nullptr);
        const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        std::free(reply);
        return atom;
    }
    std::string Property(xcb_window_t w, xcb_atom_t prop, xcb_atom_t type) {
        // Reads at most 256 32-bit units from offset 0, so a longer title is cut.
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
        // Falls back to the plain WM_NAME STRING when _NET_WM_NAME is empty or unset.
        return name.empty() ? Property(w, XCB_ATOM_WM_NAME, XCB_ATOM_STRING) : name;
    }

    xcb_connection_t* m_conn = nullptr;
    xcb_window_t m_root = 0;
    xcb_atom_t m_wmName = 0, m_utf8 = 0;
};

// ------------------------------------------------------------ processes

struct LaunchEnv {
    std::string display;
    std::string audioDriver = "disk"; // SDL_AUDIODRIVER; "disk" writes to /dev/null
    bool verbose = false;             // keep the player's stderr
};

// Starts program + arguments with HOME, the XDG folders and KESTRUNE_HOME in `home`.
inline pid_t Launch(const std::vector<std::string>& args, const std::string& home,
                    const LaunchEnv& env) {
    // The parent returns the child's pid at once; only the child goes on to set up its
    // environment.
    const pid_t pid = fork();
    if (pid != 0)
        return pid;
    setenv("DISPLAY", env.display.c_str(), 1);
    setenv("HOME", home.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home + "/.config").c_str(), 1);
    setenv("XDG_DATA_HOME", (home + "/.local/share").c_str(), 1);
    setenv("XDG_CACHE_HOME", (home + "/.cache").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", (home + "/run").c_str(), 1);
    setenv("KESTRUNE_HOME", (home + "/kestrune").c_str(), 1);
    setenv("SDL_AUDIODRIVER", env.audioDriver.c_str(), 1);
    setenv("SDL_DISKAUDIOFILE", "/dev/null", 1);
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    // The player cannot reach the session bus through this variable.
    unsetenv("DBUS_SESSION_BUS_ADDRESS");
    if (chdir(home.c_str()) != 0)
        _exit(127);
    // stdin and stdout always go to /dev/null, and stderr too unless verbose is set.
    const int null = open("/dev/null", O_RDWR);
    dup2(null, 0);
    dup2(null, 1);
    if (!env.verbose)
        dup2(null, 2);
    // execvp needs non-const char*, so the strings are copied and a null pointer ends the array.
    std::vector<std::string> copy = args;
    std::vector<char*> cargs;
    for (auto& a : copy)
        cargs.push_back(a.data());
    cargs.push_back(nullptr);
    execvp(cargs[0], cargs.data());
    // Reached only when exec fails; 127 follows the shell's convention for a command that was not
    // found.
    _exit(127);
}

inline void Stop(pid_t pid) {
    // SIGKILL cannot be caught, and waitpid reaps the child so it does not linger as a zombie.
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
}

// Sends SIGTERM (the orderly close) and waits; ms until it ended, or -1
// when it had to be killed after 20 s.
inline double Close(pid_t pid) {
    const auto t0 = Clock::now();
    kill(pid, SIGTERM);
    // Checks every 2 ms. A player that exits after about 35 ms gives about 35; one still alive
    // after 20 000 ms is killed and gives -1.
    while (MsSince(t0) < 20000) {
        if (waitpid(pid, nullptr, WNOHANG) == pid)
            return MsSince(t0);
        usleep(2000);
    }
    Stop(pid);
    return -1;
}

// ------------------------------------------------------------ report

inline double Median(std::vector<double> v) {
    // v is taken by value, so the caller's order is left alone. {3,1,2} gives 2, {4,1,3,2} gives
    // (2+3)/2 = 2.5, and an empty vector gives -1.
    if (v.empty())
        return -1;
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

// The command-line arguments in turn; Value() takes the one after a switch
// and ends the program when there is none.
class ArgReader {
public:
    ArgReader(int argc, char** argv) : m_argc(argc), m_argv(argv) {}
    // m_i starts at 0, so the first call reads argv[1]; the comma expression stores the argument
    // and yields true.
    bool Next() { return ++m_i < m_argc && (m_arg = m_argv[m_i], true); }
    const std::string& Arg() const { return m_arg; }
    // Advancing m_i here makes the next Next() skip the value just taken.
    std::string Value() {
        if (m_i + 1 >= m_argc) {
            std::fprintf(stderr, "%s needs a value\n", m_arg.c_str());
            std::exit(2);
        }
        return m_argv[++m_i];
    }

private:
    int m_argc;
    char** m_argv;
    int m_i = 0;
    std::string m_arg;
};

} // namespace race
