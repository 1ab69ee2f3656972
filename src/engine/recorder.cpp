/*
 * Records the chosen capture input into a file through the audio library. InitDevice opens the
 * default device once. StartRecording asks the hooks for a file and, for the PCM filter, a codec;
 * it then creates a paused record channel, attaches an encoder and only then lets the channel run.
 * The record procedure keeps capture going only while its encoder is active, so an encoder that
 * quits ends the channel. StopRecording, Shutdown and every failure path free the channel through
 * Discard.
 */
#include "engine/recorder.h"

#include "app/messages.h"

#include <QFileInfo>

TRecorder::TRecorder(QObject* parent) : QObject(parent) {}

TRecorder::~TRecorder() {
    Shutdown();
}

// The device is opened only once; a failed init still calls RecordFree before reporting false. The
// last input found switched on becomes current (0 when none is), and it is then set with a level
// of 1.0.
bool TRecorder::InitDevice() {
    if (m_deviceReady)
        return true;
    if (!ka::RecordInit(-1)) {
        ka::RecordFree();
        return false;
    }
    m_deviceReady = true;
    for (int i = 0; ka::RecordGetInputName(i, nullptr); ++i)
        if ((ka::RecordGetInput(i, nullptr) & ka::INPUT_OFF) == 0)
            m_currentInput = i;
    ka::RecordSetInput(m_currentInput, 0, 1.0f);
    return true;
}

// An input whose INPUT_OFF bit is set shows the library's own name. Any other input shows the
// message of the table row matching its type bits, or the undefined text when no row matches.
QStringList TRecorder::InputNames() const {
    static const struct {
        uint32_t type;
        const char* message;
    } kTypes[] = {
        {0x01000000, "SInputDigital"},   {0x02000000, "SInputLineIn"},
        {0x03000000, "SInputMicro"},     {0x04000000, "SInputMidi"},
        {0x05000000, "SInputAnalogCD"},  {0x06000000, "SInputPhone"},
        {0x07000000, "SInputPcSpeaker"}, {0x08000000, "SInputWav"},
        {0x09000000, "SInputAuxiliary"}, {0x0A000000, "SInputAnalog"},
    };
    QStringList names;
    std::string name;
    for (int i = 0; ka::RecordGetInputName(i, &name); ++i) {
        const uint32_t flags = ka::RecordGetInput(i, nullptr);
        QString shown = QString::fromStdString(name);
        if ((flags & ka::INPUT_OFF) == 0) {
            shown = Msg("SInputUndefined");
            for (const auto& t : kTypes)
                if ((flags & ka::INPUT_TYPE_MASK) == t.type)
                    shown = Msg(t.message);
        }
        names << shown;
    }
    return names;
}

// Every input is switched off, stepping up until RecordSetInput fails past the last index; then
// only the chosen row is switched on.
void TRecorder::SelectInput(int row) {
    m_currentInput = row;
    for (int i = 0; ka::RecordSetInput(i, ka::INPUT_OFF, -1); ++i) {
    }
    ka::RecordSetInput(row, ka::INPUT_ON, -1);
}

bool TRecorder::IsRecording() const {
    return m_channel != 0 && ka::ChannelIsActive(m_channel) != ka::ACTIVE_STOPPED;
}

void TRecorder::Toggle() {
    if (IsRecording())
        StopRecording();
    else
        StartRecording();
}

QString TRecorder::EncoderProgram(int filterIndex) {
    switch (filterIndex) {
    case Mp3:
        return QStringLiteral("lame");
    case Ogg:
        return QStringLiteral("oggenc");
    default:
        return {};
    }
}

// For example, Ogg with path /tmp/a.ogg gives oggenc -Q -o /tmp/a.ogg -, reading samples from
// standard input. Any filter other than Mp3 or Ogg yields the path alone.
std::vector<std::string> TRecorder::EncoderCommand(int filterIndex, const QString& path) {
    // The whole path goes as one argument: a name that starts with "-" is
    // still a name, and the output lands in the chosen folder.
    const std::string out = path.toStdString();
    // lame gets raw samples: fed a WAV header of unknown length it would
    // write that bogus length into the file's tag.
    if (filterIndex == Mp3)
        return {
            "lame",     "--silent",        "-r",           "-s",       "44.1", "--bitwidth", "16",
            "--signed", "--little-endian", "--alt-preset", "standard", "-",    out};
    if (filterIndex == Ogg)
        return {"oggenc", "-Q", "-o", out, "-"};
    return {out};
}

