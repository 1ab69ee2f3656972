/*
 * Builds the ID3v1 and ID3v2 tag pages. Each page holds a reference to a tag object owned
 * elsewhere and fills its form rows in the constructor. Read asks the tag object to read the file
 * and copies its fields into the widgets. Save copies the widgets back through the tag's setters
 * and then writes, and Remove hands the job straight to the tag object. A failed read of the file
 * is passed up as false, but a file without a tag still counts as read and only sets the exists
 * label.
 */
#include "tags/ui/id3_pages.h"

#include "tags/genres.h"
#include "tags/id3v1.h"
#include "tags/id3v2.h"
#include "tags/tag_text.h"
#include "tags/ui/tag_messages.h"

#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>

namespace {
// The track field as a whole number; 0 when it is none, not above 0 or too large.
int TrackField(const QLineEdit* edit, int max) {
    const int n = WholeNumber(edit->text(), 0);
    return n > 0 && n <= max ? n : 0;
}
} // namespace

TId3v1Page::TId3v1Page(TID3v1& tag, QWidget* parent) : TTagPage(true, parent), tag_(tag) {
    exists_ = AddInfo("lblV1Exists", QStringLiteral("Tags exists :"));
    version_ = AddInfo("lblV1Version", QStringLiteral("Version :"));
    title_ = AddEdit("edV1Title", QStringLiteral("Title :"));
    track_ = AddEdit("edV1Track", QStringLiteral("Track # :"));
    artist_ = AddEdit("edV1Artist", QStringLiteral("Artist :"));
    album_ = AddEdit("edV1Album", QStringLiteral("Album :"));
    year_ = AddEdit("edV1Year", QStringLiteral("Year :"));
    // Entry 0 of the combo is an empty item, so genre number i sits at combo index i + 1; Read and
    // Save both rely on that offset of one.
    genre_ = new QComboBox(this);
    genre_->setObjectName("cbV1Genre");
    genre_->addItem(QString());
    for (int i = 0; i < GenreCount; ++i)
        genre_->addItem(GenreName(i));
    form()->addRow(CaptionLabel(QStringLiteral("Genre :")), genre_);
    comment_ = AddEdit("edV1Comment", QStringLiteral("Comments :"));
}

void TId3v1Page::Clear() {
    TTagPage::Clear();
}

bool TId3v1Page::Read(const QString& fileName) {
    if (!tag_.ReadTag(fileName))
        return false;
    // With no tag in the file, only the exists label is set; the other fields are left as they are
    // and the read still counts as a success.
    if (!tag_.Exists) {
        exists_->setText(TagMessage("SNo"));
        return true;
    }
    exists_->setText(TagMessage("SYes"));
    // A VersionID of 2 shows as 1.1; any other value shows as 1.0.
    version_->setText(tag_.VersionID == 2 ? QStringLiteral("1.1") : QStringLiteral("1.0"));
    title_->setText(tag_.Title);
    artist_->setText(tag_.Artist);
    album_->setText(tag_.Album);
    // The track always shows as a number, so a missing track appears as "0", unlike the ID3v2
    // page.
    track_->setText(QString::number(tag_.Track));
    year_->setText(tag_.Year);
    // A GenreID at or above GenreCount selects the empty entry; otherwise GenreID 0 selects combo
    // index 1, and so on.
    genre_->setCurrentIndex(tag_.GenreID < GenreCount ? tag_.GenreID + 1 : 0);
    comment_->setText(tag_.Comment);
    return true;
}

bool TId3v1Page::Save(const QString& fileName) {
    tag_.SetTitle(title_->text());
    tag_.SetArtist(artist_->text());
    tag_.SetAlbum(album_->text());
    tag_.SetYear(year_->text());
    tag_.SetComment(comment_->text());
    // The fields are set before WriteTag so that the write carries the edited values, and the
    // track is capped at 255 to fit the byte field.
    tag_.Track = uint8_t(TrackField(track_, 255));
    // This reverses the combo offset: index 5 is saved as GenreID 4, and the empty entry at index
    // 0 is saved as 255.
    tag_.GenreID = genre_->currentIndex() > 0 ? uint8_t(genre_->currentIndex() - 1) : 255;
    return tag_.WriteTag(fileName);
}

