// Output names, quality labels and arguments, stored settings and the
// encoder argument vectors of the converter.
#include "app/settings.h"
#include "library/converter/converter_settings.h"
#include "library/converter/encoder_command.h"
#include "library/converter/output_names.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>

#include <gtest/gtest.h>

namespace {

// Each case shows the rule: a name ending in a non-negative number in parentheses has that number
// raised by one, with or without a space before it ("Song (9)" gives "Song (10)", "x(41)" gives
// "x(42)"). A name ending in anything else gets " (1)" appended. That includes a word in
// parentheses "(b)", a negative "(-2)" and a number that is not at the end.
TEST(ConverterNames, NumberingRule) {
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"Song", "Song (1)"},      {"Song (1)", "Song (2)"},         {"My Song", "My Song (1)"},
        {"Song (9)", "Song (10)"}, {"A (b)", "A (b) (1)"},           {"Song (-2)", "Song (-2) (1)"},
        {"x(41)", "x(42)"},        {"Song (1) x", "Song (1) x (1)"},
    };
    // Streaming the input after the check names the failing case in the test output.
    for (const auto& c : cases)
        EXPECT_EQ(NextNumberedName(c.in), QString(c.out)) << c.in;
}

TEST(ConverterNames, TakenNamesAreNumberedInTheDestination) {
    QTemporaryDir dir;
    const QString source = dir.filePath("Song.mp3");
    // An empty file makes the name Song.mp3 taken; the source itself lies in the destination
    // folder.
    QFile(source).open(QIODevice::WriteOnly);
    // With the same extension the output would overwrite the source, so it is numbered as
    // NextNumberedName numbers it.
    EXPECT_EQ(OutputPath(source, dir.path(), ".mp3"), dir.filePath("Song (1).mp3"));
    QFile(dir.filePath("Song (1).mp3")).open(QIODevice::WriteOnly);
    // Once "Song (1).mp3" exists too, the next free number is 2, so each taken name is skipped in
    // turn.
    EXPECT_EQ(OutputPath(source, dir.path(), ".mp3"), dir.filePath("Song (2).mp3"));
    // A different extension gives a name that is not taken, so no number is added.
    EXPECT_EQ(OutputPath(source, dir.path(), ".ogg"), dir.filePath("Song.ogg"));
    // Only the source's base name is kept; its folder and ".cda" extension are dropped, and the
    // source need not exist.
    EXPECT_EQ(OutputPath("/cd/Track03.cda", dir.path(), ".wav"), dir.filePath("Track03.wav"));
}

