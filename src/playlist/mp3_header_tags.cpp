/*
 * Reads the tags and length of an MPEG audio file straight from its bytes, and returns nullopt for
 * any layout it cannot be sure to render as the decoder would. ReadMp3HeaderTags reads the first
 * 16 KiB and parses an ID3v2.3 or 2.4 tag through ReadId3v2 into a frame map. It then measures the
 * audio after the tag with Mp3SecondsFromHeaders and checks the last 160 bytes for ID3v1 and APE
 * tags. FromId3v2 or FromId3v1 turns the chosen tag into field texts using the genre table and the
 * year and track rules.
 */
#include "playlist/mp3_header_tags.h"

#include "app/media_catalogue.h"
#include "audio/mp3_header_length.h"

#include <QFile>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The bytes read after the ID3v2 tag: enough for the run of frames that
// shows MPEG audio and for the info frame.
constexpr size_t kAudioHead = 12 * 1024;
// The first read: most tags and the audio head fit in it.
constexpr size_t kFirstRead = 16 * 1024;

// The genre names the decoder's ID3 reader gives to numbers 0..191.
constexpr std::array<const char*, 192> kGenres = {
    "Blues",
    "Classic Rock",
    "Country",
    "Dance",
    "Disco",
    "Funk",
    "Grunge",
    "Hip-Hop",
    "Jazz",
    "Metal",
    "New Age",
    "Oldies",
    "Other",
    "Pop",
    "R&B",
    "Rap",
    "Reggae",
    "Rock",
    "Techno",
    "Industrial",
    "Alternative",
    "Ska",
    "Death Metal",
    "Pranks",
    "Soundtrack",
    "Euro-Techno",
    "Ambient",
    "Trip-Hop",
    "Vocal",
    "Jazz+Funk",
    "Fusion",
    "Trance",
    "Classical",
    "Instrumental",
    "Acid",
    "House",
    "Game",
    "Sound Clip",
    "Gospel",
    "Noise",
    "AlternRock",
    "Bass",
    "Soul",
    "Punk",
    "Space",
    "Meditative",
    "Instrumental Pop",
    "Instrumental Rock",
    "Ethnic",
    "Gothic",
    "Darkwave",
    "Techno-Industrial",
    "Electronic",
    "Pop-Folk",
    "Eurodance",
    "Dream",
    "Southern Rock",
    "Comedy",
    "Cult",
    "Gangsta",
    "Top 40",
    "Christian Rap",
    "Pop/Funk",
    "Jungle",
    "Native American",
    "Cabaret",
    "New Wave",
    "Psychedelic",
    "Rave",
    "Showtunes",
    "Trailer",
    "Lo-Fi",
    "Tribal",
    "Acid Punk",
    "Acid Jazz",
    "Polka",
    "Retro",
    "Musical",
    "Rock & Roll",
    "Hard Rock",
    "Folk",
    "Folk-Rock",
    "National Folk",
    "Swing",
    "Fast Fusion",
    "Bebop",
    "Latin",
    "Revival",
    "Celtic",
    "Bluegrass",
    "Avantgarde",
    "Gothic Rock",
    "Progressive Rock",
    "Psychedelic Rock",
    "Symphonic Rock",
    "Slow Rock",
    "Big Band",
    "Chorus",
    "Easy Listening",
    "Acoustic",
    "Humour",
    "Speech",
    "Chanson",
    "Opera",
    "Chamber Music",
    "Sonata",
    "Symphony",
    "Booty Bass",
    "Primus",
    "Porn Groove",
    "Satire",
    "Slow Jam",
    "Club",
    "Tango",
    "Samba",
    "Folklore",
    "Ballad",
    "Power Ballad",
    "Rhythmic Soul",
    "Freestyle",
    "Duet",
    "Punk Rock",
    "Drum Solo",
    "A Cappella",
    "Euro-House",
    "Dance Hall",
    "Goa",
    "Drum & Bass",
    "Club-House",
    "Hardcore Techno",
    "Terror",
    "Indie",
    "BritPop",
    "Negerpunk",
    "Polsk Punk",
    "Beat",
    "Christian Gangsta Rap",
    "Heavy Metal",
    "Black Metal",
    "Crossover",
    "Contemporary Christian",
    "Christian Rock",
    "Merengue",
    "Salsa",
    "Thrash Metal",
    "Anime",
    "Jpop",
    "Synthpop",
    "Abstract",
    "Art Rock",
    "Baroque",
    "Bhangra",
    "Big Beat",
    "Breakbeat",
    "Chillout",
    "Downtempo",
    "Dub",
    "EBM",
    "Eclectic",
    "Electro",
    "Electroclash",
    "Emo",
    "Experimental",
    "Garage",
    "Global",
    "IDM",
    "Illbient",
    "Industro-Goth",
    "Jam Band",
    "Krautrock",
    "Leftfield",
    "Lounge",
    "Math Rock",
    "New Romantic",
    "Nu-Breakz",
    "Post-Punk",
    "Post-Rock",
    "Psytrance",
    "Shoegaze",
    "Space Rock",
    "Trop Rock",
    "World Music",
    "Neoclassical",
    "Audiobook",
    "Audio Theatre",
    "Neue Deutsche Welle",
    "Podcast",
    "Indie Rock",
    "G-Funk",
    "Dubstep",
    "Garage Rock",
    "Psybient",
};