bool TId3v1Page::Remove(const QString& fileName) {
    return tag_.RemoveTag(fileName);
}

TId3v2Page::TId3v2Page(TID3v2& tag, QWidget* parent) : TTagPage(true, parent), tag_(tag) {
    exists_ = AddInfo("lblV2Exists", QStringLiteral("Tag exists :"));
    size_ = AddInfo("lblV2Size", QStringLiteral("Size :"));
    version_ = AddInfo("lblV2Version", QStringLiteral("Version :"));
    title_ = AddEdit("edV2Title", QStringLiteral("Title :"));
    artist_ = AddEdit("edV2Artist", QStringLiteral("Artist :"));
    album_ = AddEdit("edV2Album", QStringLiteral("Album :"));
    track_ = AddEdit("edV2Track", QStringLiteral("Track # :"));
    year_ = AddEdit("edV2Year", QStringLiteral("Year :"));
    genre_ = AddEdit("edV2Genre", QStringLiteral("Genre :"));
    comment_ = AddEdit("edV2Comment", QStringLiteral("Comments :"));
    rights_ = AddEdit("edV2Rights", QStringLiteral("Copyright :"));
    composer_ = AddEdit("edV2Composer", QStringLiteral("Composer :"));
    originalArtist_ = AddEdit("edV2OrigArtist", QStringLiteral("Original artist :"));
    encoder_ = AddEdit("edV2Encoder", QStringLiteral("Encoder :"));
    language_ = AddEdit("edV2Language", QStringLiteral("Language :"));
    link_ = AddEdit("edV2Link", QStringLiteral("Link :"));
}

bool TId3v2Page::Read(const QString& fileName) {
    if (!tag_.ReadTag(fileName))
        return false;
    if (!tag_.Exists) {
        exists_->setText(TagMessage("SNo"));
        return true;
    }
    exists_->setText(TagMessage("SYes"));
    // The minor version number is appended to "2.", so a VersionID of 3 shows as "2.3".
    version_->setText(QStringLiteral("2.") + QString::number(tag_.VersionID));
    size_->setText(QString::number(tag_.Size) + u' ' + TagMessage("SBytes"));
    title_->setText(tag_.Title);
    artist_->setText(tag_.Artist);
    album_->setText(tag_.Album);
    // A track of 0 shows as an empty field rather than as "0".
    track_->setText(tag_.Track != 0 ? QString::number(tag_.Track) : QString());
    year_->setText(tag_.Year);
    genre_->setText(tag_.Genre);
    comment_->setText(tag_.Comment);
    composer_->setText(tag_.Composer);
    encoder_->setText(tag_.Encoder);
    rights_->setText(tag_.Rights);
    language_->setText(tag_.Language);
    link_->setText(tag_.Link);
    originalArtist_->setText(tag_.OriginalArtist);
    return true;
}

bool TId3v2Page::Save(const QString& fileName) {
    tag_.SetTitle(title_->text());
    tag_.SetArtist(artist_->text());
    tag_.SetAlbum(album_->text());
    // The cap of 0xFFFF fits uint16_t, so "70000" is saved as track 0 instead of wrapping.
    tag_.SetTrack(uint16_t(TrackField(track_, 0xFFFF)));
    tag_.SetYear(year_->text());
    tag_.SetGenre(genre_->text());
    tag_.SetComment(comment_->text());
    tag_.SetComposer(composer_->text());
    tag_.SetEncoder(encoder_->text());
    tag_.SetRights(rights_->text());
    tag_.SetLanguage(language_->text());
    tag_.SetLink(link_->text());
    tag_.SetOriginalArtist(originalArtist_->text());
    return tag_.WriteTag(fileName);
}

bool TId3v2Page::Remove(const QString& fileName) {
    return tag_.RemoveTag(fileName);
}
