/*
 * Frameless tag editor window with one tab per tag kind and a picture box below. ShowEditor starts
 * at the playlist's focused entry. ShowEntry clears every page, resolves the entry's file
 * (extracting archive members through the navigation callbacks), reads only the pages matching its
 * type, enables their edit buttons and selects the matching tab. Previous and Next walk the
 * playlist with wrap-around. fileName_ is the file read and written, while entryName_ keeps the
 * playlist name so MarkTagsChanged can recognise the entry later.
 */
#include "tags/ui/edit_tags.h"

#include "app/language.h"
#include "app/ui/lang_labels.h"
#include "app/ui/title_bar.h"
#include "playlist/playlist_entry.h"
#include "tags/modern_tags.h"
#include "tags/ui/id3_pages.h"
#include "tags/ui/info_pages.h"
#include "tags/ui/media_pages.h"
#include "tags/ui/modern_page.h"
#include "tags/ui/picture_box.h"
#include "tags/ui/tag_messages.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QVBoxLayout>

TEditTags::TEditTags(TTagEditorNavigation navigation, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint), nav_(std::move(navigation)) {
    setObjectName("EditTags");
    setMinimumSize(444, 460);
    // A replaceable callback; the picture box's messages are routed through it as well.
    ShowMessage = [this](const QString& text) {
        QMessageBox::information(this, windowTitle(), text);
    };
    // The module page calls through moduleReader_ instead of holding its own copy, so
    // SetModuleReader also reaches the page built here.
    moduleReader_ = &ReadModuleInfo;

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    auto* title = new TTitleBar(this, QString(), false);
    Lang(title->findChild<QLabel*>(QStringLiteral("TitleText")), "EditTags", "Caption",
         "Tags Editor");
    Lang(this, "EditTags", "Caption", "Tags Editor", TLangRole::Title);
    layout->addWidget(title);
    // The title bar's own close handling is cut off. Closing only hides the window, so ShowEditor
    // can show it again.
    QObject::disconnect(title->closeButton(), nullptr, nullptr, nullptr);
    connect(title->closeButton(), &QPushButton::clicked, this, &QWidget::hide);

    pages_ = new QTabWidget(this);
    pages_->setObjectName("pcTags");
    id3v1Page_ = new TId3v1Page(id3v1_, pages_);
    id3v2Page_ = new TId3v2Page(id3v2_, pages_);
    wmaPage_ = new TWmaPage(wma_, wmaMetadata_, pages_);
    oggPage_ = new TOggPage(ogg_, pages_);
    modulePage_ = new TModulePage([this](const QString& f) { return moduleReader_(f); }, pages_);
    wavPage_ = new TWavPage(wav_, pages_);
    modernPage_ = new TModernPage(pages_);
    struct {
        QWidget* page;
        const char* key;
        const char* english;
    } const tabs[] = {
        {id3v1Page_, "tabID3v1", "ID3TagV1"},     {id3v2Page_, "tabID3v2", "ID3TagV2"},
        {wmaPage_, "tabWma", "WMA File"},         {oggPage_, "tabOgg", "OGGVorbis"},
        {modulePage_, "tabModule", "Music File"}, {wavPage_, "tabWav", "WAV Header"},
        {modernPage_, "tabModern", "MP4 / APE"}};
    // The tab order must match the Page values, since PageAt and setCurrentIndex use them as tab
    // indexes.
    for (const auto& t : tabs)
        pages_->addTab(t.page, QString());
    // Captions are set by looking each page up rather than by position, and are redone on every
    // language change.
    auto retranslateTabs = [this, tabs] {
        for (const auto& t : tabs)
            pages_->setTabText(pages_->indexOf(t.page),
                               LangText(QStringLiteral("EditTags"), QString::fromLatin1(t.key),
                                        QString::fromLatin1(t.english)));
    };
    retranslateTabs();
    connect(&TLanguageEvents::Instance(), &TLanguageEvents::languageChanged, this, retranslateTabs);
    layout->addWidget(pages_);
    picture_ = new TPictureBox(this);
    picture_->ShowMessage = [this](const QString& text) { ShowMessage(text); };
    connect(picture_, &TPictureBox::pictureChanged, this, [this] { MarkTagsChanged(); });
    layout->addWidget(picture_);
    for (TTagPage* page : {static_cast<TTagPage*>(id3v1Page_), static_cast<TTagPage*>(id3v2Page_),
                           static_cast<TTagPage*>(wmaPage_), static_cast<TTagPage*>(oggPage_),
                           static_cast<TTagPage*>(modulePage_), static_cast<TTagPage*>(wavPage_),
                           static_cast<TTagPage*>(modernPage_)})
        Connect(page);
    AdoptCaptions(this, "EditTags");
}

