/*
 * Turns disc-image file names into one name per track and back again, and reads each track's tags
 * from the image's CD-TEXT. ExpandDiscImages writes 1-based two-digit track numbers into the
 * names. DiscImageTrack parses such a name back into the image path and a 0-based track, which
 * DiscImageTags turns back into 1-based CD-TEXT keys. All three rely on IsImage, so a name counts
 * as an image only when its suffix is cue, toc or nrg (any case) and the file exists.
 */
#include "library/converter/disc_image_tracks.h"

#include "audio/kaudio.h"

#include <QFileInfo>
#include <QRegularExpression>

namespace {
bool IsImage(const QString& name) {
    const QString suffix = QFileInfo(name).suffix().toLower();
    return (suffix == QLatin1String("cue") || suffix == QLatin1String("toc") ||
            suffix == QLatin1String("nrg")) &&
           QFileInfo(name).isFile();
}
} // namespace

QStringList ExpandDiscImages(const QStringList& names) {
    QStringList out;
    for (const QString& name : names) {
        // A name that is not an image, or an image for which the audio library reports zero or
        // fewer tracks, passes through unchanged as a single source.
        const int tracks = IsImage(name) ? ka::CDImageGetTracks(name.toStdString()) : 0;
        if (tracks <= 0) {
            out << name;
            continue;
        }
        // The track number is zero-filled to two digits: track 3 of "disc.cue" gives
        // "disc.cue/Track03.cda", while track 100 gives "Track100.cda".
        for (int t = 1; t <= tracks; ++t)
            out << name + QStringLiteral("/Track%1.cda").arg(t, 2, 10, QLatin1Char('0'));
    }
    return out;
}

bool DiscImageTrack(const QString& name, QString* image, int* track) {
    static const QRegularExpression tail(QStringLiteral("/Track(\\d+)\\.cda$"),
                                         QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = tail.match(name);
    if (!m.hasMatch())
        return false;
    // Everything before "/Track" must itself be an existing image file, so an ordinary path that
    // merely ends in "/TrackNN.cda" is not taken for a track.
    const QString file = name.left(m.capturedStart());
    if (!IsImage(file))
        return false;
    *image = file;
    *track = m.captured(1).toInt() - 1;
    // "Track01" gives track 0, while "Track00" gives -1 and the call returns false; image and
    // track have already been written by then.
    return *track >= 0;
}

TSourceTags DiscImageTags(const QString& image, int track) {
    QString discTitle, discArtist, title, artist;
    // CD-TEXT numbers tracks from 1 and uses index 0 for the whole disc, so track 0 reads TITLE1
    // and PERFORMER1.
    const QString n = QString::number(track + 1);
    for (const std::string& line : ka::CDImageGetText(image.toStdString())) {
        const QString l = QString::fromStdString(line);
        // The key ends at the first '=' and the value keeps any further '=' signs, so "TITLE2=A=B"
        // gives the title "A=B".
        const QString key = l.section(QLatin1Char('='), 0, 0);
        const QString value = l.section(QLatin1Char('='), 1);
        if (key == QLatin1String("TITLE0"))
            discTitle = value;
        else if (key == QLatin1String("PERFORMER0"))
            discArtist = value;
        else if (key == QLatin1String("TITLE") + n)
            title = value;
        else if (key == QLatin1String("PERFORMER") + n)
            artist = value;
    }
    TSourceTags t;
    t.Title = title.left(80);
    // A track without its own performer takes the disc's performer, and every text is cut to 80
    // characters.
    t.Artist = (artist.isEmpty() ? discArtist : artist).left(80);
    t.Album = discTitle.left(80);
    t.Track = n;
    return t;
}
