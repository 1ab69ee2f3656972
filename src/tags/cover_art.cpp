/*
 * Finds a cover picture for an audio file and writes one into its tags. ReadEmbeddedPicture opens
 * the file through TagLib and tries the tag kinds its file type carries. FindCover falls back to a
 * picture file in the same folder. Both pass the bytes through Make, which guesses a missing mime
 * type from the picture's first bytes. WriteEmbeddedPicture edits the file in a callback given to
 * ChangeTagLibFile, removing the format's existing pictures before adding the new one.
 */
#include "tags/cover_art.h"

#include "tags/taglib_file.h"

#include <taglib/aifffile.h>
#include <taglib/apefile.h>
#include <taglib/apetag.h>
#include <taglib/asffile.h>
#include <taglib/attachedpictureframe.h>
#include <taglib/flacfile.h>
#include <taglib/id3v2tag.h>
#include <taglib/mp4file.h>
#include <taglib/mpegfile.h>
#include <taglib/xiphcomment.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

QByteArray Bytes(const TagLib::ByteVector& v) {
    return QByteArray(v.data(), int(v.size()));
}

TagLib::ByteVector Vector(const QByteArray& b) {
    return TagLib::ByteVector(b.constData(), unsigned(b.size()));
}

// Recognizes JPEG, PNG, GIF and BMP by their leading signature bytes; anything else gives an empty
// mime.
QString SniffMime(const QByteArray& data) {
    if (data.startsWith("\xFF\xD8"))
        return QStringLiteral("image/jpeg");
    if (data.startsWith("\x89PNG"))
        return QStringLiteral("image/png");
    if (data.startsWith("GIF8"))
        return QStringLiteral("image/gif");
    if (data.startsWith("BM"))
        return QStringLiteral("image/bmp");
    return {};
}

TCoverPicture Make(const QByteArray& data, QString mime) {
    TCoverPicture p;
    p.data = data;
    // A mime type given by the tag wins; only an empty one is guessed.
    p.mime = mime.isEmpty() ? SniffMime(data) : std::move(mime);
    return p;
}

TCoverPicture FromFlacList(const TagLib::List<TagLib::FLAC::Picture*>& list) {
    const TagLib::FLAC::Picture* chosen = nullptr;
    // The first picture is kept until a front cover turns up. For a list of back, front, front,
    // the first front cover is returned.
    for (const TagLib::FLAC::Picture* p : list)
        if (!chosen || p->type() == TagLib::FLAC::Picture::FrontCover) {
            chosen = p;
            if (p->type() == TagLib::FLAC::Picture::FrontCover)
                break;
        }
    return chosen ? Make(Bytes(chosen->data()), FromTag(chosen->mimeType())) : TCoverPicture{};
}

TCoverPicture FromId3(TagLib::ID3v2::Tag* tag) {
    if (!tag)
        return {};
    const TagLib::ID3v2::AttachedPictureFrame* chosen = nullptr;
    // Only APIC frames that really are attached-picture frames count, and the choice follows the
    // same front-cover-first rule as the FLAC list.
    for (TagLib::ID3v2::Frame* f : tag->frameList("APIC"))
        if (auto* a = dynamic_cast<TagLib::ID3v2::AttachedPictureFrame*>(f))
            if (!chosen || a->type() == TagLib::ID3v2::AttachedPictureFrame::FrontCover) {
                chosen = a;
                if (a->type() == TagLib::ID3v2::AttachedPictureFrame::FrontCover)
                    break;
            }
    return chosen ? Make(Bytes(chosen->picture()), FromTag(chosen->mimeType())) : TCoverPicture{};
}

TagLib::Ogg::XiphComment* XiphOf(TagLib::File& file) {
    // For FLAC, false asks for the Vorbis comment only if it already exists; other files give one
    // only when their main tag is a Vorbis comment.
    if (auto* flac = dynamic_cast<TagLib::FLAC::File*>(&file))
        return flac->xiphComment(false);
    return dynamic_cast<TagLib::Ogg::XiphComment*>(file.tag());
}

TagLib::FLAC::Picture* NewFlacPicture(const QByteArray& data, const QString& mime) {
    auto* p = new TagLib::FLAC::Picture;
    p->setType(TagLib::FLAC::Picture::FrontCover);
    p->setMimeType(ToTag(mime));
    p->setData(Vector(data));
    return p;
}

} // namespace