// Owns a read-only descriptor and the size from fstat. A failed open or stat, or a file that is
// not regular, leaves the size at 0, so Ok fails and Read returns nothing.
class TFileReader {
public:
    explicit TFileReader(const QString& name)
        : m_fd(::open(QFile::encodeName(name).constData(), O_RDONLY | O_CLOEXEC)) {
        struct stat st {};
        if (m_fd >= 0 && ::fstat(m_fd, &st) == 0 && S_ISREG(st.st_mode))
            m_size = uint64_t(st.st_size);
        else
            m_size = 0;
    }
    ~TFileReader() {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    TFileReader(const TFileReader&) = delete;
    TFileReader& operator=(const TFileReader&) = delete;

    bool Ok() const { return m_fd >= 0 && m_size > 0; }
    uint64_t Size() const { return m_size; }
    // Up to `n` bytes at `offset` (fewer at the end of the file).
    std::vector<uint8_t> Read(uint64_t offset, size_t n) const {
        std::vector<uint8_t> out;
        if (offset >= m_size)
            return out;
        out.resize(size_t(std::min<uint64_t>(n, m_size - offset)));
        size_t got = 0;
        // Loops because pread may return fewer bytes than asked. An error or end of file stops the
        // loop and the result shrinks to what arrived, so callers must check its length.
        while (got < out.size()) {
            const ssize_t r =
                ::pread(m_fd, out.data() + got, out.size() - got, off_t(offset + got));
            if (r <= 0)
                break;
            got += size_t(r);
        }
        out.resize(got);
        return out;
    }

private:
    int m_fd;
    uint64_t m_size = 0;
};

uint32_t Be32(const uint8_t* p) {
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}

// Sync-safe integers in ID3v2 keep the top bit of every byte clear. A set bit means the field is
// not one.
bool SyncSafe(const uint8_t* p) {
    return ((p[0] | p[1] | p[2] | p[3]) & 0x80) == 0;
}

// Seven bits per byte: bytes 00 00 02 01 give 2·128 + 1 = 257.
uint32_t SyncSafe32(const uint8_t* p) {
    return (uint32_t(p[0]) << 21) | (uint32_t(p[1]) << 14) | (uint32_t(p[2]) << 7) | p[3];
}

bool AllZero(const uint8_t* p, size_t n) {
    for (size_t i = 0; i < n; ++i)
        if (p[i] != 0)
            return false;
    return true;
}

// The first text of an ID3v2 text field as UTF-8, read as the decoder reads
// it; nullopt for what it might read otherwise (unknown encodings, a bad
// byte-order mark, broken UTF-16) and for fields holding several texts.
std::optional<std::string> DecodeText(uint8_t encoding, const uint8_t* p, size_t n) {
    if (encoding == 0 || encoding == 3) {
        // Latin-1 and UTF-8 texts stop at the first NUL. Anything other than zeros after it would
        // be a further text, so that case gives nullopt.
        const size_t end = size_t(std::find(p, p + n, uint8_t(0)) - p);
        if (end < n && !AllZero(p + end, n - end))
            return std::nullopt;
        if (encoding == 3)
            return std::string(reinterpret_cast<const char*>(p), end);
        return QString::fromLatin1(reinterpret_cast<const char*>(p), qsizetype(end)).toStdString();
    }
    if (encoding != 1 && encoding != 2)
        return std::nullopt;
    bool little = false;
    // Encoding 1 needs a byte-order mark, FF FE for little endian or FE FF for big. Encoding 2 is
    // read big endian with no mark.
    if (encoding == 1) {
        if (n < 2)
            return std::nullopt;
        if (p[0] == 0xFF && p[1] == 0xFE)
            little = true;
        else if (!(p[0] == 0xFE && p[1] == 0xFF))
            return std::nullopt;
        p += 2;
        n -= 2;
    }
    std::u16string units;
    size_t i = 0;
    // Collects 16-bit units up to a zero unit. A lone trailing odd byte is never read.
    for (; i + 1 < n; i += 2) {
        const char16_t u =
            little ? char16_t(p[i] | (p[i + 1] << 8)) : char16_t((p[i] << 8) | p[i + 1]);
        if (u == 0)
            break;
        units.push_back(u);
    }
    // After a zero unit, any nonzero byte in the rest counts as a further text.
    if (i + 1 < n && !AllZero(p + i, n - i))
        return std::nullopt;
    // Accepts surrogates only as high-then-low pairs. A lone or reversed surrogate rejects the
    // whole field.
    for (size_t k = 0; k < units.size(); ++k) {
        const char16_t u = units[k];
        if (QChar::isHighSurrogate(u) && k + 1 < units.size() &&
            QChar::isLowSurrogate(units[k + 1]))
            ++k;
        else if (QChar::isSurrogate(u))
            return std::nullopt;
    }
    return QString::fromStdU16String(units).toStdString();
}

// The keys the tag formatting looks up; a user-defined text frame (TXXX)
// named like one of them would take part, and is left to the decoder.
bool IsLookedUpKey(const std::string& key) {
    static const char* const keys[] = {
        "artist", "author", "performer",    "album_artist", "title", "album", "genre",
        "date",   "year",   "originaldate", "tyer",         "tdrc",  "track", "tracknumber"};
    // Lowercased first, so a TXXX described as "Artist" or "TRACK" also counts as looked up.
    const QString k = QString::fromStdString(key).toLower();
    for (const char* known : keys)
        if (k == QLatin1String(known))
            return true;
    return false;
}

bool FourDigits(const std::string& s) {
    return s.size() == 4 &&
           std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// "2003-05-01" and "2003-05-01T00:00:00" come out as "2003" (the tag formatting's rule).
std::string YearOf(std::string date) {
    // Cuts only when the first and fourth characters are digits and the fifth is not. "2003-05"
    // becomes "2003", while "20031" and "c.2003" stay as they are.
    if (date.size() > 4 && std::isdigit(static_cast<unsigned char>(date[0])) &&
        std::isdigit(static_cast<unsigned char>(date[3])) &&
        !std::isdigit(static_cast<unsigned char>(date[4])))
        date.resize(4);
    return date;
}

std::string TrackOf(std::string track) {
    // "3/12" becomes "3"; a text without a slash is kept whole.
    const size_t slash = track.find('/');
    if (slash != std::string::npos)
        track.resize(slash);
    return track;
}

struct TId3v2 {
    std::map<std::string, std::string> frames; // frame id → first text
    bool anyText = false;                      // the decoder would hold some field
};

// Reads the text frames of an ID3v2.3 or 2.4 tag. nullopt: not read alike.
std::optional<TId3v2> ReadId3v2(const TFileReader& file, const std::vector<uint8_t>& head,
                                size_t tagEnd) {
    // Bytes 3 and 5 of the 10-byte header are the major version and the tag flags.
    const int version = head[3];
    const uint8_t flags = head[5];
    // Unsynchronisation, an extended header, experimental: the decoder's business.
    if ((version != 3 && version != 4) || (flags & 0xE0) != 0)
        return std::nullopt;
    TId3v2 tag;
    size_t pos = 10;
    std::vector<uint8_t> spill;
    // Frames have 10-byte headers and run up to the end given by the tag size. Headers past the
    // first read are fetched from the file one at a time.
    while (pos + 10 <= tagEnd) {
        const uint8_t* h = nullptr;
        if (pos + 10 <= head.size()) {
            h = head.data() + pos;
        } else {
            spill = file.Read(pos, 10);
            if (spill.size() < 10)
                return std::nullopt;
            h = spill.data();
        }
        // A zero byte where a frame id would start marks the padding that fills the rest of the
        // tag.
        if (h[0] == 0)
            break; // padding
        for (int k = 0; k < 4; ++k)
            if (!((h[k] >= 'A' && h[k] <= 'Z') || (h[k] >= '0' && h[k] <= '9')))
                return std::nullopt;
        if (version == 4 && !SyncSafe(h + 4))
            return std::nullopt;
        // In version 4 frame sizes are sync-safe; in version 3 they are plain big-endian.
        const size_t size = version == 4 ? SyncSafe32(h + 4) : Be32(h + 4);
        const uint16_t frameFlags = uint16_t((h[8] << 8) | h[9]);
        // Rejecting a frame longer than what is left keeps pos within tagEnd and bounds the size
        // of the read below.
        if (size > tagEnd - pos - 10)
            return std::nullopt;
        const std::string id(reinterpret_cast<const char*>(h), 4);
        // Only non-empty frames whose id starts with "T" are decoded; every other frame is stepped
        // over by its size.
        if (id[0] == 'T' && size > 0) {
            // Compressed, encrypted, grouped or unsynchronised frames.
            if (frameFlags & (version == 3 ? 0x00E0 : 0x004F))
                return std::nullopt;
            std::vector<uint8_t> data;
            if (pos + 10 + size <= head.size())
                data.assign(head.begin() + long(pos + 10), head.begin() + long(pos + 10 + size));
            else
                data = file.Read(pos + 10, size);
            if (data.size() != size)
                return std::nullopt;
            if (id == "TXXX") {
                // Its description is a key of its own.
                const uint8_t enc = data[0];
                const size_t n = data.size() - 1;
                const uint8_t* p = data.data() + 1;
                size_t end = 0;
                // The description ends at the first NUL for one-byte encodings, or at the first
                // zero pair on even offsets for UTF-16. A TXXX frame adds nothing to frames but
                // sets anyText.
                if (enc == 0 || enc == 3) {
                    end = size_t(std::find(p, p + n, uint8_t(0)) - p);
                } else {
                    while (end + 1 < n && (p[end] | p[end + 1]) != 0)
                        end += 2;
                }
                const auto key = DecodeText(enc, p, end);
                if (!key || IsLookedUpKey(*key))
                    return std::nullopt;
                tag.anyText = true;
            } else {
                const auto text = DecodeText(data[0], data.data() + 1, data.size() - 1);
                if (!text || !tag.frames.emplace(id, *text).second)
                    return std::nullopt; // unreadable, or the same frame twice
                // A present but empty text still fills its frame slot but does not count toward
                // anyText.
                tag.anyText = tag.anyText || !text->empty();
            }
        }
        pos += 10 + size;
    }
    return tag;
}

// The decoder's genre rule: "(17)", "17" and "17 ..." name the genre.
std::optional<std::string> GenreOf(const std::string& text) {
    int genre = 0;
    // A text opening with a number in parentheses or a bare number names a genre; other texts pass
    // through. Example: "(17)" gives "Rock", "200" is past the table and stays "200", and "-1"
    // gives nullopt.
    if (std::sscanf(text.c_str(), "(%d)", &genre) != 1 &&
        std::sscanf(text.c_str(), "%d", &genre) != 1)
        return text;
    if (genre < 0)
        return std::nullopt;
    if (genre < int(kGenres.size()))
        return std::string(kGenres[size_t(genre)]);
    return text;
}

std::string Field(const TId3v2& tag, const char* id) {
    // A missing frame reads as an empty string, which callers treat the same as an empty text.
    const auto it = tag.frames.find(id);
    return it == tag.frames.end() ? std::string() : it->second;
}

std::optional<TMp3HeaderTags> FromId3v2(const TId3v2& tag) {
    TMp3HeaderTags t;
    // Artist: the lead performer, else the conductor, else the band.
    for (const char* id : {"TPE1", "TPE3", "TPE2"})
        if (const std::string v = Field(tag, id); !v.empty()) {
            t.artist = QString::fromStdString(v);
            break;
        }
    t.title = QString::fromStdString(Field(tag, "TIT2"));
    t.album = QString::fromStdString(Field(tag, "TALB"));
    if (const std::string g = Field(tag, "TCON"); !g.empty()) {
        const auto genre = GenreOf(g);
        if (!genre)
            return std::nullopt;
        t.genre = QString::fromStdString(*genre);
    }
    // The year: a four-digit TYER wins over a recording time, which wins
    // over any other TYER text.
    const std::string tyer = Field(tag, "TYER");
    // When both a recording time and a release time are present, the reader gives nullopt.
    const bool bothTimes = tag.frames.count("TDRC") && tag.frames.count("TDRL");
    if (bothTimes)
        return std::nullopt;
    // Example: TYER "2001" with TDRC "1999-02" gives "2001". TYER "c.2001" with TDRC "1999-02"
    // gives "1999" after YearOf. "c.2001" with no time frame stays as it is.
    std::string date = FourDigits(tyer) ? tyer : Field(tag, "TDRC");
    if (date.empty() && !FourDigits(tyer))
        date = Field(tag, "TDRL");
    if (date.empty())
        date = tyer;
    t.year = QString::fromStdString(YearOf(date));
    t.track = QString::fromStdString(TrackOf(Field(tag, "TRCK")));
    return t;
}

// One ID3v1 text: Latin-1 up to the first NUL, trailing blanks dropped.
QString Id3v1Text(const uint8_t* p, size_t n) {
    size_t end = size_t(std::find(p, p + n, uint8_t(0)) - p);
    while (end > 0 && p[end - 1] == ' ')
        --end;
    return QString::fromLatin1(reinterpret_cast<const char*>(p), qsizetype(end));
}

TMp3HeaderTags FromId3v1(const uint8_t* b) {
    TMp3HeaderTags t;
    // The 128-byte block is laid out as "TAG", then title, artist and album of 30 bytes each, a
    // 4-byte year, the comment, and the genre byte at 127.
    t.title = Id3v1Text(b + 3, 30);
    t.artist = Id3v1Text(b + 33, 30);
    t.album = Id3v1Text(b + 63, 30);
    t.year = QString::fromStdString(YearOf(Id3v1Text(b + 93, 4).toStdString()));
    // A zero byte 125 followed by a nonzero byte 126 holds a track number. A zero track leaves the
    // field empty.
    if (b[125] == 0 && b[126] != 0)
        t.track = QString::number(b[126]);
    // Genre bytes past the 192 names, such as 255, leave the genre empty.
    if (b[127] < kGenres.size())
        t.genre = QString::fromLatin1(kGenres[b[127]]);
    return t;
}

bool IsMpegAudioName(const QString& name) {
    const QString ext = ExtensionOf(name);
    return ext == QLatin1String(".mp3") || ext == QLatin1String(".mp2") ||
           ext == QLatin1String(".mp1");
}

} // namespace

std::optional<TMp3HeaderTags> ReadMp3HeaderTags(const QString& fileName) {
    if (!IsMpegAudioName(fileName))
        return std::nullopt;
    const TFileReader file(fileName);
    if (!file.Ok())
        return std::nullopt;
    const std::vector<uint8_t> head = file.Read(0, kFirstRead);
    size_t audioStart = 0;
    std::optional<TId3v2> v2;
    if (head.size() >= 10 && std::memcmp(head.data(), "ID3", 3) == 0) {
        if (!SyncSafe(head.data() + 6))
            return std::nullopt;
        // The tag size counts the bytes after the 10-byte header, and flag bit 0x10 adds a 10-byte
        // footer. Example: size bytes 00 00 02 01 with no footer put the audio at 10 + 257 = 267.
        audioStart = 10 + SyncSafe32(head.data() + 6) + ((head[5] & 0x10) != 0 ? 10 : 0);
        // A tag reaching the end of the file leaves no audio to measure.
        if (audioStart >= file.Size())
            return std::nullopt;
        // Frames are read only up to the end of the tag body, which excludes the footer.
        v2 = ReadId3v2(file, head, 10 + SyncSafe32(head.data() + 6));
        if (!v2)
            return std::nullopt;
    }
    // The audio: a second tag right after the first is the decoder's business.
    std::vector<uint8_t> audio;
    // Reuses the bytes already read when they cover the audio head or the whole file. Otherwise it
    // reads 12 KiB at audioStart.
    if (audioStart + kAudioHead <= head.size() || head.size() == file.Size())
        audio.assign(head.begin() + long(std::min(audioStart, head.size())), head.end());
    else
        audio = file.Read(audioStart, kAudioHead);
    if (audio.size() >= 3 && std::memcmp(audio.data(), "ID3", 3) == 0)
        return std::nullopt;
    const auto seconds =
        ka::Mp3SecondsFromHeaders(audio.data(), audio.size(), 0, file.Size() - audioStart);
    if (!seconds)
        return std::nullopt;

    // The end of the file: an APE tag is read by the decoder, an ID3v1 tag
    // only stands in for a missing ID3v2 text.
    const uint64_t tailAt = file.Size() >= 160 ? file.Size() - 160 : 0;
    // The last 160 bytes hold a 128-byte ID3v1 block plus the 32 bytes before it, where an APE
    // footer would sit.
    const std::vector<uint8_t> tail = file.Read(tailAt, 160);
    const bool hasV1 =
        tail.size() >= 128 && std::memcmp(tail.data() + tail.size() - 128, "TAG", 3) == 0;
    // Looks for an APE footer in the last 32 bytes and at the start of the tail, just ahead of an
    // ID3v1 block. Either one gives nullopt; a file shorter than 32 bytes skips both checks.
    for (size_t apeAt : {tail.size() - std::min<size_t>(tail.size(), 32), size_t(0)})
        if (tail.size() >= 32 && apeAt + 8 <= tail.size() &&
            std::memcmp(tail.data() + apeAt, "APETAGEX", 8) == 0)
            return std::nullopt;
    std::optional<TMp3HeaderTags> tags;
    // ID3v2 text comes first. An ID3v2 tag with no text is used alone, or gives nullopt beside
    // ID3v1. An ID3v1 tag alone is used. With no tag, the fields stay empty and only the length is
    // set.
    if (v2 && v2->anyText) {
        tags = FromId3v2(*v2);
    } else if (v2 && hasV1) {
        return std::nullopt; // whether the decoder counts this tag as empty is its own
    } else if (v2) {
        tags = FromId3v2(*v2);
    } else if (hasV1) {
        tags = FromId3v1(tail.data() + tail.size() - 128);
    } else {
        tags = TMp3HeaderTags();
    }
    if (!tags)
        return std::nullopt;
    tags->seconds = *seconds;
    return tags;
}
