/*
 * Reads and writes the converter's three indexes in the Options section of the ini file, replacing
 * out-of-range values with defaults. It also maps format, bit-length and quality indexes to
 * captions, file extensions, encoder flags, command-line arguments and program names. Each lookup
 * clamps its index before using it, so a bad index gets a default entry rather than reading past a
 * table.
 */
#include "library/converter/converter_settings.h"

#include "app/messages.h"
#include "app/settings.h"
#include "audio/kaudio.h"

namespace {
const QString kSection = QStringLiteral("Options");

// E.g. InRange(7, 4, 1) and InRange(-1, 4, 1) give 1, InRange(2, 4, 1) gives 2.
int InRange(int value, int count, int def) {
    return value >= 0 && value < count ? value : def;
}
} // namespace

TConverterSettings TConverterSettings::Read(const TIniFile& ini) {
    TConverterSettings s;
    // A missing key and an out-of-range value both end up at the default: 16 bits, the first
    // quality and the second format caption.
    s.InputBits = InRange(ini.ReadInteger(kSection, QStringLiteral("InputBits"), 1), 4, 1);
    s.Quality = InRange(ini.ReadInteger(kSection, QStringLiteral("Quality"), 0), 3, 0);
    s.Format = InRange(ini.ReadInteger(kSection, QStringLiteral("Format"), 1), 4, 1);
    return s;
}

// Values are written unchecked; Read clamps them on the way back in.
void TConverterSettings::Write(TIniFile& ini) const {
    ini.WriteInteger(kSection, QStringLiteral("InputBits"), InputBits);
    ini.WriteInteger(kSection, QStringLiteral("Quality"), Quality);
    ini.WriteInteger(kSection, QStringLiteral("Format"), Format);
}

QStringList FormatCaptions() {
    return {QStringLiteral("Wav"), QStringLiteral("Mp3"), QStringLiteral("Ogg"),
            QStringLiteral("Flac")};
}

QStringList BitLengthCaptions() {
    return {QStringLiteral("8 bits"), QStringLiteral("16 bits"), QStringLiteral("24 bits"),
            QStringLiteral("32 bits")};
}

QString FormatExtension(int format) {
    // E.g. 3 gives ".flac"; an out-of-range format gives ".mp3".
    return QLatin1Char('.') + FormatCaptions().value(format, QStringLiteral("Mp3")).toLower();
}

uint32_t BitLengthFlag(int row) {
    static const uint32_t flags[] = {ka::ENCODE_FP_8BIT, ka::ENCODE_FP_16BIT, ka::ENCODE_FP_24BIT,
                                     ka::ENCODE_FP_32BIT};
    // An out-of-range row picks index 1, the 16-bit flag.
    return flags[row >= 0 && row < 4 ? row : 1];
}

int BitLengthBits(int row) {
    // Row 0 gives 8 bits, row 2 gives 24, an out-of-range row gives 16.
    return 8 * ((row >= 0 && row < 4 ? row : 1) + 1);
}

QString QualityLabel(int format, int position) {
    static const char* const kLevels[] = {"SNormal", "SExtreme", "SInsane"};
    static const int kMp3[] = {192, 256, 320};
    static const int kOgg[] = {128, 192, 320};
    position = position >= 0 && position < 3 ? position : 0;
    QString label = Msg("SQuality") + QStringLiteral(" : ") + Msg(kLevels[position]);
    // Only MP3 and Ogg get a bitrate suffix; other formats show the level alone.
    if (format == FormatMp3)
        label += QStringLiteral(" (%1 kbps)").arg(kMp3[position]);
    else if (format == FormatOgg)
        label += QStringLiteral(" (%1 kbps)").arg(kOgg[position]);
    return label;
}

QStringList QualityArguments(int format, int position) {
    position = position >= 0 && position < 3 ? position : 0;
    // E.g. Ogg at position 1 gives "-q 6"; formats without a case get no arguments.
    switch (format) {
    case FormatMp3: {
        static const char* const presets[] = {"standard", "extreme", "insane"};
        return {QStringLiteral("--alt-preset"), QString::fromLatin1(presets[position])};
    }
    case FormatOgg: {
        static const char* const q[] = {"4", "6", "9"};
        return {QStringLiteral("-q"), QString::fromLatin1(q[position])};
    }
    case FormatFlac: {
        static const char* const level[] = {"-2", "-5", "-7"};
        return {QString::fromLatin1(level[position])};
    }
    default:
        return {};
    }
}

// The default case returns empty, which MissingEncoder reads as nothing to install.
QString EncoderProgram(int format) {
    switch (format) {
    case FormatMp3:
        return QStringLiteral("lame");
    case FormatOgg:
        return QStringLiteral("oggenc");
    case FormatFlac:
        return QStringLiteral("flac");
    default:
        return {};
    }
}

QString EncoderPackage(const QString& program) {
    // Used for the install hint: oggenc comes in vorbis-tools, other programs share their
    // package's name.
    return program == QLatin1String("oggenc") ? QStringLiteral("vorbis-tools") : program;
}
