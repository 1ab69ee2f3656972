/*
 * Builds the text of TagsRead by replacing each known five-character "%CODE" in the format with a
 * value looked up in the file's "key=value" fields. Keys match without regard to case; for each
 * code a list of candidate keys is tried in order, and year and track values are trimmed to their
 * first part.
 */
#include "audio/tag_format.h"

#include "audio/kaudio.h"
#include "audio/library.h"
#include "audio/tag_kinds.h"

#include <cctype>
#include <initializer_list>

namespace ka {

namespace {

// Equal only when both strings end together: "Title" matches "title", but "titles" does not.
bool SameKey(const std::string& a, const char* b) {
    size_t i = 0;
    for (; i < a.size() && b[i] != '\0'; ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return i == a.size() && b[i] == '\0';
}

// The order of the keys decides, not the order of the fields: for ARTI, an "author" field listed
// before an "artist" field still loses to "artist".
std::string Field(const std::vector<std::string>& fields, std::initializer_list<const char*> keys) {
    for (const char* key : keys) {
        for (const auto& f : fields) {
            const size_t eq = f.find('=');
            // A field with an empty value, such as "artist=", is passed over, so the next key gets
            // its turn.
            if (eq != std::string::npos && SameKey(f.substr(0, eq), key) && eq + 1 < f.size())
                return f.substr(eq + 1);
        }
    }
    return {};
}

std::string Year(std::string date) {
    // "2003-05-01" and "2003-05-01T00:00:00" come out as "2003".
    if (date.size() > 4 && std::isdigit(static_cast<unsigned char>(date[0])) &&
        std::isdigit(static_cast<unsigned char>(date[3])) &&
        !std::isdigit(static_cast<unsigned char>(date[4])))
        date.resize(4);
    return date;
}

// "3/12" gives "3"; a value without a slash is returned whole.
std::string Track(std::string track) {
    const size_t slash = track.find('/');
    if (slash != std::string::npos)
        track.resize(slash);
    return track;
}

} // namespace

std::string FormatTags(const std::string& format, const std::vector<std::string>& fields) {
    std::string out;
    for (size_t i = 0; i < format.size();) {
        // A code needs '%' and four more characters; a '%' closer to the end is copied as text.
        // The codes are case-sensitive.
        if (format[i] == '%' && i + 5 <= format.size()) {
            const std::string code = format.substr(i + 1, 4);
            std::string value;
            bool known = true;
            if (code == "ARTI")
                value = Field(fields, {"artist", "author", "performer", "album_artist"});
            else if (code == "TITL")
                value = Field(fields, {"title"});
            else if (code == "ALBM")
                value = Field(fields, {"album"});
            else if (code == "GNRE")
                value = Field(fields, {"genre"});
            else if (code == "YEAR")
                value = Year(Field(fields, {"date", "year", "originaldate", "TYER", "TDRC"}));
            else if (code == "TRCK")
                value = Track(Field(fields, {"track", "tracknumber"}));
            else if (code == "CMNT")
                value = Field(fields, {"comment", "description"});
            else
                known = false;
            if (known) {
                out += value;
                i += 5;
                continue;
            }
        }
        // An unknown code copies only the '%' and scanning goes on at the next character, so
        // "%%TITL" gives "%" followed by the title.
        out.push_back(format[i]);
        ++i;
    }
    return out;
}

std::string TagsRead(Handle h, const std::string& format) {
    std::vector<std::string> fields;
    auto ch = Library::instance().channel(h);
    // Without a channel for the handle, the fields stay empty: every known code becomes empty
    // text, and the rest of the format is kept.
    if (ch)
        ch->tags(TAG_FIELDS, &fields);
    return FormatTags(format, fields);
}

} // namespace ka
