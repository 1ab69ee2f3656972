/*
 * Wraps TagLib file access for the tag code. Create maps the lower-case suffix to a TagLib file
 * class. OpenTagLibFile keeps only regular files that TagLib reports open and valid.
 * ChangeTagLibFile edits a hidden copy beside the file, reopens it as a check and renames it over
 * the original. FromTag and ToTag convert strings through UTF-8.
 */
#include "tags/taglib_file.h"

#include <taglib/aifffile.h>
#include <taglib/apefile.h>
#include <taglib/asffile.h>
#include <taglib/flacfile.h>
#include <taglib/mp4file.h>
#include <taglib/mpcfile.h>
#include <taglib/mpegfile.h>
#include <taglib/opusfile.h>
#include <taglib/speexfile.h>
#include <taglib/tstring.h>
#include <taglib/vorbisfile.h>
#include <taglib/wavpackfile.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdio>

namespace {

TagLib::File* Create(const QString& fileName, bool readProperties) {
    const QByteArray path = QFile::encodeName(fileName);
    const QString ext = QFileInfo(fileName).suffix().toLower();
    const auto style = TagLib::AudioProperties::Accurate;
    const char* p = path.constData();
    if (ext == u"flac")
        return new TagLib::FLAC::File(p, readProperties, style);
    if (ext == u"opus")
        return new TagLib::Ogg::Opus::File(p, readProperties, style);
    if (ext == u"spx")
        return new TagLib::Ogg::Speex::File(p, readProperties, style);
    if (ext == u"ogg")
        return new TagLib::Ogg::Vorbis::File(p, readProperties, style);
    if (ext == u"m4a" || ext == u"mp4" || ext == u"m4b" || ext == u"m4p")
        return new TagLib::MP4::File(p, readProperties, style);
    if (ext == u"ape")
        return new TagLib::APE::File(p, readProperties, style);
    if (ext == u"wv")
        return new TagLib::WavPack::File(p, readProperties, style);
    if (ext == u"mpc" || ext == u"mpp" || ext == u"mp+")
        return new TagLib::MPC::File(p, readProperties, style);
    if (ext == u"aiff" || ext == u"aif" || ext == u"aifc")
        return new TagLib::RIFF::AIFF::File(p, readProperties, style);
    if (ext == u"mp3" || ext == u"mp2" || ext == u"mp1")
        return new TagLib::MPEG::File(p, readProperties, style);
    if (ext == u"wma" || ext == u"asf")
        return new TagLib::ASF::File(p, readProperties, style);
    // Unknown suffixes give nullptr, which OpenTagLibFile returns as failure.
    return nullptr;
}

} // namespace

std::unique_ptr<TagLib::File> OpenTagLibFile(const QString& fileName, bool readProperties) {
    // Directories and missing paths are refused before TagLib is asked.
    if (!QFileInfo(fileName).isFile())
        return nullptr;
    std::unique_ptr<TagLib::File> file(Create(fileName, readProperties));
    if (!file || !file->isOpen() || !file->isValid())
        return nullptr;
    return file;
}

bool ChangeTagLibFile(const QString& fileName, const std::function<bool(TagLib::File&)>& change) {
    const QFileInfo info(fileName);
    if (!info.isFile() || !info.isWritable())
        return false;
    // A hidden sibling keeps the extension TagLib chooses the format by.
    const QString copy = info.absolutePath() + QStringLiteral("/.kestrune-tag-") + info.fileName();
    // A leftover copy is removed first, because QFile::copy does not overwrite an existing file.
    QFile::remove(copy);
    if (!QFile::copy(fileName, copy))
        return false;
    bool saved = false;
    {
        // The scope closes the TagLib file before the copy is reopened and renamed.
        std::unique_ptr<TagLib::File> file = OpenTagLibFile(copy, false);
        saved = file && !file->readOnly() && change(*file) && file->save();
    }
    // The copy must still be a file TagLib can read before it replaces ours.
    if (saved)
        saved = OpenTagLibFile(copy, false) != nullptr;
    if (saved)
        saved = std::rename(QFile::encodeName(copy).constData(),
                            QFile::encodeName(fileName).constData()) == 0;
    if (!saved)
        QFile::remove(copy);
    return saved;
}

QString FromTag(const TagLib::String& s) {
    // to8Bit(true) gives UTF-8 bytes, which fromStdString reads as UTF-8.
    return QString::fromStdString(s.to8Bit(true));
}

TagLib::String ToTag(const QString& s) {
    return TagLib::String(s.toStdString(), TagLib::String::UTF8);
}
