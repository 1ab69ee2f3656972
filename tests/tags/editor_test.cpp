// The tag editor window driven through its navigation interface: which pages
// are read and enabled per file type, Previous/Next, saving and removing.
#include "audio/kaudio.h"
#include "audio_ext/media_writers.h"
#include "playlist/entry_file_tags.h"
#include "playlist/playlist_entry.h"
#include "playlist/tag_probe.h"
#include "tag_test_util.h"
#include "tags/cover_art.h"
#include "tags/id3v1.h"
#include "tags/id3v2.h"
#include "tags/modern_tags.h"
#include "tags/ogg_vorbis.h"
#include "tags/ui/edit_tags.h"
#include "tags/ui/picture_box.h"
#include "tags/ui/tag_messages.h"
#include "tags/ui/tag_page.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>

#include <functional>
#include <memory>
#include <vector>

using namespace tagtest;

namespace {
// A stand-in list of entries: the editor sees it only through the navigation.
struct TTestList {
    // `focused` = -1 means no focused entry; `changed` records every index passed to TagsChanged.
    std::vector<std::unique_ptr<TPlaylistEntry>> entries;
    int focused = -1;
    QList<int> changed;
    // The lambdas capture `this`, so the list must outlive every editor that holds the navigation.
    // EntryAt gives nullptr outside the range, which the "cleared" case relies on.
    TTagEditorNavigation Navigation() {
        TTagEditorNavigation nav;
        nav.Count = [this] { return int(entries.size()); };
        nav.EntryAt = [this](int i) {
            return i >= 0 && i < int(entries.size()) ? entries[size_t(i)].get() : nullptr;
        };
        nav.FocusedIndex = [this] { return focused; };
        nav.TagsChanged = [this](int i) { changed.append(i); };
        return nav;
    }
    TPlaylistEntry& Add(const QString& fileName) {
        entries.push_back(TPlaylistEntry::FromFileName(fileName));
        // TagsRead starts set, so tests can see a save clear it.
        entries.back()->setFlag(&TPlaylistEntry::TagsRead, true);
        return *entries.back();
    }
};

// Members are destroyed in reverse order, so the editor goes before the list it points into and
// before the directory.
class Editor : public ::testing::Test {
protected:
    QTemporaryDir dir;
    TTestList list;
    std::unique_ptr<TEditTags> editor;
    QStringList messages;

