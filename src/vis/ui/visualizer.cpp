/*
 * Runs the frameless visualizer window, which holds a title bar, the TVisVideoArea with its
 * context menu, a size grip and a full-screen transport panel, and reaches playback, video, DVD
 * and timing only through the optional TVisualizerHooks. StartVisualisation picks the built-in
 * oscilloscope, stepped by the frame timer while audio plays, or a TProjectMView laid over the
 * area, and StopVisualisation removes either one; while video is active neither starts. Subtitles
 * are drawn from a 50 ms timer, which runs only while video is active, cues are loaded and showing
 * is on. Full screen installs an application-wide event filter, so input in this window resets an
 * idle timer that hides the pointer and panel, and the panel shows while the pointer is near the
 * bottom. The constructor reads the VisGen settings and closeEvent writes them.
 */
#include "vis/ui/visualizer.h"

#include "app/language.h"
#include "app/media_catalogue.h"
#include "app/messages.h"
#include "app/settings.h"
#include "app/ui/title_bar.h"
#include "app/window_placement.h"
#include "vis/ui/projectm_view.h"
#include "vis/ui/vis_gauge.h"
#include "vis/ui/vis_transport_panel.h"
#include "vis/ui/vis_video_area.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QFileDialog>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QSizeGrip>
#include <QVBoxLayout>

#include <utility>

namespace {

const QString kSection = QStringLiteral("VisGen");

// An unset hook yields the given fallback, so each caller chooses what a missing hook means: false
// for the video state, true for audio playing and for the main window being visible.
bool HookOr(const std::function<bool()>& hook, bool otherwise) {
    return hook ? hook() : otherwise;
}

} // namespace

TVisualizer::TVisualizer(TVisPluginState& plugins, TVisualizerHooks hooks, QString configFile,
                         QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint), m_plugins(plugins),
      m_hooks(std::move(hooks)), m_configFile(std::move(configFile)),
      m_source(m_hooks.currentChannel) {
    setObjectName(QStringLiteral("Visualizer"));
    setMinimumSize(kMinWidth, kMinHeight);
    BuildUi();
    connect(&m_frameTimer, &TFrameTimer::timeout, this, &TVisualizer::FrameTick);
    m_idleTimer.setInterval(kIdleMs);
    m_idleTimer.setSingleShot(true);
    connect(&m_idleTimer, &QTimer::timeout, this, &TVisualizer::IdleTimeout);
    // Cues are checked against the video's own position, finer than a
    // second, so a cue comes and goes within a tick of its time.
    m_subtitleTimer.setInterval(50);
    connect(&m_subtitleTimer, &QTimer::timeout, this, &TVisualizer::SubtitleTick);
    // SetKeepAspect and SetShowSubtitles inside ReadSettings set checks on menu items that BuildUi
    // made, so this call must come after BuildUi.
    ReadSettings();
    // The oscilloscope starts at the area's size; layouts settle on showing.
    const QSize area = m_area->size();
    m_osc.Create(std::max(area.width(), 1), std::max(area.height(), 1));
    // The amplitude is a quarter of the bitmap height; for example, a 120-pixel-high bitmap gives
    // 30.
    m_osc.Amplitude = m_osc.Bitmap().height() / 4;
    m_osc.SampleStride = 2;
    RetranslateUi();
    connect(&TLanguageEvents::Instance(), &TLanguageEvents::languageChanged, this,
            &TVisualizer::RetranslateUi);
    // Restored last, once the geometry has been read, so that SetFullScreen saves that geometry as
    // the normal one to return to.
    if (TIniFile(m_configFile).ReadBool(kSection, QStringLiteral("Fullscreen"), false))
        SetFullScreen(true);
}

TVisualizer::~TVisualizer() {
    // Removes the application-wide filter that SetFullScreen installs; if full screen was never
    // on, this does nothing.
    qApp->removeEventFilter(this);
    StopVisualisation();
}