TEditTags::~TEditTags() = default;

void TEditTags::SetModuleReader(std::function<TModuleInfo(const QString&)> reader) {
    moduleReader_ = std::move(reader);
}

TTagPage* TEditTags::PageAt(Page page) const {
    // The cast holds because every tab added in the constructor is a TTagPage.
    return static_cast<TTagPage*>(pages_->widget(int(page)));
}

void TEditTags::Connect(TTagPage* page) {
    connect(page->btnPrevious, &QPushButton::clicked, this, &TEditTags::PreviousClick);
    connect(page->btnNext, &QPushButton::clicked, this, &TEditTags::NextClick);
    // Pages without save or remove buttons get only the navigation buttons.
    if (page->btnSave)
        connect(page->btnSave, &QPushButton::clicked, this, [this, page] { Save(page); });
    if (page->btnRemove)
        connect(page->btnRemove, &QPushButton::clicked, this, [this, page] { Remove(page); });
}

void TEditTags::ShowEditor() {
    // -1 when the playlist offers no focused index; ShowEntry then shows no entry.
    index_ = nav_.FocusedIndex ? nav_.FocusedIndex() : -1;
    ShowEntry();
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        move(area.center() - QPoint(width() / 2, height() / 2));
    }
    show();
    raise();
    activateWindow();
}

void TEditTags::EnableEditing(std::initializer_list<TTagPage*> on) {
    for (TTagPage* page : {static_cast<TTagPage*>(id3v1Page_), static_cast<TTagPage*>(id3v2Page_),
                           static_cast<TTagPage*>(wmaPage_), static_cast<TTagPage*>(oggPage_),
                           static_cast<TTagPage*>(modernPage_)})
        page->SetEditButtonsEnabled(std::find(on.begin(), on.end(), page) != on.end());
}

void TEditTags::ReadPage(TTagPage* page) {
    // A failed read is reported, and the caller carries on with the other pages.
    if (!page->Read(fileName_))
        ShowMessage(TagMessage("SCantReadFileTag", fileName_));
}

void TEditTags::ShowEntry() {
    // Every page is cleared first, so nothing from the previous entry survives when the new file
    // reads fewer pages.
    for (int i = 0; i < pages_->count(); ++i)
        PageAt(Page(i))->Clear();
    const TPlaylistEntry* entry = nav_.EntryAt && index_ >= 0 ? nav_.EntryAt(index_) : nullptr;
    fileName_.clear();
    entryName_.clear();
    picture_->ShowFile({});
    if (!entry)
        return;
    const QString name = entry->fileName();
    // Empty names and http streams have no local file to tag, so all pages stay empty.
    if (name.isEmpty() || name.startsWith(QLatin1String("http://")))
        return;
    entryName_ = name;
    fileName_ = name;
    // Archive members are edited in an extracted copy. When extraction gives no path, the entry's
    // own name is kept.
    if (entry->InArchive && nav_.ExtractArchiveMember) {
        const QString copy = nav_.ExtractArchiveMember(*entry);
        if (!copy.isEmpty())
            fileName_ = copy;
    }
    // A missing file leaves the pages empty; buttons and page follow the type.
    const bool exists = QFileInfo(fileName_).isFile();
    // A missing file still selects the tab and buttons for its type below; read() just skips the
    // reading.
    if (!exists)
        ShowMessage(TagMessage("SFileDoesNotExist", fileName_));
    auto read = [&](TTagPage* page) {
        if (exists)
            ReadPage(page);
    };
    picture_->ShowFile(exists ? fileName_ : QString());

    // Lower-cased, so ".MP3" still selects the ID3 pages.
    const QString ext = entry->Ext.get().toLower();
    // The Ogg page reads FLAC / Opus / Speex through TagLib, Ogg Vorbis itself.
    // The kind comes from the name: Ext holds four characters (".fla").
    const TModernKind modern = ModernTagKind(QFileInfo(name).suffix());
    oggPage_->SetModernFile(modern == TModernKind::Vorbis);
    if (modern == TModernKind::Vorbis) {
        read(oggPage_);
        EnableEditing({oggPage_});
        pages_->setCurrentIndex(pgOgg);
    } else if (modern != TModernKind::None) {
        read(modernPage_);
        EnableEditing({modernPage_});
        pages_->setCurrentIndex(pgModern);
    } else if (ext == ".mp1" || ext == ".mp2" || ext == ".mp3") {
        read(id3v1Page_);
        read(id3v2Page_);
        EnableEditing({id3v1Page_, id3v2Page_});
        // MPEG files show both ID3 pages with the v2 tab in front.
        pages_->setCurrentIndex(pgId3v2);
    } else if (ext == ".wav") {
        read(wavPage_);
        EnableEditing({});
        pages_->setCurrentIndex(pgWav);
    } else if (ext == ".ogg") {
        // An .ogg reaching this branch has both the Ogg page and the ID3v2 page read and made
        // editable.
        read(oggPage_);
        read(id3v2Page_);
        EnableEditing({id3v2Page_, oggPage_});
        pages_->setCurrentIndex(pgOgg);
    } else if (ext == ".wma") {
        read(wmaPage_);
        EnableEditing({wmaPage_});
        pages_->setCurrentIndex(pgWma);
    } else if (ext == ".xm" || ext == ".it" || ext == ".mod" || ext == ".s3m" || ext == ".mo3" ||
               ext == ".umx") {
        read(modulePage_);
        EnableEditing({});
        pages_->setCurrentIndex(pgModule);
    }
    // MIDI files and every other type: nothing is read, buttons and page stay.
}

