// The "Audio" side pages of the options window: "Streams" (output device
// and rate, recording input, soundfont, buffer, fade time, internet proxy)
// and "Modules" (the three tracker-module sliders). Views only: the options
// window reads and applies their values.
#pragma once

#include <QWidget>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QSlider;

class TStreamsPage : public QWidget {
    Q_OBJECT
public:
    explicit TStreamsPage(QWidget* parent = nullptr);
    void Retranslate();
    // Labels from the slider positions (also after a language change).
    void UpdateLabels();

    QComboBox* output;
    QComboBox* rate;
    QComboBox* recordInput;
    QComboBox* soundFont;
    QSlider* buffer;
    QSlider* fade;
    QLineEdit* proxy;
    QCheckBox* directConnection;

private:
    QGroupBox* m_restartGroup;
    QGroupBox* m_playingGroup;
    QGroupBox* m_networkGroup;
    QLabel* m_outputLabel;
    QLabel* m_rateLabel;
    QLabel* m_inputLabel;
    QLabel* m_fontLabel;
    QLabel* m_bufferLabel;
    QLabel* m_fadeLabel;
    QLabel* m_proxyLabel;
};

class TModulesPage : public QWidget {
    Q_OBJECT
public:
    explicit TModulesPage(QWidget* parent = nullptr);
    void Retranslate();
    void UpdateLabels();

    QSlider* playbackMode;
    QSlider* surround;
    QSlider* ramping;

private:
    QGroupBox* m_group;
    QLabel* m_playbackLabel;
    QLabel* m_surroundLabel;
    QLabel* m_rampingLabel;
};

// Down lowers and Up raises a slider by one line step (keys consumed).
void UseArrowKeySteps(QSlider* slider);