TCoverPicture ReadEmbeddedPicture(const QString& fileName) {
    std::unique_ptr<TagLib::File> file = OpenTagLibFile(fileName, false);
    if (!file)
        return {};
    // An empty result here does not end the search; the pictures inside the Vorbis comment are
    // tried next.
    if (auto* flac = dynamic_cast<TagLib::FLAC::File*>(file.get())) {
        TCoverPicture p = FromFlacList(flac->pictureList());
        if (!p.empty())
            return p;
    }
    if (TagLib::Ogg::XiphComment* xiph = XiphOf(*file)) {
        TCoverPicture p = FromFlacList(xiph->pictureList());
        if (!p.empty())
            return p;
    }
    if (auto* mpeg = dynamic_cast<TagLib::MPEG::File*>(file.get()))
        return FromId3(mpeg->ID3v2Tag(false));
    if (auto* aiff = dynamic_cast<TagLib::RIFF::AIFF::File*>(file.get()))
        return FromId3(aiff->tag());
    if (auto* mp4 = dynamic_cast<TagLib::MP4::File*>(file.get())) {
        if (mp4->tag() && mp4->tag()->contains("covr")) {
            const TagLib::MP4::CoverArtList list = mp4->tag()->item("covr").toCoverArtList();
            if (!list.isEmpty()) {
                // Only the first cover is used. A format other than PNG or JPEG gets an empty
                // mime, which Make then guesses from the bytes.
                const TagLib::MP4::CoverArt& c = list.front();
                const char* mime = c.format() == TagLib::MP4::CoverArt::PNG    ? "image/png"
                                   : c.format() == TagLib::MP4::CoverArt::JPEG ? "image/jpeg"
                                                                               : "";
                return Make(Bytes(c.data()), QString::fromLatin1(mime));
            }
        }
        return {};
    }
    if (auto* asf = dynamic_cast<TagLib::ASF::File*>(file.get())) {
        TagLib::ASF::Tag* tag = asf->tag();
        if (tag && tag->contains("WM/Picture")) {
            const TagLib::ASF::AttributeList list = tag->attribute("WM/Picture");
            for (const TagLib::ASF::Attribute& a : list) {
                const TagLib::ASF::Picture pic = a.toPicture();
                // The first attribute that decodes to a valid picture wins, whatever its picture
                // type.
                if (pic.isValid())
                    return Make(Bytes(pic.picture()), FromTag(pic.mimeType()));
            }
        }
        return {};
    }
    if (auto* ape = dynamic_cast<TagLib::APE::File*>(file.get())) {
        TagLib::APE::Tag* tag = ape->APETag(false);
        if (tag && tag->itemListMap().contains("COVER ART (FRONT)")) {
            // "<file name>\0<picture bytes>"
            const TagLib::ByteVector v = tag->itemListMap()["COVER ART (FRONT)"].binaryData();
            // A value without a zero byte holds no picture and yields no cover.
            const int zero = v.find(TagLib::ByteVector(1, '\0'));
            if (zero >= 0)
                return Make(Bytes(v.mid(unsigned(zero) + 1)), {});
        }
    }
    return {};
}

QString FolderPictureFor(const QString& fileName) {
    const QDir dir = QFileInfo(fileName).absoluteDir();
    const QStringList files = dir.entryList(QDir::Files | QDir::Readable);
    // cover.jpg is preferred over folder.jpg whatever order the directory lists them in, and both
    // names match in any case.
    for (const char* wanted : {"cover.jpg", "folder.jpg"})
        for (const QString& f : files)
            if (f.compare(QLatin1String(wanted), Qt::CaseInsensitive) == 0)
                return dir.filePath(f);
    for (const QString& f : files) {
        const QString lower = f.toLower();
        // Failing those, the first file whose name starts with front. and ends in an image suffix
        // is taken, for example FRONT.JPG.
        if (lower.startsWith(QLatin1String("front.")) &&
            (lower.endsWith(QLatin1String(".jpg")) || lower.endsWith(QLatin1String(".jpeg")) ||
             lower.endsWith(QLatin1String(".png")) || lower.endsWith(QLatin1String(".gif")) ||
             lower.endsWith(QLatin1String(".bmp"))))
            return dir.filePath(f);
    }
    return {};
}

