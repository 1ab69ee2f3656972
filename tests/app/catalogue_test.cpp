/*
 * Tests the media catalogue: the sizes and order of the built extension lists, lists built from
 * key names, the file-type predicates, stream URL detection, the dialog filter texts and their Qt
 * form, file name splitting and relative path resolution.
 */
#include "app/media_catalogue.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {
// One row per file name, holding the expected answer of each of the six predicates in the order
// the loop checks them.
struct NameCase {
    const char* name;
    bool audio, video, dvd, playlist, archive, browsable;
};

TEST(Catalogue, ListsHaveTheirSizesAndOrder) {
    BuildCatalogue();
    ASSERT_EQ(VextAudio().size(), 39);
    ASSERT_EQ(VextVideo().size(), 14);
    // The sizes add up as 3 playlist + 39 audio + 14 video + 1 entries, which the indices below
    // confirm: audio starts at 3, avi at 3 + 39 = 42, and zip is last.
    ASSERT_EQ(VextAll().size(), 57);
    EXPECT_EQ(VextAudio().front(), "mp1");
    EXPECT_EQ(VextAudio()[32], "xm"); // modules follow the 32 stream extensions
    EXPECT_EQ(VextVideo()[11], "vob");
    EXPECT_EQ(VextAll().mid(0, 3), QStringList({"kvl", "pls", "m3u"}));
    EXPECT_EQ(VextAll()[3], "mp1");
    EXPECT_EQ(VextAll()[42], "avi");
    EXPECT_EQ(VextAll().back(), "zip");
}

TEST(Catalogue, BuildExtListMatchesKeysInsideLongerKeys) {
    // "VextVideo" occurs inside "VextVideoExt": the built video list comes first.
    const QStringList l = BuildExtList("VextVideoExt");
    // The 14 built video extensions come first, followed by 11 further entries, and the entry at
    // index 14 is avi again.
    ASSERT_EQ(l.size(), 14 + 11);
    EXPECT_EQ(l.first(), "avi");
    EXPECT_EQ(l[14], "avi");
    // The lower-case key still matches, so key matching ignores case, and a text containing no key
    // gives an empty list.
    EXPECT_EQ(BuildExtList("vextarchiveext"), QStringList({"zip"}));
    EXPECT_TRUE(BuildExtList("nothing").isEmpty());
}

TEST(Catalogue, PredicatesByName) {
    // The rows cover upper-case extensions, an extension hidden behind ".txt", a dot in a folder
    // name, a bare ".mp3" that still counts as audio, and a trailing dot; kvl and pls are not
    // browsable, while m3u is.
    const NameCase cases[] = {
        // name                    audio  video  dvd    plist  arch   browse
        {"/m/Song.MP3", true, false, false, false, false, true},
        {"/m/song.mp3.txt", false, false, false, false, false, false},
        {"/m/noext", false, false, false, false, false, false},
        {"/m.dir/noext", false, false, false, false, false, false},
        {"/m/MOVIE.VOB", false, true, true, false, false, true},
        {"/m/list.kvl", false, false, false, true, false, false},
        {"/m/list.pls", false, false, false, true, false, false},
        {"/m/list.m3u", false, false, false, true, false, true},
        {"/m/pack.zip", false, false, false, false, true, true},
        {"/m/tune.xm", true, false, false, false, false, true},
        {"/m/clip.mkv", false, true, false, false, false, true},
        {"/m/.mp3", true, false, false, false, false, true},
        {"/m/x.", false, false, false, false, false, false},
    };
    for (const NameCase& c : cases) {
        // Because all rows share one loop, the trace tags each failure with its file name.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(IsAudioFile(c.name), c.audio);
        EXPECT_EQ(IsVideoFile(c.name), c.video);
        EXPECT_EQ(IsDVDFile(c.name), c.dvd);
        EXPECT_EQ(IsPlaylistFile(c.name), c.playlist);
        EXPECT_EQ(IsArchiveFile(c.name), c.archive);
        EXPECT_EQ(IsBrowsableFile(c.name), c.browsable);
    }
    EXPECT_TRUE(IsModuleFile("a.S3M"));
    EXPECT_FALSE(IsModuleFile("a.mp3"));
}

