#include "engine/ui/main_window.h"

#include "app/app_path.h"
#include "app/common_proc.h"
#include "app/debug_log.h"
#include "app/language.h"
#include "app/messages.h"
#include "app/settings.h"
#include "app/ui/frame_clock.h"
#include "app/ui/skin.h"
#include "app/window_placement.h"
#include "engine/display_texts.h"
#include "engine/main_settings.h"
#include "engine/player.h"
#include "engine/ui/glyph_button.h"
#include "engine/ui/marquee_box.h"
#include "engine/ui/seek_bar.h"
#include "engine/ui/sound_slider.h"
#include "engine/ui/visual_box.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QMouseEvent>
#include <QScreen>
#include <QSignalBlocker>
#include <QTimer>
#include <QVBoxLayout>

#include <cstdio>

namespace {
constexpr int TimeWidthElapsed = 184;

// Hints of the main window's buttons: [Main] of the language file, keyed by
// the button's name, English here.
struct TButtonHint {
    const char* name;
    const char* english;
};
constexpr TButtonHint kHints[] = {
    {"btnOptions", "Options"},
    {"btnDebug", "Debug"},
    {"btnMiniMode", "Mini mode"},
    {"btnMinimize", "Minimize"},
    {"btnClose", "Quit"},
    {"btnEqualizer", "Equalizer"},
    {"btnPlaylist", "Playlist"},
    {"btnVisualizer", "Visualizer"},
    {"btnMediaLibrary", "Media Library"},
    {"btnMute", "Mute"},
    {"btnRepeat", "Repeat"},
    {"btnShuffle", "Shuffle"},
    {"btnPrevious", "Previous"},
    {"btnStop", "Stop"},
    {"btnPlay", "Play"},
    {"btnPause", "Pause"},
    {"btnNext", "Next"},
    {"btnOpen", "Open"},
    {"btnRecord", "Record"},
    {"btnTempo", "Tempo"},
};

QString MainText(const char* key, const char* english) {
    return LangText(QStringLiteral("Main"), QString::fromLatin1(key), QString::fromUtf8(english));
}
constexpr int TimeWidthRemaining = 190;

TGlyphButton* MakeButton(TGlyphButton::Glyph glyph, const char* objectName, const QString& hint,
                         QWidget* parent, int size, bool checkable = false) {
    auto* b = new TGlyphButton(glyph, QString::fromLatin1(objectName), hint, parent);
    b->setFixedSize(size, size);
    b->setCheckable(checkable);
    return b;
}
} // namespace

TMain::TMain(TAudioPort& audio, bool showDebugButton, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint),
      m_player(std::make_unique<TPlayer>(audio)) {
    setObjectName(QStringLiteral("TKestrune"));
    setWindowTitle(Msg("SApplicationName"));
    setMinimumSize(400, 170);
    setMaximumSize(480, 560);

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    root->addWidget(BuildTitlePanel(showDebugButton));
    auto* body = new QHBoxLayout;
    body->setContentsMargins(4, 4, 4, 2);
    body->setSpacing(4);
    body->addWidget(BuildLeftColumn());
    body->addWidget(BuildSongPanel(), 1);
    body->addWidget(BuildTempoPanel());
    root->addLayout(body, 1);
    root->addWidget(BuildBottomRow());

    ConnectPlayer();
    ReadSettings();
    InitEngine();

    connect(&TSkinEvents::Instance(), &TSkinEvents::skinChanged, this, [this] {
        m_time->update();
        m_marquee->InvalidateBackground();
        m_visual->update();
        for (TGlyphButton* b : findChildren<TGlyphButton*>())
            b->update(); // the icon tint
    });
    connect(&TLanguageEvents::Instance(), &TLanguageEvents::languageChanged, this, [this] {
        Retranslate();
        // The built texts of the display follow at once, not at the next change.
        if (!m_player->IsPlaying() && !m_player->IsPaused())
            m_player->SetMarqueeText(IdleMarqueeText());
        m_player->ShowTime();
        m_infoLeft->clear();
    });
    Retranslate();

    m_marqueeTimer = new TFrameTimer(this);
    connect(m_marqueeTimer, &TFrameTimer::timeout, this, &TMain::MarqueeTick);
    UpdateMarqueeTimer();
}