    // Messages are collected in `messages`; none are shown. Call this after the list is filled,
    // since the editor may read it at once.
    void Make() {
        editor = std::make_unique<TEditTags>(list.Navigation());
        editor->ShowMessage = [this](const QString& m) { messages.append(m); };
    }
    // Looks the widget up by its object name and records a failure naming it when it is absent.
    template <class W> W* Field(const char* name) {
        W* w = editor->findChild<W*>(name);
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    QString Text(const char* name) { return Field<QLineEdit>(name)->text(); }
    QString Info(const char* name) { return Field<QLabel>(name)->text(); }
    TTagPage* Page(TEditTags::Page p) { return editor->PageAt(p); }
    bool SaveEnabled(TEditTags::Page p) { return Page(p)->btnSave->isEnabled(); }
};
} // namespace

TEST_F(Editor, NoFocusedEntryShowsEmptyPages) {
    list.Add(dir.filePath("a.mp3"));
    Make();
    editor->ShowEditor();
    // With no focused entry the index stays -1 and every page shows the placeholder.
    EXPECT_EQ(editor->Index(), -1);
    EXPECT_EQ(Info("lblV2Exists"), TTagPage::Unfilled);
    EXPECT_EQ(Info("lblWavDuration"), TTagPage::Unfilled);
    EXPECT_TRUE(messages.isEmpty());
    editor->hide();
}

TEST_F(Editor, PreviousAndNextWrapAroundWithoutMovingTheSelection) {
    for (int i = 0; i < 5; ++i)
        WriteAll(list.Add(dir.filePath(QString("f%1.flac").arg(i))).FileName.get(), "x");
    list.focused = 0;
    Make();
    editor->ShowEditor();
    EXPECT_EQ(editor->FileName(), dir.filePath("f0.flac"));
    // The Previous and Next buttons of any page move through the list: Previous from 0 wraps to 4,
    // and Next from 4 wraps back to 0.
    Page(TEditTags::pgWav)->btnPrevious->click();
    EXPECT_EQ(editor->Index(), 4);
    EXPECT_EQ(editor->FileName(), dir.filePath("f4.flac"));
    Page(TEditTags::pgOgg)->btnNext->click();
    EXPECT_EQ(editor->Index(), 0);
    // Moving in the editor leaves the list's focus where it was.
    EXPECT_EQ(list.focused, 0);
    editor->hide();

    // Fewer than two entries: nothing moves.
    TTestList one;
    one.Add(dir.filePath("f0.flac"));
    one.focused = 0;
    // `one` is declared before `single`, so it outlives the editor built from its navigation.
    TEditTags single(one.Navigation());
    single.ShowEntry();
    single.SetIndex(0);
    single.NextClick();
    EXPECT_EQ(single.Index(), 0);
}

TEST_F(Editor, PagesAndButtonsFollowTheFileType) {
    const QString mp3 = MakeMp3(dir.path(), "a.mp3");
    const QString wav = MakeWav(dir.path(), "b.wav");
    WriteAll(dir.filePath("c.tta"), "x");
    ASSERT_FALSE(mp3.isEmpty());
    list.Add(mp3);
    list.Add(wav);
    list.Add(dir.filePath("c.tta"));
    list.Add("http://radio.example/stream.mp3");
    list.focused = 0;
    Make();
    editor->ShowEditor();
    EXPECT_EQ(editor->Pages()->currentIndex(), TEditTags::pgId3v2);
    // An mp3 enables saving on both ID3 pages but not on the Ogg page.
    EXPECT_TRUE(SaveEnabled(TEditTags::pgId3v1));
    EXPECT_TRUE(SaveEnabled(TEditTags::pgId3v2));
    EXPECT_FALSE(SaveEnabled(TEditTags::pgOgg));
    EXPECT_EQ(Info("lblV2Exists"), "No");
    EXPECT_EQ(Info("lblV1Exists"), "No");

    editor->NextClick(); // WAV: its page, no editing
    EXPECT_EQ(editor->Pages()->currentIndex(), TEditTags::pgWav);
    EXPECT_FALSE(SaveEnabled(TEditTags::pgId3v2));
    // These values come from the WAV that MakeWav writes: stereo, 44100 Hz, 176400 bytes/s, one
    // second.
    EXPECT_EQ(Info("lblWavValid"), "Yes");
    EXPECT_EQ(Info("lblWavFormat"), "Windows PCM");
    EXPECT_EQ(Info("lblWavChannelMode"), "Stereo");
    EXPECT_EQ(Info("lblWavSampleRate"), "44100 hz");
    EXPECT_EQ(Info("lblWavBps"), "176400 bytes");
    EXPECT_EQ(Info("lblWavDuration"), "00:01");

    editor->Pages()->setCurrentIndex(TEditTags::pgId3v1);
    // This page and button state must survive the next step unchanged.
    Page(TEditTags::pgId3v1)->SetEditButtonsEnabled(true);
    editor->NextClick(); // a type without tags of ours: neither page nor buttons change
    EXPECT_EQ(editor->Pages()->currentIndex(), TEditTags::pgId3v1);
    EXPECT_TRUE(SaveEnabled(TEditTags::pgId3v1));
    EXPECT_EQ(Info("lblWavValid"), TTagPage::Unfilled) << "pages were cleared";

    // A stream URL shows nothing and raises no "does not exist" message.
    editor->NextClick(); // http://: nothing shown, nothing changed
    EXPECT_EQ(editor->FileName(), "");
    EXPECT_EQ(editor->Pages()->currentIndex(), TEditTags::pgId3v1);
    EXPECT_TRUE(messages.isEmpty()) << messages.join("|").toStdString();
    editor->hide();
}

TEST_F(Editor, AMissingFileIsReported) {
    list.Add(dir.filePath("gone.mp3"));
    list.focused = 0;
    Make();
    // Before SetIndex the index is -1 and nothing is reported; the second call reports the missing
    // file exactly once.
    editor->ShowEntry();
    editor->SetIndex(0);
    editor->ShowEntry();
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages[0], "The file does not exist: " + dir.filePath("gone.mp3"));
    EXPECT_TRUE(SaveEnabled(TEditTags::pgId3v2));
    Page(TEditTags::pgId3v2)->btnSave->click();
    // The wording comes from the language catalogue; the file name is what matters.
    EXPECT_EQ(messages.last(), TagMessage("SCantSaveFileTag", dir.filePath("gone.mp3")));
    Page(TEditTags::pgId3v1)->btnRemove->click();
    EXPECT_EQ(messages.last(), TagMessage("SCantRemoveFileTag", dir.filePath("gone.mp3")));
}

