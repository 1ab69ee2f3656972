// Checks on encoded files made by the recording and converter tests: decode
// with ffmpeg, find the tone, measure its frequency, level and length; read
// tags and codec names with ffprobe.
#pragma once

#include "support/child_process.h"
#include <QByteArray>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <QString>
#include <QStringList>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace krt {

// Raw 16-bit stereo 44.1 kHz: `seconds` of a 1 kHz sine at `amplitude`, the
// signal SDL's disk capture reads from SDL_DISKAUDIOFILEIN.
inline bool WriteSineRaw(const std::string& path, double seconds, double amplitude) {
    const long frames = long(seconds * 44100);
    std::vector<int16_t> pcm(size_t(frames) * 2);
    for (long i = 0; i < frames; ++i)
        pcm[size_t(i) * 2] = pcm[size_t(i) * 2 + 1] =
            int16_t(std::lrint(amplitude * 32767 * std::sin(2 * M_PI * 1000.0 * i / 44100)));
    QFile f(QString::fromStdString(path));
    return f.open(QIODevice::WriteOnly) &&
           f.write(reinterpret_cast<const char*>(pcm.data()), qint64(pcm.size() * 2)) ==
               qint64(pcm.size() * 2);
}

inline QByteArray RunOut(const QString& program, const QStringList& args) {
    QByteArray out;
    RunChild(program, args, &out);
    return out;
}

// The file decoded by ffmpeg to mono 16-bit samples at `rate`.
inline std::vector<int16_t> DecodeMono(const std::string& path, int rate = 44100) {
    const QByteArray raw =
        RunOut("ffmpeg", {"-v", "error", "-i", QString::fromStdString(path), "-f", "s16le", "-ac",
                          "1", "-ar", QString::number(rate), "-"});
    std::vector<int16_t> s(size_t(raw.size()) / 2);
    std::memcpy(s.data(), raw.constData(), s.size() * 2);
    return s;
}

// Every sample, interleaved, as ffmpeg decodes it to 16-bit (channels kept).
inline QByteArray DecodeS16(const std::string& path) {
    return RunOut("ffmpeg",
                  {"-v", "error", "-i", QString::fromStdString(path), "-f", "s16le", "-"});
}

struct Tone {
    double seconds = 0; // from the first to the last loud 10 ms block
    double rmsDb = -200;
    double hz = 0;
};

inline Tone Analyse(const std::vector<int16_t>& s, int rate = 44100) {
    const size_t block = size_t(rate) / 100;
    long first = -1, last = -1;
    for (size_t b = 0; b + block <= s.size(); b += block) {
        double e = 0;
        for (size_t i = b; i < b + block; ++i)
            e += double(s[i]) * s[i];
        if (std::sqrt(e / double(block)) > 300) {
            if (first < 0)
                first = long(b);
            last = long(b + block);
        }
    }
    Tone t;
    if (first < 0)
        return t;
    t.seconds = double(last - first) / rate;
    // Level and frequency over the middle, away from encoder ramps.
    const long a = first + rate / 4, z = last - rate / 4;
    if (z <= a)
        return t;
    double e = 0;
    long crossings = 0;
    for (long i = a; i < z; ++i) {
        e += double(s[size_t(i)]) * s[size_t(i)];
        if (i > a && s[size_t(i - 1)] < 0 && s[size_t(i)] >= 0)
            ++crossings;
    }
    t.rmsDb = 20 * std::log10(std::sqrt(e / double(z - a)) / 32768.0);
    t.hz = double(crossings) * rate / double(z - a);
    return t;
}

inline QString Probe(const std::string& path, const QString& entries) {
    return QString::fromUtf8(RunOut("ffprobe", {"-v", "error", "-show_entries", entries, "-of",
                                                "default=nw=1:nk=1", QString::fromStdString(path)}))
        .trimmed();
}

// Tags as ffprobe reads them (keys lower-cased), format and stream tags merged.
inline std::map<QString, QString> ProbeTags(const std::string& path) {
    const QByteArray json =
        RunOut("ffprobe", {"-v", "error", "-show_entries", "format_tags:stream_tags", "-of", "json",
                           QString::fromStdString(path)});
    const QJsonObject doc = QJsonDocument::fromJson(json).object();
    QJsonArray holders = doc.value("streams").toArray();
    holders.append(doc.value("format"));
    std::map<QString, QString> tags;
    for (const auto& holder : holders) {
        const QJsonObject t = holder.toObject().value("tags").toObject();
        for (auto it = t.begin(); it != t.end(); ++it)
            tags[it.key().toLower()] = it.value().toString();
    }
    return tags;
}

} // namespace krt
