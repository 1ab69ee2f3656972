/*
 * Builds the fixed-size borderless mini window: a title panel, a seek bar and a button row, with a
 * volume slider laid over the window outside any layout. Every control forwards to the matching
 * Hooks member through Call, which skips unset hooks, and the setters take state back in without
 * calling hooks. The window's position is kept under the [MiniGeneral] Left and Top keys of the
 * config file. eventFilter drags the window by its title bar and manages the volume pop-up, which
 * hides on focus loss, on a press in the button row, or two seconds after the pointer leaves.
 */
#include "desktop/ui/mini_main.h"

#include "app/app_path.h"
#include "app/messages.h"
#include "app/settings.h"
#include "app/window_placement.h"
#include "desktop/mini_texts.h"
#include "engine/ui/glyph_button.h"
#include "engine/ui/seek_bar.h"
#include "engine/ui/sound_slider.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QScreen>
#include <QTimer>
#include <QToolButton>
#include <QToolTip>
#include <QVBoxLayout>

namespace {
// Shared by SavedPosition and both WritePosition overloads, so reads and writes use the same
// section.
const QString kSection = QStringLiteral("MiniGeneral");

// A square glyph button of side size; only repeat and shuffle are made checkable.
TGlyphButton* MakeButton(TGlyphButton::Glyph glyph, const char* name, const char* hint,
                         QWidget* parent, int size, bool checkable = false) {
    auto* b = new TGlyphButton(glyph, QString::fromLatin1(name), QString::fromLatin1(hint), parent);
    b->setFixedSize(size, size);
    b->setCheckable(checkable);
    return b;
}

// Lets any control work before its hook is wired: an empty std::function is skipped rather than
// called.
void Call(const std::function<void()>& f) {
    if (f)
        f();
}
} // namespace

TMiniMain::TMiniMain(QWidget* parent) : QWidget(parent, Qt::Window | Qt::FramelessWindowHint) {
    setObjectName(QStringLiteral("TMiniMain"));
    setWindowTitle(Msg("SApplicationName"));
    setFixedSize(ClientWidth, ClientHeight);
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    root->addWidget(BuildTitle());

    m_progress = new TSeekBar(this);
    m_progress->setObjectName(QStringLiteral("MiniProgress"));
    m_progress->setFixedHeight(14);
    m_progress->setTextVisible(true);
    m_progress->setAlignment(Qt::AlignCenter);
    // Stays disabled, so it cannot be used for seeking, until SetProgress passes enabled = true.
    m_progress->setEnabled(false);
    auto* progressRow = new QHBoxLayout;
    progressRow->setContentsMargins(4, 2, 4, 0);
    progressRow->addWidget(m_progress);
    root->addLayout(progressRow);
    root->addWidget(BuildButtons(), 1);
    connect(m_progress, &TSeekBar::seekStarted, this, [this] { Call(Hooks.seekStarted); });
    // The seek hooks take the position, so they are tested inline instead of going through Call.
    connect(m_progress, &TSeekBar::seekPreview, this, [this](int64_t p) {
        if (Hooks.seekPreview)
            Hooks.seekPreview(p);
    });
    connect(m_progress, &TSeekBar::seekFinished, this, [this](int64_t p) {
        if (Hooks.seekFinished)
            Hooks.seekFinished(p);
    });

    // The pop-up volume slider lies over the right of the progress row.
    m_volume = new TSoundSlider(Qt::Horizontal, TSoundSlider::VolumeWedge,
                                QStringLiteral("MiniVolumeSlider"), this);
    // Starts at 82 only until the application pushes the real volume through SetVolume.
    m_volume->setRange(0, 100);
    m_volume->setValue(82);
    m_volume->setTickInterval(10);
    m_volume->setTickPosition(QSlider::NoTicks);
    m_volume->setAutoFillBackground(true);
    // Right-aligned with a 4-pixel margin: 292 - 134 = 158, and 158 + 130 = 288. It sits at y 18,
    // just below the 18-pixel title panel.
    m_volume->setGeometry(ClientWidth - 134, 18, 130, 18);
    m_volume->hide();
    // Lets eventFilter see the slider's Enter, FocusOut and key presses.
    m_volume->installEventFilter(this);
    // Only user changes reach here, because SetVolume blocks the slider's signals. The hint is
    // shown only while the window is visible.
    connect(m_volume, &QSlider::valueChanged, this, [this](int v) {
        if (Hooks.setVolume)
            Hooks.setVolume(v);
        if (isVisible())
            ShowVolumeHint();
    });

    // Single-shot hide timer for the pop-up. leaveEvent starts it, an Enter on the slider or
    // drop-down button stops it, and ShowVolumePopup(false) cancels it.
    m_volumeTimer = new QTimer(this);
    m_volumeTimer->setSingleShot(true);
    m_volumeTimer->setInterval(VolumeHideMs);
    connect(m_volumeTimer, &QTimer::timeout, this, [this] { ShowVolumePopup(false); });

    move(SavedPosition());
}

