// Recording the selected input into a file: the record button's start and
// stop, the encoder chosen by the save dialog's filter, the recording
// texts of the scrolling title. Dialogs and message boxes are reached
// through the hooks, so the recorder itself holds no widget.
//
// Threads: everything runs on the GUI thread except the record procedure,
// which runs on the audio library's capture thread and only asks whether the
// encoder still runs.
#pragma once

#include "audio/kaudio.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class TRecorder : public QObject {
    Q_OBJECT
public:
    // Filter index of the save dialog, 1-based as the dialog reports it.
    enum Filter { Pcm = 1, Riff = 2, Mp3 = 3, Ogg = 4 };
    struct TChoice {
        QString fileName; // full path
        int filterIndex = Riff;
    };

    explicit TRecorder(QObject* parent = nullptr);
    ~TRecorder() override;

    // The save dialog; nullopt when cancelled.
    std::function<std::optional<TChoice>()> ChooseFile;
    // The codec dialog of the PCM choice: an FFmpeg WAV codec name, nullopt when cancelled.
    std::function<std::optional<std::string>()> ChooseCodec;
    std::function<void(const QString&)> MessageBox;
    std::function<void(const QString&)> SetMarqueeText;

    // Opens the default recording device and lists its inputs; false when
    // there is none (the record button and the input list are then disabled).
    bool InitDevice();
    bool DeviceAvailable() const { return m_deviceReady; }
    QStringList InputNames() const; // the switched-on input shown by its type name
    int CurrentRecordInput() const { return m_currentInput; }
    void SelectInput(int row);

    // The record button and the global shortcut.
    void Toggle();
    void StartRecording();
    void StopRecording();
    bool IsRecording() const; // the channel is active (recording or paused)
    ka::Handle RecordChannel() const { return m_channel; }
    // Program end: a running recording completes its file, the device is freed.
    void Shutdown();

    // The command line of an external encoder for the output path.
    static std::vector<std::string> EncoderCommand(int filterIndex, const QString& path);
    // The program an encoder choice needs, empty for the WAV choices.
    static QString EncoderProgram(int filterIndex);
    // "Couldn't start encoding" plus which program is missing and how to install it.
    static QString MissingEncoderText(const QString& program);

Q_SIGNALS:
    // The button image (stop while true) and the options window's input list (disabled while true).
    void recordingChanged(bool recording);

private:
    void Discard();

    bool m_deviceReady = false;
    int m_currentInput = 0;
    ka::Handle m_channel = 0;
};