namespace {
// After playback stops or pauses the visual's trails fade out over about a
// second; then the picture stands still and is no longer redrawn.
constexpr int kVisualSettleTicks = 30;
} // namespace

bool TMain::AnimationTicking() const {
    return m_marqueeTimer && m_marqueeTimer->isActive();
}

// The 33 ms tick runs only while something on screen moves: a scrolling
// title, or a playing (or just stopped, fading) visual, in a window that is
// shown and not minimised.
void TMain::UpdateMarqueeTimer() {
    if (!m_marqueeTimer)
        return;
    const bool visualMoves =
        (m_visual->MediumActive() && !m_visual->MediumPaused()) || m_visualSettleTicks > 0;
    const bool moving = m_marquee->Model().Mode() != TMarquee::Still || visualMoves;
    const bool wanted = moving && isVisible() && !isMinimized() && !m_closing;
    if (wanted != m_marqueeTimer->isActive()) {
        if (wanted)
            m_marqueeTimer->start();
        else
            m_marqueeTimer->stop();
    }
}

void TMain::hideEvent(QHideEvent* e) {
    QWidget::hideEvent(e);
    UpdateMarqueeTimer();
}

void TMain::changeEvent(QEvent* e) {
    QWidget::changeEvent(e);
    if (e->type() == QEvent::WindowStateChange)
        UpdateMarqueeTimer();
}

TMain::~TMain() = default;

void TMain::Retranslate() {
    setWindowTitle(Msg("SApplicationName"));
    if (auto* caption = findChild<QLabel*>(QStringLiteral("TitleText")))
        caption->setText(Msg("SApplicationName"));
    for (const TButtonHint& h : kHints)
        if (auto* b = findChild<TGlyphButton*>(QString::fromLatin1(h.name)))
            b->setToolTip(MainText(h.name, h.english));
    m_visual->setToolTip(MainText("Visual", "Visual"));
    m_balance->setToolTip(Msg("SBalance"));
    m_volume->setToolTip(VolumeText(m_player->Volume()));
    m_tempo->setToolTip(Msg("STempo"));
    m_pitch->setToolTip(Msg("SPicth"));
    m_sampleRate->setToolTip(Msg("SSampleRate"));
    m_tempoCaption->setText(MainText("lblTempo", "T"));
    m_pitchCaption->setText(MainText("lblPitch", "P"));
    RefreshHookButtons();
}

void TMain::RefreshHookButtons() {
    // Buttons whose window is not part of this build stay off and say why.
    if (!OnRecord) {
        m_record->setEnabled(false);
        m_record->setToolTip(
            MainText("hintRecordUnavailable", "Recording is not part of this build"));
    }
    if (auto* mini = findChild<TGlyphButton*>(QStringLiteral("btnMiniMode")); mini && !OnMiniMode) {
        mini->setEnabled(false);
        mini->setToolTip(MainText("hintMiniUnavailable", "Mini mode is not part of this build"));
    } else if (mini) {
        mini->setEnabled(true);
    }
    if (auto* lib = findChild<TGlyphButton*>(QStringLiteral("btnMediaLibrary"))) {
        const bool shown = bool(HasWindow) && HasWindow(Window::MediaLibrary);
        lib->setEnabled(shown || !HasWindow);
        if (HasWindow && !shown)
            lib->setToolTip(
                MainText("hintLibraryUnavailable", "The media library is not part of this build"));
    }
}

