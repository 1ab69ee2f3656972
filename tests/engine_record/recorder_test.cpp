// The recorder behind the record button: each save-dialog filter gives its
// encoder, the codec dialog's choice and cancel, a missing encoder named
// before anything starts, the recording texts of the scrolling title.
#include "engine/recorder.h"

#include "audio/support.h"
#include "audio_record/tone_check.h"

#include <QDir>
#include <QFileInfo>

#include <cstdlib>
#include <thread>

#include <gtest/gtest.h>

namespace {

// Points SDL's disk audio input at a 3 s sine file, so the recording device reads a known tone.
class RecorderTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(krt::WriteSineRaw(dir.path("in.raw"), 3, 0.5));
        // Set before InitDevice, so the device opens on this input file.
        setenv("SDL_DISKAUDIOFILEIN", dir.path("in.raw").c_str(), 1);
        // Collects message boxes, title texts and recording states for the checks.
        rec.MessageBox = [this](const QString& t) { messages << t; };
        rec.SetMarqueeText = [this](const QString& t) { marquee << t; };
        QObject::connect(&rec, &TRecorder::recordingChanged, [this](bool on) { states << on; });
        ASSERT_TRUE(rec.InitDevice());
    }
    // Records about 1.5 s into `name` with the save dialog's filter `filter`.
    void RecordInto(const QString& name, int filter) {
        rec.ChooseFile = [&] { return TRecorder::TChoice{name, filter}; };
        rec.Toggle();
        ASSERT_TRUE(rec.IsRecording()) << messages.join("|").toStdString();
        // Real time passes; the tone check below needs more than 1 s of sound.
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        rec.Toggle();
        EXPECT_FALSE(rec.IsRecording());
    }
    kt::Scratch dir;
    TRecorder rec;
    QStringList messages, marquee;
    QList<bool> states;
};

TEST_F(RecorderTest, EachFilterWritesItsFormatAndTheTitleSaysSo) {
    // Only the Pcm filter takes the codec dialog's choice; Riff stays on pcm_s16le.
    rec.ChooseCodec = [] { return std::optional<std::string>("pcm_mulaw"); };
    const struct {
        int filter;
        const char* name;
        const char* codec;
    } cases[] = {
        {TRecorder::Riff, "riff rec.wav", "pcm_s16le"},
        {TRecorder::Pcm, "pcm.wav", "pcm_mulaw"},
        {TRecorder::Mp3, "-dash name.mp3", "mp3"},
        {TRecorder::Ogg, "with \"quotes\".ogg", "vorbis"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = QString::fromStdString(dir.path(c.name));
        marquee.clear();
        RecordInto(path, c.filter);
        EXPECT_EQ(marquee, QStringList({"Recording...", "Stopped Recording"}));
        ASSERT_TRUE(QFileInfo::exists(path));
        EXPECT_EQ(krt::Probe(path.toStdString(), "stream=codec_name"), c.codec);
        const krt::Tone t = krt::Analyse(krt::DecodeMono(path.toStdString()));
        // The recorded tone must decode as 1000 Hz within 5 Hz.
        EXPECT_NEAR(t.hz, 1000, 5);
        EXPECT_GT(t.seconds, 1.0);
    }
    // The probe prints the sample rate and channel count on separate lines.
    EXPECT_EQ(krt::Probe(dir.path("riff rec.wav"), "stream=sample_rate,channels"), "44100\n2");
    EXPECT_TRUE(messages.isEmpty()) << messages.join("|").toStdString();
    // Four recordings give four on/off pairs.
    EXPECT_EQ(states, QList<bool>({true, false, true, false, true, false, true, false}));
}

TEST_F(RecorderTest, CancelledDialogsLeaveNothingRunning) {
    // Cancelling the file dialog starts nothing.
    rec.ChooseFile = [] { return std::nullopt; };
    rec.Toggle();
    EXPECT_FALSE(rec.IsRecording());

    const QString path = QString::fromStdString(dir.path("cancel.wav"));
    rec.ChooseFile = [&] { return TRecorder::TChoice{path, TRecorder::Pcm}; };
    // Cancelling the codec dialog after a Pcm file was chosen leaves no file, channel, text or
    // state change.
    rec.ChooseCodec = [] { return std::nullopt; };
    rec.Toggle();
    EXPECT_FALSE(rec.IsRecording());
    EXPECT_EQ(rec.RecordChannel(), 0u);
    EXPECT_FALSE(QFileInfo::exists(path));
    EXPECT_TRUE(messages.isEmpty());
    EXPECT_TRUE(marquee.isEmpty());
    EXPECT_TRUE(states.isEmpty());
}

TEST_F(RecorderTest, MissingEncoderIsNamedWithItsPackageBeforeAnythingStarts) {
    const std::string oldPath = std::getenv("PATH");
    QDir().mkpath(QString::fromStdString(dir.path("empty-bin")));
    // PATH now holds only an empty folder, so no external encoder can be found.
    setenv("PATH", dir.path("empty-bin").c_str(), 1);
    const struct {
        int filter;
        const char* program;
        const char* package;
    } cases[] = {{TRecorder::Mp3, "lame", "lame"}, {TRecorder::Ogg, "oggenc", "vorbis-tools"}};
    for (const auto& c : cases) {
        messages.clear();
        const QString path = QString::fromStdString(dir.path("missing"));
        rec.ChooseFile = [&] { return TRecorder::TChoice{path, c.filter}; };
        rec.Toggle();
        EXPECT_FALSE(rec.IsRecording());
        ASSERT_EQ(messages.size(), 1);
        EXPECT_TRUE(messages[0].startsWith("Couldn't start encoding"));
        EXPECT_TRUE(messages[0].contains(QString("\"%1\"").arg(c.program)))
            << messages[0].toStdString();
        EXPECT_TRUE(messages[0].contains(QString("apt install %1").arg(c.package)));
        // The check happens before the output file is created.
        EXPECT_FALSE(QFileInfo::exists(path));
    }
    // PATH is restored so later tests find their programs.
    setenv("PATH", oldPath.c_str(), 1);
    EXPECT_TRUE(states.isEmpty());
}

TEST_F(RecorderTest, UnwritableFileSaysEncodingCouldNotStart) {
    // The folder does not exist, so the file cannot be opened for writing.
    rec.ChooseFile = [&] {
        return TRecorder::TChoice{QString::fromStdString(dir.path("no/such/folder/x.wav")),
                                  TRecorder::Riff};
    };
    rec.Toggle();
    EXPECT_FALSE(rec.IsRecording());
    // The message here carries no program name or install hint.
    EXPECT_EQ(messages, QStringList({"Couldn't start encoding"}));
    EXPECT_EQ(rec.RecordChannel(), 0u);
}

} // namespace
