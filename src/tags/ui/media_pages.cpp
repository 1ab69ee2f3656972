/*
 * Builds the Ogg and WMA pages. The Ogg page takes one of two paths on every Read, Save and
 * Remove, chosen by the modern_ flag. One path goes through the ReadModernTags, WriteModernTags
 * and RemoveModernTags functions with a TModernTags value; the other uses the referenced
 * TOggVorbis. The WMA page reads the sample rate and channels from TWMAfile, then the remaining
 * technical values and text from TWmaMetadataEditor. All writes go through that metadata editor,
 * which writes to the file it last read. Removing WMA tags means emptying the fields and saving
 * them.
 */
#include "tags/ui/media_pages.h"

#include "tags/modern_tags.h"
#include "tags/ogg_vorbis.h"
#include "tags/tag_display.h"
#include "tags/tag_text.h"
#include "tags/ui/tag_messages.h"
#include "tags/wma_file.h"
#include "tags/wma_metadata.h"

#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>

TOggPage::TOggPage(TOggVorbis& tag, QWidget* parent) : TTagPage(true, parent), tag_(tag) {
    title_ = AddEdit("edOggTitle", QStringLiteral("Title :"));
    artist_ = AddEdit("edOggArtist", QStringLiteral("Artist :"));
    album_ = AddEdit("edOggAlbum", QStringLiteral("Album :"));
    track_ = AddEdit("edOggTrack", QStringLiteral("Track :"));
    year_ = AddEdit("edOggYear", QStringLiteral("Year :"));
    genre_ = AddEdit("edOggGenre", QStringLiteral("Genre :"));
    comment_ = AddMemo("mmOggComment", QStringLiteral("Comment :"));
    length_ = AddInfo("lblOggLength", QStringLiteral("Length : "));
    averageBitrate_ = AddInfo("lblOggAvgBitrate", QStringLiteral("Average bitrate : "));
    fileSize_ = AddInfo("lblOggFileSize", QStringLiteral("Filesize : "));
    nominalBitrate_ = AddInfo("lblOggNomBitrate", QStringLiteral("Nominal bitrate : "));
    channels_ = AddInfo("lblOggChannels", QStringLiteral("Channels : "));
    sampleRate_ = AddInfo("lblOggSampleRate", QStringLiteral("Sampling rate : "));
    serial_ = AddInfo("lblOggSerial", QStringLiteral("Serial number : "));
    version_ = AddInfo("lblOggVersion", QStringLiteral("Version : "));
    vendor1_ = AddInfo("lblOggVendor1", QStringLiteral("Vendor :"));
    vendor2_ = AddInfo("lblOggVendor2", QString());
}

// This returns false only when ReadModernTags yields no value. The nominal bitrate, serial and
// version labels are not set on this path, and the file size comes from disk rather than from the
// tags.
bool TOggPage::ReadModern(const QString& fileName) {
    const std::optional<TModernTags> t = ReadModernTags(fileName);
    if (!t)
        return false;
    // lengthMs is converted to seconds, so 215500 ms becomes 215.5.
    length_->setText(OggLengthText(t->lengthMs / 1000.0));
    averageBitrate_->setText(QString::number(t->bitrate) + QStringLiteral(" kbps"));
    fileSize_->setText(ThousandsText(QFileInfo(fileName).size()) + u' ' + TagMessage("SBytes"));
    channels_->setText(QString::number(t->channels));
    sampleRate_->setText(QString::number(t->sampleRate) + QStringLiteral(" Hz"));
    // The vendor text is split into two parts shown on two rows; the second row has an empty
    // caption.
    const auto [first, second] = SplitVendor(t->vendor);
    vendor1_->setText(first);
    vendor2_->setText(second);
    track_->setText(t->track);
    title_->setText(t->title);
    artist_->setText(t->artist);
    album_->setText(t->album);
    year_->setText(t->year);
    genre_->setText(t->genre);
    comment_->setPlainText(t->comment);
    return true;
}

bool TOggPage::Read(const QString& fileName) {
    // The flag must be set through SetModernFile before Read, since it decides the path for Save
    // and Remove as well.
    if (modern_)
        return ReadModern(fileName);
    if (!tag_.ReadTag(fileName))
        return false;
    // A file that reads but is not valid returns true with nothing shown.
    if (!tag_.Valid())
        return true;
    length_->setText(OggLengthText(tag_.Duration()));
    averageBitrate_->setText(QString::number(tag_.BitRate()) + QStringLiteral(" kbps"));
    fileSize_->setText(ThousandsText(tag_.FileSize) + u' ' + TagMessage("SBytes"));
    nominalBitrate_->setText(QString::number(tag_.BitRateNominal) + QStringLiteral(" kbps"));
    channels_->setText(QString::number(tag_.ChannelModeID));
    sampleRate_->setText(QString::number(tag_.SampleRate) + QStringLiteral(" Hz"));
    serial_->setText(QString::number(tag_.SerialNumber));
    version_->setText(QString::number(tag_.Version));
    const auto [first, second] = SplitVendor(tag_.Vendor);
    vendor1_->setText(first);
    vendor2_->setText(second);
    // The track always shows as a number, so a missing track appears as "0".
    track_->setText(QString::number(tag_.Track));
    title_->setText(tag_.Title);
    artist_->setText(tag_.Artist);
    album_->setText(tag_.Album);
    year_->setText(tag_.Date);
    genre_->setText(tag_.Genre);
    comment_->setPlainText(tag_.Comment);
    return true;
}