QWidget* TMain::BuildTitlePanel(bool showDebugButton) {
    auto* panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("TitleBar"));
    panel->setAttribute(Qt::WA_StyledBackground);
    panel->setFixedHeight(24);
    panel->installEventFilter(this);
    auto* row = new QHBoxLayout(panel);
    row->setContentsMargins(4, 1, 4, 1);
    row->setSpacing(2);
    auto* options =
        MakeButton(TGlyphButton::Options, "btnOptions", QStringLiteral("Options"), panel, 20);
    auto* debug = MakeButton(TGlyphButton::Debug, "btnDebug", QStringLiteral("Debug"), panel, 20);
    debug->setVisible(showDebugButton);
    auto* caption = new QLabel(Msg("SApplicationName"), panel);
    caption->setObjectName(QStringLiteral("TitleText"));
    caption->setAlignment(Qt::AlignCenter);
    caption->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* mini =
        MakeButton(TGlyphButton::MiniMode, "btnMiniMode", QStringLiteral("Mini mode"), panel, 20);
    auto* minimize =
        MakeButton(TGlyphButton::Minimize, "btnMinimize", QStringLiteral("Minimize"), panel, 20);
    auto* quit = MakeButton(TGlyphButton::Quit, "btnClose", QStringLiteral("Quit"), panel, 20);
    row->addWidget(options);
    row->addWidget(debug);
    row->addWidget(caption, 1);
    row->addWidget(mini);
    row->addWidget(minimize);
    row->addWidget(quit);
    connect(options, &QToolButton::clicked, this, [this] {
        if (OnOptions)
            OnOptions();
    });
    connect(debug, &QToolButton::clicked, this, [this] {
        if (OnDebug)
            OnDebug();
    });
    connect(mini, &QToolButton::clicked, this, [this] {
        if (OnMiniMode)
            OnMiniMode();
    });
    connect(minimize, &QToolButton::clicked, this, &QWidget::showMinimized);
    connect(quit, &QToolButton::clicked, this, &QWidget::close);
    return panel;
}

QWidget* TMain::BuildLeftColumn() {
    auto* column = new QWidget(this);
    auto* box = new QVBoxLayout(column);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(3);
    const struct {
        TGlyphButton::Glyph glyph;
        const char* name;
        const char* hint;
        Window window;
    } toggles[] = {
        {TGlyphButton::Equalizer, "btnEqualizer", "Equalizer", Window::Equalizer},
        {TGlyphButton::Playlist, "btnPlaylist", "Playlist", Window::Playlist},
        {TGlyphButton::Visualizer, "btnVisualizer", "Visualizer", Window::Visualizer},
        {TGlyphButton::MediaLibrary, "btnMediaLibrary", "Media Library", Window::MediaLibrary},
    };
    for (const auto& t : toggles) {
        auto* b = MakeButton(t.glyph, t.name, QString::fromLatin1(t.hint), column, 24);
        box->addWidget(b);
        const Window w = t.window;
        connect(b, &QToolButton::clicked, this, [this, w] {
            if ((IsMiniMode && IsMiniMode()) || !ToggleWindow)
                return;
            ToggleWindow(w);
        });
    }
    box->addStretch(1);
    return column;
}

QWidget* TMain::BuildSongPanel() {
    auto* panel = new QFrame(this);
    panel->setObjectName(QStringLiteral("Display"));
    auto* grid = new QGridLayout(panel);
    grid->setContentsMargins(6, 4, 6, 5);
    grid->setHorizontalSpacing(6);
    grid->setVerticalSpacing(3);

    m_marquee = new TMarqueeBox(panel);
    m_marquee->setFixedHeight(18);
    connect(m_marquee, &TMarqueeBox::clicked, this, [this] {
        m_marquee->Model().CycleMode();
        UpdateMarqueeTimer();
    });
    grid->addWidget(m_marquee, 0, 0, 1, 3);

    m_visual = new TVisualBox(panel);
    m_visual->setFixedSize(96, 40);
    m_visual->setToolTip(QStringLiteral("Visual"));
    grid->addWidget(m_visual, 1, 0, 1, 1);

    m_time = new QLabel(panel);
    m_time->setObjectName(QStringLiteral("TimeDisplay"));
    m_time->setTextFormat(Qt::RichText);
    m_time->setFixedWidth(TimeWidthElapsed);
    m_time->setStyleSheet(QStringLiteral("QLabel#TimeDisplay { font-size: 10pt; }"));
    m_time->setText(DesignTimeText());
    m_time->installEventFilter(this);
    grid->addWidget(m_time, 1, 1, 1, 2, Qt::AlignRight | Qt::AlignVCenter);

    m_infoLeft = new QLabel(panel);
    m_infoLeft->setObjectName(QStringLiteral("Caption"));
    m_infoRight = new QLabel(panel);
    m_infoRight->setObjectName(QStringLiteral("Caption"));
    m_infoRight->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    grid->addWidget(m_infoLeft, 2, 0, 1, 2);
    grid->addWidget(m_infoRight, 2, 2, 1, 1);

    auto* controls = new QHBoxLayout;
    controls->setSpacing(6);
    m_mute = MakeButton(TGlyphButton::Speaker, "btnMute", QStringLiteral("Mute"), panel, 20);
    m_volume = new TSoundSlider(Qt::Horizontal, TSoundSlider::VolumeWedge,
                                QStringLiteral("VolumeSlider"), panel);
    m_volume->setRange(0, 100);
    m_volume->setTickInterval(10);
    m_volume->setValue(82);
    m_balance = new TSoundSlider(Qt::Horizontal, TSoundSlider::BalanceWedges,
                                 QStringLiteral("BalanceSlider"), panel);
    m_balance->setRange(-100, 100);
    m_balance->setTickInterval(20);
    m_balance->setToolTip(QStringLiteral("Balance"));
    controls->addWidget(m_mute);
    controls->addWidget(m_volume, 3);
    controls->addSpacing(6);
    controls->addWidget(m_balance, 2);
    grid->addLayout(controls, 3, 0, 1, 3);

    m_progress = new TSeekBar(panel);
    m_progress->setFixedHeight(10);
    m_progress->setEnabled(false);
    grid->addWidget(m_progress, 4, 0, 1, 3);
    grid->setColumnStretch(2, 1);
    return panel;
}