void TVisualizer::BuildUi() {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_caption = new TTitleBar(this, QStringLiteral("Visualizer"), false);
    m_caption->closeButton()->hide(); // this window hides, it never closes by hand
    m_btnFullscreen = m_caption->AddButton(QStringLiteral("btnFullscreen"),
                                           QString::fromUtf8("\u25A1"), QString());
    m_btnHide =
        m_caption->AddButton(QStringLiteral("btnHide"), QString::fromUtf8("\u2715"), QString());
    connect(m_btnFullscreen, &QPushButton::clicked, this, [this] { SetFullScreen(true); });
    connect(m_btnHide, &QPushButton::clicked, this, &TVisualizer::HideVisualizer);
    // eventFilter turns a double click on the title bar into ToggleFullScreen.
    m_caption->installEventFilter(this);
    layout->addWidget(m_caption);

    m_area = new TVisVideoArea(m_osc, m_source, this);
    layout->addWidget(m_area, 1);
    connect(m_area, &TVisVideoArea::resized, this, &TVisualizer::AreaResized);
    connect(m_area, &TVisVideoArea::doubleClicked, this, &TVisualizer::ToggleFullScreen);
    // The full-screen item comes first in the context menu, and BuildVideoMenu appends the video
    // submenus after it.
    m_fullscreenItem = m_area->menu()->addAction(QStringLiteral("Fullscreen"));
    m_fullscreenItem->setObjectName(QStringLiteral("mnuFullscreen"));
    m_fullscreenItem->setCheckable(true);
    connect(m_fullscreenItem, &QAction::triggered, this, [this] {
        ToggleFullScreen();
        // Triggering a checkable action has already flipped its check, and ToggleFullScreen may
        // refuse, so the check is set back to the real state.
        m_fullscreenItem->setChecked(m_fullScreen);
    });

    BuildVideoMenu();
    // The hook's frames may be null, in which case the area only drops any listener it had.
    m_area->SetVideoFrames(m_hooks.videoFrames);
    // Over a DVD menu the pointer selects the button under it and a click
    // activates it; the arrow keys and Return do the same from the keyboard.
    connect(m_area, &TVisVideoArea::leftPressed, this, [this](QPoint at) { DvdPointer(at, true); });
    connect(m_area, &TVisVideoArea::pointerMoved, this,
            [this](QPoint at) { DvdPointer(at, false); });
    // The area emits only arrows, Return and Enter, so the default branch turns both Return and
    // Enter into Activate.
    connect(m_area, &TVisVideoArea::navigationKey, this, [this](int key) {
        switch (key) {
        case Qt::Key_Up:
            Dvd(TDvdCommand::Up);
            break;
        case Qt::Key_Down:
            Dvd(TDvdCommand::Down);
            break;
        case Qt::Key_Left:
            Dvd(TDvdCommand::Left);
            break;
        case Qt::Key_Right:
            Dvd(TDvdCommand::Right);
            break;
        default:
            Dvd(TDvdCommand::Activate);
            break;
        }
    });

    m_panel = new TVisTransportPanel(m_hooks, this);
    // Stays hidden until Input shows it in full screen, when the pointer comes near the bottom
    // edge.
    m_panel->hide();
    // Created after the area and the panel, so it starts above them in stacking order, where the
    // area draws it over direct frames; PlaceGrip raises it again each time.
    m_grip = new QSizeGrip(this);
    m_grip->resize(m_grip->sizeHint());
    PlaceGrip();
}

