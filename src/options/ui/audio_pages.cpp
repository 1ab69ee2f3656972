/*
 * Builds the two audio side pages of the options window as plain widget trees, and gives sliders
 * arrow-key stepping. Each page constructor creates its controls through the local MakeSlider and
 * MakeList helpers and groups them in layouts. It connects the sliders' valueChanged to
 * UpdateLabels and ends with Retranslate, which sets every caption through OptText and then calls
 * UpdateLabels. The value labels therefore follow both slider moves and language changes. The
 * pages apply nothing themselves: their public controls are read and connected by their owner.
 */
#include "options/ui/audio_pages.h"

#include "options/options_settings.h"
#include "options/ui/options_text.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QSlider>
#include <QVBoxLayout>

namespace {
// One filter object, shared by every slider passed to UseArrowKeySteps, maps Up and Down to a
// single step and leaves Left, Right and all other events to the slider.
class TArrowStepFilter : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* e) override {
        auto* slider = qobject_cast<QSlider*>(watched);
        // Only key presses on sliders are handled; returning false passes any other event on
        // unchanged.
        if (!slider || e->type() != QEvent::KeyPress)
            return false;
        const int key = static_cast<QKeyEvent*>(e)->key();
        if (key == Qt::Key_Down || key == Qt::Key_Up) {
            // triggerAction moves by singleStep and emits the same signals as a user move, so a
            // slider with step 5 at 20 goes to 25 on Up and fires valueChanged; returning true
            // keeps the slider's own key handling from moving it again.
            slider->triggerAction(key == Qt::Key_Up ? QAbstractSlider::SliderSingleStepAdd
                                                    : QAbstractSlider::SliderSingleStepSub);
            return true;
        }
        return false;
    }
};

// Horizontal slider from lo to hi whose line step, page step and tick spacing all equal step, so
// every key or groove move lands on a tick.
QSlider* MakeSlider(QWidget* parent, const char* name, int lo, int hi, int step) {
    auto* s = new QSlider(Qt::Horizontal, parent);
    s->setObjectName(QString::fromLatin1(name));
    s->setRange(lo, hi);
    s->setSingleStep(step);
    // Page step equals line step, so PageUp, PageDown and clicks on the groove also move by one
    // tick.
    s->setPageStep(step);
    s->setTickInterval(step);
    s->setTickPosition(QSlider::TicksBelow);
    UseArrowKeySteps(s);
    return s;
}

// Combo box sized for at least 12 characters rather than its longest entry, so long device or font
// names do not widen the page.
QComboBox* MakeList(QWidget* parent, const char* name) {
    auto* c = new QComboBox(parent);
    c->setObjectName(QString::fromLatin1(name));
    c->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    c->setMinimumContentsLength(12);
    return c;
}
} // namespace

void UseArrowKeySteps(QSlider* slider) {
    // Made on the first call and never parented, this one filter serves all sliders for the rest
    // of the program.
    static auto* filter = new TArrowStepFilter(nullptr);
    slider->installEventFilter(filter);
}

// Controls come first, then the labels without text (Retranslate fills them), then three groups
// holding them, stacked above a stretch.
TStreamsPage::TStreamsPage(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("StreamsPage"));
    output = MakeList(this, "cbOutput");
    rate = MakeList(this, "ComboFrequency");
    // One item per entry of kOutputRates in that order, so a row index stands for a rate; the
    // owner stores and restores the row.
    for (int r : kOutputRates)
        rate->addItem(QStringLiteral("%1 Hz").arg(r));
    recordInput = MakeList(this, "cbRecordInput");
    soundFont = MakeList(this, "cbMidiFont");
    buffer = MakeSlider(this, "tbBuffer", kBufferMin, kBufferMax, kSliderStep);
    fade = MakeSlider(this, "tbFadeTime", 0, kFadeMax, kSliderStep);
    proxy = new QLineEdit(this);
    proxy->setObjectName(QStringLiteral("ed_ProxyServer"));
    proxy->setMaxLength(99);
    directConnection = new QCheckBox(this);
    directConnection->setObjectName(QStringLiteral("cbDirectConnection"));

    m_outputLabel = new QLabel(this);
    m_rateLabel = new QLabel(this);
    m_inputLabel = new QLabel(this);
    m_fontLabel = new QLabel(this);
    m_bufferLabel = new QLabel(this);
    m_bufferLabel->setObjectName(QStringLiteral("lblBuffer"));
    m_fadeLabel = new QLabel(this);
    m_fadeLabel->setObjectName(QStringLiteral("lblFadeTime"));
    m_proxyLabel = new QLabel(this);

    m_restartGroup = new QGroupBox(this);
    auto* restart = new QFormLayout(m_restartGroup);
    restart->addRow(m_outputLabel, output);
    restart->addRow(m_rateLabel, rate);

    m_playingGroup = new QGroupBox(this);
    auto* playing = new QFormLayout(m_playingGroup);
    playing->addRow(m_inputLabel, recordInput);
    playing->addRow(m_fontLabel, soundFont);
    // The buffer and fade labels get whole rows above their sliders because their text carries the
    // current value.
    playing->addRow(m_bufferLabel);
    playing->addRow(buffer);
    playing->addRow(m_fadeLabel);
    playing->addRow(fade);

    m_networkGroup = new QGroupBox(this);
    auto* network = new QFormLayout(m_networkGroup);
    network->addRow(m_proxyLabel, proxy);
    network->addRow(directConnection);

    auto* box = new QVBoxLayout(this);
    box->setContentsMargins(4, 4, 4, 4);
    box->addWidget(m_restartGroup);
    box->addWidget(m_playingGroup);
    box->addWidget(m_networkGroup);
    box->addStretch(1);

    // Both sliders rewrite their labels on every value change, including setValue calls from the
    // owner.
    connect(buffer, &QSlider::valueChanged, this, &TStreamsPage::UpdateLabels);
    connect(fade, &QSlider::valueChanged, this, &TStreamsPage::UpdateLabels);
    // Retranslate runs last, when every label and group it writes to exists.
    Retranslate();
}

