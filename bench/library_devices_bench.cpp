// Devices and burning: the drive listing the library does at start-up, reading
// a 20-track CD image's table and CD-TEXT, and burning files to libburn's
// stdio: drive next to xorriso's cdrecord emulation writing the same files.
#include "app/common_proc.h"
#include "library/burn/cd_burner.h"
#include "library/devices/audio_cd.h"
#include "library/devices/usb_detector.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {
QTemporaryDir& Home() {
    static QTemporaryDir dir;
    return dir;
}

QString Write(const QString& name, const QByteArray& bytes) {
    const QString path = Home().filePath(name);
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
    return path;
}

// 20 tracks of 2 s each (150 sectors), CD-TEXT for the disc and every track.
QString TwentyTrackImage() {
    static QString cue;
    if (!cue.isEmpty())
        return cue;
    const int sectors = 150;
    QByteArray bin(20 * sectors * 2352, 0);
    for (qsizetype i = 0; i < bin.size(); ++i)
        bin[i] = char((i * 7) ^ (i >> 9));
    QByteArray text = "TITLE \"Twenty\"\nPERFORMER \"Band\"\nFILE \"disc.bin\" BINARY\n";
    for (int n = 0; n < 20; ++n) {
        const int at = n * sectors;
        text += QStringLiteral("  TRACK %1 AUDIO\n    TITLE \"Song %1\"\n    INDEX 01 %2:%3:%4\n")
                    .arg(n + 1, 2, 10, QLatin1Char('0'))
                    .arg(at / 75 / 60, 2, 10, QLatin1Char('0'))
                    .arg(at / 75 % 60, 2, 10, QLatin1Char('0'))
                    .arg(at % 75, 2, 10, QLatin1Char('0'))
                    .toUtf8();
    }
    Write(QStringLiteral("disc.bin"), bin);
    cue = Write(QStringLiteral("disc.cue"), text);
    return cue;
}

// Twelve files, 40 MB in all.
QStringList FilesToBurn() {
    static QStringList files;
    if (!files.isEmpty())
        return files;
    for (int i = 0; i < 12; ++i) {
        QByteArray bytes(int(40.0 * 1024 * 1024 / 12), 0);
        for (qsizetype b = 0; b < bytes.size(); ++b)
            bytes[b] = char((b * 31 + i) ^ (b >> 11));
        files << Write(QStringLiteral("burn/file%1.mp3").arg(i), bytes);
    }
    return files;
}
} // namespace

// What the library window does at start-up to list drives: the removable
// volumes (UDisks2 where the bus has it, else the mount table) and the CD drives.
static void BM_DriveListingAtStartup(benchmark::State& state) {
    for (auto _ : state) {
        TUSBDetector detector;
        benchmark::DoNotOptimize(detector.Start());
        benchmark::DoNotOptimize(HasCDDrive()); // one band per CD drive
    }
}
BENCHMARK(BM_DriveListingAtStartup)->Unit(benchmark::kMillisecond);

static void BM_ReadTwentyTrackCdImage(benchmark::State& state) {
    const QString cue = TwentyTrackImage();
    for (auto _ : state) {
        const TAudioCdTable table = ReadAudioCdTable(cue);
        if (table.tracks != 20 || table.cdText.isEmpty())
            state.SkipWithError("the image did not read as 20 tracks with CD-TEXT");
        benchmark::DoNotOptimize(ListAudioCd(table));
    }
}
BENCHMARK(BM_ReadTwentyTrackCdImage)->Unit(benchmark::kMillisecond);

static void BM_BurnToStdioDrive(benchmark::State& state) {
    const QStringList files = FilesToBurn();
    const QString image = Home().filePath(QStringLiteral("burnt.iso"));
    for (auto _ : state) {
        QFile::remove(image);
        TCdBurner burner;
        burner.SetActiveRecorder(QStringLiteral("stdio:") + image);
        bool ok = false;
        QEventLoop loop;
        QObject::connect(&burner, &TCdBurner::finished, &loop, [&](bool done, const QString&) {
            ok = done;
            loop.quit();
        });
        QString error;
        if (!burner.Start(files, &error)) {
            state.SkipWithError(error.toStdString().c_str());
            break;
        }
        loop.exec();
        burner.Wait();
        if (!ok)
            state.SkipWithError("the burn failed");
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * 40 * 1024 * 1024);
}
BENCHMARK(BM_BurnToStdioDrive)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

// The yardstick: xorriso makes the same ISO 9660 + Joliet + Rock Ridge image
// and its cdrecord emulation writes it to a stdio: drive, in one pipe.
static void BM_XorrisoCdrecordSameFiles(benchmark::State& state) {
    const QStringList files = FilesToBurn();
    const QString image = Home().filePath(QStringLiteral("xorriso.iso"));
    QString line = QStringLiteral("set -o pipefail; xorriso -as mkisofs -quiet -R -J -o - ");
    for (const QString& f : files)
        line += QLatin1Char('\'') + f + QStringLiteral("' ");
    line += QStringLiteral("| xorriso -as cdrecord -v dev=stdio:'%1' -").arg(image);
    for (auto _ : state) {
        QFile::remove(image);
        QProcess p;
        p.start(QStringLiteral("bash"), {QStringLiteral("-c"), line});
        if (!p.waitForFinished(120000) || p.exitCode() != 0) {
            state.SkipWithError(p.readAllStandardError().toStdString().c_str());
            break;
        }
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * 40 * 1024 * 1024);
}
BENCHMARK(BM_XorrisoCdrecordSameFiles)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv); // the bus and queued signals need one
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