// Only oggenc maps to a different package name; any other program is offered as its own package.
QString TRecorder::MissingEncoderText(const QString& program) {
    const QString package =
        program == QLatin1String("oggenc") ? QStringLiteral("vorbis-tools") : program;
    return Msg("SCantStartEncoding") + QLatin1Char('\n') + MsgF("SEncoderMissing", program) +
           QLatin1Char('\n') + MsgF("SEncoderInstall", package);
}

void TRecorder::StartRecording() {
    if (!m_deviceReady || IsRecording())
        return;
    // A channel that stopped on its own is still held here and is freed, so the new start gets a
    // fresh handle.
    if (m_channel) { // ended by itself (its encoder quit): make room for a new one
        ka::StreamFree(m_channel);
        m_channel = 0;
    }
    const std::optional<TChoice> choice = ChooseFile ? ChooseFile() : std::nullopt;
    if (!choice)
        return;
    // A missing encoder is named before anything starts.
    const QString program = EncoderProgram(choice->filterIndex);
    if (!program.isEmpty() && !ka::EncodeProgramFound(program.toStdString())) {
        if (MessageBox)
            MessageBox(MissingEncoderText(program));
        return;
    }

    // The channel is created paused at 44100 Hz and two channels, so capture waits for the
    // ChannelPlay at the end. The procedure returns false to end capture once the encoder is no
    // longer active.
    m_channel =
        ka::RecordStart(44100, 2, ka::RECORD_PAUSE, [](ka::Handle h, const void*, uint32_t) {
            return ka::EncodeIsActive(h) != 0;
        });
    if (!m_channel) {
        if (MessageBox)
            MessageBox(Msg("SCantStartRecording"));
        return;
    }

    // PCM uses the codec picked in a second dialog. The other filters launch a command line: RIFF
    // passes only the output path and adds ENCODE_PCM, and MP3 adds ENCODE_NOHEAD to match lame's
    // raw input.
    ka::HENCODE encoder = 0;
    if (choice->filterIndex == Pcm) {
        const std::optional<std::string> codec = ChooseCodec ? ChooseCodec() : std::nullopt;
        if (!codec) { // cancelled: the recording is discarded, nothing is shown
            Discard();
            return;
        }
        encoder = ka::EncodeStartCodecFile(m_channel, *codec, ka::ENCODE_AUTOFREE,
                                           choice->fileName.toStdString());
    } else {
        uint32_t flags = ka::ENCODE_AUTOFREE;
        if (choice->filterIndex == Riff)
            flags |= ka::ENCODE_PCM;
        if (choice->filterIndex == Mp3)
            flags |= ka::ENCODE_NOHEAD;
        encoder = ka::EncodeStart(m_channel, EncoderCommand(choice->filterIndex, choice->fileName),
                                  flags);
    }
    if (!encoder) {
        if (MessageBox)
            MessageBox(Msg("SCantStartEncoding"));
        Discard();
        return;
    }

    Q_EMIT recordingChanged(true);
    if (SetMarqueeText)
        SetMarqueeText(Msg("SRecording"));
    ka::ChannelPlay(m_channel, false);
}

void TRecorder::Discard() {
    ka::ChannelStop(m_channel);
    ka::StreamFree(m_channel);
    m_channel = 0;
}

// With no channel, stop shows no text and emits no signal.
void TRecorder::StopRecording() {
    if (!m_channel)
        return;
    Discard(); // the encoder closes its file with the channel
    if (SetMarqueeText)
        SetMarqueeText(Msg("SStopRecording"));
    Q_EMIT recordingChanged(false);
}

// A second call finds nothing to free, so the destructor may run it after an explicit Shutdown.
void TRecorder::Shutdown() {
    if (m_channel)
        Discard();
    if (m_deviceReady) {
        ka::RecordFree();
        m_deviceReady = false;
    }
}
