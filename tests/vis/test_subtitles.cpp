// Subtitle files: the formats, their timing rule (start <= t < end, cues in
// file order), encodings, and files written to break the parser.
#include "vis/subtitles.h"

#include <QFile>
#include <QStringConverter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Every test goes through Decode before Parse, so the byte-level encoding detection is exercised
// just as it would be for a file read from disk.
std::vector<TSubtitleCue> ParseBytes(const QByteArray& bytes) {
    return TSubtitles::Parse(TSubtitles::Decode(bytes));
}

TEST(Subtitles, SubRipCuesShowFromStartUntilJustBeforeEnd) {
    TSubtitles s;
    // The input uses CRLF line ends and an italic tag, and the third cue has a dot instead of a
    // comma before its milliseconds and extra text after the end time; all three cues must still
    // parse.
    s.SetCues(ParseBytes("1\r\n00:00:05,500 --> 00:00:07,000\r\nFirst <i>cue</i>\r\n\r\n"
                         "2\r\n00:00:06,000 --> 00:00:08,000\r\nSecond\r\nline two\r\n\r\n"
                         "3\r\n01:02:03.040 --> 01:02:04,000 X1:1 X2:2\r\nThird\r\n"));
    ASSERT_EQ(s.Cues().size(), 3u);
    // 5499 is one millisecond before the first start, so nothing shows yet.
    EXPECT_EQ(s.TextAt(5499), "");
    EXPECT_EQ(s.TextAt(5500), "First cue");
    // Overlapping cues together, the earlier one in the file first.
    EXPECT_EQ(s.TextAt(6000), "First cue\nSecond\nline two");
    // At 7000 the first cue has reached its end, which is exclusive, so only the second cue
    // remains.
    EXPECT_EQ(s.TextAt(7000), "Second\nline two");
    // 8000 is the second cue's end, and the third cue starts far later, so the result is empty.
    EXPECT_EQ(s.TextAt(8000), "");
    // 01:02:03.040 is 1*3600000 + 2*60000 + 3*1000 + 40 = 3723040 ms, so the dot separator is read
    // like the comma.
    EXPECT_EQ(s.Cues()[2].startMs, 3723040);
}

// Each case is checked at a single time. In the MicroDVD case, the leading {1}{1}10 line sets 10
// frames per second, so frames 20 to 40 span 2000 to 4000 ms and 2500 falls inside. Without such a
// line, {25} must land on 1000 ms, which means 25 frames per second. In SAMI, a SYNC block holding
// only a non-breaking space ends the cue before it.
TEST(Subtitles, OtherFormats) {
    struct Case {
        const char* name;
        QByteArray bytes;
        int64_t at;
        QString text;
    } cases[] = {
        {"SubStation",
         "[Events]\nFormat: Layer, Start, End, Style, Name, MarginL, MarginR, MarginV, Effect, "
         "Text\nDialogue: 0,0:00:01.00,0:00:02.50,Default,,0,0,0,,{\\i1}Hi, you\\Nthere\n",
         2000, "Hi, you\nthere"},
        {"SAMI",
         "<SAMI><BODY><SYNC Start=1000><P>One<br>two\n<SYNC Start=2000><P>&nbsp;</BODY></SAMI>",
         1500, "One\ntwo"},
        {"SAMI blank block ends the one before",
         "<SAMI><BODY><SYNC Start=1000><P>One\n<SYNC Start=2000><P>&nbsp;</BODY></SAMI>", 2100, ""},
        {"MicroDVD with its frame rate", "{1}{1}10\n{20}{40}A|b\n", 2500, "A\nb"},
        {"MicroDVD at 25 frames", "{25}{50}{y:i}Plain\n", 1000, "Plain"},
        {"SubViewer", "[INFORMATION]\n00:00:01.00,00:00:02.00\nSub[br]viewer\n", 1500,
         "Sub\nviewer"},
    };
    // A fresh TSubtitles per case keeps cues from an earlier format out of the next check.
    for (const Case& c : cases) {
        TSubtitles s;
        s.SetCues(ParseBytes(c.bytes));
        EXPECT_EQ(s.TextAt(c.at), c.text) << c.name;
    }
}

