// LADSPA hosting: finding libraries, probing them out of process, running a
// real amplifier, surviving a crashing library and NaN output.
#include "sound/dsp_host.h"
#include "sound/dsp_plugin_info.h"
#include "sound/ladspa_library.h"
#include "sound/ladspa_ports.h"
#include "sound/ladspa_probe.h"
#include "sound/ladspa_processor.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

using namespace ks;

namespace {
// Tests in the PluginsFolder fixture skip themselves when either of these system libraries is
// missing.
const QString kSwhAmp = QStringLiteral("/usr/lib/ladspa/amp_1181.so");
const QString kCmt = QStringLiteral("/usr/lib/ladspa/cmt.so");

// Each test gets a fresh temporary Plugins folder with two nested levels below it, so the scan can
// be checked for searching subfolders.
class PluginsFolder : public ::testing::Test {
protected:
    QTemporaryDir dir;
    // This is declared after dir, so dir exists before filePath is called. Swapping the two
    // members would call it on a directory that has not been built yet.
    QString plugins = dir.filePath("Plugins");

    void SetUp() override {
        // Skipping inside SetUp also skips the test body.
        if (!QFileInfo::exists(kSwhAmp) || !QFileInfo::exists(kCmt))
            GTEST_SKIP() << "swh-plugins / cmt not installed";
        QDir().mkpath(plugins + "/sub/deeper");
    }
    // link uses EXPECT rather than ASSERT, so a failed link is recorded but the path is still
    // returned and the test goes on.
    QString link(const QString& target, const QString& name) {
        const QString path = plugins + "/" + name;
        EXPECT_TRUE(QFile::link(target, path));
        return path;
    }
};

// The samples are interleaved: frame f, channel c sits at f*chans+c. Every channel carries the
// same sine at a fixed 44100 Hz rate.
std::vector<float> Sine(uint32_t frames, uint32_t chans, float amplitude, double hz = 1000) {
    std::vector<float> s(static_cast<size_t>(frames) * chans);
    for (uint32_t f = 0; f < frames; ++f)
        for (uint32_t c = 0; c < chans; ++c)
            s[f * chans + c] =
                amplitude * static_cast<float>(std::sin(2 * std::numbers::pi * hz * f / 44100.0));
    return s;
}

// Peak returns the largest absolute sample. An empty vector gives 0.
float Peak(const std::vector<float>& s) {
    float p = 0;
    for (float v : s)
        p = std::max(p, std::abs(v));
    return p;
}

// Drives a DSP procedure the way the audio library does, in blocks.
void RunProc(const ka::DspProc& proc, std::vector<float>& s, uint32_t chans) {
    // Any samples left over that do not fill a whole frame are ignored. For example, 44100 frames
    // are sent as 43 blocks of 1024 and a last block of 68.
    const uint32_t frames = static_cast<uint32_t>(s.size() / chans);
    for (uint32_t done = 0; done < frames; done += 1024) {
        const uint32_t n = std::min<uint32_t>(1024, frames - done);
        proc(1, 1, s.data() + static_cast<size_t>(done) * chans, n, chans, 44100);
    }
}
} // namespace

// The folder is empty at first. Libraries at the top and two levels down are both found, and
// readme.txt is left out. The names are sorted because the scan order is not fixed.
TEST_F(PluginsFolder, ScanFindsLibrariesInSubFolders) {
    EXPECT_TRUE(FindDspPlugins(plugins).isEmpty());
    link(kSwhAmp, "amp_1181.so");
    link(kCmt, "sub/deeper/cmt.so");
    QFile readme(plugins + "/sub/readme.txt");
    ASSERT_TRUE(readme.open(QIODevice::WriteOnly));
    QStringList names;
    for (const QString& p : FindDspPlugins(plugins))
        names << QFileInfo(p).fileName();
    names.sort();
    EXPECT_EQ(names, QStringList({"amp_1181.so", "cmt.so"}));
}

