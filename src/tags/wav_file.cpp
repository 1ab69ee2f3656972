/*
 * Reads the fixed 40-byte start of a RIFF WAVE header into public fields and derives the duration
 * from them. ReadTag opens the file and hands it to ReadFrom. Both reset every field first, so a
 * failed or invalid read leaves the defaults. Format and ChannelMode only name stored values.
 */
#include "tags/wav_file.h"

#include <cstring>

QString TWAVfile::Format() const {
    switch (FormatID) {
    case 1:
        return QStringLiteral("Windows PCM");
    case 2:
        return QStringLiteral("Microsoft ADPCM");
    case 6:
        return QStringLiteral("A-LAW");
    case 7:
        return QStringLiteral("MU-LAW");
    case 17:
        return QStringLiteral("DVI/IMA ADPCM");
    case 85:
        return QStringLiteral("MPEG Layer III");
    default:
        return {};
    }
}

QString TWAVfile::ChannelMode() const {
    switch (ChannelNumber) {
    case 0:
        return QStringLiteral("Unknown");
    case 1:
        return QStringLiteral("Mono");
    case 2:
        return QStringLiteral("Stereo");
    default:
        return {};
    }
}

// With a fact count, 441000 samples at 44100 Hz give 10 s. Without one, FileSize 176444,
// HeaderSize 44 and 176400 bytes per second give 1 s. A nonzero count with a zero sample rate
// gives 0.
double TWAVfile::Duration() const {
    if (!Valid)
        return 0;
    if (SampleNumber > 0 && SampleRate > 0)
        return double(SampleNumber) / SampleRate;
    if (SampleNumber == 0 && BytesPerSecond != 0)
        return double(FileSize - HeaderSize) / BytesPerSecond;
    return 0;
}

// Assigning a default-constructed object returns every field to its initializer.
void TWAVfile::ResetData() {
    *this = TWAVfile();
}

bool TWAVfile::ReadTag(const QString& fileName) {
    ResetData();
    const TFileSource file(fileName);
    // This returns false when the file cannot be opened or its first 40 bytes cannot be read.
    return file.IsOpen() && ReadFrom(file);
}

bool TWAVfile::ReadFrom(const TByteSource& source) {
    ResetData();
    uint8_t h[40];
    if (!source.ReadAt(0, h, sizeof h))
        return false;
    // "data" at offset 36 means a 16-byte format chunk followed directly by the data chunk, so
    // there is no fact chunk to look for.
    const bool dataAt36 = std::memcmp(h + 36, "data", 4) == 0;
    const int64_t fmtSize = ReadLE32(h + 16);
    uint8_t fact[4];
    // The sample count of a "fact" chunk right after the format chunk; a count
    // that lies beyond the file is taken as absent.
    const uint32_t sampleNumber =
        !dataAt36 && source.ReadAt(fmtSize + 28, fact, 4) ? ReadLE32(fact) : 0;
    const uint16_t channels = ReadLE16(h + 22);
    Valid = std::memcmp(h, "RIFF", 4) == 0 && std::memcmp(h + 8, "WAVE", 4) == 0 &&
            std::memcmp(h + 12, "fmt ", 4) == 0 && (channels == 1 || channels == 2);
    // A file that fails these checks, or has other than 1 or 2 channels, still returns true with
    // Valid false. The read worked; the file is just not usable.
    if (!Valid)
        return true;
    SampleNumber = sampleNumber;
    FormatID = ReadLE16(h + 20);
    ChannelNumber = channels;
    SampleRate = ReadLE32(h + 24);
    BytesPerSecond = ReadLE32(h + 28);
    BlockAlign = ReadLE16(h + 32);
    BitsPerSample = ReadLE16(h + 34);
    // HeaderSize is 12 + 8 + fmtSize + 12 for the fact chunk + 8 for the data chunk header. With
    // fmtSize 18 that gives 58.
    HeaderSize = dataAt36 ? 44 : int64_t(fmtSize & 0xFFFF) + 40;
    // The RIFF size field counts the bytes after its own first 8.
    FileSize = int64_t(ReadLE32(h + 4)) + 8;
    // Capping the header at the file size keeps FileSize − HeaderSize in Duration from going
    // negative.
    HeaderSize = std::min(HeaderSize, FileSize);
    return true;
}
