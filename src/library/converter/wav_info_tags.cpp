/*
 * Adds the source's non-empty tags to a finished WAV file as a RIFF LIST/INFO chunk appended at
 * the end, then rewrites the RIFF size at offset 4 so that it covers the new chunk.
 */
#include "library/converter/wav_info_tags.h"

#include <QFile>
#include <QtEndian>

namespace {
void PutU32(QByteArray& b, uint32_t v) {
    char le[4];
    qToLittleEndian(v, le);
    b.append(le, 4);
}
} // namespace

bool AppendWavInfoTags(const QString& path, const TSourceTags& tags) {
    // Each entry holds a four-letter INFO id and a reference to the matching tag.
    const struct {
        const char* id;
        const QString& value;
    } fields[] = {{"INAM", tags.Title}, {"IART", tags.Artist}, {"IPRD", tags.Album},
                  {"ICRD", tags.Year},  {"IGNR", tags.Genre},  {"ITRK", tags.Track}};
    QByteArray info("INFO");
    for (const auto& f : fields) {
        if (f.value.isEmpty())
            continue;
        // Each value is UTF-8 plus a terminating NUL, and the size field counts the NUL but not
        // the pad: "Song" gives a size of 5 and takes 6 bytes.
        const QByteArray text = f.value.toUtf8() + '\0';
        info.append(f.id, 4);
        PutU32(info, uint32_t(text.size()));
        info.append(text);
        if (text.size() % 2)
            info.append('\0'); // chunks are padded to even sizes
    }
    // Only the "INFO" id is present, so there are no tags: the file is left untouched and the call
    // counts as a success.
    if (info.size() == 4)
        return true;
    QFile file(path);
    // Files shorter than the 44-byte canonical WAV header are refused.
    if (!file.open(QIODevice::ReadWrite) || file.size() < 44)
        return false;
    QByteArray chunk("LIST");
    // The LIST size counts "INFO" and its subchunks but not LIST's own 8-byte id and size field.
    PutU32(chunk, uint32_t(info.size()));
    chunk.append(info);
    qint64 end = file.size();
    // The pad byte goes in front of the chunk, so the chunk itself starts on an even offset.
    if (end % 2) { // the data chunk ended on an odd byte: its pad byte first
        chunk.prepend('\0');
    }
    // RIFF sizes are 32-bit, so growth past 4 GiB is refused before anything is written.
    if (end + chunk.size() > 0xFFFFFFFFll || !file.seek(end) || file.write(chunk) != chunk.size())
        return false;
    QByteArray riff;
    // The RIFF size is the new file length minus 8, the "RIFF" id and the size field itself.
    PutU32(riff, uint32_t(end + chunk.size() - 8));
    return file.seek(4) && file.write(riff) == 4;
}
