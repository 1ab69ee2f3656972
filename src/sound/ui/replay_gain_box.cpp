/*
 * Builds the ReplayGain group: a combo box of four modes and a pre-amp spin box from -15 to 15 dB
 * in 0.5 dB steps with one decimal. The constructor reads the stored settings into the sound
 * chain's own TReplayGainSettings and shows them. It then connects both controls to Store, which
 * writes the chain's settings and the config file on every change.
 */
#include "sound/ui/replay_gain_box.h"

#include "app/language.h"
#include "sound/replay_gain_settings.h"
#include "sound/sound_chain.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QLabel>
#include <QSignalBlocker>

namespace ks {

namespace {
QString Text(const char* english) {
    return SectionText("Options", english);
}
} // namespace

TReplayGainBox::TReplayGainBox(TSoundChain& chain, QString configFile, QWidget* parent)
    : QGroupBox(parent), m_chain(chain), m_configFile(std::move(configFile)) {
    setObjectName(QStringLiteral("gbReplayGain"));
    mode = new QComboBox(this);
    mode->setObjectName(QStringLiteral("cbReplayGainMode"));
    // Four empty items are added now so Retranslate can set their texts by index; item i is mode
    // i, 0 to 3.
    mode->addItems({QString(), QString(), QString(), QString()});
    preamp = new QDoubleSpinBox(this);
    preamp->setObjectName(QStringLiteral("sePreamp"));
    preamp->setRange(-15, 15);
    preamp->setSingleStep(0.5);
    preamp->setDecimals(1);
    preamp->setSuffix(QStringLiteral(" dB"));
    m_modeLabel = new QLabel(this);
    m_preampLabel = new QLabel(this);
    auto* form = new QFormLayout(this);
    form->addRow(m_modeLabel, mode);
    form->addRow(m_preampLabel, preamp);

    // The saved choice is in force from start-up on, shown or not.
    m_chain.replayGainSettings() = ReadReplayGainSettings(m_configFile);
    {
        // Signals are blocked, and Store is connected only afterwards, so showing the stored
        // values does not write the config file back.
        const QSignalBlocker b1(mode), b2(preamp);
        mode->setCurrentIndex(int(m_chain.replayGainSettings().mode));
        preamp->setValue(m_chain.replayGainSettings().preampDb);
    }
    connect(mode, &QComboBox::currentIndexChanged, this, &TReplayGainBox::Store);
    connect(preamp, &QDoubleSpinBox::valueChanged, this, &TReplayGainBox::Store);
    connect(&TLanguageEvents::Instance(), &TLanguageEvents::languageChanged, this,
            &TReplayGainBox::Retranslate);
    Retranslate();
}

void TReplayGainBox::Retranslate() {
    setTitle(Text("ReplayGain"));
    m_modeLabel->setText(Text("Mode :"));
    m_preampLabel->setText(Text("Pre-amp without gain :"));
    const char* const modes[] = {"Off", "Track gain", "Album gain", "By shuffle"};
    for (int i = 0; i < 4; ++i)
        mode->setItemText(i, Text(modes[i]));
}

void TReplayGainBox::Store() {
    TReplayGainSettings& s = m_chain.replayGainSettings();
    // The index is clamped to 0..3; an empty selection (-1) becomes mode 0, the first item, "Off".
    s.mode = TReplayGainMode(std::clamp(mode->currentIndex(), 0, 3));
    s.preampDb = preamp->value();
    // Both fields are written together on a change of either control.
    WriteReplayGainSettings(m_configFile, s);
}

} // namespace ks