QWidget* TMain::BuildTempoPanel() {
    m_tempoPanel = new QFrame(this);
    m_tempoPanel->setObjectName(QStringLiteral("Panel"));
    m_tempoPanel->setFixedWidth(TempoPanelWidth - 4);
    auto* grid = new QGridLayout(m_tempoPanel);
    grid->setContentsMargins(4, 4, 4, 4);
    grid->setSpacing(2);
    m_tempo = new TSoundSlider(Qt::Vertical, TSoundSlider::ReferenceMark,
                               QStringLiteral("TempoSlider"), m_tempoPanel);
    m_tempo->setRange(-28, 28);
    m_tempo->setToolTip(Msg("STempo"));
    m_pitch = new TSoundSlider(Qt::Vertical, TSoundSlider::ReferenceMark,
                               QStringLiteral("PitchSlider"), m_tempoPanel);
    m_pitch->setRange(-24, 24);
    m_pitch->setToolTip(Msg("SPicth"));
    m_sampleRate = new TSoundSlider(Qt::Horizontal, TSoundSlider::ReferenceMark,
                                    QStringLiteral("SampleRateSlider"), m_tempoPanel);
    m_sampleRate->setToolTip(Msg("SSampleRate"));
    auto caption = [this](const QString& text) {
        auto* l = new QLabel(text, m_tempoPanel);
        l->setObjectName(QStringLiteral("Caption"));
        l->setAlignment(Qt::AlignCenter);
        return l;
    };
    m_tempoCaption = caption(QString());
    m_pitchCaption = caption(QString());
    grid->addWidget(m_tempoCaption, 0, 0);
    grid->addWidget(m_pitchCaption, 0, 1);
    grid->addWidget(m_tempo, 1, 0, Qt::AlignHCenter);
    grid->addWidget(m_pitch, 1, 1, Qt::AlignHCenter);
    grid->addWidget(m_sampleRate, 2, 0, 1, 2);
    m_tempoPanel->setVisible(false);
    return m_tempoPanel;
}