// Falls back to centring on the primary screen's available area, or on 1024x768 when there is no
// screen. For example, 1920x1040 gives Left 960 - 146 = 814 and Top 520 - 34 = 486.
QPoint TMiniMain::SavedPosition() {
    const QSize screen = QGuiApplication::primaryScreen()
                             ? QGuiApplication::primaryScreen()->availableGeometry().size()
                             : QSize(1024, 768);
    const TIniFile ini(ConfigFileName());
    return QPoint(
        ini.ReadInteger(kSection, QStringLiteral("Left"), screen.width() / 2 - ClientWidth / 2),
        ini.ReadInteger(kSection, QStringLiteral("Top"), screen.height() / 2 - ClientHeight / 2));
}

TMiniMain::~TMiniMain() = default;

// The panel's object name "TitleBar" is what eventFilter and the magnet drag filter look for to
// start a drag.
QWidget* TMiniMain::BuildTitle() {
    auto* panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("TitleBar"));
    panel->setAttribute(Qt::WA_StyledBackground);
    panel->setFixedHeight(18);
    panel->installEventFilter(this);
    auto* row = new QHBoxLayout(panel);
    row->setContentsMargins(6, 0, 2, 0);
    row->setSpacing(2);
    auto* caption = new QLabel(Msg("SApplicationName"), panel);
    caption->setObjectName(QStringLiteral("TitleText"));
    // Presses on the caption fall through to the panel, so the caption can be dragged too.
    caption->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* standard =
        MakeButton(TGlyphButton::MiniMode, "btnStandardMode", "Standard mode", panel, 16);
    auto* quit = MakeButton(TGlyphButton::Quit, "btnClose", "Quit", panel, 16);
    row->addWidget(caption, 1);
    row->addWidget(standard);
    row->addWidget(quit);
    connect(standard, &QToolButton::clicked, this, [this] { Call(Hooks.standardMode); });
    connect(quit, &QToolButton::clicked, this, [this] {
        // Closing first runs closeEvent, which saves the position and hides the pop-up before the
        // quit hook runs.
        close();
        Call(Hooks.quit);
    });
    return panel;
}

