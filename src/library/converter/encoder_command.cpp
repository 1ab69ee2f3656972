/*
 * Builds the argument vector and encoder flags for one conversion, and a readable one-line form of
 * such a vector for the log. For Wav the vector holds only the output path and the PCM flag is
 * added. For the other formats it starts with the external program, followed by lame's raw-input
 * options for Mp3, then the QualityArguments, then the tag options and the stdin and output
 * arguments in that program's own syntax.
 */
#include "library/converter/encoder_command.h"

#include "audio/kaudio.h"
#include "library/converter/converter_settings.h"

namespace {
std::string S(const QString& s) {
    return s.toStdString();
}
} // namespace

TEncoderCommand BuildEncoderCommand(int format, int quality, int bitsRow, const TSourceTags& tags,
                                    const QString& outputPath, const TSourceFormat& source) {
    TEncoderCommand c;
    // Every command carries the bit-length flag of the chosen row together with ENCODE_AUTOFREE,
    // whatever the format.
    c.flags = BitLengthFlag(bitsRow) | ka::ENCODE_AUTOFREE;
    std::vector<std::string>& a = c.argv;
    const std::string out = S(outputPath);
    if (format == FormatWav) {
        c.flags |= ka::ENCODE_PCM;
        a = {out};
        return c;
    }
    a.push_back(S(EncoderProgram(format)));
    if (format == FormatMp3) {
        // Raw samples with their format spelled out: lame would copy the
        // unknown length of a streamed WAV header into the file's tag.
        c.flags |= ka::ENCODE_NOHEAD;
        const int bits = BitLengthBits(bitsRow);
        for (const char* s : {"--silent", "-r", "-s"})
            a.push_back(s);
        // lame takes the sample rate in kHz, so 44100 becomes "44.1" and 48000 becomes "48".
        a.push_back(S(QString::number(source.rate / 1000.0)));
        // With ENCODE_NOHEAD lame gets no header to read, so the bit width, signedness and byte
        // order must all be given here. 8-bit samples are unsigned and wider ones signed, as in
        // WAV.
        a.insert(a.end(), {"--bitwidth", std::to_string(bits),
                           bits == 8 ? "--unsigned" : "--signed", "--little-endian"});
        // Only mono sources get "-m m"; any other channel count is left to lame's default.
        if (source.channels == 1)
            a.insert(a.end(), {"-m", "m"});
    }
    for (const QString& q : QualityArguments(format, quality))
        a.push_back(S(q));
    switch (format) {
    case FormatMp3:
        a.insert(a.end(), {"--tt", S(tags.Title), "--ta", S(tags.Artist), "--tl", S(tags.Album),
                           "--ty", S(tags.Year), "--tg", S(tags.Genre), "--tn", S(tags.Track),
                           "--add-id3v2", "--ignore-tag-errors", "-", out});
        break;
    case FormatOgg:
        a.insert(a.end(),
                 {"-Q", "-t", S(tags.Title), "-a", S(tags.Artist), "-l", S(tags.Album), "-d",
                  S(tags.Year), "-G", S(tags.Genre), "-N", S(tags.Track), "-o", out, "-"});
        break;
    case FormatFlac:
        // Each flac tag is a NAME=value pair after "-T"; "-f" overwrites an existing file, "-s"
        // keeps flac silent and "-" reads stdin.
        a.insert(a.end(), {"-T", "TITLE=" + S(tags.Title), "-T", "ARTIST=" + S(tags.Artist), "-T",
                           "ALBUM=" + S(tags.Album), "-T", "DATE=" + S(tags.Year), "-T",
                           "GENRE=" + S(tags.Genre), "-T", "TRACKNUMBER=" + S(tags.Track), "-f",
                           "-s", "-", "-o", out});
        break;
    // Any other format gets only the program and the quality arguments, with no tag or output
    // options.
    default:
        break;
    }
    return c;
}

QString CommandText(const std::vector<std::string>& argv) {
    QStringList parts;
    for (const std::string& s : argv) {
        QString q = QString::fromStdString(s);
        // Empty arguments and those containing a space or a double quote are wrapped in quotes,
        // with inner quotes backslash-escaped: He said "hi" becomes "He said \"hi\"". Other
        // whitespace is left unquoted.
        if (q.isEmpty() || q.contains(QLatin1Char(' ')) || q.contains(QLatin1Char('"')))
            q = QLatin1Char('"') + q.replace(QLatin1Char('"'), QStringLiteral("\\\"")) +
                QLatin1Char('"');
        parts << q;
    }
    return parts.join(QLatin1Char(' '));
}
