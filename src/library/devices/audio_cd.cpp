/*
 * Reads an audio CD's track count, CD-TEXT and track sizes through the audio library, turns them
 * into display data with default names, and adds one library entry per track. ReadAudioCdTable is
 * the only step that touches the disc. ListAudioCd works on its result alone, and
 * AddAudioCdEntries works on what ListAudioCd returns. Tracks are 1-based in titles, file names
 * and entries but 0-based when asking for lengths.
 */
#include "library/devices/audio_cd.h"

#include "app/messages.h"
#include "audio/kaudio.h"
#include "library/library.h"

namespace {

// The text after the first line that starts with `prefix`, or a null string.
QString FindText(const QStringList& lines, const QString& prefix) {
    // The prefix includes '=', so "TITLE1=" does not match a "TITLE10=..." line.
    for (const QString& line : lines) {
        // Lines after the first empty string are never searched.
        if (line.isEmpty())
            break; // the block ends at the first empty string
        if (line.startsWith(prefix))
            return line.mid(prefix.size());
    }
    return {};
}

} // namespace

TAudioCdTable ReadAudioCdTable(const QString& source) {
    TAudioCdTable t;
    const std::string src = source.toStdString();
    t.tracks = ka::CDImageGetTracks(src);
    // Any count of zero or below becomes -1, and the text and lengths are not read.
    if (t.tracks <= 0) {
        t.tracks = -1;
        return t;
    }
    for (const std::string& line : ka::CDImageGetText(src))
        t.cdText << QString::fromStdString(line);
    // The length query takes the 0-based track index.
    for (int n = 0; n < t.tracks; ++n)
        t.trackBytes.push_back(ka::CDImageGetTrackLength(src, n));
    return t;
}

TAudioCdListing ListAudioCd(const TAudioCdTable& table) {
    TAudioCdListing l;
    const QStringList& text = table.cdText;
    // The disc title is the first string, "TITLE0=...".
    if (!text.isEmpty() && text.first().startsWith(QStringLiteral("TITLE0=")))
        l.discTitle = text.first().mid(7);
    // Without a CD-TEXT disc title, both the title and the caption fall back to generic messages.
    if (l.discTitle.isEmpty()) {
        l.discTitle = Msg("SAudioCD");
        l.captionBase = Msg("SCDRecorder");
    } else {
        l.captionBase = l.discTitle;
    }
    l.performer = FindText(text, QStringLiteral("PERFORMER0="));
    if (l.performer.isEmpty())
        l.performer = Msg("SUnknownArtist");
    for (int n = 1; n <= table.tracks; ++n) {
        // A missing or non-positive length gives 0 seconds.
        const int64_t bytes =
            n - 1 < int(table.trackBytes.size()) ? table.trackBytes[size_t(n - 1)] : 0;
        // 176400 bytes make one second (44100 Hz × 2 channels × 2 bytes), so 52,920,000 bytes give
        // 300 s; any remainder is dropped.
        l.seconds.push_back(bytes > 0 ? int32_t(uint64_t(bytes) / 176400u) : 0);
        // A track named in CD-TEXT keeps that name; otherwise it is called "Track 01", "Track 02"
        // and so on.
        const QString named = FindText(text, QStringLiteral("TITLE%1=").arg(n));
        l.titles << (named.isNull() ? QStringLiteral("Track %1").arg(n, 2, 10, QLatin1Char('0'))
                                    : named);
    }
    return l;
}

QString CdTrackFileName(const QString& source, int track) {
    QString root = source;
    if (!root.endsWith(u'/'))
        root += u'/';
    // The track number is not zero-filled here: track 7 gives "Track7.cda".
    return root + QStringLiteral("Track%1.cda").arg(track);
}

void AddAudioCdEntries(TLibrary& library, const QString& source, const TAudioCdListing& listing) {
    // Entries are numbered from the titles, and seconds is indexed in step, so both lists must be
    // the same size, as ListAudioCd makes them.
    for (int n = 1; n <= int(listing.titles.size()); ++n) {
        auto e = std::make_unique<TPlaylistEntry>();
        e->Artist.set(listing.performer);
        e->Title.set(listing.titles[n - 1]);
        e->Album.set(listing.discTitle);
        e->Track.set(QString::number(n));
        e->setFileName(CdTrackFileName(source, n));
        e->Ext.set(QStringLiteral(".cda"));
        e->Length = listing.seconds[size_t(n - 1)];
        e->TagsRead = true;
        library.AddLibraryEntry(std::move(e), false);
    }
}