TEST_F(Editor, SavingId3TagsClearsTagsReadAndKeepsTheAudio) {
    // The file name suggests an artist and a title, and the saved tag must override both.
    const QString mp3 = MakeMp3(dir.path(), "Old Artist - Old Title.mp3");
    ASSERT_FALSE(mp3.isEmpty());
    const QByteArray pcm = DecodePcm(mp3);
    const QByteArray original = ReadAll(mp3);
    TPlaylistEntry& entry = list.Add(mp3);
    list.focused = 0;
    Make();
    editor->SetIndex(0);
    editor->ShowEntry();

    Field<QLineEdit>("edV2Title")->setText("New Title");
    // The spaces are trimmed on save, as the later read of the field shows.
    Field<QLineEdit>("edV2Artist")->setText("  New Artist ");
    Field<QLineEdit>("edV2Track")->setText("4");
    Page(TEditTags::pgId3v2)->btnSave->click();
    EXPECT_EQ(messages.last(), "Tag succesfully saved!");
    // A successful save clears TagsRead on the entry and reports its index once through
    // TagsChanged.
    EXPECT_EQ(entry.TagsRead, 0);
    EXPECT_EQ(list.changed, QList<int>{0});
    EXPECT_EQ(Info("lblV2Exists"), "Yes");
    EXPECT_EQ(Info("lblV2Version"), "2.3");
    EXPECT_EQ(Info("lblV2Size"), "4096 bytes");
    EXPECT_EQ(Text("edV2Artist"), "New Artist");

    // What the playlist shows once its tag reader reads the entry again.
    ASSERT_TRUE(ka::Init(0, 44100));
    TTagRequest request;
    request.fileName = mp3;
    request.ext = ".mp3";
    const TTagResult row = ProbeEntryTags(request, dir.filePath("temp"));
    ka::Free();
    EXPECT_EQ(row.artist, "New Artist");
    EXPECT_EQ(row.title, "New Title");
    SetEntryTags(entry, ReadFileTags(mp3));
    EXPECT_EQ(entry.Artist.get(), "New Artist");
    EXPECT_EQ(entry.Title.get(), "New Title");
    EXPECT_EQ(entry.Track.get(), "4");

    // ID3v1: a track that is no number writes 0 (version 1.0); the empty genre 255.
    Field<QLineEdit>("edV1Title")->setText("V1 title");
    Field<QLineEdit>("edV1Track")->setText("abc");
    // Index 0 is the empty genre and is stored as 255. Index 18 is Rock, matching GenreID 17
    // further down, so combo index = genre + 1.
    Field<QComboBox>("cbV1Genre")->setCurrentIndex(0);
    Page(TEditTags::pgId3v1)->btnSave->click();
    EXPECT_EQ(messages.last(), "Tag succesfully saved!");
    TID3v1 v1;
    ASSERT_TRUE(v1.ReadTag(mp3));
    EXPECT_EQ(v1.Track, 0);
    // VersionID 1 is what the page shows as "1.0".
    EXPECT_EQ(v1.VersionID, 1);
    EXPECT_EQ(v1.GenreID, 255);
    EXPECT_EQ(Info("lblV1Version"), "1.0");
    EXPECT_EQ(Text("edV1Track"), "0");

    Field<QComboBox>("cbV1Genre")->setCurrentIndex(18);
    Page(TEditTags::pgId3v1)->btnSave->click();
    ASSERT_TRUE(v1.ReadTag(mp3));
    EXPECT_EQ(v1.Genre(), "Rock");
    EXPECT_EQ(DecodePcm(mp3), pcm);

    // Removing does not touch TagsRead.
    entry.setFlag(&TPlaylistEntry::TagsRead, true);
    Page(TEditTags::pgId3v2)->btnRemove->click();
    EXPECT_EQ(messages.last(), "Tag succesfully removed!");
    EXPECT_EQ(Info("lblV2Exists"), "No");
    EXPECT_EQ(entry.TagsRead, 1);
    Page(TEditTags::pgId3v1)->btnRemove->click();
    EXPECT_EQ(DecodePcm(mp3), pcm);
    // MakeMp3 gives a file with no tags, so removing both tags must restore it byte for byte.
    EXPECT_EQ(ReadAll(mp3), original) << "both tags removed: exactly the old file";
}