// Each case pairs a format and a quality position with the label shown and the extra encoder
// arguments for that position.
TEST(ConverterSettings, LabelsArgumentsAndExtensions) {
    const struct {
        int format, position;
        const char* label;
        QStringList args;
    } cases[] = {
        {FormatMp3, 0, "Quality : Normal (192 kbps)", {"--alt-preset", "standard"}},
        {FormatMp3, 1, "Quality : Extreme (256 kbps)", {"--alt-preset", "extreme"}},
        {FormatMp3, 2, "Quality : Insane (320 kbps)", {"--alt-preset", "insane"}},
        {FormatOgg, 0, "Quality : Normal (128 kbps)", {"-q", "4"}},
        {FormatOgg, 2, "Quality : Insane (320 kbps)", {"-q", "9"}},
        {FormatFlac, 1, "Quality : Extreme", {"-5"}},
        {FormatFlac, 2, "Quality : Insane", {"-7"}},
        {FormatWav, 2, "Quality : Insane", {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(QualityLabel(c.format, c.position), QString(c.label));
        EXPECT_EQ(QualityArguments(c.format, c.position), c.args) << c.label;
    }
    // Extensions carry their leading dot, the form OutputPath takes as its third argument.
    EXPECT_EQ(FormatExtension(FormatWav), ".wav");
    EXPECT_EQ(FormatExtension(FormatFlac), ".flac");
}

TEST(ConverterSettings, StoredRowsOutOfRangeGiveTheDefaults) {
    QTemporaryDir dir;
    TIniFile ini(dir.filePath("config.ini"));
    // A config file with no Options keys reads as MP3 with InputBits 1.
    EXPECT_EQ(TConverterSettings::Read(ini).Format, FormatMp3);
    EXPECT_EQ(TConverterSettings::Read(ini).InputBits, 1);
    TConverterSettings s;
    s.Format = FormatFlac;
    s.InputBits = 2;
    s.Quality = 2;
    // A full write then read keeps all three values.
    s.Write(ini);
    const TConverterSettings back = TConverterSettings::Read(ini);
    EXPECT_EQ(back.Format, FormatFlac);
    EXPECT_EQ(back.InputBits, 2);
    EXPECT_EQ(back.Quality, 2);
    // Values written straight under Options, out of each field's range, are each replaced on
    // reading by that field's default: Format 9 gives MP3, InputBits -1 gives 1 and Quality 3
    // gives 0.
    ini.WriteInteger("Options", "Format", 9);
    ini.WriteInteger("Options", "InputBits", -1);
    ini.WriteInteger("Options", "Quality", 3);
    const TConverterSettings clamped = TConverterSettings::Read(ini);
    EXPECT_EQ(clamped.Format, FormatMp3);
    EXPECT_EQ(clamped.InputBits, 1);
    EXPECT_EQ(clamped.Quality, 0);
}

// Each tag is one argument after its option, exactly as read: nothing is
// quoted, escaped or split, whatever it holds.
TEST(ConverterCommand, TagsAreSingleArgumentsAfterTheirOptions) {
    TSourceTags t;
    // The title holds quotes, shell substitutions, backticks and a newline, none of which may
    // change the argument list.
    t.Title = "say \"hi\" $(touch x) `id`\nline two";
    // A leading dash would look like an option if the tag were not taken as a plain value after
    // its option.
    t.Artist = "-leading dash";
    t.Album = "Ålbum ünïcode";
    t.Year = "1999";
    // An empty genre must still appear as an empty argument after its option (checked under --tg).
    t.Genre = "";
    t.Track = "7";
    // The output path has a space and a file name starting with a dash.
    const std::string out = "/tmp/out dir/-x.mp3";
    // Gives the argument after the first occurrence of opt, or "<missing>" when opt is absent or
    // last. An absent option therefore never matches an expected value, not even an empty one.
    auto after = [](const std::vector<std::string>& a, const std::string& opt) {
        const auto it = std::find(a.begin(), a.end(), opt);
        return it != a.end() && it + 1 != a.end() ? *(it + 1) : std::string("<missing>");
    };
    const auto mp3 = BuildEncoderCommand(FormatMp3, 0, 1, t, QString::fromStdString(out), {});
    EXPECT_EQ(mp3.argv.front(), "lame");
    EXPECT_EQ(after(mp3.argv, "--tt"), t.Title.toStdString());
    EXPECT_EQ(after(mp3.argv, "--ta"), "-leading dash");
    EXPECT_EQ(after(mp3.argv, "--tl"), t.Album.toStdString());
    EXPECT_EQ(after(mp3.argv, "--tg"), "");
    EXPECT_EQ(after(mp3.argv, "--tn"), "7");
    EXPECT_EQ(mp3.argv.back(), out);
    // lame is given "-" just before the output path, the usual way to have it read its input from
    // standard input.
    EXPECT_EQ(*(mp3.argv.end() - 2), "-");

    const auto ogg = BuildEncoderCommand(FormatOgg, 1, 1, t, "o.ogg", {});
    EXPECT_EQ(after(ogg.argv, "-t"), t.Title.toStdString());
    EXPECT_EQ(after(ogg.argv, "-a"), "-leading dash");
    EXPECT_EQ(after(ogg.argv, "-d"), "1999");
    EXPECT_EQ(after(ogg.argv, "-N"), "7");
    // Ogg position 1 gives "-q 6", between position 0's "4" and position 2's "9" in the table
    // above.
    EXPECT_EQ(after(ogg.argv, "-q"), "6");

    // FLAC tags are single NAME=value arguments rather than an option followed by a value.
    const auto flac = BuildEncoderCommand(FormatFlac, 2, 1, t, "o.flac", {});
    EXPECT_NE(std::find(flac.argv.begin(), flac.argv.end(), "TITLE=" + t.Title.toStdString()),
              flac.argv.end());
    EXPECT_NE(std::find(flac.argv.begin(), flac.argv.end(), "ARTIST=-leading dash"),
              flac.argv.end());
    EXPECT_NE(std::find(flac.argv.begin(), flac.argv.end(), "-7"), flac.argv.end());

    // For WAV with InputBits 2 the argument list is only the output path: no program name, tags or
    // quality arguments.
    const auto wav = BuildEncoderCommand(FormatWav, 0, 2, t, "o.wav", {});
    EXPECT_EQ(wav.argv, std::vector<std::string>({"o.wav"}));
}

} // namespace