void TVisualizer::BuildVideoMenu() {
    QMenu* menu = m_area->menu();
    m_aspectMenu = menu->addMenu(QStringLiteral("Aspect ratio"));
    m_aspectMenu->setObjectName(QStringLiteral("mnuAspectRatio"));
    auto* aspect = new QActionGroup(this);
    m_stretchedItem = m_aspectMenu->addAction(QStringLiteral("Stretched"));
    m_stretchedItem->setObjectName(QStringLiteral("mnuStretched"));
    m_letterBoxItem = m_aspectMenu->addAction(QStringLiteral("LetterBox"));
    m_letterBoxItem->setObjectName(QStringLiteral("mnuLetterBox"));
    // The action group makes the two aspect items exclusive; SetKeepAspect still sets both checks,
    // so they match when the mode is set from code or settings.
    for (QAction* a : {m_stretchedItem, m_letterBoxItem}) {
        a->setCheckable(true);
        aspect->addAction(a);
    }
    connect(m_stretchedItem, &QAction::triggered, this, [this] { SetKeepAspect(false); });
    connect(m_letterBoxItem, &QAction::triggered, this, [this] { SetKeepAspect(true); });

    m_subtitleMenu = menu->addMenu(QStringLiteral("Subtitle options"));
    m_subtitleMenu->setObjectName(QStringLiteral("mnuSubtitleOptions"));
    m_loadSubtitlesItem = m_subtitleMenu->addAction(QStringLiteral("Load subtitles"));
    m_loadSubtitlesItem->setObjectName(QStringLiteral("mnuLoadSubtitles"));
    connect(m_loadSubtitlesItem, &QAction::triggered, this, &TVisualizer::LoadSubtitlesDialog);
    m_showSubtitlesItem = m_subtitleMenu->addAction(QStringLiteral("Show subtitles"));
    m_showSubtitlesItem->setObjectName(QStringLiteral("mnuShowSubtitles"));
    m_showSubtitlesItem->setCheckable(true);
    m_showSubtitlesItem->setChecked(true);
    // Toggles from the stored flag rather than from the action's check, and SetShowSubtitles then
    // brings the check into line with that flag.
    connect(m_showSubtitlesItem, &QAction::triggered, this,
            [this] { SetShowSubtitles(!m_showSubtitles); });

    m_dvdMenu = menu->addMenu(QStringLiteral("DVD controls"));
    m_dvdMenu->setObjectName(QStringLiteral("mnuDVDControls"));
    m_goToMenu = m_dvdMenu->addMenu(QStringLiteral("Go to"));
    m_goToMenu->setObjectName(QStringLiteral("mnuGoTo"));
    m_speedMenu = m_dvdMenu->addMenu(QStringLiteral("Play speed"));
    m_speedMenu->setObjectName(QStringLiteral("mnuPlaySpeed"));
    auto* speed = new QActionGroup(this);
    // Each action's English caption is kept in m_dvdItems, so RetranslateUi can look it up by
    // object name and fall back to that text.
    const struct {
        QMenu* menu;
        const char* name;
        const char* caption;
        TDvdCommand command;
    } items[] = {
        {m_goToMenu, "mnuRootMenu", "Root menu", TDvdCommand::RootMenu},
        {m_goToMenu, "mnuTitleMenu", "Title menu", TDvdCommand::TitleMenu},
        {m_goToMenu, "mnuPreviousChapter", "Previous chapter", TDvdCommand::PreviousChapter},
        {m_goToMenu, "mnuNextChapter", "Next chapter", TDvdCommand::NextChapter},
        {m_speedMenu, "mnuRewind", "Rewind", TDvdCommand::Rewind},
        {m_speedMenu, "mnuNormalSpeed", "Normal speed", TDvdCommand::NormalSpeed},
        {m_speedMenu, "mnuFastForward", "Fast foward", TDvdCommand::FastForward},
    };
    for (const auto& item : items) {
        QAction* a = item.menu->addAction(QString::fromLatin1(item.caption));
        a->setObjectName(QString::fromLatin1(item.name));
        if (item.menu == m_speedMenu) {
            a->setCheckable(true);
            speed->addAction(a);
        }
        const TDvdCommand command = item.command;
        connect(a, &QAction::triggered, this, [this, command] { Dvd(command); });
        m_dvdItems.emplace_back(a, QString::fromLatin1(item.caption));
    }
    // Index 5 is the mnuNormalSpeed row of the table above, so reordering the table must keep this
    // index in step.
    m_normalSpeedItem = m_dvdItems[5].first;
    m_normalSpeedItem->setChecked(true);
    // The DVD items only act while a DVD plays.
    connect(m_dvdMenu, &QMenu::aboutToShow, this, [this] {
        // The enabled state is worked out each time the menu opens, because the hook's answer
        // changes with what is playing.
        const bool dvd = HookOr(m_hooks.videoIsDvd, false);
        m_goToMenu->setEnabled(dvd);
        m_speedMenu->setEnabled(dvd);
    });
}