void TEditTags::PreviousClick() {
    const int count = nav_.Count ? nav_.Count() : 0;
    if (count < 2)
        return;
    // Wraps from the first entry, or from no entry (-1), to the last. E.g. count 5, index 0 → 4.
    index_ = index_ <= 0 ? count - 1 : index_ - 1;
    ShowEntry();
}

void TEditTags::NextClick() {
    const int count = nav_.Count ? nav_.Count() : 0;
    if (count < 2)
        return;
    // Wraps from the last entry, or from -1, back to 0.
    index_ = index_ >= count - 1 || index_ < 0 ? 0 : index_ + 1;
    ShowEntry();
}

void TEditTags::MarkTagsChanged() {
    // The entry at the index may have been removed, or replaced by another.
    TPlaylistEntry* entry = nav_.EntryAt && index_ >= 0 ? nav_.EntryAt(index_) : nullptr;
    // Compared with entryName_ rather than fileName_, because an archive member's extracted copy
    // differs from the playlist name.
    if (!entry || entry->fileName() != entryName_)
        return;
    // TagsRead is cleared before TagsChanged runs, so the callback already sees the entry as
    // needing its tags read again.
    entry->setFlag(&TPlaylistEntry::TagsRead, false);
    if (nav_.TagsChanged)
        nav_.TagsChanged(index_);
}

void TEditTags::Save(TTagPage* page) {
    // Nothing happens when no local file is shown, e.g. a stream or an empty entry.
    if (fileName_.isEmpty())
        return;
    const bool exists = QFileInfo(fileName_).isFile();
    auto tagsChanged = [this] { MarkTagsChanged(); };
    // Tags are marked changed whether or not the WMA save worked. A failure gets the WMA-specific
    // text instead of the generic one.
    if (page == wmaPage_) {
        // The metadata writer reports its own failure; no success message.
        const bool ok = exists && page->Save(fileName_);
        tagsChanged();
        if (!ok)
            ShowMessage(LangText(QStringLiteral("EditTags"), QStringLiteral("msgWmaNotSaved"),
                                 QStringLiteral("Sorry ,Could not save the WMA-Tag")));
        return;
    }
    if (!exists || !page->Save(fileName_)) {
        ShowMessage(TagMessage("SCantSaveFileTag", fileName_));
        return;
    }
    tagsChanged();
    ShowMessage(TagMessage("SFileTagSaved"));
    if (page == id3v1Page_ || page == id3v2Page_) {
        // The ID3 pages are cleared and read back so they show the tag as the file now holds it.
        page->Clear();
        ReadPage(page);
    }
}

void TEditTags::Remove(TTagPage* page) {
    if (fileName_.isEmpty())
        return;
    const bool exists = QFileInfo(fileName_).isFile();
    if (!exists || !page->Remove(fileName_)) {
        ShowMessage(TagMessage("SCantRemoveFileTag", fileName_));
        return;
    }
    // The page is read back so it shows what the file holds after removal. A failed read then
    // brings its own message.
    page->Clear();
    ShowMessage(TagMessage("SFileTagRemoved"));
    ReadPage(page);
}
