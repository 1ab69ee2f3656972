/*
 * Shows and edits the tags of MP4, APE, AIFF and Vorbis files through the form the base page
 * provides. The constructor adds the editable fields and the read-only info labels in display
 * order. Read fills both from ReadModernTags and from the file's size on disk. Save gathers only
 * the editable fields into a fresh TModernTags for WriteModernTags. Remove passes the file to
 * RemoveModernTags without touching the form, and a failed Read leaves every field as it was.
 */
#include "tags/ui/modern_page.h"

#include "tags/modern_tags.h"
#include "tags/tag_display.h"
#include "tags/tag_text.h"
#include "tags/ui/tag_messages.h"

#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>

namespace {
// Maps the file's extension, through ModernTagKind, to the name shown on the Format line. An
// extension of no known kind gives an empty string.
QString FormatName(const QString& fileName) {
    switch (ModernTagKind(QFileInfo(fileName).suffix())) {
    case TModernKind::Mp4:
        return QStringLiteral("MP4");
    case TModernKind::Ape:
        return QStringLiteral("APE");
    case TModernKind::Aiff:
        return QStringLiteral("AIFF / ID3v2");
    case TModernKind::Vorbis:
        return QStringLiteral("Vorbis");
    case TModernKind::None:
        break;
    }
    return {};
}
} // namespace

// Passing true makes the base page add Save and Remove. Rows appear in the form in the order they
// are added here.
TModernPage::TModernPage(QWidget* parent) : TTagPage(true, parent) {
    title_ = AddEdit("edTagTitle", QStringLiteral("Title :"));
    artist_ = AddEdit("edTagArtist", QStringLiteral("Artist :"));
    album_ = AddEdit("edTagAlbum", QStringLiteral("Album :"));
    track_ = AddEdit("edTagTrack", QStringLiteral("Track :"));
    year_ = AddEdit("edTagYear", QStringLiteral("Year :"));
    genre_ = AddEdit("edTagGenre", QStringLiteral("Genre :"));
    comment_ = AddMemo("mmTagComment", QStringLiteral("Comment :"));
    format_ = AddInfo("lblTagFormat", QStringLiteral("Format :"));
    length_ = AddInfo("lblTagLength", QStringLiteral("Length : "));
    bitrate_ = AddInfo("lblTagBitrate", QStringLiteral("Bitrate : "));
    sampleRate_ = AddInfo("lblTagSampleRate", QStringLiteral("Samplerate :"));
    channels_ = AddInfo("lblTagChannels", QStringLiteral("Channels : "));
    fileSize_ = AddInfo("lblTagFileSize", QStringLiteral("Filesize : "));
}

bool TModernPage::Read(const QString& fileName) {
    const std::optional<TModernTags> t = ReadModernTags(fileName);
    if (!t)
        return false;
    format_->setText(FormatName(fileName));
    // The length is converted from milliseconds to seconds before formatting, so 215500 ms becomes
    // 215.5.
    length_->setText(OggLengthText(t->lengthMs / 1000.0));
    bitrate_->setText(QString::number(t->bitrate) + QStringLiteral(" kbps"));
    sampleRate_->setText(QString::number(t->sampleRate) + QStringLiteral(" Hz"));
    channels_->setText(QString::number(t->channels));
    // This is the size on disk, taken from the file system rather than from the tags.
    fileSize_->setText(ThousandsText(QFileInfo(fileName).size()) + u' ' + TagMessage("SBytes"));
    title_->setText(t->title);
    artist_->setText(t->artist);
    album_->setText(t->album);
    track_->setText(t->track);
    year_->setText(t->year);
    genre_->setText(t->genre);
    comment_->setPlainText(t->comment);
    return true;
}

bool TModernPage::Save(const QString& fileName) {
    // Only the text fields are set; the stream facts keep their default values.
    TModernTags t;
    // The track is written as the number WholeNumber reads from it. When that is 0 or below,
    // including WholeNumber's fallback of 0 for unreadable text, the track is written empty.
    const int track = WholeNumber(track_->text(), 0);
    t.track = track > 0 ? QString::number(track) : QString();
    t.title = title_->text();
    t.artist = artist_->text();
    t.album = album_->text();
    t.year = year_->text();
    t.genre = genre_->text();
    t.comment = comment_->toPlainText();
    return WriteModernTags(fileName, t);
}

bool TModernPage::Remove(const QString& fileName) {
    return RemoveModernTags(fileName);
}