// The editor is modeless: the list can change while it shows an entry. Save
// writes the file it shows and touches the entry at its index only when that
// is still the same file (the old entry may be freed by then).
TEST_F(Editor, SaveAfterTheListChangedTouchesOnlyTheSameFile) {
    const QString mp3 = MakeMp3(dir.path(), "Shown.mp3");
    ASSERT_FALSE(mp3.isEmpty());
    const QString other = MakeMp3(dir.path(), "Other.mp3");
    ASSERT_FALSE(other.isEmpty());
    // Each case changes the list after the entry is shown and before Save is clicked.
    struct Case {
        const char* name;
        std::function<void(TTestList&)> change;
        bool entryMarked; // TagsRead cleared on the entry now at index 0
    } cases[] = {
        {"unchanged", [](TTestList&) {}, true},
        {"cleared", [](TTestList& l) { l.entries.clear(); }, false},
        {"replaced by another file",
         [&](TTestList& l) {
             l.entries.clear();
             l.Add(other);
         },
         false},
        {"same file again",
         [&](TTestList& l) {
             l.entries.clear();
             l.Add(mp3);
         },
         true},
    };
    for (const Case& c : cases) {
        list.entries.clear();
        list.changed.clear();
        // Every case starts from one entry for Shown.mp3 and a new editor.
        list.Add(mp3);
        Make();
        editor->SetIndex(0);
        editor->ShowEntry();
        c.change(list);
        // The case name is the title, so each save can be recognised on disk.
        Field<QLineEdit>("edV2Title")->setText(QString::fromUtf8(c.name));
        Page(TEditTags::pgId3v2)->btnSave->click();
        EXPECT_EQ(messages.last(), "Tag succesfully saved!") << c.name;
        TID3v2 v2;
        ASSERT_TRUE(v2.ReadTag(mp3));
        EXPECT_EQ(v2.Title, QString::fromUtf8(c.name));
        // After "cleared" there is no entry to check.
        if (!list.entries.empty()) {
            // In "replaced by another file", the new entry for Other.mp3 must keep TagsRead, even
            // though Shown.mp3 is the file written.
            EXPECT_EQ(list.entries[0]->TagsRead, c.entryMarked ? 0 : 1) << c.name;
        }
        // (Sizes first: comparing two empty QLists trips the sanitizer inside Qt.)
        ASSERT_EQ(list.changed.size(), c.entryMarked ? 1 : 0) << c.name;
        if (c.entryMarked) {
            EXPECT_EQ(list.changed.front(), 0) << c.name;
        }
    }
}