bool TOggPage::Save(const QString& fileName) {
    // The track is parsed once and used by both paths.
    const int track = WholeNumber(track_->text(), 0);
    if (modern_) {
        TModernTags t;
        // On this path the track has no upper limit, and 0 or less is written as an empty string;
        // "300" stays "300" here but becomes 0 on the Vorbis path below.
        t.track = track > 0 ? QString::number(track) : QString();
        t.title = title_->text();
        t.artist = artist_->text();
        t.album = album_->text();
        t.year = year_->text();
        t.genre = genre_->text();
        t.comment = comment_->toPlainText();
        return WriteModernTags(fileName, t);
    }
    // The track is capped at 255; out-of-range values are stored as 0.
    tag_.Track = track > 0 && track <= 255 ? track : 0;
    tag_.Title = title_->text();
    tag_.Artist = artist_->text();
    tag_.Album = album_->text();
    tag_.Date = year_->text();
    tag_.Genre = genre_->text();
    tag_.Comment = comment_->toPlainText();
    return tag_.WriteTag(fileName);
}

bool TOggPage::Remove(const QString& fileName) {
    if (modern_)
        return RemoveModernTags(fileName);
    return tag_.RemoveTag(fileName);
}

TWmaPage::TWmaPage(TWMAfile& file, TWmaMetadataEditor& metadata, QWidget* parent)
    : TTagPage(true, parent), file_(file), metadata_(metadata) {
    fileSize_ = AddInfo("lblWmaFileSize", QStringLiteral("File Size : "));
    length_ = AddInfo("lblWmaLength", QStringLiteral("Length : "));
    bitrate_ = AddInfo("lblWmaBitrate", QStringLiteral("Bitrate : "));
    sampleRate_ = AddInfo("lblWmaSampleRate", QStringLiteral("Samplingrate : "));
    channels_ = AddInfo("lblWmaChannels", QStringLiteral("Channels : "));
    vbr_ = AddInfo("lblWmaVbr", QStringLiteral("VBR :"));
    sdk_ = AddInfo("lblWmaSdk", QStringLiteral("WMFSDK Version : "));
    artist_ = AddEdit("edWmaArtist", QStringLiteral("Artist :"));
    title_ = AddEdit("edWmaTitle", QStringLiteral("Title :"));
    album_ = AddEdit("edWmaAlbum", QStringLiteral("Album :"));
    genre_ = AddEdit("edWmaGenre", QStringLiteral("Genre :"));
    year_ = AddEdit("edWmaYear", QStringLiteral("Year :"));
    track_ = AddEdit("edWmaTrack", QStringLiteral("Track :"));
    encoder_ = AddEdit("edWmaEncoder", QStringLiteral("Encoder :"));
    rights_ = AddEdit("edWmaRights", QStringLiteral("Copyright :"));
    composer_ = AddEdit("edWmaComposer", QStringLiteral("Composer :"));
    url_ = AddEdit("edWmaUrl", QStringLiteral("Url :"));
    comments_ = AddMemo("mmWmaComments", QStringLiteral("Comments :"));
    lyrics_ = AddMemo("mmWmaLyrics", QStringLiteral("Lyrics :"));
}

bool TWmaPage::Read(const QString& fileName) {
    if (!file_.ReadTag(fileName))
        return false;
    // A file that reads but is not valid returns true with nothing shown.
    if (!file_.Valid)
        return true;
    sampleRate_->setText(QString::number(file_.SampleRate) + QStringLiteral(" Hz"));
    channels_->setText(QString::number(file_.ChannelModeID));
    TTagsData data;
    // If the metadata read fails, only the sample rate and channels are shown, and the read still
    // counts as a success.
    if (!metadata_.ReadWmaTags(fileName, data))
        return true;
    fileSize_->setText(ThousandsText(data.FileSize) + u' ' + TagMessage("SBytes"));
    length_->setText(WmaLengthText(data.Duration) + QStringLiteral(" sec"));
    // The bitrate is divided by 1000, so 128000 shows as 128 Kbps.
    bitrate_->setText(QString::number(data.BitRate / 1000) + QStringLiteral(" Kbps"));
    vbr_->setText(TagMessage(data.VBR ? "SYes" : "SNo"));
    sdk_->setText(data.SDKVersion);
    // Each text value is passed through TrimText before it is shown.
    encoder_->setText(TrimText(data.Encoder));
    genre_->setText(TrimText(data.Genre));
    artist_->setText(TrimText(data.Artist));
    composer_->setText(TrimText(data.Composer));
    title_->setText(TrimText(data.Title));
    album_->setText(TrimText(data.Album));
    year_->setText(TrimText(data.Year));
    track_->setText(TrimText(data.Track));
    url_->setText(TrimText(data.Url));
    comments_->setPlainText(TrimText(data.Comments));
    lyrics_->setPlainText(TrimText(data.Lyrics));
    rights_->setText(TrimText(data.Rights));
    return true;
}

bool TWmaPage::Save(const QString& fileName) {
    TTagsData data;
    data.Encoder = encoder_->text();
    data.Genre = genre_->text();
    data.Artist = artist_->text();
    data.Composer = composer_->text();
    data.Title = title_->text();
    data.Album = album_->text();
    data.Year = year_->text();
    data.Track = track_->text();
    data.Url = url_->text();
    data.Rights = rights_->text();
    data.Comments = comments_->toPlainText();
    data.Lyrics = lyrics_->toPlainText();
    // WriteWmaTags takes no file name and writes to the file the editor last read. If that was
    // another file, or none, this file is read first and the values from that read are discarded,
    // so the write lands on fileName.
    if (metadata_.FileName() != fileName) {
        TTagsData ignored;
        metadata_.ReadWmaTags(fileName, ignored);
    }
    return metadata_.WriteWmaTags(data);
}

bool TWmaPage::Remove(const QString& fileName) {
    // The order matters: Save takes its text from the widgets, so they must be emptied before it
    // runs.
    Clear();
    return Save(fileName);
}
