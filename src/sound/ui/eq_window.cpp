/*
 * Frameless tool window for the equalizer: band, pre-amp and reverb sliders, on/off and auto-gain
 * buttons, a curve display, two level meters, and menus for presets and DSP plug-ins. Every slider
 * and button writes straight to the sound chain's equalizer, which outlives the window and calls
 * back through onCurveChanged to repaint the curve. Positions and window geometry are read from
 * the config file at construction and written back on close. Widgets are placed by hand on every
 * resize. A frame timer polls the current channel's level only while meters are wanted and the
 * window is visible and not minimized.
 */
#include "sound/ui/eq_window.h"

#include "app/language.h"
#include "app/settings.h"
#include "app/ui/title_bar.h"
#include "app/window_placement.h"
#include "audio/kaudio.h"
#include "sound/eq_presets.h"
#include "sound/eq_settings.h"
#include "sound/sound_chain.h"
#include "sound/ui/dsp_plugins_page.h"
#include "sound/ui/eq_graph.h"
#include "sound/ui/eq_slider.h"
#include "sound/ui/level_bar.h"
#include "sound/ui/preset_dialog.h"
#include "sound/ui/vertical_label.h"

#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QSizeGrip>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

namespace ks {

namespace {
constexpr int kMinWidth = 400;
constexpr int kMinHeight = 170;
constexpr int kSliderWidth = 18;
constexpr int kTop = 30;         // first row under the title bar
constexpr int kCurveLeft = 100;  // left edge of the curve display's frame
constexpr int kRightColumn = 50; // on/off switch, reverb slider and caption
constexpr int kLabelHeight = 14;
const QString kLangSection = QStringLiteral("Eq");

QString Tr(const char* key, const char* def) {
    return LangText(kLangSection, QString::fromLatin1(key), QString::fromUtf8(def));
}

int Round(double v) {
    // nearbyint uses the current rounding mode, which by default rounds halves to even, unlike
    // std::round.
    return static_cast<int>(std::nearbyint(v));
}

// How far in from its slider's left edge each frequency label sits.
int LabelIndent(const char* label) {
    // Three-digit labels get 0 px, "16k" 2 px, and all other labels 4 px.
    const QString l = QString::fromLatin1(label);
    if (l == u"16k")
        return 2;
    if (l == u"180" || l == u"360" || l == u"600")
        return 0;
    return 4;
}
} // namespace

TEq::TEq(TSoundChain& chain, QString configFile, QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint), m_chain(chain),
      m_configFile(std::move(configFile)) {
    setObjectName("TEq");
    setAttribute(Qt::WA_StyledBackground);
    setMinimumSize(kMinWidth, kMinHeight);
    // Compact buttons: the skin's padding is meant for larger windows.
    setStyleSheet(QStringLiteral("QPushButton { padding: 1px 4px; }"
                                 "QLabel#EqBandLabel { font-size: 7pt; }"
                                 "QLabel#EqCaption { font-size: 7pt; }"));
    // The controls must exist before applySettings sets their positions and before retranslate
    // names them.
    buildControls();

    // 1. Built-in presets when the file is missing.
    TEqPresetFile(TEqPresetFile::DefaultFileName()).writeBuiltInsIfMissing();
    // 2.-5. Keys, sliders (their handlers fill the gain table), Auto button.
    applySettings();
    // 6. Attach to the current channel, if any.
    equalizer().ApplyEqualizer();
    equalizer().ApplyAutoGain();
    retranslate();
    connect(&TLanguageEvents::Instance(), &TLanguageEvents::languageChanged, this,
            &TEq::retranslate);
}

TEq::~TEq() {
    // The equalizer outlives this window: its callbacks must not reach it any more.
    equalizer().onCurveChanged = nullptr;
}

TEqualizer& TEq::equalizer() {
    return m_chain.equalizer();
}

void TEq::buildControls() {
    m_title = new TTitleBar(this, Tr("Caption", "Equalizer"), false);
    // The title's button hides the window; closing is the program's end.
    disconnect(m_title->closeButton(), nullptr, this, nullptr);
    m_title->closeButton()->setToolTip(Tr("HideHint", "Hide"));
    connect(m_title->closeButton(), &QPushButton::clicked, this, &QWidget::hide);

    m_graph = new TEqGraph(equalizer(), this);
    for (int i = 0; i < kBandCount; ++i) {
        auto* s = new TEqSlider(TEqSlider::Band, this);
        s->setObjectName(QStringLiteral("Trackbar%1").arg(i + 1));
        s->setToolTip(QString::fromLatin1(EqBands()[i].hint));
        // Each band slider passes its own index, so a move sets only that band's position in the
        // equalizer.
        connect(s, &QSlider::valueChanged, this, [this, i](int v) { bandChanged(i, v); });
        // The band's info text is sent only when some receiver has set onInfoText.
        s->onHover = [this, i] {
            if (equalizer().onInfoText)
                equalizer().onInfoText(equalizer().bandInfoText(i));
        };
        m_bands[i] = s;
        auto* l = new QLabel(QString::fromLatin1(EqBands()[i].label), this);
        l->setObjectName("EqBandLabel");
        m_bandLabels[i] = l;
    }
    m_preamp = new TEqSlider(TEqSlider::Preamp, this);
    m_preamp->setObjectName("GainTrack");
    connect(m_preamp, &QSlider::valueChanged, this,
            [this](int v) { equalizer().setPreampPosition(v); });
    m_preamp->onHover = [this] {
        if (equalizer().onInfoText)
            equalizer().onInfoText(equalizer().preampInfoText());
    };
    m_preampCaption = new QLabel(this);
    m_preampCaption->setObjectName("EqCaption");
    m_preampCaption->setAlignment(Qt::AlignCenter);

    m_reverb = new TEqSlider(TEqSlider::Reverb, this);
    m_reverb->setObjectName("ReverbTrack");
    connect(m_reverb, &QSlider::valueChanged, this,
            [this](int v) { equalizer().setReverbPosition(v); });
    m_reverb->onHover = [this] {
        if (equalizer().onInfoText)
            equalizer().onInfoText(equalizer().reverbInfoText());
    };
    m_reverbCaption = new TVerticalLabel(this);

    m_onOff = new QPushButton(this);
    m_onOff->setObjectName("EqOnOffbut");
    m_onOff->setCheckable(true);
    m_onOff->setFocusPolicy(Qt::NoFocus);
    // The text always follows the button, but the equalizer is told only when its state differs
    // from the button's.
    connect(m_onOff, &QPushButton::toggled, this, [this](bool on) {
        updateOnOffText();
        if (on != equalizer().enabled())
            equalizer().setEnabled(on);
    });
    m_auto = new QPushButton(this);
    m_auto->setObjectName("Autobut");
    m_auto->setCheckable(true);
    m_auto->setFocusPolicy(Qt::NoFocus);
    // This handler uses clicked, not toggled, and then sets the check from the equalizer's own
    // state, so the button shows whatever toggleAutoGain produced.
    connect(m_auto, &QPushButton::clicked, this, [this] {
        equalizer().toggleAutoGain();
        m_auto->setChecked(equalizer().autoGain());
    });
    m_presets = new QPushButton(this);
    m_presets->setObjectName("btnPresets");
    m_presets->setFocusPolicy(Qt::NoFocus);
    connect(m_presets, &QPushButton::clicked, this, &TEq::showPresets);

    m_lvlLeft = new TLevelBar(this);
    m_lvlLeft->setObjectName("lvlLeft");
    m_lvlRight = new TLevelBar(this);
    m_lvlRight->setObjectName("lvlRight");
    m_grip = new QSizeGrip(this);
    m_grip->resize(12, 12);

    // The timer is not started here; applyLevelTimer decides when it runs.
    m_levelTimer = new TFrameTimer(this);
    connect(m_levelTimer, &TFrameTimer::timeout, this, &TEq::levelTick);

    // The callback captures this window, which is why the destructor clears it again.
    equalizer().onCurveChanged = [this] { repaintCurve(); };
}

void TEq::retranslate() {
    m_title->setCaption(Tr("Caption", "Equalizer"));
    m_preampCaption->setText(Tr("PreAmp", "Pre-Amp"));
    m_preamp->setToolTip(Tr("GainHint", "Gain"));
    m_reverbCaption->setText(Tr("ReverbCaption", "Reverb"));
    m_reverb->setToolTip(Tr("ReverbHint", "Reverb"));
    m_onOff->setToolTip(Tr("OnOffHint", "De/Activate EQ"));
    m_auto->setText(Tr("Auto", "Auto"));
    m_auto->setToolTip(Tr("AutoHint", "Auto-Gain"));
    m_presets->setText(Tr("Presets", "Presets"));
    m_presets->setToolTip(Tr("PresetsHint", "Presets"));
    m_lvlLeft->setToolTip(Tr("LeftLevel", "Left Level"));
    m_lvlRight->setToolTip(Tr("RightLevel", "Right Level"));
    // The on/off text depends on the checked state, so it is rebuilt in the new language.
    updateOnOffText();
}

void TEq::updateOnOffText() {
    m_onOff->setText(m_onOff->isChecked() ? Tr("On", "on") : Tr("Off", "off"));
}

void TEq::applySettings() {
    const TIniFile ini(m_configFile);
    // A 1024x768 screen is assumed when there is no primary screen.
    QSize screen(1024, 768);
    if (const QScreen* s = QGuiApplication::primaryScreen())
        screen = s->size();
    const TEqSettings s = TEqSettings::Read(ini, screen);
    setGeometry(s.geometry);
    equalizer().setFlags(s.onOff, s.autoGain);
    // The button's signals are blocked so that setting its check does not call setEnabled again
    // after setFlags.
    const QSignalBlocker block(m_onOff);
    m_onOff->setChecked(s.onOff);
    for (int i = 0; i < kBandCount; ++i) {
        m_bands[i]->setValue(s.bars[i]);
        bandChanged(i, s.bars[i]); // also when the value equals the slider's initial 0
    }
    m_reverb->setValue(s.reverb);
    // setValue emits nothing when the value equals the slider's current one, so the equalizer is
    // also set directly.
    equalizer().setReverbPosition(s.reverb);
    m_preamp->setValue(s.gain);
    equalizer().setPreampPosition(s.gain);
    // The check is set without a click, so toggleAutoGain does not run here.
    m_auto->setChecked(s.autoGain);
}

void TEq::saveSettings() const {
    TIniFile ini(m_configFile);
    TEqSettings s;
    s.geometry = geometry();
    // On/off and auto-gain are taken from the equalizer, and the positions from the sliders.
    s.onOff = m_chain.equalizer().enabled();
    s.autoGain = m_chain.equalizer().autoGain();
    for (int i = 0; i < kBandCount; ++i)
        s.bars[i] = m_bands[i]->value();
    s.reverb = m_reverb->value();
    s.gain = m_preamp->value();
    s.write(ini);
}

void TEq::bandChanged(int band, int position) {
    equalizer().setBandPosition(band, position);
}

void TEq::repaintCurve() {
    m_graph->update();
}

void TEq::layoutControls() {
    const int w = width();
    const int h = height();
    const int bottom = h - 6 - kLabelHeight; // sliders end here, labels below
    // The curve takes 30% of the slider area's height, at least 30 px. With a height of 200,
    // bottom is 180 and the curve gets (180 - 30) * 30 / 100 = 45 px.
    const int curveH = std::max(30, (bottom - kTop) * 30 / 100);
    const int sliderTop = kTop + curveH + 4;

    // Left column: Auto and Presets, the pre-amp slider, the two meters.
    m_auto->setGeometry(6, kTop, 52, 20);
    m_presets->setGeometry(6, kTop + 24, 52, 20);
    m_preamp->setGeometry(62, kTop, kSliderWidth, bottom - kTop);
    m_preampCaption->setGeometry(44, bottom + 1, 54, kLabelHeight);
    m_lvlLeft->setGeometry(84, kTop, 5, bottom - kTop);
    m_lvlRight->setGeometry(91, kTop, 5, bottom - kTop);

    // The curve and the band sliders evenly spaced under it.
    const int curveW = w - kCurveLeft - kRightColumn;
    m_graph->setGeometry(kCurveLeft, kTop, curveW, curveH);
    // The graph is split into 10 equal columns with one band slider centred in each. For a 300 px
    // graph the step is 30, first is 100 + 6 = 106, and band k starts at 106 + 30k.
    const double step = m_graph->width() / 10.0;
    const int first = kCurveLeft + Round((step - kSliderWidth) / 2);
    for (int k = 0; k < kBandCount; ++k) {
        const int x = first + Round(step * k);
        m_bands[k]->setGeometry(x, sliderTop, kSliderWidth, bottom - sliderTop);
        m_bandLabels[k]->setGeometry(x + LabelIndent(EqBands()[k].label), bottom + 1, 26,
                                     kLabelHeight);
    }

    // Right column: on/off on top, the reverb slider, its caption 8 px from the edge.
    const int right = w - kRightColumn + 6;
    m_onOff->setGeometry(right, kTop, kRightColumn - 10, 20);
    const int gripTop = h - 2 - m_grip->height();
    m_grip->move(w - 2 - m_grip->width(), gripTop);
    const int switchBottom = kTop + 20;
    m_reverb->setGeometry(right, switchBottom + 4, kSliderWidth, bottom - switchBottom - 4);
    const QSize cap = m_reverbCaption->sizeHint();
    // The reverb caption is centred vertically between the switch's bottom and the size grip.
    const int capTop = switchBottom + (gripTop - switchBottom - cap.height()) / 2;
    m_reverbCaption->setGeometry(w - 8 - cap.width(), capTop, cap.width(), cap.height());
}

void TEq::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    // The title bar spans the width inside a 1 px border and keeps its own height.
    m_title->setGeometry(1, 1, width() - 2, m_title->height());
    layoutControls();
}