void TVisualizer::Dvd(TDvdCommand command) {
    // A command is dropped unless the hook is set and video is active.
    if (m_hooks.dvdCommand && HookOr(m_hooks.videoActive, false))
        m_hooks.dvdCommand(command);
}

void TVisualizer::DvdPointer(QPoint at, bool activate) {
    QPointF fraction;
    // The call needs a hook, active DVD video and a point inside the picture; PicturePoint gives
    // fractions of the picture, so a point at the centre of the picture gives about 0.5, 0.5.
    if (m_hooks.dvdPointer && HookOr(m_hooks.videoActive, false) &&
        HookOr(m_hooks.videoIsDvd, false) && m_area->PicturePoint(at, &fraction))
        m_hooks.dvdPointer(fraction.x(), fraction.y(), activate);
}

bool TVisualizer::KeepAspect() const {
    return m_area->KeepAspect();
}

void TVisualizer::SetKeepAspect(bool on) {
    m_area->SetKeepAspect(on);
    m_letterBoxItem->setChecked(on);
    m_stretchedItem->setChecked(!on);
}

void TVisualizer::SetShowSubtitles(bool on) {
    m_showSubtitles = on;
    m_showSubtitlesItem->setChecked(on);
    ApplySubtitleVisibility();
}

void TVisualizer::LoadSubtitlesDialog() {
    const QString name = QFileDialog::getOpenFileName(
        this,
        LangText(QStringLiteral("Visualizer"), QStringLiteral("dlgOpenSubtitles"),
                 QStringLiteral("Open subtitle files")),
        QString(), ToQtFilter(SubtitleFilter()));
    if (!name.isEmpty())
        LoadSubtitles(name);
}

void TVisualizer::LoadSubtitles(const QString& fileName) {
    // A path that is not a regular file, such as a missing path or a directory, is ignored and the
    // current cues stay.
    if (!QFileInfo(fileName).isFile())
        return;
    m_subtitles.Load(fileName);
    ApplySubtitleVisibility();
}

void TVisualizer::ClearSubtitles() {
    // With no cues, ApplySubtitleVisibility stops the timer and clears the text.
    m_subtitles.SetCues({});
    ApplySubtitleVisibility();
}

void TVisualizer::VideoStateChanged() {
    ApplySubtitleVisibility();
    if (!HookOr(m_hooks.videoActive, false))
        m_area->update(); // the last picture goes
}

void TVisualizer::ApplySubtitleVisibility() {
    // The timer runs only while all three conditions hold; otherwise it stops and the area's text
    // is cleared at once.
    const bool run =
        HookOr(m_hooks.videoActive, false) && !m_subtitles.IsEmpty() && m_showSubtitles;
    if (run) {
        if (!m_subtitleTimer.isActive())
            m_subtitleTimer.start();
        // An immediate tick makes the text appear without waiting 50 ms for the first timeout.
        SubtitleTick();
    } else {
        m_subtitleTimer.stop();
        m_area->SetSubtitle(QString(), 0); // unchecked or stopped: nothing stays on screen
    }
}

void TVisualizer::SubtitleTick() {
    // Each tick checks the state again, so a tick that runs after video stops clears the text
    // rather than drawing it.
    if (!HookOr(m_hooks.videoActive, false) || m_subtitles.IsEmpty()) {
        m_area->SetSubtitle(QString(), 0);
        return;
    }
    // Without a position hook, the time reads as 0.
    const double ms = m_hooks.videoPositionMs ? m_hooks.videoPositionMs() : 0;
    // In full screen the text is raised by 56 + 10 = 66 pixels on top of the area's own 10-pixel
    // margin, so it clears the transport panel.
    const int bottom = m_fullScreen ? TVisTransportPanel::kHeight + 10 : 0;
    // The position is truncated to whole milliseconds for the cue lookup.
    m_area->SetSubtitle(m_subtitles.TextAt(int64_t(ms)), bottom);
}