QWidget* TMain::BuildBottomRow() {
    m_bottomRow = new QWidget(this);
    m_bottomRow->setObjectName(QStringLiteral("BottomRow"));
    m_bottomRow->setFixedHeight(32);
    m_bottomRow->installEventFilter(this);
    QWidget* row = m_bottomRow;
    m_repeat =
        MakeButton(TGlyphButton::Repeat, "btnRepeat", QStringLiteral("Repeat"), row, 22, true);
    m_shuffle =
        MakeButton(TGlyphButton::Shuffle, "btnShuffle", QStringLiteral("Shuffle"), row, 22, true);
    const struct {
        TGlyphButton::Glyph glyph;
        const char* name;
        const char* hint;
    } transport[] = {
        {TGlyphButton::Previous, "btnPrevious", "Previous"},
        {TGlyphButton::Stop, "btnStop", "Stop"},
        {TGlyphButton::Play, "btnPlay", "Play"},
        {TGlyphButton::Pause, "btnPause", "Pause"},
        {TGlyphButton::Next, "btnNext", "Next"},
    };
    for (int i = 0; i < 5; ++i)
        m_transport[i] = MakeButton(transport[i].glyph, transport[i].name,
                                    QString::fromLatin1(transport[i].hint), row, 22);
    auto* open = MakeButton(TGlyphButton::Open, "btnOpen", QStringLiteral("Open"), row, 22);
    m_record = MakeButton(TGlyphButton::Record, "btnRecord", QStringLiteral("Record"), row, 22);
    m_tempoButton =
        MakeButton(TGlyphButton::Tempo, "btnTempo", QStringLiteral("Tempo"), row, 22, true);

    TPlayer* p = m_player.get();
    connect(m_repeat, &QToolButton::clicked, this, [p](bool on) { p->SetRepeat(on); });
    connect(m_shuffle, &QToolButton::clicked, this, [p](bool on) { p->SetShuffle(on); });
    connect(m_transport[0], &QToolButton::clicked, p, &TPlayer::PreviousMedia);
    connect(m_transport[1], &QToolButton::clicked, p, &TPlayer::StopMedia);
    connect(m_transport[2], &QToolButton::clicked, p, &TPlayer::PlayMedia);
    connect(m_transport[3], &QToolButton::clicked, p, &TPlayer::PauseMedia);
    connect(m_transport[4], &QToolButton::clicked, p, &TPlayer::NextMedia);
    connect(open, &QToolButton::clicked, this, [this] {
        m_player->OpenButton(HasCDDrive(), [this] {
            if (OnAddFile)
                OnAddFile();
        });
    });
    connect(m_record, &QToolButton::clicked, this, [this] {
        if (OnRecord)
            OnRecord();
    });
    connect(m_tempoButton, &QToolButton::clicked, this,
            [p] { p->SetTempoPanelVisible(!p->TempoPanelVisible()); });
    return row;
}

void TMain::LayoutTransport() {
    const int w = m_bottomRow->width();
    const int y = (m_bottomRow->height() - 22) / 2;
    const int c = w / 2;
    const int lefts[5] = {c - 82, c - 46, c - 23, c, c + 26};
    for (int i = 0; i < 5; ++i)
        m_transport[i]->move(lefts[i], y);
    m_repeat->move(8, y);
    m_shuffle->move(34, y);
    m_tempoButton->move(w - 30, y);
    m_record->move(w - 56, y);
    m_bottomRow->findChild<TGlyphButton*>(QStringLiteral("btnOpen"))->move(w - 82, y);
}

void TMain::ConnectPlayer() {
    TPlayer* p = m_player.get();
    connect(p, &TPlayer::marqueeTextChanged, m_marquee, &TMarqueeBox::SetText);
    connect(p, &TPlayer::timeTextChanged, m_time, &QLabel::setText);
    connect(p, &TPlayer::infoTextChanged, m_infoLeft, &QLabel::setText);
    connect(p, &TPlayer::channelLabelChanged, m_infoRight, &QLabel::setText);
    connect(p, &TPlayer::progressChanged, this, &TMain::SyncProgress);
    connect(p, &TPlayer::soundControlsChanged, this, &TMain::SyncSoundControls);
    connect(p, &TPlayer::sampleRateRangeChanged, this, &TMain::SyncSoundControls);
    connect(p, &TPlayer::transportStateChanged, this, &TMain::SyncTransportState);
    connect(p, &TPlayer::repeatChanged, m_repeat, &QToolButton::setChecked);
    connect(p, &TPlayer::shuffleChanged, m_shuffle, &QToolButton::setChecked);
    connect(p, &TPlayer::tempoPanelChanged, this, &TMain::ShowTempoPanel);
    connect(p, &TPlayer::showRemainingChanged, this,
            [this](bool on) { m_time->setFixedWidth(on ? TimeWidthRemaining : TimeWidthElapsed); });
    connect(p, &TPlayer::muteChanged, this, [this](bool on) {
        m_mute->setGlyph(on ? TGlyphButton::Muted : TGlyphButton::Speaker);
        m_volume->setEnabled(!on);
    });
    connect(p, &TPlayer::recordEnabledChanged, this,
            [this](bool on) { m_record->setEnabled(on && m_recordDevice); });
    connect(p, &TPlayer::messageBox, this, [this](const QString& text) {
        QString shown = text;
        ShowNotice(shown.replace(QLatin1String("/n"), QLatin1String("\n")));
    });
    connect(m_mute, &QToolButton::clicked, p, &TPlayer::ToggleMute);
    connect(m_volume, &QSlider::valueChanged, p, &TPlayer::SetVolume);
    connect(m_balance, &QSlider::valueChanged, p, &TPlayer::SetBalance);
    connect(m_tempo, &QSlider::valueChanged, p, &TPlayer::SetTempo);
    connect(m_pitch, &QSlider::valueChanged, p, &TPlayer::SetPitch);
    connect(m_sampleRate, &QSlider::valueChanged, p, &TPlayer::SetSamplerate);
    connect(m_progress, &TSeekBar::seekStarted, p, &TPlayer::BeginSeek);
    connect(m_progress, &TSeekBar::seekPreview, p, &TPlayer::UpdateProgressBar);
    connect(m_progress, &TSeekBar::seekFinished, p, &TPlayer::EndSeek);
}

