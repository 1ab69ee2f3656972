// A file's cover: the picture embedded in its tags (ID3v2 APIC, FLAC and
// Vorbis METADATA_BLOCK_PICTURE, MP4 covr, ASF WM/Picture, APE "Cover Art
// (Front)"), else cover.jpg / folder.jpg / front.* beside the file.
#pragma once

#include <QByteArray>
#include <QString>

struct TCoverPicture {
    QByteArray data; // the encoded picture as stored (JPEG, PNG...)
    QString mime;    // "image/jpeg", "image/png" or empty when unknown
    QString source;  // the picture file beside the audio file, empty when embedded
    bool empty() const { return data.isEmpty(); }
};

// The front cover when there is one, else the first picture; empty when none.
TCoverPicture ReadEmbeddedPicture(const QString& fileName);
// cover.jpg, folder.jpg, then front.* in the file's folder (any case).
QString FolderPictureFor(const QString& fileName);
// Embedded first, then the folder's picture.
TCoverPicture FindCover(const QString& fileName);

// Stores the picture as the file's front cover, replacing every other
// picture; an empty picture removes them all. False when the format keeps no
// pictures here or the save failed (the file is then unchanged).
bool WriteEmbeddedPicture(const QString& fileName, const QByteArray& data, const QString& mime);
// Whether WriteEmbeddedPicture can store a picture in files of this extension.
bool CanEmbedPicture(const QString& fileName);
