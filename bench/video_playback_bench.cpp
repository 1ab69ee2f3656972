// Video playback in the real program against mpv, both under the same X
// server (run inside xvfb-run), one after the other in the same run:
//  - CPU seconds per minute of a 720p H.264 clip (ours in the visualizer's
//    video area, mpv with --vo=x11), read from /proc while each plays;
//    counters: cpu_s_per_min (ours), mpv_cpu_s_per_min, ratio (goal <= 1.2);
//  - the time from the play command to the first picture on screen, as the
//    program logs it ("Video: first picture N ms after the open"): for the
//    first video (first_picture_cold_ms, libVLC starts) and the next one.
// Needs ffmpeg (the clip is made once in the system's temp folder), mpv and
// KESTRUNE_BINARY; run: xvfb-run -a -s "-screen 0 1280x1024x24" ./video_playback_bench
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>

#include <unistd.h>

namespace {

constexpr int kMeasureSeconds = 15;

QString Clip720p() {
    const QString path = QDir::tempPath() + "/kestrune-bench-720p.mp4";
    if (QFileInfo(path).size() > 0)
        return path;
    QProcess p;
    p.start("ffmpeg", {"-y",
                       "-v",
                       "error",
                       "-f",
                       "lavfi",
                       "-i",
                       "testsrc=size=1280x720:rate=30:duration=30",
                       "-f",
                       "lavfi",
                       "-i",
                       "sine=frequency=440:sample_rate=48000:duration=30",
                       "-c:v",
                       "libx264",
                       "-preset",
                       "veryfast",
                       "-pix_fmt",
                       "yuv420p",
                       "-c:a",
                       "aac",
                       "-shortest",
                       path});
    p.waitForFinished(600000);
    return path;
}

// utime + stime of a process in seconds.
double CpuSeconds(qint64 pid) {
    QFile f(QString("/proc/%1/stat").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    const QString stat = QString::fromLatin1(f.readAll());
    const QStringList fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13)
        return 0;
    return (fields[11].toDouble() + fields[12].toDouble()) / double(sysconf(_SC_CLK_TCK));
}

// CPU seconds the process spends over kMeasureSeconds of wall time, scaled to a minute.
double CpuPerMinute(qint64 pid) {
    QThread::sleep(2); // past the opening
    const double before = CpuSeconds(pid);
    QThread::sleep(kMeasureSeconds);
    return (CpuSeconds(pid) - before) * 60.0 / kMeasureSeconds;
}

struct Ours {
    QTemporaryDir home;
    QProcess player;
    QByteArray log;

    QProcessEnvironment Env() const {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("KESTRUNE_HOME", home.path());
        env.insert("QT_QPA_PLATFORM", "xcb");
        env.insert("SDL_AUDIODRIVER", "disk");
        env.insert("SDL_DISKAUDIOFILE", "/dev/null");
        return env;
    }
    bool Launch(const QString& clip) {
        QFile config(home.path() + "/config.ini");
        config.open(QIODevice::WriteOnly);
        config.write("[VisGen]\nLeft=0\nTop=0\nWidth=640\nHeight=380\nVisible=1\n");
        config.close();
        player.setProcessEnvironment(Env());
        player.start(KESTRUNE_BINARY, {clip, clip});
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 60000 && !log.contains("Total loading time")) {
            player.waitForReadyRead(200);
            log += player.readAllStandardError();
        }
        return log.contains("Total loading time");
    }
    void Control(const QString& sw) {
        QProcess c;
        c.setProcessEnvironment(Env());
        c.start(KESTRUNE_BINARY, {sw});
        c.waitForFinished(30000);
    }
    // ms from the play command to the first picture of the n-th video
    // started (counted from 1), as logged.
    double FirstPictureMs(int n) {
        static const QRegularExpression re("Video: first picture (\\d+) ms");
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 60000) {
            player.waitForReadyRead(100);
            log += player.readAllStandardError();
            auto it = re.globalMatch(QString::fromUtf8(log));
            for (int i = 1; it.hasNext(); ++i) {
                const auto m = it.next();
                if (i == n)
                    return m.captured(1).toDouble();
            }
        }
        return -1;
    }
    ~Ours() {
        player.terminate();
        player.waitForFinished(30000);
    }
};

void BM_Video720pCpuAgainstMpv(benchmark::State& state) {
    const QString clip = Clip720p();
    for (auto _ : state) {
        double ours = 0, cold = 0, warm = 0;
        {
            Ours o;
            if (!o.Launch(clip)) {
                state.SkipWithError("the player did not start");
                return;
            }
            // The first video also starts libVLC; the next one finds it running.
            o.Control("--play");
            cold = o.FirstPictureMs(1);
            o.Control("--next");
            warm = o.FirstPictureMs(2);
            ours = CpuPerMinute(o.player.processId());
        }
        QProcess mpv;
        mpv.start("mpv", {"--no-config", "--really-quiet", "--vo=x11", "--ao=null",
                          "--geometry=640x360+0+0", "--hwdec=no", clip});
        mpv.waitForStarted();
        const double theirs = CpuPerMinute(mpv.processId());
        mpv.kill();
        mpv.waitForFinished();
        state.SetIterationTime(2.0 * (kMeasureSeconds + 2));
        state.counters["cpu_s_per_min"] = ours;
        state.counters["mpv_cpu_s_per_min"] = theirs;
        state.counters["ratio"] = theirs > 0 ? ours / theirs : 0;
        state.counters["first_picture_ms"] = warm;
        state.counters["first_picture_cold_ms"] = cold;
    }
}
BENCHMARK(BM_Video720pCpuAgainstMpv)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
