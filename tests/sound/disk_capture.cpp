/*
 * Plays a file through the audio library with SDL's disk driver and reads the raw file that driver
 * writes back into left and right sample vectors, which the small measuring helpers then work on.
 * play sets the driver's environment before Init, opens the stream, lets `attach` set it up, and
 * polls until the stream stops or 20 seconds pass. It calls Free before it opens the output file,
 * so the whole run is on disk when it is read. Each call writes a new numbered file in the
 * player's temporary directory.
 */
#include "disk_capture.h"

#include <QFile>
#include <QProcess>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <thread>

namespace kst {

long TCapture::firstAudible(int threshold) const {
    for (size_t i = 0; i < left.size(); ++i)
        if (std::abs(left[i]) > threshold || std::abs(right[i]) > threshold)
            return static_cast<long>(i);
    return -1;
}

TDiskPlayer::TDiskPlayer() = default;

std::string TDiskPlayer::path(const std::string& name) const {
    return m_dir.filePath(QString::fromStdString(name)).toStdString();
}

bool TDiskPlayer::makeWav(const std::string& name, const std::vector<std::string>& synth) {
    QStringList args = {"-q",
                        "-n",
                        "-r",
                        QString::number(kRate),
                        "-c",
                        "2",
                        "-b",
                        "16",
                        QString::fromStdString(path(name)),
                        "synth"};
    for (const std::string& a : synth)
        args << QString::fromStdString(a);
    return QProcess::execute("sox", args) == 0;
}

TCapture TDiskPlayer::play(const std::string& file, const std::function<void(ka::Handle)>& attach,
                           const std::function<void(ka::Handle, double)>& during) {
    const std::string out = path("out" + std::to_string(++m_runs) + ".raw");
    // Set before Init so that SDL's output picks the disk driver and this run's own file.
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", out.c_str(), 1);
    TCapture c;
    if (!ka::Init(1, kRate))
        return c;
    const ka::Handle h = ka::StreamCreateFile(path(file), 0, 0, 0);
    if (h != 0) {
        if (attach)
            attach(h);
        ka::ChannelPlay(h, false);
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        // Stalled (waiting for its first data) counts as still playing.
        while (ka::ChannelIsActive(h) != ka::ACTIVE_STOPPED &&
               std::chrono::steady_clock::now() < limit) {
            if (during)
                during(h, ka::ChannelBytes2Seconds(h, ka::ChannelGetPosition(h)));
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        ka::StreamFree(h);
    }
    ka::Free();
    QFile f(QString::fromStdString(out));
    if (!f.open(QIODevice::ReadOnly))
        return c;
    const QByteArray bytes = f.readAll();
    const auto* s = reinterpret_cast<const int16_t*>(bytes.constData());
    // Samples come interleaved, left then right. The bound counts whole 16-bit samples and stops
    // before a lone last one.
    for (qsizetype i = 0; i + 1 < bytes.size() / 2; i += 2) {
        c.left.push_back(s[i]);
        c.right.push_back(s[i + 1]);
    }
    return c;
}

double RmsDb(const std::vector<int16_t>& x, long from, long to) {
    from = std::max(0L, from);
    to = std::min<long>(to, static_cast<long>(x.size()));
    if (to <= from)
        return -200;
    double sum = 0;
    for (long i = from; i < to; ++i)
        sum += double(x[i]) * double(x[i]);
    // Scaled to full scale: a constant 3277 gives an rms near 0.1, which is about -20 dB.
    const double rms = std::sqrt(sum / double(to - from)) / 32768.0;
    // The 1e-10 floor turns pure silence into -200 dB, the same value an empty range gives.
    return 20.0 * std::log10(std::max(rms, 1e-10));
}

int Peak(const std::vector<int16_t>& x, long from, long to) {
    int p = 0;
    for (long i = std::max(0L, from); i < std::min<long>(to, static_cast<long>(x.size())); ++i)
        p = std::max(p, std::abs(int(x[i])));
    return p;
}

} // namespace kst