TEST_F(Editor, OggPageShowsFactsAndSaves) {
    const QString ogg = MakeOgg(dir.path(), "a.ogg");
    ASSERT_FALSE(ogg.isEmpty());
    const QByteArray pcm = DecodePcm(ogg);
    list.Add(ogg);
    list.focused = 0;
    Make();
    editor->SetIndex(0);
    editor->ShowEntry();
    EXPECT_EQ(editor->Pages()->currentIndex(), TEditTags::pgOgg);
    // An Ogg file enables the Ogg and ID3v2 pages but not ID3v1.
    EXPECT_TRUE(SaveEnabled(TEditTags::pgOgg));
    EXPECT_TRUE(SaveEnabled(TEditTags::pgId3v2));
    EXPECT_FALSE(SaveEnabled(TEditTags::pgId3v1));
    EXPECT_EQ(Info("lblOggLength"), "0:01");
    EXPECT_EQ(Info("lblOggChannels"), "2");
    EXPECT_EQ(Info("lblOggSampleRate"), "44100 Hz");
    EXPECT_TRUE(Info("lblOggVendor1").startsWith("Xiph.Org"));
    // A file without a track number shows 0.
    EXPECT_EQ(Text("edOggTrack"), "0");

    Field<QLineEdit>("edOggTitle")->setText("Ogg title");
    Field<QLineEdit>("edOggTrack")->setText("12");
    // The comment keeps its line break on the way to the file and back.
    Field<QPlainTextEdit>("mmOggComment")->setPlainText("Two\nlines");
    Page(TEditTags::pgOgg)->btnSave->click();
    EXPECT_EQ(messages.last(), "Tag succesfully saved!");
    TOggVorbis v;
    ASSERT_TRUE(v.ReadTag(ogg));
    EXPECT_EQ(v.Title, "Ogg title");
    EXPECT_EQ(v.Track, 12);
    EXPECT_EQ(v.Comment, "Two\nlines");
    EXPECT_EQ(DecodePcm(ogg), pcm);
}

TEST_F(Editor, WmaPageReadsAndSaves) {
    const QString wma = MakeWma(dir.path(), "a.wma");
    ASSERT_FALSE(wma.isEmpty());
    const QByteArray pcm = DecodePcm(wma);
    TPlaylistEntry& entry = list.Add(wma);
    list.focused = 0;
    Make();
    editor->SetIndex(0);
    editor->ShowEntry();
    EXPECT_EQ(editor->Pages()->currentIndex(), TEditTags::pgWma);
    EXPECT_EQ(Info("lblWmaSampleRate"), "44100 Hz");
    EXPECT_EQ(Info("lblWmaChannels"), "2");
    EXPECT_TRUE(Info("lblWmaLength").endsWith(" sec"));
    Field<QLineEdit>("edWmaArtist")->setText("Wma artist");
    Field<QLineEdit>("edWmaTitle")->setText("Wma title");
    Field<QPlainTextEdit>("mmWmaLyrics")->setPlainText("Words");
    Page(TEditTags::pgWma)->btnSave->click();
    // A WMA save shows no message, yet it still clears TagsRead.
    EXPECT_TRUE(messages.isEmpty()) << "no success message for WMA";
    EXPECT_EQ(entry.TagsRead, 0);
    SetEntryTags(entry, ReadFileTags(wma));
    EXPECT_EQ(entry.Artist.get(), "Wma artist");
    EXPECT_EQ(entry.Title.get(), "Wma title");
    // Showing the entry again reads the lyrics back from the file.
    editor->ShowEntry();
    EXPECT_EQ(Field<QPlainTextEdit>("mmWmaLyrics")->toPlainText(), "Words");

    Page(TEditTags::pgWma)->btnRemove->click();
    EXPECT_EQ(messages.last(), "Tag succesfully removed!");
    EXPECT_EQ(Text("edWmaArtist"), "");
    EXPECT_EQ(DecodePcm(wma), pcm);
}