QWidget* TVisualizer::VideoWindow() const {
    return m_area;
}
QMenu* TVisualizer::VideoMenu() const {
    return m_area->menu();
}
TVisGauge* TVisualizer::Gauge() const {
    return m_panel->gauge();
}

// Every caption goes through LangText in the Visualizer section, keyed by the widget's object
// name, with the English text as the fallback; this runs from the constructor and again on each
// language change.
void TVisualizer::RetranslateUi() {
    const QString section = QStringLiteral("Visualizer");
    m_caption->setCaption(
        LangText(section, QStringLiteral("Caption"), QStringLiteral("Visualizer")));
    m_btnHide->setToolTip(LangText(section, QStringLiteral("btnHide"), QStringLiteral("Hide")));
    m_btnFullscreen->setToolTip(
        LangText(section, QStringLiteral("btnFullscreen"), QStringLiteral("Fullscreen")));
    m_fullscreenItem->setText(
        LangText(section, QStringLiteral("mnuFullscreen"), QStringLiteral("Fullscreen")));
    const auto text = [&](QObject* o, const char* english) {
        return LangText(section, o->objectName(), QString::fromLatin1(english));
    };
    m_aspectMenu->setTitle(text(m_aspectMenu, "Aspect ratio"));
    m_stretchedItem->setText(text(m_stretchedItem, "Stretched"));
    m_letterBoxItem->setText(text(m_letterBoxItem, "LetterBox"));
    m_subtitleMenu->setTitle(text(m_subtitleMenu, "Subtitle options"));
    m_loadSubtitlesItem->setText(text(m_loadSubtitlesItem, "Load subtitles"));
    m_showSubtitlesItem->setText(text(m_showSubtitlesItem, "Show subtitles"));
    m_dvdMenu->setTitle(text(m_dvdMenu, "DVD controls"));
    m_goToMenu->setTitle(text(m_goToMenu, "Go to"));
    m_speedMenu->setTitle(text(m_speedMenu, "Play speed"));
    for (const auto& [item, caption] : m_dvdItems)
        item->setText(LangText(section, item->objectName(), caption));
    // The oscilloscope's channel labels come from the message table rather than from the
    // Visualizer section.
    m_osc.LeftLabel = Msg("SLeft");
    m_osc.RightLabel = Msg("SRight");
    m_panel->Retranslate();
}

// ------------------------------------------------------------------ settings

void TVisualizer::ReadSettings() {
    const TIniFile ini(m_configFile);
    // The size defaults to 400 x 170, and each side is raised to its minimum if smaller.
    const int w = std::max(ini.ReadInteger(kSection, QStringLiteral("Width"), 400), kMinWidth);
    const int h = std::max(ini.ReadInteger(kSection, QStringLiteral("Height"), 170), kMinHeight);
    const QScreen* screen = QGuiApplication::primaryScreen();
    // Without a primary screen, the default place is worked out from a 1024 x 768 size.
    const QSize s = screen ? screen->geometry().size() : QSize(1024, 768);
    const int top = ini.ReadInteger(kSection, QStringLiteral("Top"), s.height() / 2 - h + 170);
    // With the default size, the window's top-left corner lands at the screen's centre; on a 1024
    // x 768 screen that is left 512, top 384.
    const int left = ini.ReadInteger(kSection, QStringLiteral("Left"), s.width() / 2 - w + 400);
    setGeometry(left, top, w, h);
    // Recorded as the normal geometry, so leaving a full screen restored by the constructor
    // returns here.
    m_normalGeometry = geometry();
    SetKeepAspect(ini.ReadBool(kSection, QStringLiteral("AspectRatio"), true));
    SetShowSubtitles(ini.ReadBool(kSection, QStringLiteral("ShowSubtitles"), true));
}