void TEq::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    applyLevelTimer();
    // The on-screen check runs on the first show only, so later shows keep wherever the window
    // was.
    if (!m_shownOnce) {
        m_shownOnce = true;
        EnsureFormOnScreen(this);
    }
}

void TEq::closeEvent(QCloseEvent* e) {
    // The preset dialog is deleted before the settings are saved; showPresets creates a new one
    // next time.
    delete m_presetDialog;
    m_presetDialog = nullptr;
    // Every close writes the current positions and geometry to the config file.
    saveSettings();
    e->accept();
}

void TEq::contextMenuEvent(QContextMenuEvent* e) {
    QMenu menu(this);
    menu.addAction(Tr("PresetsMenu", "Presets..."), this, &TEq::showPresets);
    menu.addAction(Tr("DspMenu", "Dsp plugins..."), this, &TEq::showDspPlugins);
    menu.exec(e->globalPos());
}

void TEq::showPresets() {
    if (!m_presetDialog)
        m_presetDialog = new TFormPreset(*this);
    m_presetDialog->show();
    m_presetDialog->raise();
}

void TEq::showDspPlugins() {
    // The DSP window is created once as a child tool window; its page scans the plug-in folder
    // each time it is shown.
    if (!m_dspWindow) {
        m_dspWindow = new QWidget(this, Qt::Tool);
        m_dspWindow->setWindowTitle(Tr("DspCaption", "Dsp plugins"));
        auto* layout = new QVBoxLayout(m_dspWindow);
        layout->addWidget(new TDspPluginsPage(m_chain, m_dspWindow));
        m_dspWindow->resize(420, 320);
    }
    m_dspWindow->show();
    m_dspWindow->raise();
}