TEST_F(Editor, ModulePageListsWhatTheModuleReaderGives) {
    WriteAll(dir.filePath("song.xm"), "x");
    list.Add(dir.filePath("song.xm"));
    Make();
    // The reader ignores the file name, so the one-byte file is enough. No focused index is set;
    // SetIndex(0) picks the entry directly.
    editor->SetModuleReader([](const QString&) {
        TModuleInfo info;
        info.Loaded = true;
        info.Name = "Song";
        info.Message = "Hello";
        info.Instruments = {"1 Bass", "2 Lead"};
        info.Samples = {"1 kick"};
        return info;
    });
    editor->SetIndex(0);
    editor->ShowEntry();
    EXPECT_EQ(editor->Pages()->currentIndex(), TEditTags::pgModule);
    EXPECT_EQ(Info("lblModName"), "Song");
    EXPECT_EQ(Field<QListWidget>("lbModInstruments")->count(), 2);
    // The module page has no save button at all, and the ID3v2 page's save button stays disabled.
    EXPECT_EQ(Page(TEditTags::pgModule)->btnSave, nullptr);
    EXPECT_FALSE(SaveEnabled(TEditTags::pgId3v2));
}

TEST(ModuleTags, RealModulesThroughTheAudioLibrary) {
    QTemporaryDir dir;
    ASSERT_TRUE(ka::Init(0, 44100));
    const std::string xm = dir.filePath("song.xm").toStdString();
    kt::WriteFile(xm, kt::MakeXm("xm song", {"Bass", "Lead"}));
    const TModuleInfo info = ReadModuleInfo(QString::fromStdString(xm));
    ASSERT_TRUE(info.Loaded);
    EXPECT_EQ(info.Name, "xm song");
    // Instrument names are numbered from 1.
    EXPECT_EQ(info.Instruments, (QStringList{"1 Bass", "2 Lead"}));

    const std::string mod = dir.filePath("Some Band-tune.mod").toStdString();
    kt::WriteFile(mod, kt::MakeMod("mod song", "kick"));
    TTestList list;
    list.Add(QString::fromStdString(mod));
    TEditTags editor(list.Navigation());
    editor.SetIndex(0);
    editor.ShowEntry();
    EXPECT_EQ(editor.findChild<QLabel*>("lblModName")->text(), "mod song");
    const QListWidget* samples = editor.findChild<QListWidget*>("lbModSamples");
    // All 31 sample slots of the MOD are listed, named or not, numbered from 1.
    ASSERT_EQ(samples->count(), 31);
    EXPECT_EQ(samples->item(0)->text(), "1 kick");
    TPlaylistEntry entry;
    SetEntryTags(entry, ReadFileTags(QString::fromStdString(mod)));
    // The title comes from the module's name, not from the "Band-tune" file name.
    EXPECT_EQ(entry.Title.get(), "mod song");
    ka::Free();
}

