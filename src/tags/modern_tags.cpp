/*
 * Maps file extensions to the tag model of formats handled through TagLib, and reads or writes
 * seven text fields through TagLib's unified property map. Reading also gathers stream properties,
 * the Vorbis vendor string and whether any picture exists. Writing and removal pass
 * ChangeTagLibFile a callback that edits the opened TagLib::File. Both first reject extensions
 * ModernTagKind does not know.
 */
#include "tags/modern_tags.h"

#include "tags/taglib_file.h"

#include <taglib/flacfile.h>
#include <taglib/mp4file.h>
#include <taglib/opusfile.h>
#include <taglib/speexfile.h>
#include <taglib/tfile.h>
#include <taglib/tpropertymap.h>
#include <taglib/xiphcomment.h>

namespace {

// Property names (TagLib's unified keys) of the editable fields.
struct FieldKey {
    const char* key;
    QString TModernTags::*field;
};
// Each property key is tied to its TModernTags member by pointer-to-member, so the read and write
// loops share this one table; a new field needs only a row here.
constexpr FieldKey kFields[] = {
    {"TITLE", &TModernTags::title},     {"ARTIST", &TModernTags::artist},
    {"ALBUM", &TModernTags::album},     {"GENRE", &TModernTags::genre},
    {"DATE", &TModernTags::year},       {"TRACKNUMBER", &TModernTags::track},
    {"COMMENT", &TModernTags::comment},
};

// A FLAC file keeps its Vorbis comment apart from tag(), so it is asked for directly, with false
// so none is created. For Ogg formats tag() itself is the XiphComment; otherwise the result is
// null.
TagLib::Ogg::XiphComment* XiphOf(TagLib::File& file) {
    if (auto* flac = dynamic_cast<TagLib::FLAC::File*>(&file))
        return flac->xiphComment(false);
    return dynamic_cast<TagLib::Ogg::XiphComment*>(file.tag());
}

// Checks FLAC picture blocks, then pictures inside a Vorbis comment, then an MP4 "covr" item.
bool HasPicture(TagLib::File& file) {
    if (auto* flac = dynamic_cast<TagLib::FLAC::File*>(&file))
        if (!flac->pictureList().isEmpty())
            return true;
    if (auto* xiph = XiphOf(file))
        if (!xiph->pictureList().isEmpty())
            return true;
    if (auto* mp4 = dynamic_cast<TagLib::MP4::File*>(&file))
        return mp4->tag() && mp4->tag()->contains("covr");
    return false;
}

} // namespace

TModernKind ModernTagKind(const QString& ext) {
    // Lowercased and stripped of one leading dot, so ".FLAC" and "flac" both give Vorbis.
    QString e = ext.toLower();
    if (e.startsWith(u'.'))
        e.remove(0, 1);
    if (e == u"flac" || e == u"opus" || e == u"spx")
        return TModernKind::Vorbis;
    if (e == u"m4a" || e == u"mp4" || e == u"m4b" || e == u"m4p")
        return TModernKind::Mp4;
    if (e == u"ape" || e == u"wv" || e == u"mpc" || e == u"mpp" || e == u"mp+")
        return TModernKind::Ape;
    if (e == u"aiff" || e == u"aif" || e == u"aifc")
        return TModernKind::Aiff;
    return TModernKind::None;
}

std::optional<TModernTags> ReadModernTags(const QString& fileName) {
    if (ModernTagKind(fileName.mid(fileName.lastIndexOf(u'.'))) == TModernKind::None)
        return std::nullopt;
    std::unique_ptr<TagLib::File> file = OpenTagLibFile(fileName, true);
    if (!file)
        return std::nullopt;
    TModernTags t;
    const TagLib::PropertyMap props = file->properties();
    for (const FieldKey& f : kFields) {
        const auto it = props.find(f.key);
        // Only the first value of a multi-valued property is taken, and empty value lists are
        // skipped.
        if (it != props.end() && !it->second.isEmpty())
            t.*f.field = FromTag(it->second.front());
    }
    // "3/12" keeps only the track's own number.
    const qsizetype slash = t.track.indexOf(u'/');
    if (slash >= 0)
        t.track.truncate(slash);
    // Without audio properties the stream facts stay 0.
    if (const TagLib::AudioProperties* a = file->audioProperties()) {
        t.lengthMs = a->lengthInMilliseconds();
        t.bitrate = a->bitrate();
        t.sampleRate = a->sampleRate();
        t.channels = a->channels();
    }
    if (auto* xiph = XiphOf(*file))
        t.vendor = FromTag(xiph->vendorID());
    t.hasPicture = HasPicture(*file);
    return t;
}

bool WriteModernTags(const QString& fileName, const TModernTags& tags) {
    if (ModernTagKind(fileName.mid(fileName.lastIndexOf(u'.'))) == TModernKind::None)
        return false;
    return ChangeTagLibFile(fileName, [&](TagLib::File& file) {
        TagLib::PropertyMap props = file.properties();
        for (const FieldKey& f : kFields) {
            // A blank value erases the key instead of writing it empty. replace leaves a single
            // value, dropping any further values of that key.
            const QString value = (tags.*f.field).trimmed();
            if (value.isEmpty())
                props.erase(f.key);
            else
                props.replace(f.key, TagLib::StringList(ToTag(value)));
        }
        // The whole map read above goes back, so keys outside kFields pass through unchanged.
        file.setProperties(props);
        return true;
    });
}

bool RemoveModernTags(const QString& fileName) {
    if (ModernTagKind(fileName.mid(fileName.lastIndexOf(u'.'))) == TModernKind::None)
        return false;
    return ChangeTagLibFile(fileName, [](TagLib::File& file) {
        // What TagLib cannot map to text (pictures, private frames) stays.
        file.setProperties(TagLib::PropertyMap());
        return true;
    });
}
