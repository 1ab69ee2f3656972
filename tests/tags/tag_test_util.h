// Helpers shared by the tag tests: files in a temporary folder, media made by
// the real encoders at test time, and the output of outside tools.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <cstdint>

namespace tagtest {

QByteArray ReadAll(const QString& fileName);
QByteArray LE16(uint16_t v);
QByteArray LE32(uint32_t v);
QByteArray LE64(uint64_t v);
QByteArray BE32(uint32_t v);
void WriteAll(const QString& fileName, const QByteArray& bytes);

// Runs a program (no shell); `out` receives standard output. Exit code, or -1
// when the program could not be started or timed out.
int Run(const QString& program, const QStringList& args, QByteArray* out = nullptr,
        const QByteArray& input = {});

// Media of about one second, made with ffmpeg / oggenc. Empty name on failure.
// A one-second stereo tone encoded with ffmpeg and these codec arguments.
QString MakeMedia(const QString& dir, const QString& name, const QStringList& codecArgs);
QString MakeMp3(const QString& dir, const QString& name); // no tags at all
QString MakeOgg(const QString& dir, const QString& name); // oggenc defaults
QString MakeWma(const QString& dir, const QString& name); // wmav2
QString MakeWav(const QString& dir, const QString& name); // 16-bit PCM, 44-byte header

// The decoded samples (signed 16-bit, as ffmpeg decodes them).
QByteArray DecodePcm(const QString& fileName);

// Tags as ffprobe reports them (format and stream tags, keys lower-cased).
QMap<QString, QString> FfprobeTags(const QString& fileName);
// Lines of mutagen-inspect as key → value ("TIT2" → "Title").
QMap<QString, QString> MutagenTags(const QString& fileName);
// Runs a short Python program with mutagen imported; argv[1] is the file.
bool RunMutagen(const QString& script, const QString& fileName);

} // namespace tagtest