void TMain::SetRecording(bool recording) {
    m_record->setGlyph(recording ? TGlyphButton::StopRec : TGlyphButton::Record);
}

void TMain::SetRecordDeviceAvailable(bool available) {
    m_recordDevice = available;
    if (!available) {
        m_record->setEnabled(false);
        m_record->setToolTip(QStringLiteral("Record: no recording device"));
    }
}

void TMain::SyncSoundControls() {
    const QSignalBlocker b1(m_volume), b2(m_balance), b3(m_tempo), b4(m_pitch), b5(m_sampleRate);
    m_volume->setValue(m_player->Volume());
    m_volume->setToolTip(VolumeText(m_player->Volume()));
    m_balance->setValue(m_player->Balance());
    m_tempo->setValue(m_player->Tempo());
    m_pitch->setValue(m_player->Pitch());
    const TSampleRateRange& r = m_player->SampleRateRange();
    m_sampleRate->setEnabled(r.enabled);
    if (r.enabled) {
        m_sampleRate->setRange(r.minimum, r.maximum);
        m_sampleRate->setSingleStep(r.step);
        m_sampleRate->setPageStep(r.step);
        m_sampleRate->setTickInterval(r.step);
        m_sampleRate->setReference(r.reference);
    }
    m_sampleRate->setValue(m_player->SampleRatePosition());
}

void TMain::SyncProgress() {
    m_progress->SetRange64(m_player->ProgressMaximum());
    m_progress->SetPosition64(m_player->ProgressPosition());
    m_progress->setEnabled(m_player->ProgressEnabled());
}

void TMain::SyncTransportState() {
    const bool paused = m_player->IsPaused();
    const bool active = m_player->IsPlaying() || paused;
    const bool wasMoving = m_visual->MediumActive() && !m_visual->MediumPaused();
    m_visual->SetMediumActive(active, paused);
    if (wasMoving && !(active && !paused))
        m_visualSettleTicks = kVisualSettleTicks;
    m_visual->update();
    UpdateMarqueeTimer();
}

void TMain::ShowTempoPanel(bool visible) {
    m_tempoButton->setChecked(visible);
    if (m_tempoPanel->isVisible() == visible && isVisible())
        return;
    m_tempoPanel->setVisible(visible);
    resize(NormalWidth + (visible ? TempoPanelWidth : 0), height());
}

void TMain::MarqueeTick() {
    m_marquee->Tick(); // repaints the title's box only when the text moved
    // Playback can end without a signal (the last track runs out): look.
    const bool paused = m_player->IsPaused();
    const bool active = m_player->IsPlaying() || paused;
    if (active != m_visual->MediumActive() || paused != m_visual->MediumPaused()) {
        SyncTransportState();
        return;
    }
    if (active && !paused) {
        m_visual->NextFrame();
    } else if (m_visualSettleTicks > 0) {
        m_visual->NextFrame();
        if (--m_visualSettleTicks == 0)
            UpdateMarqueeTimer();
    }
}