void TStreamsPage::Retranslate() {
    m_restartGroup->setTitle(OptText("gbRestart", "Restart Kestrune to apply these options"));
    m_playingGroup->setTitle(
        OptText("gbNotAffecting", "Options NOT affecting current playing song"));
    m_networkGroup->setTitle(OptText("gbNetwork", "Internet streams"));
    m_outputLabel->setText(OptText("lblOutput", "Output :"));
    m_rateLabel->setText(OptText("lblSampling", "DSP sampling rate :"));
    m_inputLabel->setText(OptText("lblRecordInput", "Recording input :"));
    m_fontLabel->setText(OptText("lblMidiFont", "Midi soundfont :"));
    m_proxyLabel->setText(OptText("lblProxy", "Proxy :"));
    proxy->setToolTip(OptText("hintProxy", "user:pass@server:port"));
    directConnection->setText(OptText("cbDirectConnection", "Direct connection"));
    // UpdateLabels goes last so the value labels are rebuilt in the new language.
    UpdateLabels();
}

void TStreamsPage::UpdateLabels() {
    m_bufferLabel->setText(BufferLabel(buffer->value()));
    m_fadeLabel->setText(FadeTimeLabel(fade->value()));
}

TModulesPage::TModulesPage(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("ModulesPage"));
    // Each module slider has the three positions 0, 1 and 2.
    playbackMode = MakeSlider(this, "tbPlaybackMode", 0, 2, 1);
    surround = MakeSlider(this, "tbSurround", 0, 2, 1);
    ramping = MakeSlider(this, "tbRamping", 0, 2, 1);
    m_playbackLabel = new QLabel(this);
    m_playbackLabel->setObjectName(QStringLiteral("lblPlaybackMode"));
    m_surroundLabel = new QLabel(this);
    m_surroundLabel->setObjectName(QStringLiteral("lblSurround"));
    m_rampingLabel = new QLabel(this);
    m_rampingLabel->setObjectName(QStringLiteral("lblRamping"));
    m_group = new QGroupBox(this);
    auto* form = new QVBoxLayout(m_group);
    // Each label sits above its slider; any of the three sliders moving rewrites all three labels,
    // since UpdateLabels sets them together.
    for (auto [label, slider] :
         {std::pair{m_playbackLabel, playbackMode}, std::pair{m_surroundLabel, surround},
          std::pair{m_rampingLabel, ramping}}) {
        form->addWidget(label);
        form->addWidget(slider);
        connect(slider, &QSlider::valueChanged, this, &TModulesPage::UpdateLabels);
    }
    auto* box = new QVBoxLayout(this);
    box->setContentsMargins(4, 4, 4, 4);
    box->addWidget(m_group);
    box->addStretch(1);
    Retranslate();
}

// Only the group title is fixed text here; the three slider labels come from UpdateLabels.
void TModulesPage::Retranslate() {
    m_group->setTitle(OptText("gbNotAffecting", "Options NOT affecting current playing song"));
    UpdateLabels();
}

void TModulesPage::UpdateLabels() {
    m_playbackLabel->setText(PlaybackModeLabel(playbackMode->value()));
    m_surroundLabel->setText(SurroundLabel(surround->value()));
    m_rampingLabel->setText(RampingLabel(ramping->value()));
}