// Row order is repeat, shuffle, stretch, the five transport buttons, stretch, mute and the volume
// drop-down.
QWidget* TMiniMain::BuildButtons() {
    m_buttonPanel = new QWidget(this);
    m_buttonPanel->setObjectName(QStringLiteral("BottomRow"));
    m_buttonPanel->installEventFilter(this);
    auto* row = new QHBoxLayout(m_buttonPanel);
    row->setContentsMargins(4, 2, 4, 3);
    row->setSpacing(2);
    m_repeat = MakeButton(TGlyphButton::Repeat, "btnRepeat", "Repeat", m_buttonPanel, 22, true);
    m_shuffle = MakeButton(TGlyphButton::Shuffle, "btnShuffle", "Shuffle", m_buttonPanel, 22, true);
    const struct {
        TGlyphButton::Glyph glyph;
        const char* name;
        const char* hint;
        std::function<void()> TMiniHooks::*hook;
    } transport[] = {
        {TGlyphButton::Previous, "btnPrevious", "Previous", &TMiniHooks::previous},
        {TGlyphButton::Stop, "btnStop", "Stop", &TMiniHooks::stop},
        {TGlyphButton::Play, "btnPlay", "Play", &TMiniHooks::play},
        {TGlyphButton::Pause, "btnPause", "Pause", &TMiniHooks::pause},
        {TGlyphButton::Next, "btnNext", "Next", &TMiniHooks::next},
    };
    row->addWidget(m_repeat);
    row->addWidget(m_shuffle);
    row->addStretch(1);
    for (const auto& t : transport) {
        auto* b = MakeButton(t.glyph, t.name, t.hint, m_buttonPanel, 22);
        row->addWidget(b);
        // The table is local to this function, so the member pointer is copied into the lambda.
        // Hooks.*hook is read at click time, so hooks assigned after construction still take
        // effect.
        const auto hook = t.hook;
        connect(b, &QToolButton::clicked, this, [this, hook] { Call(Hooks.*hook); });
    }
    row->addStretch(1);
    m_mute = MakeButton(TGlyphButton::Speaker, "btnMute", "Mute", m_buttonPanel, 22);
    m_volumeButton = new QToolButton(m_buttonPanel);
    m_volumeButton->setObjectName(QStringLiteral("btnVolume"));
    m_volumeButton->setToolTip(QStringLiteral("Volume"));
    m_volumeButton->setText(QString::fromUtf8("\u25BE"));
    // Clicking it never moves the focus.
    m_volumeButton->setFocusPolicy(Qt::NoFocus);
    m_volumeButton->setFixedSize(14, 22);
    m_volumeButton->installEventFilter(this);
    row->addWidget(m_mute);
    row->addWidget(m_volumeButton);
    // Clicking a button toggles it at once; the engine's answer then sets the true state.
    connect(m_repeat, &QToolButton::clicked, this, [this] { Call(Hooks.repeat); });
    connect(m_shuffle, &QToolButton::clicked, this, [this] { Call(Hooks.shuffle); });
    connect(m_mute, &QToolButton::clicked, this, [this] { Call(Hooks.mute); });
    connect(m_volumeButton, &QToolButton::clicked, this,
            [this] { ShowVolumePopup(!VolumePopupShown()); });
    return m_buttonPanel;
}

void TMiniMain::SetProgress(int64_t position, int64_t maximum, bool enabled) {
    m_progress->SetRange64(maximum);
    m_progress->SetPosition64(position);
    m_progress->setEnabled(enabled);
}

// m_timeText keeps the text as made for ProgressText. Only the copy handed to the bar's format has
// each % doubled, so the text's own percent signs are not read as format placeholders.
void TMiniMain::SetTimeText(const QString& timeHtml) {
    m_timeText = MiniProgressText(timeHtml);
    QString format = m_timeText;
    m_progress->setFormat(format.replace(QLatin1Char('%'), QStringLiteral("%%")));
}

QString TMiniMain::ProgressText() const {
    return m_timeText;
}

void TMiniMain::SetVolume(int volume, const QString& hint) {
    // Without the blocker, pushing the engine's volume would echo back through setVolume and pop
    // up the hint.
    const QSignalBlocker block(m_volume);
    m_volume->setValue(volume);
    m_volume->setToolTip(hint);
}

void TMiniMain::SetRepeat(bool on) {
    m_repeat->setChecked(on);
}

void TMiniMain::SetShuffle(bool on) {
    m_shuffle->setChecked(on);
}

// While muted the slider is disabled as well as the glyph changing.
void TMiniMain::SetMute(bool on) {
    m_mute->setGlyph(on ? TGlyphButton::Muted : TGlyphButton::Speaker);
    m_volume->setEnabled(!on);
}

bool TMiniMain::VolumePopupShown() const {
    return m_volume->isVisible();
}

bool TMiniMain::VolumeTimerActive() const {
    return m_volumeTimer->isActive();
}

// Showing also raises the slider over the progress row and gives it focus, so a later FocusOut can
// hide it. Hiding also cancels a pending hide.
void TMiniMain::ShowVolumePopup(bool show) {
    if (show) {
        m_volume->show();
        m_volume->raise();
        m_volume->setFocus();
        return;
    }
    m_volume->hide();
    m_volumeTimer->stop();
}