// Each malformed or out-of-range timing line must cost only its own cue, never the rest of the
// file.
TEST(Subtitles, HostileTimingLinesAreSkipped) {
    const char* bad[] = {
        "00:00:01,000 -> 00:00:02,000",                    // no arrow
        "00:00:01,000 00:00:02,000",                       // no arrow at all
        "00:00:03,000 --> 00:00:02,000",                   // ends before it starts
        "00:00:02,000 --> 00:00:02,000",                   // empty
        "-00:00:01,000 --> 00:00:02,000",                  // negative
        "00:00:01,000 --> -00:00:02,000",                  // negative end
        "99999999999999999999:00:01,000 --> 00:00:02,000", // 20 digits
        "00:00:01,00000000000000000000 --> 00:00:02,000",  // 20-digit fraction
        "999999999:00:00,000 --> 999999999:00:01,000",     // far beyond any video
        "00:61:00,000 --> 00:62:00,000",                   // not a clock time
        "aa:bb:cc,ddd --> ee:ff:gg,hhh",
        "-->",
    };
    for (const char* line : bad) {
        // A good cue follows the bad one, so a parser that gives up, or that swallows the next
        // block, fails the count or the text check.
        const QByteArray file = QByteArray("1\n") + line +
                                "\nText\n\n2\n00:00:10,000 --> "
                                "00:00:11,000\nGood\n";
        const auto cues = ParseBytes(file);
        ASSERT_EQ(cues.size(), 1u) << line;
        EXPECT_EQ(cues[0].text, "Good") << line;
    }
}

TEST(Subtitles, MarkupAndHugeLines) {
    // Known tags go, a stray '<' stays as text, unbalanced tags cannot swallow the rest.
    auto cues = ParseBytes("00:00:01,000 --> 00:00:02,000\n<b><i>bold <font color=red>x</b> "
                           "a < b and <unknown\n\n");
    ASSERT_EQ(cues.size(), 1u);
    EXPECT_EQ(cues[0].text, "bold x a < b and <unknown");

    // Each line is 1 MiB. The file holds two such lines in one cue, then a third after a blank
    // line with no timing line, which must not become a cue.
    const QByteArray huge(1024 * 1024, 'x');
    cues = ParseBytes("00:00:01,000 --> 00:00:02,000\n" + huge + "\n" + huge + "\n\n" + huge);
    ASSERT_EQ(cues.size(), 1u);
    // Cue text is capped at kMaxCueChars however long the input lines are.
    EXPECT_LE(cues[0].text.size(), TSubtitles::kMaxCueChars);
}

TEST(Subtitles, EncodingsAreDetected) {
    // Every non-ASCII character here also exists in Latin-1, so all five encodings below can carry
    // the same text.
    const QString text = QString::fromUtf8("00:00:01,000 --> 00:00:02,000\nÇa va, garçon?\n");
    // The UTF-16LE bytes get no BOM, while the UTF-16BE bytes get one prepended below, so
    // detection is tested both with and without a mark.
    QStringEncoder le(QStringConverter::Utf16LE), be(QStringConverter::Utf16BE);
    const QByteArray latin1 = text.toLatin1();
    const QByteArray utf16le = le.encode(text);
    const QByteArray utf16beBom = QByteArray("\xFE\xFF", 2) + QByteArray(be.encode(text));
    const QByteArray utf8Bom = "\xEF\xBB\xBF" + text.toUtf8();
    // The variants are plain UTF-8, UTF-8 with a BOM, Latin-1, UTF-16LE without a BOM and UTF-16BE
    // with one; each must decode to the identical cue.
    for (const QByteArray& bytes : {text.toUtf8(), utf8Bom, latin1, utf16le, utf16beBom}) {
        const auto cues = ParseBytes(bytes);
        ASSERT_EQ(cues.size(), 1u);
        EXPECT_EQ(cues[0].text, QString::fromUtf8("Ça va, garçon?"));
    }
}

TEST(Subtitles, LoadingReplacesOnlyWhenTheFileReads) {
    QTemporaryDir dir;
    const QString name = dir.filePath("a.srt");
    QFile f(name);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("1\n00:00:01,000 --> 00:00:02,000\nHello\n");
    f.close();
    TSubtitles s;
    // The file has no trailing blank line, so the last cue ends at end of file.
    ASSERT_TRUE(s.Load(name));
    EXPECT_EQ(s.TextAt(1000), "Hello");
    // A failed Load returns false and leaves the cues loaded before in place.
    EXPECT_FALSE(s.Load(dir.filePath("missing.srt")));
    EXPECT_EQ(s.TextAt(1000), "Hello");
}

} // namespace