void TVisualizer::WriteSettings() {
    TIniFile ini(m_configFile);
    // In full screen the saved size and place are the ones to return to, not the screen's.
    const QRect g = m_fullScreen ? m_normalGeometry : geometry();
    ini.WriteInteger(kSection, QStringLiteral("Width"), g.width());
    ini.WriteInteger(kSection, QStringLiteral("Height"), g.height());
    ini.WriteInteger(kSection, QStringLiteral("Top"), g.top());
    ini.WriteInteger(kSection, QStringLiteral("Left"), g.left());
    ini.WriteBool(kSection, QStringLiteral("Fullscreen"), m_fullScreen);
    ini.WriteBool(kSection, QStringLiteral("AspectRatio"), m_area->KeepAspect());
    ini.WriteBool(kSection, QStringLiteral("ShowSubtitles"), m_showSubtitles);
}

void TVisualizer::closeEvent(QCloseEvent* e) {
    const bool wasFullScreen = m_fullScreen;
    if (wasFullScreen)
        SetFullScreen(false);
    // SetFullScreen(false) clears the flag, so it is put back for WriteSettings and cleared again
    // afterwards; the next construction then re-enters full screen from the saved value.
    m_fullScreen = wasFullScreen; // the saved flag says how it was
    WriteSettings();
    m_fullScreen = false;
    StopVisualisation();
    e->accept();
}

// ------------------------------------------------------------------ running

void TVisualizer::StopVisualisation() {
    m_frameTimer.stop();
    m_builtIn = false;
    m_area->SetBuiltIn(false);
    // m_plugin is already null and the filter is removed before the delete runs, so eventFilter
    // never compares events against the deleted view.
    if (TProjectMView* plugin = std::exchange(m_plugin, nullptr)) {
        plugin->removeEventFilter(this);
        delete plugin;
    }
    m_area->update();
}

void TVisualizer::StartVisualisation() {
    // Always stops first, so a second call restarts cleanly; while video is active nothing starts,
    // and the area keeps showing the video.
    StopVisualisation();
    if (HookOr(m_hooks.videoActive, false))
        return;
    switch (m_plugins.kind) {
    case kVisNone:
        // The oscilloscope is sized to the area now, and TransportChanged then either starts the
        // frame timer or draws one still frame.
        m_osc.Resize(m_area->width(), m_area->height());
        m_area->SetBuiltIn(true);
        m_builtIn = true;
        TransportChanged();
        break;
    case kVisWinamp: {
        const QString preset = m_plugins.SelectedModulePath();
        if (preset.isEmpty())
            break; // nothing to run: the area stays empty, without a message
        // The view is a child of the area and is given the area's rect and cursor; the event
        // filter catches its double clicks for full screen.
        m_plugin = new TProjectMView(preset, m_hooks.currentChannel, m_area);
        m_plugin->setGeometry(m_area->rect());
        m_plugin->installEventFilter(this);
        m_plugin->setCursor(m_area->cursor());
        m_plugin->SetAnimating(AudioPlaying());
        m_plugin->show();
        break;
    }
    default:
        break; // Sonique, WMP and BassBox plug-ins do not exist on this platform
    }
}

bool TVisualizer::AudioPlaying() const {
    // Without a hook, audio counts as playing, so the visuals animate.
    return HookOr(m_hooks.audioPlaying, true);
}

void TVisualizer::TransportChanged() {
    const bool playing = AudioPlaying();
    if (m_plugin)
        m_plugin->SetAnimating(playing);
    if (!m_builtIn)
        return;
    // The timer is started only when it is not already running; when playback stops, a single tick
    // draws the current state.
    if (playing && !m_frameTimer.isActive())
        m_frameTimer.start();
    else if (!playing)
        FrameTick(); // the picture of the new state, then rest
}

void TVisualizer::FrameTick() {
    m_area->NextFrame();
    // Playback may end without a word (the last track runs out): the tick
    // that sees it draws the last frame and stops.
    if (!AudioPlaying())
        m_frameTimer.stop();
}

void TVisualizer::AreaResized(QSize size) {
    // Only one of the two follows the area: the plug-in view while one runs, otherwise the
    // oscilloscope bitmap.
    if (m_plugin)
        m_plugin->setGeometry(0, 0, size.width(), size.height());
    else
        m_osc.Resize(size.width(), size.height());
}

