/*
 * Shared test helpers: byte encoders, whole-file read and write, a process runner, and the media
 * makers and tool-output parsers built on that runner. Every outside tool goes through Run, which
 * gives -1 when the program fails to start, times out or crashes. The callers turn such failures
 * into an empty path, empty samples or an empty map. Media comes from an ffmpeg sine source, and
 * MakeOgg goes through an intermediate WAV first.
 */
#include "tag_test_util.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QProcess>

namespace tagtest {

QByteArray ReadAll(const QString& fileName) {
    QFile f(fileName);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QByteArray LE16(uint16_t v) {
    QByteArray b(2, '\0');
    b[0] = char(v);
    b[1] = char(v >> 8);
    return b;
}

// Least significant byte first: 0x11223344 becomes 44 33 22 11, while BE32 writes the same value
// as 11 22 33 44.
QByteArray LE32(uint32_t v) {
    QByteArray b(4, '\0');
    for (int i = 0; i < 4; ++i)
        b[i] = char(v >> (8 * i));
    return b;
}

QByteArray LE64(uint64_t v) {
    return LE32(uint32_t(v)) + LE32(uint32_t(v >> 32));
}

QByteArray BE32(uint32_t v) {
    QByteArray b(4, '\0');
    for (int i = 0; i < 4; ++i)
        b[i] = char(v >> (8 * (3 - i)));
    return b;
}

void WriteAll(const QString& fileName, const QByteArray& bytes) {
    QFile f(fileName);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(bytes);
}

int Run(const QString& program, const QStringList& args, QByteArray* out, const QByteArray& input) {
    QProcess p;
    p.setProcessChannelMode(QProcess::SeparateChannels);
    p.start(program, args);
    if (!p.waitForStarted(10000))
        return -1;
    if (!input.isEmpty())
        p.write(input);
    // Standard input is closed so that a program reading it sees end of input instead of waiting
    // for the timeout.
    p.closeWriteChannel();
    // Each run gets up to 60 s; a hung program is killed and reaped before returning -1.
    if (!p.waitForFinished(60000)) {
        p.kill();
        p.waitForFinished();
        return -1;
    }
    if (out)
        *out = p.readAllStandardOutput();
    // A crash counts as -1, so only a normal exit code reaches the caller. Standard error is kept
    // separate and not returned.
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

namespace {
QString Ffmpeg(const QString& dir, const QString& name, const QStringList& codecArgs) {
    const QString path = dir + "/" + name;
    // A 440 Hz tone lasting 1 s at 44100 Hz, made stereo. The codec arguments come after these so
    // they apply to the output file, and -y overwrites an existing path.
    QStringList args = {"-v",
                        "error",
                        "-y",
                        "-f",
                        "lavfi",
                        "-i",
                        "sine=frequency=440:duration=1:sample_rate=44100",
                        "-ac",
                        "2"};
    args << codecArgs << path;
    return Run("ffmpeg", args) == 0 ? path : QString();
}
} // namespace

QString MakeMedia(const QString& dir, const QString& name, const QStringList& codecArgs) {
    return Ffmpeg(dir, name, codecArgs);
}

QString MakeMp3(const QString& dir, const QString& name) {
    return Ffmpeg(dir, name,
                  {"-c:a", "libmp3lame", "-b:a", "64k", "-id3v2_version", "0", "-write_xing", "0"});
}

QString MakeWav(const QString& dir, const QString& name) {
    return Ffmpeg(dir, name, {"-c:a", "pcm_s16le", "-bitexact", "-map_metadata", "-1"});
}

QString MakeWma(const QString& dir, const QString& name) {
    return Ffmpeg(dir, name, {"-c:a", "wmav2", "-b:a", "64k"});
}

QString MakeOgg(const QString& dir, const QString& name) {
    const QString wav = MakeWav(dir, name + ".src.wav");
    const QString path = dir + "/" + name;
    if (wav.isEmpty() || Run("oggenc", {"-Q", "-o", path, wav}) != 0)
        return {};
    // The intermediate WAV is removed only after oggenc has succeeded.
    QFile::remove(wav);
    return path;
}

QByteArray DecodePcm(const QString& fileName) {
    QByteArray pcm;
    // All audio streams are decoded to raw signed 16-bit little-endian on standard output. The
    // exit code is ignored, so a failure shows only in whatever output was produced, possibly
    // none.
    Run("ffmpeg", {"-v", "error", "-i", fileName, "-map", "0:a", "-f", "s16le", "-"}, &pcm);
    return pcm;
}

QMap<QString, QString> FfprobeTags(const QString& fileName) {
    QByteArray out;
    Run("ffprobe",
        {"-v", "error", "-of", "json", "-show_entries", "format_tags:stream_tags", fileName}, &out);
    QMap<QString, QString> tags;
    const QJsonObject root = QJsonDocument::fromJson(out).object();
    auto add = [&](const QJsonObject& o) {
        for (auto it = o.begin(); it != o.end(); ++it)
            tags[it.key().toLower()] = it.value().toString();
    };
    // Format tags go in first and stream tags after them, so a stream tag overrides a format tag
    // with the same lower-cased key.
    add(root["format"].toObject()["tags"].toObject());
    for (const auto& s : root["streams"].toArray())
        add(s.toObject()["tags"].toObject());
    return tags;
}

QMap<QString, QString> MutagenTags(const QString& fileName) {
    QByteArray out;
    Run("mutagen-inspect", {fileName}, &out);
    QMap<QString, QString> tags;
    for (const QString& line : QString::fromUtf8(out).split('\n')) {
        const qsizetype eq = line.indexOf('=');
        // Only lines with a key before the first '=' are kept, and lines starting with "- " are
        // skipped. A repeated key keeps its last value.
        if (eq > 0 && !line.startsWith("- "))
            tags[line.left(eq)] = line.mid(eq + 1);
    }
    return tags;
}

bool RunMutagen(const QString& script, const QString& fileName) {
    return Run("/usr/bin/python3", {"-c", "import sys, mutagen\n" + script, fileName}) == 0;
}

} // namespace tagtest