TEST_F(PluginsFolder, ProbeDescribesModules) {
    // Probing is done by a separate helper program, so that program must be found first.
    ASSERT_FALSE(LadspaProbeProgram().isEmpty());
    const auto amp = ProbeDspPlugin(link(kSwhAmp, "amp_1181.so"));
    ASSERT_TRUE(amp);
    EXPECT_EQ(amp->name, "Simple amplifier");
    EXPECT_TRUE(amp->maker.contains("Steve Harris"));
    EXPECT_EQ(amp->version, "0.0.0");
    ASSERT_EQ(amp->modules.size(), 1);
    EXPECT_TRUE(amp->modules[0].canProcess());

    const auto cmt = ProbeDspPlugin(link(kCmt, "cmt.so"));
    ASSERT_TRUE(cmt);
    EXPECT_GT(cmt->modules.size(), 10);
    EXPECT_TRUE(cmt->moduleNames().join("|").contains("Amplifier (Mono)"));

    // A missing path and a file that is not a shared library both give an empty result rather than
    // an error.
    EXPECT_FALSE(ProbeDspPlugin(plugins + "/missing.so"));
    QFile junk(plugins + "/junk.so");
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("not an ELF file");
    junk.close();
    EXPECT_FALSE(ProbeDspPlugin(junk.fileName()));
}

// The version is taken from the real file behind a symlink: fx.so leads to libfx.so.2.5.1, which
// gives "2.5.1". A name with no version numbers gives "0.0.0".
TEST(DspPluginInfo, VersionFromLibraryName) {
    QTemporaryDir dir;
    const QString real = dir.filePath("libfx.so.2.5.1");
    QFile f(real);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    ASSERT_TRUE(QFile::link(real, dir.filePath("fx.so")));
    EXPECT_EQ(LibraryVersionText(dir.filePath("fx.so")), "2.5.1");
    EXPECT_EQ(LibraryVersionText(dir.filePath("libfx.so.2.5.1")), "2.5.1");
    EXPECT_EQ(LibraryVersionText("/usr/lib/ladspa/amp_1181.so"), "0.0.0");
}

TEST_F(PluginsFolder, ControlPortsHaveBoundsAndDefaults) {
    auto lib = TLadspaLibrary::Open(kSwhAmp);
    ASSERT_TRUE(lib);
    const auto ports = LadspaInputControls(*lib->module(0), 44100);
    ASSERT_EQ(ports.size(), 1);
    EXPECT_EQ(ports[0].name, "Amps gain (dB)");
    EXPECT_FLOAT_EQ(ports[0].min, -70);
    EXPECT_FLOAT_EQ(ports[0].max, 70);
    EXPECT_FLOAT_EQ(ports[0].def, 0);

    // cmt's short delay line declares a default of 1 s on a 0 .. 0.01 s port.
    auto cmt = TLadspaLibrary::Open(kCmt);
    ASSERT_TRUE(cmt);
    for (int i = 0; i < cmt->moduleCount(); ++i) {
        const LADSPA_Descriptor& d = *cmt->module(i);
        // Every port of every module is checked. Ports with a sample-rate hint are skipped,
        // because under LADSPA their bounds are multiples of the rate and cannot be compared with
        // the raw UpperBound.
        for (unsigned long p = 0; p < d.PortCount; ++p) {
            const auto& hint = d.PortRangeHints[p];
            const float v = LadspaDefaultValue(hint, 44100);
            if (LADSPA_IS_HINT_BOUNDED_ABOVE(hint.HintDescriptor) &&
                !LADSPA_IS_HINT_SAMPLE_RATE(hint.HintDescriptor)) {
                EXPECT_LE(v, hint.UpperBound) << d.Label << " port " << p;
            }
        }
    }
}