void TVisualizer::ShowVisualizer() {
    show();
    raise();
    // The visual starts on every call, so calling this while already shown restarts it.
    StartVisualisation();
}

void TVisualizer::HideVisualizer() {
    // Leaving full screen first restores the normal geometry, removes the application filter and
    // brings the grip back before the window hides.
    if (m_fullScreen)
        SetFullScreen(false);
    hide();
    StopVisualisation();
}

void TVisualizer::ApplicationMinimized() {
    if (m_fullScreen) {
        // Full screen stays up on its own monitor.
        setWindowState(Qt::WindowNoState);
        setWindowState(Qt::WindowFullScreen);
        return;
    }
    // Outside full screen the visual stops while minimized, and ApplicationRestored starts it
    // again if the window is still visible.
    StopVisualisation();
}

void TVisualizer::ApplicationRestored() {
    if (isVisible() && !m_fullScreen)
        StartVisualisation();
}

// ------------------------------------------------------------------ full screen

void TVisualizer::ToggleFullScreen() {
    // Refused while the main window is hidden; an unset hook counts as visible.
    if (!HookOr(m_hooks.mainWindowVisible, true))
        return;
    SetFullScreen(!m_fullScreen);
}

void TVisualizer::SetFullScreen(bool on) {
    // A call with the current state does nothing, which also keeps m_normalGeometry from being
    // overwritten by the full-screen geometry.
    if (on == m_fullScreen)
        return;
    m_fullScreen = on;
    m_fullscreenItem->setChecked(on);
    m_caption->setVisible(!on);
    m_grip->setVisible(!on);
    if (on) {
        // Saved before the state changes, so leaving full screen returns to this geometry.
        m_normalGeometry = geometry();
        if (m_hooks.snapping)
            m_hooks.snapping(false);
        // Installed on the whole application because input in the area, the plug-in view or the
        // panel must all reset the idle timer; Owns limits the filter to this window's widgets.
        qApp->installEventFilter(this);
        m_idleTimer.start();
        setWindowState(windowState() | Qt::WindowFullScreen);
        // Without a window manager the state alone changes nothing: the
        // window covers its screen itself, so the picture follows at once.
        if (const QScreen* screen = this->screen())
            setGeometry(screen->geometry());
    } else {
        qApp->removeEventFilter(this);
        m_idleTimer.stop();
        // The panel is hidden and the pointer shown, so nothing that idling hid stays hidden in
        // the normal window.
        m_panel->hide();
        ShowPointer();
        setWindowState(windowState() & ~Qt::WindowFullScreen);
        setGeometry(m_normalGeometry);
        // The grip was hidden, and it returns to the bottom-right corner of the restored size.
        PlaceGrip();
        if (m_hooks.snapping)
            m_hooks.snapping(true);
    }
}

void TVisualizer::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_Escape && m_fullScreen) {
        SetFullScreen(false);
        return;
    }
    QWidget::keyPressEvent(e);
}

bool TVisualizer::Owns(QObject* object) const {
    // Walks up the parent widgets, so it gives true for this window and every widget under it, and
    // false for any object that is not a widget.
    for (auto* w = qobject_cast<QWidget*>(object); w; w = w->parentWidget())
        if (w == this)
            return true;
    return false;
}

bool TVisualizer::eventFilter(QObject* watched, QEvent* e) {
    if (watched == m_caption && e->type() == QEvent::MouseButtonDblClick) {
        ToggleFullScreen();
        // The event is consumed, so the title bar does not also act on the double click.
        return true;
    }
    // The plug-in view covers the area, so the area never sees these double clicks; this filter
    // gives them the same toggle.
    if (m_plugin && watched == static_cast<QObject*>(m_plugin) &&
        e->type() == QEvent::MouseButtonDblClick) {
        ToggleFullScreen();
        return true;
    }
    // Counts only input inside this window, and only in full screen, when the filter is on the
    // whole application.
    if (m_fullScreen && Owns(watched)) {
        switch (e->type()) {
        case QEvent::MouseMove:
            // Only moves carry a position, so the panel can follow the pointer; presses, keys and
            // the wheel just wake the pointer.
            Input(true, static_cast<QMouseEvent*>(e)->globalPosition().toPoint());
            break;
        case QEvent::MouseButtonPress:
        case QEvent::KeyPress:
        case QEvent::Wheel:
            Input(false, {});
            break;
        default:
            break;
        }
    }
    // These events are never consumed here, so they still reach their targets.
    return QWidget::eventFilter(watched, e);
}

