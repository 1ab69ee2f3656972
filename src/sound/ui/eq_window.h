// The equalizer window: ten band sliders under the curve, pre-amp, reverb,
// on/off, Auto, Presets, two level meters. A borderless tool window created
// hidden; it forwards every move to the TEqualizer it shows.
#pragma once

#include "app/ui/frame_clock.h"
#include "sound/eq_bands.h"
#include "sound/level_meter.h"

#include <QWidget>

#include <array>

class QLabel;
class QPushButton;
class QSizeGrip;
class TTitleBar;

namespace ks {

class TEqualizer;
class TSoundChain;
class TEqGraph;
class TEqSlider;
class TLevelBar;
class TFormPreset;
class TVerticalLabel;

class TEq : public QWidget {
    Q_OBJECT
public:
    // Reads its keys from configFile at once and applies them; writes them on close.
    TEq(TSoundChain& chain, QString configFile, QWidget* parent = nullptr);
    ~TEq() override;

    TEqualizer& equalizer();
    TEqSlider* bandSlider(int band) const { return m_bands.at(band); }
    TEqSlider* preampSlider() const { return m_preamp; }
    TEqSlider* reverbSlider() const { return m_reverb; }
    TEqGraph* curve() const { return m_graph; }
    TLevelBar* levelLeft() const { return m_lvlLeft; }
    TLevelBar* levelRight() const { return m_lvlRight; }
    QPushButton* onOffButton() const { return m_onOff; }
    QPushButton* autoButton() const { return m_auto; }
    TFrameTimer* levelTimer() const { return m_levelTimer; }
    TFormPreset* presetDialog() const { return m_presetDialog; }

    // Level timer: wanted on play/resume, not on pause/stop (stop also zeroes
    // meters); it ticks only while the window is shown and not minimised.
    void setLevelTimerActive(bool active);
    void resetMeters();
    void levelTick();

    void repaintCurve();
    void showPresets();
    void showDspPlugins();
    void saveSettings() const;

protected:
    void resizeEvent(QResizeEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void hideEvent(QHideEvent* e) override;
    void changeEvent(QEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void contextMenuEvent(QContextMenuEvent* e) override;

private:
    void buildControls();
    void layoutControls();
    void retranslate();
    void applySettings();
    void bandChanged(int band, int position);
    void updateOnOffText();

    TSoundChain& m_chain;
    QString m_configFile;
    TTitleBar* m_title = nullptr;
    TEqGraph* m_graph = nullptr;
    std::array<TEqSlider*, kBandCount> m_bands{};
    std::array<QLabel*, kBandCount> m_bandLabels{};
    TEqSlider* m_preamp = nullptr;
    QLabel* m_preampCaption = nullptr;
    TEqSlider* m_reverb = nullptr;
    TVerticalLabel* m_reverbCaption = nullptr;
    QPushButton* m_onOff = nullptr;
    QPushButton* m_auto = nullptr;
    QPushButton* m_presets = nullptr;
    TLevelBar* m_lvlLeft = nullptr;
    TLevelBar* m_lvlRight = nullptr;
    QSizeGrip* m_grip = nullptr;
    TFrameTimer* m_levelTimer = nullptr;
    bool m_levelWanted = false;
    void applyLevelTimer();
    TLevelMeter m_meter;
    TFormPreset* m_presetDialog = nullptr;
    QWidget* m_dspWindow = nullptr;
    bool m_shownOnce = false;
};

} // namespace ks