TEST_F(PluginsFolder, AmplifierAtMinusSixDecibelsHalvesTheSine) {
    TDspHost host;
    ASSERT_TRUE(host.Load(link(kSwhAmp, "amp_1181.so")));
    ASSERT_TRUE(host.Start(0));
    const int port = host.controls().at(0).port;
    // Going from -6 to 500 and back shows that a value above 70 is clamped to the bound, and that
    // the last value set is the one in effect.
    host.setControlValue(port, -6);
    host.setControlValue(port, 500); // clamped to the port's bound
    EXPECT_FLOAT_EQ(host.controlValue(port), 70);
    host.setControlValue(port, -6);

    // Stereo through a mono module: one instance per channel.
    std::vector<float> s = Sine(44100, 2, 0.8f);
    ka::DspProc live = host.makeDspProc();
    RunProc(live, s, 2);
    // -6 dB is a factor of about 0.501, so the expected peak is 0.8 × 0.501 ≈ 0.401.
    EXPECT_NEAR(Peak(s), 0.8f * std::pow(10.0f, -6.0f / 20), 0.005);

    // Live change of the control, then "None": the sound passes unchanged.
    host.setControlValue(port, 0);
    s = Sine(4096, 2, 0.5f);
    RunProc(live, s, 2);
    EXPECT_NEAR(Peak(s), 0.5f, 0.005);
    // The procedure made before Free is kept and still called afterward. Once the host is freed,
    // it passes the samples through unchanged.
    host.Free();
    s = Sine(4096, 2, 0.5f);
    RunProc(live, s, 2);
    EXPECT_NEAR(Peak(s), 0.5f, 0.005);
    EXPECT_FALSE(host.isRunning());
}

// This module's control is a plain gain factor, so 0.5 turns a 0.6 peak into 0.3.
TEST_F(PluginsFolder, ModuleOfCmtRunsAndModuleChangeRestarts) {
    TDspHost host;
    ASSERT_TRUE(host.Load(link(kCmt, "cmt.so")));
    int mono = -1;
    for (int i = 0; i < host.info().modules.size(); ++i)
        if (host.info().modules[i].label == "amp_mono")
            mono = i;
    ASSERT_GE(mono, 0);
    ASSERT_TRUE(host.Start(mono));
    host.setControlValue(host.controls().at(0).port, 0.5f);
    ka::DspProc live = host.makeDspProc();
    std::vector<float> s = Sine(8192, 1, 0.6f);
    RunProc(live, s, 1);
    EXPECT_NEAR(Peak(s), 0.3f, 0.005);
    // Restarting on the same module resets its controls to their defaults (gain 1).
    ASSERT_TRUE(host.Start(mono));
    s = Sine(8192, 1, 0.6f);
    RunProc(live, s, 1);
    EXPECT_NEAR(Peak(s), 0.6f, 0.005);
}

TEST_F(PluginsFolder, CrashingLibraryIsRefusedWithoutHarm) {
    // CRASH_PLUGIN is a path given by the build. The probe must refuse this library, so loading it
    // leaves the host neither loaded nor running.
    const QString crash = link(CRASH_PLUGIN, "sub/crash.so");
    EXPECT_FALSE(ProbeDspPlugin(crash));
    TDspHost host;
    EXPECT_FALSE(host.Load(crash));
    EXPECT_FALSE(host.isLoaded());
    EXPECT_FALSE(host.isRunning());
    // The host still loads a good one afterwards.
    EXPECT_TRUE(host.Load(link(kSwhAmp, "amp_1181.so")));
}

// nan.so's second module crashes on its first run. The trial run during Load marks it unusable, so
// Start refuses it while module 0 still starts.
TEST_F(PluginsFolder, ModuleCrashingOnItsTrialRunIsMarkedAndNeverStarted) {
    TDspHost host;
    ASSERT_TRUE(host.Load(link(NAN_PLUGIN, "nan.so")));
    ASSERT_EQ(host.info().modules.size(), 2);
    EXPECT_TRUE(host.info().modules[0].canProcess());
    EXPECT_FALSE(host.info().modules[1].usable);
    EXPECT_FALSE(host.Start(1));
    EXPECT_FALSE(host.isRunning());
    EXPECT_TRUE(host.Start(0));
}

