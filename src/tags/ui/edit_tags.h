// The tag editor window: shows and edits the tags of one playlist entry, one
// page per tag kind, and steps through the playlist with Previous and Next.
// It knows the playlist only through TTagEditorNavigation, so it can be driven
// by any list (and by tests) without the playlist window.
#pragma once

#include "tags/id3v1.h"
#include "tags/id3v2.h"
#include "tags/module_info.h"
#include "tags/ogg_vorbis.h"
#include "tags/wav_file.h"
#include "tags/wma_file.h"
#include "tags/wma_metadata.h"

#include <QWidget>

#include <functional>

class QTabWidget;
class TId3v1Page;
class TId3v2Page;
class TModernPage;
class TModulePage;
class TOggPage;
class TPictureBox;
class TTagPage;
class TWavPage;
class TWmaPage;
struct TPlaylistEntry;

struct TTagEditorNavigation {
    std::function<int()> Count;
    std::function<TPlaylistEntry*(int index)> EntryAt; // nullptr when out of range
    std::function<int()> FocusedIndex;                 // -1 when none
    // After a save cleared the entry's TagsRead: the list re-reads and repaints it.
    std::function<void(int index)> TagsChanged;
    // The path of the extracted copy of an archive member (empty: use FileName).
    std::function<QString(const TPlaylistEntry&)> ExtractArchiveMember;
};

class TEditTags : public QWidget {
    Q_OBJECT
public:
    enum Page { pgId3v1, pgId3v2, pgWma, pgOgg, pgModule, pgWav, pgModern };

    explicit TEditTags(TTagEditorNavigation navigation, QWidget* parent = nullptr);
    ~TEditTags() override;

    // Shows the window with the playlist's focused entry ("File IDTags").
    void ShowEditor();
    // Reads the entry at the editor's index into the pages.
    void ShowEntry();
    void PreviousClick();
    void NextClick();
    void LanguageChanged() { ShowEntry(); }

    int Index() const { return index_; }
    void SetIndex(int index) { index_ = index; }
    QString FileName() const { return fileName_; }
    QTabWidget* Pages() const { return pages_; }
    TPictureBox* Picture() const { return picture_; }
    TTagPage* PageAt(Page page) const;

    // How messages reach the user; a skinned message box unless replaced.
    std::function<void(const QString&)> ShowMessage;
    // How the "Music File" page loads a module; ReadModuleInfo unless replaced.
    void SetModuleReader(std::function<TModuleInfo(const QString&)> reader);

private:
    void Save(TTagPage* page);
    void Remove(TTagPage* page);
    void ReadPage(TTagPage* page);
    void EnableEditing(std::initializer_list<TTagPage*> on);
    void Connect(TTagPage* page);
    void MarkTagsChanged();

    TTagEditorNavigation nav_;
    int index_ = -1;
    // The shown entry's name. The list may change while this modeless window
    // is open, so the entry is fetched again by index (and must still be this
    // file) whenever it is written to; no pointer to it is kept.
    QString entryName_;
    QString fileName_; // the file read and written (an archive member's copy)

    TID3v1 id3v1_;
    TID3v2 id3v2_;
    TOggVorbis ogg_;
    TWMAfile wma_;
    TWmaMetadataEditor wmaMetadata_;
    TWAVfile wav_;

    QTabWidget* pages_;
    TId3v1Page* id3v1Page_;
    TId3v2Page* id3v2Page_;
    TWmaPage* wmaPage_;
    TOggPage* oggPage_;
    TModulePage* modulePage_;
    TWavPage* wavPage_;
    TModernPage* modernPage_;
    TPictureBox* picture_;
    std::function<TModuleInfo(const QString&)> moduleReader_;
};