TCoverPicture FindCover(const QString& fileName) {
    TCoverPicture p = ReadEmbeddedPicture(fileName);
    if (!p.empty())
        return p;
    const QString beside = FolderPictureFor(fileName);
    if (beside.isEmpty())
        return {};
    QFile f(beside);
    // A picture file of more than 64 MB is no cover.
    if (f.size() > (64 << 20) || !f.open(QIODevice::ReadOnly))
        return {};
    p = Make(f.readAll(), {});
    // source is set only here, telling callers the picture came from a separate file.
    p.source = beside;
    return p;
}

bool CanEmbedPicture(const QString& fileName) {
    // The extension is lowercased, so MP3 and mp3 both count; only the name is tested, not the
    // content.
    const QString ext = QFileInfo(fileName).suffix().toLower();
    static const QStringList kinds = {"flac", "ogg", "opus", "spx",  "m4a", "mp4", "m4b",
                                      "mp3",  "wma", "asf",  "aiff", "aif", "aifc"};
    return kinds.contains(ext);
}

bool WriteEmbeddedPicture(const QString& fileName, const QByteArray& data, const QString& mimeIn) {
    if (!CanEmbedPicture(fileName))
        return false;
    // The mime is worked out once here and used by every format below; with empty data pictures
    // are only removed, so it goes unused.
    const QString mime = mimeIn.isEmpty() ? SniffMime(data) : mimeIn;
    return ChangeTagLibFile(fileName, [&](TagLib::File& file) {
        if (auto* flac = dynamic_cast<TagLib::FLAC::File*>(&file)) {
            // Removing first and adding at most one picture leaves a single front cover, or none
            // when data is empty.
            flac->removePictures();
            if (!data.isEmpty())
                flac->addPicture(NewFlacPicture(data, mime));
            return true;
        }
        if (TagLib::Ogg::XiphComment* xiph = XiphOf(file)) {
            xiph->removeAllPictures();
            if (!data.isEmpty())
                xiph->addPicture(NewFlacPicture(data, mime));
            return true;
        }
        auto setApic = [&](TagLib::ID3v2::Tag* tag) {
            tag->removeFrames("APIC");
            if (data.isEmpty())
                return;
            auto* f = new TagLib::ID3v2::AttachedPictureFrame;
            f->setType(TagLib::ID3v2::AttachedPictureFrame::FrontCover);
            f->setMimeType(ToTag(mime));
            f->setPicture(Vector(data));
            tag->addFrame(f);
        };
        if (auto* mpeg = dynamic_cast<TagLib::MPEG::File*>(&file)) {
            // true creates an ID3v2 tag when the MP3 has none, so the picture has somewhere to go.
            setApic(mpeg->ID3v2Tag(true));
            return true;
        }
        if (auto* aiff = dynamic_cast<TagLib::RIFF::AIFF::File*>(&file)) {
            setApic(aiff->tag());
            return true;
        }
        if (auto* mp4 = dynamic_cast<TagLib::MP4::File*>(&file)) {
            TagLib::MP4::Tag* tag = mp4->tag();
            if (!tag)
                return false;
            if (data.isEmpty()) {
                tag->removeItem("covr");
                return true;
            }
            // Only an exact image/png is stored as PNG; any other mime is stored under the JPEG
            // format.
            const auto format =
                mime == u"image/png" ? TagLib::MP4::CoverArt::PNG : TagLib::MP4::CoverArt::JPEG;
            TagLib::MP4::CoverArtList list;
            list.append(TagLib::MP4::CoverArt(format, Vector(data)));
            tag->setItem("covr", TagLib::MP4::Item(list));
            return true;
        }
        if (auto* asf = dynamic_cast<TagLib::ASF::File*>(&file)) {
            TagLib::ASF::Tag* tag = asf->tag();
            if (!tag)
                return false;
            // Existing pictures are dropped even when data is empty, which is how removal works
            // for ASF.
            tag->removeItem("WM/Picture");
            if (!data.isEmpty()) {
                TagLib::ASF::Picture pic;
                pic.setType(TagLib::ASF::Picture::FrontCover);
                pic.setMimeType(ToTag(mime));
                pic.setPicture(Vector(data));
                tag->setAttribute("WM/Picture", TagLib::ASF::Attribute(pic));
            }
            return true;
        }
        // Reached by a listed extension whose file TagLib opens as none of the types above.
        return false;
    });
}