TEST(ReadFileTagsTest, FillsTheEntryFromWhateverTagTheFileHas) {
    QTemporaryDir dir;
    const QString mp3 = MakeMp3(dir.path(), "x.mp3");
    ASSERT_FALSE(mp3.isEmpty());
    TID3v1 v1;
    v1.SetTitle("V1 title");
    v1.SetArtist("V1 artist");
    // GenreID 17 reads back as "Rock".
    v1.GenreID = 17;
    v1.Track = 2;
    ASSERT_TRUE(v1.WriteTag(mp3));
    TPlaylistEntry entry;
    entry.Album.set("stale");
    SetEntryTags(entry, ReadFileTags(mp3));
    EXPECT_EQ(entry.Title.get(), "V1 title");
    EXPECT_EQ(entry.Genre.get(), "Rock");
    EXPECT_EQ(entry.Track.get(), "2");
    // Every field is set from the file, so the stale album is cleared.
    EXPECT_EQ(entry.Album.get(), "");

    TID3v2 v2;
    v2.SetTitle(QString(100, u'é')); // longer than the entry holds
    // Once an ID3v2 tag is present, its fields replace the ID3v1 ones wholesale: the v1 genre does
    // not show through.
    ASSERT_TRUE(v2.WriteTag(mp3));
    SetEntryTags(entry, ReadFileTags(mp3));
    // 'é' takes 2 bytes in UTF-8, so the 80-byte limit leaves 40 characters.
    EXPECT_EQ(entry.Title.get(), QString(40, u'é')) << "cut to 80 bytes, whole characters";
    EXPECT_EQ(entry.Genre.get(), "");

    const QString other = dir.filePath("The Band-The Song.flac");
    WriteAll(other, "x");
    // A file with no tags is split at the dash into artist and title.
    SetEntryTags(entry, ReadFileTags(other));
    EXPECT_EQ(entry.Artist.get(), "The Band");
    EXPECT_EQ(entry.Title.get(), "The Song");
    // That file does not exist; the name without extension becomes the title, and the artist falls
    // back to "Unknown Artist".
    SetEntryTags(entry, ReadFileTags(dir.filePath("nodash.flac")));
    EXPECT_EQ(entry.Artist.get(), "Unknown Artist");
    EXPECT_EQ(entry.Title.get(), "nodash");
}

TEST_F(Editor, FlacOpusMp4AndApeFilesOnThePageOfTheirFieldModel) {
    struct {
        const char* name;
        QStringList codec;
        TEditTags::Page page;
        const char* title; // the page's title field
        const char* track;
    } const files[] = {
        {"a.flac", {"-c:a", "flac"}, TEditTags::pgOgg, "edOggTitle", "edOggTrack"},
        {"b.opus", {"-c:a", "libopus"}, TEditTags::pgOgg, "edOggTitle", "edOggTrack"},
        {"c.m4a", {"-c:a", "aac"}, TEditTags::pgModern, "edTagTitle", "edTagTrack"},
        {"d.wv", {"-c:a", "wavpack"}, TEditTags::pgModern, "edTagTitle", "edTagTrack"},
        {"e.aiff", {"-c:a", "pcm_s16be"}, TEditTags::pgModern, "edTagTitle", "edTagTrack"},
    };
    // All files are made before any entry is added, and in the same order as the list, so
    // NextClick at the end of each round reaches the next file.
    for (const auto& f : files)
        ASSERT_FALSE(MakeMedia(dir.path(), f.name, f.codec).isEmpty()) << f.name;
    for (const auto& f : files)
        list.Add(dir.filePath(f.name));
    list.focused = 0;
    Make();
    editor->ShowEditor();
    for (int i = 0; i < int(std::size(files)); ++i) {
        const auto& f = files[i];
        const QString file = dir.filePath(f.name);
        const QByteArray pcm = DecodePcm(file);
        ASSERT_EQ(editor->FileName(), file);
        EXPECT_EQ(editor->Pages()->currentIndex(), f.page) << f.name;
        EXPECT_TRUE(SaveEnabled(f.page)) << f.name;
        EXPECT_FALSE(SaveEnabled(TEditTags::pgId3v2)) << f.name;
        EXPECT_NE(Info(f.page == TEditTags::pgOgg ? "lblOggLength" : "lblTagLength"),
                  TTagPage::Unfilled)
            << f.name;
        Field<QLineEdit>(f.title)->setText(u"Tïtle "_qs + f.name);
        // A track that is not a number is saved as no track, and reads back as "".
        Field<QLineEdit>(f.track)->setText("abc"); // not a number: no track
        list.changed.clear();
        Page(f.page)->btnSave->click();
        EXPECT_EQ(messages.last(), "Tag succesfully saved!") << f.name;
        EXPECT_EQ(list.changed, QList<int>{i});
        const auto back = ReadModernTags(file);
        ASSERT_TRUE(back) << f.name;
        EXPECT_EQ(back->title, u"Tïtle "_qs + f.name);
        EXPECT_EQ(back->track, "");
        EXPECT_EQ(DecodePcm(file), pcm) << f.name;

        // The tag reader of the playlist takes the new title and the exact length.
        TPlaylistEntry entry;
        TTagRequest request;
        request.fileName = file;
        // The extension is passed with its leading dot, e.g. ".m4a".
        request.ext = QString(".") + QFileInfo(file).suffix();
        ApplyTagResult(entry, ProbeEntryTags(request, dir.path() + "/"));
        EXPECT_EQ(entry.Title.get(), u"Tïtle "_qs + f.name);
        // The one-second file must give a length of exactly 1.
        EXPECT_EQ(entry.Length, 1) << f.name;
        editor->NextClick();
    }
    editor->hide();
}