void TMain::ReadSettings() {
    const QSize screen = QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->size()
                                                          : QSize(1024, 768);
    const TIniFile ini(ConfigFileName());
    const TMainSettings s =
        TMainSettings::Read(ini, screen.width(), screen.height(), NormalWidth, NormalHeight);
    resize(NormalWidth, NormalHeight);
    move(s.Left, s.Top);
    m_marquee->Model().SetMode(s.SongBarMoves);
    m_visual->SetStyle(s.SpectrumStyle);
    m_player->ApplySettings(s);
    m_player->SetMarqueeText(IdleMarqueeText());
    m_time->setFixedWidth(s.TimeFormat ? TimeWidthRemaining : TimeWidthElapsed);
    m_progress->setEnabled(false);
    m_record->setEnabled(false);
    SyncSoundControls();
    m_infoLeft->setText(m_player->InfoText());
}

// Not modal: a box must never hold the event loop (and with it a later
// start's hand-off, the results of the player's worker or the close).
void TMain::ShowNotice(const QString& text) {
    auto* box =
        new QMessageBox(QMessageBox::Warning, Msg("SApplicationName"), text, QMessageBox::Ok, this);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::NonModal);
    box->show();
}

void TMain::InitEngine() {
    const TPlayer::InitResult r = m_player->InitEngine();
    if (r == TPlayer::InitResult::Ok)
        return;
    m_engineFailed = true;
    // No modal box at start-up: the reason goes to the debug log and the
    // terminal, and the program ends once the start-up steps have run.
    const QString text = Msg(r == TPlayer::InitResult::IncorrectVersion ? "SIncorrectBassVersion"
                                                                        : "SSoundEngineFailed");
    DebugLog(text);
    std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
    QTimer::singleShot(0, qApp, &QCoreApplication::quit);
}

void TMain::WriteSettings() {
    TIniFile ini(ConfigFileName());
    TMainSettings s;
    s.MiniMode = IsMiniMode && IsMiniMode();
    if (!s.MiniMode) {
        ini.WriteBool(QStringLiteral("General"), QStringLiteral("Visible"), isVisible());
        const struct {
            const char* section;
            Window window;
        } others[] = {{"EQGen", Window::Equalizer},
                      {"Playlist", Window::Playlist},
                      {"VisGen", Window::Visualizer},
                      {"MediaLib", Window::MediaLibrary}};
        for (const auto& o : others)
            if (IsWindowShown)
                ini.WriteBool(QString::fromLatin1(o.section), QStringLiteral("Visible"),
                              IsWindowShown(o.window));
    }
    s.Top = y();
    s.Left = x();
    s.SongBarMoves = m_marquee->Model().Mode();
    s.SpectrumStyle = m_visual->Style();
    m_player->StoreSettings(s);
    s.Write(ini);
    // [Playlist] Random belongs to the playlist window, which writes it.
}

void TMain::closeEvent(QCloseEvent* e) {
    if (BurningBusy && BurningBusy()) {
        ShowNotice(Msg("SCantCloseWhileBurning"));
        e->ignore();
        return;
    }
    // Every window writes its section as it closes: config.ini is written
    // once, when the last of them is done.
    TIniBatch settingsBatch(ConfigFileName());
    m_closing = true;
    m_marqueeTimer->stop();
    m_player->Shutdown();
    WriteSettings();
    hide();
    if (OnClosing)
        OnClosing();
    e->accept();
}

void TMain::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    UpdateMarqueeTimer();
    LayoutTransport();
    if (!m_shownOnce) {
        m_shownOnce = true;
        EnsureFormOnScreen(this);
    }
}

bool TMain::eventFilter(QObject* watched, QEvent* e) {
    if (watched == m_bottomRow && e->type() == QEvent::Resize) {
        LayoutTransport();
    } else if (watched == m_time && e->type() == QEvent::MouseButtonPress) {
        m_player->ToggleTimeFormat();
        return true;
    } else if (watched->objectName() == QLatin1String("TitleBar") &&
               (e->type() == QEvent::MouseButtonPress || e->type() == QEvent::MouseMove)) {
        auto* me = static_cast<QMouseEvent*>(e);
        if (e->type() == QEvent::MouseButtonPress && me->button() == Qt::LeftButton) {
            m_dragOffset = me->globalPosition().toPoint() - frameGeometry().topLeft();
            return true;
        }
        if (e->type() == QEvent::MouseMove && (me->buttons() & Qt::LeftButton)) {
            move(me->globalPosition().toPoint() - m_dragOffset);
            return true;
        }
    }
    return QWidget::eventFilter(watched, e);
}