void TVisualizer::Input(bool pointerMoved, QPoint globalPos) {
    ShowPointer();
    m_idleTimer.start();
    if (!pointerMoved)
        return;
    const int y = mapFromGlobal(globalPos).y();
    // The zone runs from kPanelZone rows above the bottom edge down to one row past it; on a
    // window 1080 high, both y 1079 and y 1080 count as near.
    const bool near = y >= height() - kPanelZone && y < height() + 1;
    if (near && !m_panel->isVisible()) {
        // The panel is placed before it is shown, so it appears at the window's current size.
        PlacePanel();
        m_panel->show();
        m_panel->raise();
    } else if (!near && m_panel->isVisible()) {
        m_panel->hide();
    }
}

void TVisualizer::IdleTimeout() {
    // A timeout that arrives after leaving full screen does nothing.
    if (!m_fullScreen)
        return;
    m_pointerHidden = true;
    // Both cursors are blanked, because the plug-in view covers the area and has a cursor of its
    // own.
    m_area->setCursor(Qt::BlankCursor);
    if (m_plugin)
        m_plugin->setCursor(Qt::BlankCursor);
    m_panel->hide();
}

void TVisualizer::ShowPointer() {
    if (!m_pointerHidden)
        return;
    m_pointerHidden = false;
    m_area->unsetCursor();
    if (m_plugin)
        m_plugin->unsetCursor();
}

// ------------------------------------------------------------------ layout

void TVisualizer::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    if (!m_shownOnce) {
        m_shownOnce = true;
        // Only the first show makes sure the window is on a screen, and only outside full screen,
        // where the position came from the settings.
        if (!m_fullScreen)
            EnsureFormOnScreen(this);
    }
}

void TVisualizer::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    PlaceGrip();
    // The panel is placed again even while hidden, so it is already in position when it next
    // shows.
    PlacePanel();
}

void TVisualizer::PlaceGrip() {
    if (!m_grip)
        return;
    // One pixel in from the bottom-right corner, raised above the area and the plug-in view.
    m_grip->move(width() - m_grip->width() - 1, height() - m_grip->height() - 1);
    m_grip->raise();
}

void TVisualizer::PlacePanel() {
    if (!m_panel)
        return;
    // The width is capped at 480 and centred, 4 pixels above the bottom; a window 1920 wide puts
    // the panel at x 720 with width 480.
    const int w = std::min(width(), 480);
    m_panel->setGeometry((width() - w) / 2, height() - TVisTransportPanel::kHeight - 4, w,
                         TVisTransportPanel::kHeight);
}

// ------------------------------------------------------------------ main window feeds

void TVisualizer::SetBackgroundColor(TColorRef colour) {
    // The oscilloscope's bitmap and the area's plain fill share the colour, so the margins around
    // the oscilloscope picture match it.
    m_osc.SetBackgroundColor(colour);
    m_area->SetBackground(QColor::fromRgb(ToQRgb(colour)));
}

void TVisualizer::SetProgress(int position, int maximum) {
    Gauge()->SetRange(maximum);
    Gauge()->SetPosition(position);
}

void TVisualizer::SetProgressEnabled(bool on) {
    Gauge()->setEnabled(on);
}

void TVisualizer::RefreshTime() {
    // Only with a timeText hook; otherwise the gauge keeps its last text.
    if (m_hooks.timeText)
        Gauge()->SetTimeText(m_hooks.timeText());
}