TEST_F(Editor, LoadAndRemovePictureKeepTheAudio) {
    const QString flac = MakeMedia(dir.path(), "a.flac", {"-c:a", "flac"});
    ASSERT_FALSE(flac.isEmpty());
    const QByteArray pcm = DecodePcm(flac);
    QImage image(300, 200, QImage::Format_RGB32);
    image.fill(Qt::red);
    const QString jpg = dir.filePath("pic.jpg");
    ASSERT_TRUE(image.save(jpg));
    WriteAll(dir.filePath("notapicture.jpg"), "garbage");
    list.Add(flac);
    list.focused = 0;
    Make();
    editor->ShowEditor();
    TPictureBox* box = editor->Picture();
    EXPECT_TRUE(box->btnLoad->isEnabled());
    EXPECT_FALSE(box->btnRemove->isEnabled());

    // ChoosePicture is replaced so no file dialog opens; the bytes that are not a picture must
    // fail to embed and report the failure.
    box->ChoosePicture = [&] { return dir.filePath("notapicture.jpg"); };
    box->btnLoad->click();
    EXPECT_TRUE(ReadEmbeddedPicture(flac).empty());
    EXPECT_TRUE(messages.last().startsWith("Can not save tag")) << messages.last().toStdString();

    box->ChoosePicture = [&] { return jpg; };
    box->btnLoad->click();
    const TCoverPicture stored = ReadEmbeddedPicture(flac);
    // The chosen file is embedded byte for byte, not re-encoded.
    EXPECT_EQ(stored.data, ReadAll(jpg));
    EXPECT_EQ(stored.mime, "image/jpeg");
    EXPECT_TRUE(box->btnRemove->isEnabled());
    EXPECT_FALSE(box->thumbnail->pixmap().isNull());
    // Loading a picture reports the entry through TagsChanged once.
    EXPECT_EQ(list.changed, QList<int>{0});
    EXPECT_EQ(DecodePcm(flac), pcm);
    // mutagen sees the same front cover.
    EXPECT_TRUE(RunMutagen("import sys\nfrom mutagen.flac import FLAC\nf = FLAC(sys.argv[1])\n"
                           "assert f.pictures[0].type == 3 and f.pictures[0].mime == 'image/jpeg'",
                           flac));

    box->btnRemove->click();
    EXPECT_TRUE(ReadEmbeddedPicture(flac).empty());
    EXPECT_FALSE(box->btnRemove->isEnabled());
    EXPECT_EQ(DecodePcm(flac), pcm);
    editor->hide();
}

int main(int argc, char** argv) {
    // The editor is made of widgets, so a QApplication is needed.
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
