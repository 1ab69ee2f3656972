/*
 * Checks that playlist bodies yield only web addresses and that playlist links are recognised by
 * their path. PLS entries come back ordered by their File number with surrounding spaces trimmed.
 * M3U comment lines and other schemes are dropped, and malformed input gives an empty list. The
 * recogniser reads the path's ending without regard to case and ignores the query.
 */
#include "audio/playlist_addresses.h"

#include <gtest/gtest.h>

namespace {

using ka::IsPlaylistAddress;
using ka::ParsePlaylistAddresses;
using V = std::vector<std::string>;

TEST(PlaylistAddresses, PlsEntriesInNumberOrder) {
    // File2 comes before File1 in the text, so the expected order shows sorting by number, not by
    // position in the body.
    EXPECT_EQ(ParsePlaylistAddresses("[playlist]\r\nNumberOfEntries=2\r\n"
                                     "File2=http://b.example/s2\r\nTitle1=One\r\n"
                                     "File1= http://a.example:8000/ \r\nLength1=-1\r\n"),
              (V{"http://a.example:8000/", "http://b.example/s2"}));
}

TEST(PlaylistAddresses, M3uSkipsCommentsAndOtherSchemes) {
    EXPECT_EQ(ParsePlaylistAddresses("#EXTM3U\n#EXTINF:-1,Radio\nhttps://r.example/live\n"
                                     "file:///etc/passwd\n/local/file.mp3\nHTTP://UP.example/\n"),
              (V{"https://r.example/live", "HTTP://UP.example/"}));
}

TEST(PlaylistAddresses, GarbageGivesNothing) {
    EXPECT_TRUE(ParsePlaylistAddresses("").empty());
    const char binary[] = "\0\xff[playlist]\nFileX=http://a/";
    EXPECT_TRUE(ParsePlaylistAddresses(std::string(binary, sizeof binary - 1)).empty());
    EXPECT_TRUE(ParsePlaylistAddresses("[playlist]\nFile1=ftp://a/\n").empty());
}

TEST(PlaylistAddresses, RecognisedByThePathOnly) {
    EXPECT_TRUE(IsPlaylistAddress("http://a.example/listen.pls"));
    EXPECT_TRUE(IsPlaylistAddress("http://a.example/LISTEN.M3U?sid=1"));
    EXPECT_FALSE(IsPlaylistAddress("http://a.example/stream.mp3?x=.pls"));
    EXPECT_FALSE(IsPlaylistAddress("http://a.example/list.m3u8"));
}

} // namespace