TEST(Catalogue, StreamUrls) {
    // Only http or https, in any case, at the very start, with a host after "//" and no spaces,
    // counts as a stream.
    const std::pair<const char*, bool> cases[] = {
        {"http://radio.example.com/stream", true},
        {"HTTPS://radio.example.com:8000/live.mp3", true},
        {"HtTp://host/x", true},
        {"ftp://host/x.mp3", false},
        {"mms://host/x", false},
        {"http://", false},
        {"http:/host", false},
        {"http://host with space/x", false},
        {"/home/user/http://x", false},
        {"", false},
    };
    for (auto [text, expected] : cases)
        EXPECT_EQ(IsStreamUrl(text), expected) << text;
}

TEST(Catalogue, FilterTexts) {
    BuildCatalogue();
    EXPECT_TRUE(PlayableFilter().startsWith("Playable Files|*.wav;*.wma;*.aiff;"));
    EXPECT_TRUE(PlayableFilter().contains("|Streams|*.wav;*.mp1;*.mp2;*.mp3;*.ogg|Modules|"));
    EXPECT_TRUE(PlayableFilter().contains("|Quicktime Movie (*.mov)|*.mov|"));
    EXPECT_TRUE(PlayableFilter().endsWith("|Video CD files (*.dat)|*.dat|Compressed Audio|*.zip"));
    EXPECT_EQ(PlaylistFilter(), "Kestrune playlist(*.kvl)|*.kvl|PLS(*.pls)|*.pls|M3U(*.m3u)|*.m3u");
    EXPECT_TRUE(SupportedFormatsFilter().startsWith("Supported Formats|*.tta;*.m4a;*.aac;"));
    EXPECT_TRUE(SupportedFormatsFilter().endsWith("*.mp3;*.ogg;"));
    EXPECT_EQ(SubtitleFilter(),
              "Subtitle files(*.idx, *.smi, *.sub, *.srt, *.psb, *.ssa, *.ass, "
              "*.usf, *.ssf)|*.idx;*.smi;*.sub;*.srt;*.psb;*.ssa;*.ass;*.usf;*.ssf");
    // Every extension of the catalogue is offered by the first filter.
    for (const QString& ext : VextAll().mid(3))
        EXPECT_TRUE(PlayableFilter().section('|', 1, 1).split(';').contains("*." + ext))
            << ext.toStdString();
    // Each "caption|patterns" pair becomes "caption (patterns separated by spaces)", and the pairs
    // are joined by ";;".
    EXPECT_EQ(ToQtFilter("A|*.a;*.b|B|*.c"), "A (*.a *.b);;B (*.c)");
}

TEST(Catalogue, FileNameHelpers) {
    EXPECT_EQ(FileTitle("/music/Artist - Song.mp3"), "Artist - Song");
    EXPECT_EQ(FileTitle("/music.d/noext"), "noext");
    // The split is at the first "-" and keeps the surrounding spaces; a name without "-" has an
    // empty artist and its whole title.
    EXPECT_EQ(ArtistFromFileName("/m/Artist - Song.mp3"), "Artist ");
    EXPECT_EQ(TitleFromFileName("/m/Artist - Song.mp3"), " Song");
    EXPECT_EQ(ArtistFromFileName("/m/Song.mp3"), "");
    EXPECT_EQ(TitleFromFileName("/m/Song.mp3"), "Song");
    EXPECT_EQ(TitleFromFileName("/m/a-b-c.ogg"), "b-c");
    // The comparison ignores case and fails when the text is shorter than the prefix.
    EXPECT_TRUE(StartsText("HTTP://x", "http://"));
    EXPECT_FALSE(StartsText("htt", "http://"));
}

TEST(Catalogue, ResolveRelativePath) {
    QTemporaryDir dir;
    const QString base = dir.path() + "/";
    // The file must exist: the base is joined only when the joined path exists, an absolute name
    // is kept, and a missing file comes back unchanged.
    QFile f(base + "a.mp3");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    EXPECT_EQ(ResolveRelativePath(base, "a.mp3"), base + "a.mp3");
    EXPECT_EQ(ResolveRelativePath("/elsewhere/", base + "a.mp3"), base + "a.mp3");
    EXPECT_EQ(ResolveRelativePath(base, "missing.mp3"), "missing.mp3");
}
} // namespace