TEST_F(PluginsFolder, NonFiniteOutputIsBypassed) {
    TDspHost host;
    ASSERT_TRUE(host.Load(link(NAN_PLUGIN, "nan.so")));
    ASSERT_TRUE(host.Start(0));
    ka::DspProc live = host.makeDspProc();
    std::vector<float> s = Sine(4096, 2, 0.5f);
    RunProc(live, s, 2);
    // With Poison at its default of 0, the module copies input to output, so the samples must
    // match exactly and no block is counted as bypassed.
    EXPECT_EQ(s, Sine(4096, 2, 0.5f));
    EXPECT_EQ(host.bypassedBlocks(), 0u);

    host.setControlValue(host.controls().at(0).port, 1); // poison on
    s = Sine(4096, 2, 0.5f);
    const std::vector<float> dry = s;
    RunProc(live, s, 2);
    // A block that comes out non-finite is replaced by its dry input, sample for sample, and
    // bypassedBlocks is increased.
    EXPECT_EQ(s, dry);
    EXPECT_GT(host.bypassedBlocks(), 0u);

    host.setControlValue(host.controls().at(0).port, 0); // recovers after the reset
    s = Sine(4096, 2, 0.25f);
    RunProc(live, s, 2);
    EXPECT_EQ(s, Sine(4096, 2, 0.25f));
}

// NaN and both infinities are set to 0 and finite samples are left alone. The return value reports
// whether anything was replaced, so a second pass returns false.
TEST(ScrubNonFinite, ReplacesOnlyBadSamples) {
    std::vector<float> s = {0.5f, NAN, -INFINITY, 0.25f, INFINITY};
    EXPECT_TRUE(ScrubNonFinite(s.data(), s.size()));
    EXPECT_EQ(s, (std::vector<float>{0.5f, 0, 0, 0.25f, 0}));
    EXPECT_FALSE(ScrubNonFinite(s.data(), s.size()));
}

// A library is tried once per version of the file (path, size, time): list
// fills do not start the helper again, and a changed file is tried again.
TEST_F(PluginsFolder, ProbeResultsAreKeptPerFile) {
    const QString path = plugins + "/kept.so";
    // A copy, not a link, is used so the file can be rewritten without touching the system
    // library.
    ASSERT_TRUE(QFile::copy(kSwhAmp, path));
    EXPECT_FALSE(CachedDspPlugin(path).has_value()); // not tried yet
    ASSERT_TRUE(ProbeDspPlugin(path));
    const QDateTime stamp = QFileInfo(path).lastModified();
    const qint64 size = QFileInfo(path).size();
    ASSERT_TRUE(CachedDspPlugin(path).has_value());

    // Same size and time, other bytes: the kept answer is used, no new trial.
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    // The same size is written back and the old time is restored, so the cache key stays the same
    // and the stored success is returned even though the bytes are now junk.
    f.write(QByteArray(int(size), 'x'));
    f.close();
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.setFileTime(stamp, QFileDevice::FileModificationTime));
    f.close();
    EXPECT_TRUE(ProbeDspPlugin(path));

    // Changed on disk: tried again (and now refused).
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("not an ELF file");
    f.close();
    // The shorter content changes the size, so the cache has no entry until the new probe stores a
    // refusal. The outer optional means "cached" and the inner one holds the result.
    EXPECT_FALSE(CachedDspPlugin(path).has_value());
    EXPECT_FALSE(ProbeDspPlugin(path));
    ASSERT_TRUE(CachedDspPlugin(path).has_value());
    EXPECT_FALSE(*CachedDspPlugin(path));

    // The worker hands its answer to the asking object's thread.
    static int argc = 1;
    static char name[] = "ladspa_test";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance())
        new QCoreApplication(argc, argv); // lives to the end of the test program
    // The outer optional stays empty until the callback has run at least once.
    std::optional<std::optional<TDspPluginInfo>> answer;
    QObject context;
    ProbeDspPluginLater(link(kSwhAmp, "later.so"), &context,
                        [&](const std::optional<TDspPluginInfo>& info) { answer = info; });
    // This polls for up to 600 × 10 ms, about six seconds. It handles events each time so the
    // answer queued to this thread can arrive.
    for (int i = 0; i < 600 && !answer; ++i) {
        QCoreApplication::processEvents();
        QThread::msleep(10);
    }
    ASSERT_TRUE(answer.has_value());
    EXPECT_TRUE(answer->has_value());
}
