/*
 * Enumerates a LADSPA library's descriptors and summarises each one as label, name, maker and
 * audio port counts. These summaries travel as tab-separated text lines. A module can also be run
 * once on a short silent block, either in this process or in a forked child whose exit status
 * tells whether the run finished.
 */
#include "sound/ladspa_inspect.h"

#include "sound/ladspa_ports.h"

#include <cerrno>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <sstream>

namespace ks {

std::vector<const LADSPA_Descriptor*> LadspaDescriptors(LADSPA_Descriptor_Function fn) {
    std::vector<const LADSPA_Descriptor*> list;
    // A library exposing thousands of descriptors is broken; stop rather than loop forever.
    constexpr unsigned long kMaxModules = 4096;
    // A null entry point gives an empty list, and the first null descriptor ends the list.
    for (unsigned long i = 0; fn && i < kMaxModules; ++i) {
        const LADSPA_Descriptor* d = fn(i);
        if (!d)
            break;
        list.push_back(d);
    }
    return list;
}

namespace {
std::string Clean(const char* text) {
    // Tabs and line breaks become spaces, so no field can split the probe line.
    std::string s = text ? text : "";
    for (char& c : s)
        if (c == '\t' || c == '\n' || c == '\r')
            c = ' ';
    return s;
}
} // namespace

TLadspaModuleText DescribeModule(const LADSPA_Descriptor& d) {
    TLadspaModuleText m;
    m.label = Clean(d.Label);
    m.name = Clean(d.Name);
    m.maker = Clean(d.Maker);
    for (unsigned long p = 0; p < d.PortCount; ++p) {
        const auto pd = d.PortDescriptors[p];
        // Only audio ports are counted; control ports are skipped.
        if (!LADSPA_IS_PORT_AUDIO(pd))
            continue;
        if (LADSPA_IS_PORT_INPUT(pd))
            ++m.audioIns;
        else if (LADSPA_IS_PORT_OUTPUT(pd))
            ++m.audioOuts;
    }
    return m;
}

std::string ProbeLine(const TLadspaModuleText& m) {
    std::ostringstream out;
    out << "MODULE\t" << m.label << '\t' << m.name << '\t' << m.maker << '\t' << m.audioIns << '\t'
        << m.audioOuts << '\t' << (m.usable ? "ok" : "broken");
    return out.str();
}

bool ParseProbeLine(const std::string& line, TLadspaModuleText* m) {
    std::vector<std::string> f;
    std::string cur;
    for (char c : line) {
        if (c == '\t') {
            f.push_back(cur);
            cur.clear();
        } else {
            cur += c;
        }
    }
    f.push_back(cur);
    // The line needs exactly seven fields. An empty trailing field still counts, so a line ending
    // in a tab has eight.
    if (f.size() != 7 || f[0] != "MODULE")
        return false;
    // Any status other than "ok" marks the module unusable. The text fields are stored before the
    // counts are parsed, so m may be partly filled when false is returned.
    m->usable = f[6] == "ok";
    m->label = f[1];
    m->name = f[2];
    m->maker = f[3];
    // std::stoi throws on a field that does not start with a number.
    try {
        m->audioIns = std::stoi(f[4]);
        m->audioOuts = std::stoi(f[5]);
    } catch (...) {
        return false;
    }
    return true;
}

void ExerciseModule(const LADSPA_Descriptor& d) {
    const TLadspaModuleText m = DescribeModule(d);
    // A module is run only if it has at least one audio input, as many outputs as inputs, and the
    // instantiate, connect_port and run entry points.
    if (m.audioIns <= 0 || m.audioIns != m.audioOuts || !d.instantiate || !d.connect_port || !d.run)
        return;
    constexpr unsigned long kRate = 44100;
    constexpr unsigned long kFrames = 64;
    LADSPA_Handle h = d.instantiate(&d, kRate);
    if (!h)
        return;
    // Each port gets its own buffer: control ports hold their range-hint default, and audio ports
    // get 64 zeroed samples, so inputs are silent and outputs have room.
    std::vector<float> controls(d.PortCount, 0.0f);
    std::vector<std::vector<float>> audio(d.PortCount, std::vector<float>(kFrames, 0.0f));
    for (unsigned long p = 0; p < d.PortCount; ++p) {
        if (LADSPA_IS_PORT_CONTROL(d.PortDescriptors[p])) {
            controls[p] = LadspaDefaultValue(d.PortRangeHints[p], kRate);
            d.connect_port(h, p, &controls[p]);
        } else {
            d.connect_port(h, p, audio[p].data());
        }
    }
    if (d.activate)
        d.activate(h);
    d.run(h, kFrames);
    if (d.deactivate)
        d.deactivate(h);
    if (d.cleanup)
        d.cleanup(h);
}

bool ExerciseModuleIsolated(const LADSPA_Descriptor& d) {
    const pid_t pid = fork();
    if (pid < 0)
        return false;
    if (pid == 0) {
        // If SIGALRM is not handled, it ends the child after 3 seconds, and the parent sees an
        // abnormal exit.
        alarm(3); // a module that hangs is as broken as one that crashes
        ExerciseModule(d);
        // _exit ends the child without running exit handlers or flushing stdio buffers inherited
        // from the parent.
        _exit(0);
    }
    int status = 0;
    // The wait is retried when a signal interrupts it.
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // A crash or the alarm ends the child by a signal, so WIFEXITED is false and the result is
    // false.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace ks