void TMiniMain::ShowVolumeHint() {
    // The hint sits 5 pixels right of the slider's centre and 5 below it, and lasts as long as the
    // hide delay.
    const QPoint below =
        m_volume->mapToGlobal(QPoint(m_volume->width() / 2 + 5, m_volume->height() + 5));
    QToolTip::showText(below, m_volume->toolTip(), m_volume, QRect(), VolumeHideMs);
}

// True when the pointer lies inside whichever of the slider or the drop-down button is visible.
bool TMiniMain::PointerOverPopupControls() const {
    const QPoint global = QCursor::pos();
    for (const QWidget* w :
         {static_cast<const QWidget*>(m_volume), static_cast<const QWidget*>(m_volumeButton)})
        if (w->isVisible() && w->rect().contains(w->mapFromGlobal(global)))
            return true;
    return false;
}

void TMiniMain::leaveEvent(QEvent* e) {
    QWidget::leaveEvent(e);
    // While a widget grabs the mouse, for example a slider drag, leaving the window does not start
    // the hide countdown.
    if (VolumePopupShown() && !PointerOverPopupControls() && !QWidget::mouseGrabber())
        m_volumeTimer->start();
}

void TMiniMain::enterEvent(QEnterEvent* e) {
    QWidget::enterEvent(e);
}

// If this window has an active magnet, the application-wide drag filter receives title-bar presses
// first and consumes them, so the drag code here does not run.
bool TMiniMain::eventFilter(QObject* watched, QEvent* e) {
    if ((watched == m_volume || watched == m_volumeButton) && e->type() == QEvent::Enter) {
        if (!QWidget::mouseGrabber())
            m_volumeTimer->stop();
    } else if (watched == m_volume && e->type() == QEvent::FocusOut) {
        auto* fe = static_cast<QFocusEvent*>(e);
        // A click on the drop-down button toggles the slider itself.
        if (fe->reason() != Qt::PopupFocusReason && !m_volumeButton->underMouse())
            ShowVolumePopup(false);
    } else if (watched == m_volume && e->type() == QEvent::KeyPress) {
        auto* ke = static_cast<QKeyEvent*>(e);
        if (ke->key() == Qt::Key_Up || ke->key() == Qt::Key_Down) {
            // Up adds one singleStep and Down subtracts one. The key is consumed, so the slider's
            // own key handling does not also act.
            m_volume->setValue(m_volume->value() +
                               (ke->key() == Qt::Key_Up ? 1 : -1) * m_volume->singleStep());
            return true;
        }
    } else if (watched == m_buttonPanel && e->type() == QEvent::MouseButtonPress) {
        ShowVolumePopup(false);
    } else if (watched->objectName() == QLatin1String("TitleBar") &&
               (e->type() == QEvent::MouseButtonPress || e->type() == QEvent::MouseMove)) {
        auto* me = static_cast<QMouseEvent*>(e);
        if (e->type() == QEvent::MouseButtonPress && me->button() == Qt::LeftButton) {
            // Keeps the grab point's distance from the frame's corner, so the window moves with
            // the pointer without jumping.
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

void TMiniMain::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    // EnsureFormOnScreen runs only on the first show.
    if (!m_shownOnce) {
        m_shownOnce = true;
        EnsureFormOnScreen(this);
    }
}

void TMiniMain::WritePosition() const {
    WritePosition(pos());
}

// Static, so a position can be stored for a mini window that does not exist yet.
void TMiniMain::WritePosition(const QPoint& at) {
    TIniFile ini(ConfigFileName());
    ini.WriteInteger(kSection, QStringLiteral("Top"), at.y());
    ini.WriteInteger(kSection, QStringLiteral("Left"), at.x());
}

void TMiniMain::closeEvent(QCloseEvent* e) {
    WritePosition();
    // Hiding the pop-up also stops its timer before the window closes.
    ShowVolumePopup(false);
    QWidget::closeEvent(e);
}