void TEq::setLevelTimerActive(bool active) {
    m_levelWanted = active;
    applyLevelTimer();
}

void TEq::applyLevelTimer() {
    const bool run = m_levelWanted && isVisible() && !isMinimized();
    // Only an inactive timer is started, so one that is already running is not restarted.
    if (run && !m_levelTimer->isActive())
        m_levelTimer->start();
    else if (!run)
        m_levelTimer->stop();
}

void TEq::hideEvent(QHideEvent* e) {
    QWidget::hideEvent(e);
    // Hiding the window stops the meters, and showing it starts them again if they are wanted.
    applyLevelTimer();
}

void TEq::changeEvent(QEvent* e) {
    QWidget::changeEvent(e);
    // Minimizing and restoring change the window state, which turns the timer off or on.
    if (e->type() == QEvent::WindowStateChange)
        applyLevelTimer();
}

void TEq::resetMeters() {
    m_meter.reset();
    m_lvlLeft->setLevel(0);
    m_lvlRight->setLevel(0);
}

void TEq::levelTick() {
    const ka::Handle channel = m_chain.equalizer().channel();
    // With no channel, the meters keep their last level.
    if (channel == 0)
        return;
    // The channel's level goes through m_meter, and its left and right values feed the two bars.
    m_meter.tick(ka::ChannelGetLevel(channel));
    m_lvlLeft->setLevel(m_meter.left());
    m_lvlRight->setLevel(m_meter.right());
}

} // namespace ks
