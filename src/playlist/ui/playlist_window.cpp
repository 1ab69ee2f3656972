/*
 * Builds the playlist window around the TPlaylist it owns: a title bar, the list view with its
 * adding box, and a bottom bar of menu buttons, a counter and a size grip. The host fills the
 * On... callbacks, and RefreshChecks shows or hides the menu items that depend on them each time a
 * menu opens. ReadSettings runs in the constructor, then Startup loads the list and restores the
 * current song. FormCloseQuery, run once, saves the list behind a progress form, writes the
 * settings and frees the entries. FitBottomBar shares the bar's width among the buttons after each
 * resize or language change.
 */
#include "playlist/ui/playlist_window.h"

#include "app/debug_log.h"
#include "app/language.h"
#include "app/media_catalogue.h"
#include "app/settings.h"
#include "app/ui/lang_labels.h"
#include "app/ui/notice_box.h"
#include "app/ui/title_bar.h"
#include "app/window_placement.h"
#include "playlist/playlist.h"
#include "playlist/playlist_messages.h"
#include "playlist/ui/adding_box.h"
#include "playlist/ui/file_commands.h"
#include "playlist/ui/playlist_list_view.h"
#include "playlist/ui/playlist_saver.h"
#include "playlist/zip_archive.h"

#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QSizeGrip>
#include <QVBoxLayout>

#include <numeric>

namespace {
constexpr int MinWidth = 400;
constexpr int MinHeight = 170;
// The settings section every key below is read from and written to.
const QString Section = QStringLiteral("Playlist");
} // namespace

TPlaylistWindow::TPlaylistWindow(const QString& applicationPath, const QString& settingsFile,
                                 QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint), m_settingsFile(settingsFile) {
    setObjectName(QStringLiteral("Playlist"));
    Lang(this, "Playlist", "Caption", "Playlist", TLangRole::Title);
    setMinimumSize(MinWidth, MinHeight);
    m_list = new TPlaylist(applicationPath, this);
    // Given to the list to call while it works; each call processes pending events for at most 10
    // ms.
    m_list->ProcessEvents = [] { QCoreApplication::processEvents(QEventLoop::AllEvents, 10); };

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(1, 1, 1, 1);
    layout->setSpacing(0);
    m_title = new TTitleBar(this, QString(), false);
    Lang(m_title->findChild<QLabel*>(QStringLiteral("TitleText")), "Playlist", "Caption",
         "Playlist");
    // The title bar's button hides the window; closing belongs to the program.
    disconnect(m_title->closeButton(), nullptr, this, nullptr);
    connect(m_title->closeButton(), &QPushButton::clicked, this, &QWidget::hide);
    layout->addWidget(m_title);

    m_view = new TPlaylistListView(m_list, this);
    layout->addWidget(m_view, 1);
    // A child of the view, so the box floats over the list and is centred on the view rather than
    // on the whole window.
    m_addingBox = new TAddingBox(m_view);

    m_bottom = new QWidget(this);
    m_bottom->setObjectName(QStringLiteral("Panel"));
    auto* bar = m_bar = new QHBoxLayout(m_bottom);
    bar->setContentsMargins(2, 2, 0, 0);
    bar->setSpacing(2);
    layout->addWidget(m_bottom);
    BuildMenus();
    for (QPushButton* b : m_menuButtons) {
        // The buttons share what the counter leaves; the counter is never cut.
        b->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        b->setMinimumWidth(32);
        // Five captions share a 400-pixel window: keep the skin's look, drop its wide padding.
        b->setStyleSheet(QStringLiteral("padding: 3px 2px;"));
        bar->addWidget(b, 1); // shares are set by FitBottomBar
    }
    // The placeholder pattern gives the label its size until the first UpdateCounter; FitBottomBar
    // measures the same pattern.
    m_counter = new QLabel(QStringLiteral("00000 ") + MsgOf() + QStringLiteral(" 00000"), m_bottom);
    m_counter->setAlignment(Qt::AlignCenter);
    m_counter->setObjectName(QStringLiteral("lblCounter"));
    m_counter->setCursor(Qt::PointingHandCursor);
    // The event filter turns a click on the counter into a switch of counter mode.
    m_counter->installEventFilter(this);
    bar->addWidget(m_counter);
    bar->addWidget(new QSizeGrip(m_bottom), 0, Qt::AlignBottom | Qt::AlignRight);
    connect(&TLanguageEvents::Instance(), &TLanguageEvents::languageChanged, this,
            &TPlaylistWindow::LanguageChanged);

    connect(m_view, &TPlaylistListView::contextMenuAt, this, &TPlaylistWindow::ShowContextMenu);
    // During a batch the view does not paint. At its end the view repaints once and the search bar
    // is placed again, since the scroll bar may have appeared or gone.
    connect(m_list, &TPlaylist::batchBegun, this, [this] { m_view->setUpdatesEnabled(false); });
    connect(m_list, &TPlaylist::batchEnded, this, [this] {
        m_view->setUpdatesEnabled(true);
        m_view->viewport()->update();
        PlaceSearchBar();
    });
    connect(m_list, &TPlaylist::scanStarted, this,
            [this](const QString& folder) { m_addingBox->ShowFor(MsgAddingFiles(), folder); });
    connect(m_list, &TPlaylist::scanFolder, m_addingBox, &TAddingBox::SetFolder);
    connect(m_list, &TPlaylist::scanEnded, m_addingBox, &QWidget::hide);
    connect(m_addingBox, &TAddingBox::stopClicked, m_list, &TPlaylist::StopScan);
    // A notice that waits for nobody (it may come during start-up, a hand-off
    // or the close), and a line in the debug log that outlives it.
    connect(m_list, &TPlaylist::errorMessage, this, [this](const QString& text) {
        DebugLog(QStringLiteral("Playlist: %1").arg(text));
        ShowNoticeBox(this, windowTitle(), text);
    });
    // The counter timer is only started by Startup and is stopped again by FormCloseQuery.
    connect(&m_counterTimer, &TFrameTimer::timeout, this, &TPlaylistWindow::UpdateCounter);
    m_counterTimer.setFrames(6);

    // Settings come first so the checks start from the stored states. FitBottomBar then works from
    // the width setGeometry gave the window.
    ReadSettings();
    RefreshChecks();
    FitBottomBar();
}

TPlaylistWindow::~TPlaylistWindow() {
    // Stops any scan still running before the window's children are destroyed.
    m_list->StopScan();
}

QPushButton* TPlaylistWindow::AddMenuButton(const QString& name, const QString& text, QMenu* menu) {
    auto* b = new QPushButton(text, this);
    m_menuButtons << b;
    b->setObjectName(name);
    b->setFocusPolicy(Qt::NoFocus);
    b->setToolTip(text);
    // exec blocks until the menu closes. The offset puts the menu's bottom edge at the button's
    // top, as measured from the menu's size hint.
    connect(b, &QPushButton::clicked, this, [this, b, menu] {
        // Each popup opens just above its button.
        const QSize size = menu->sizeHint();
        menu->exec(b->mapToGlobal(QPoint(0, -size.height())));
    });
    return b;
}

void TPlaylistWindow::BuildMenus() {
    TPlaylist* l = m_list;
    // Add
    m_addMenu = new QMenu(this);
    m_addUrl = m_addMenu->addAction(QStringLiteral("Add Url"), this, [this] {
        if (OnAddUrl)
            OnAddUrl();
    });
    m_addMenu->addAction(QStringLiteral("Add File"), this, &TPlaylistWindow::AddFileDialog);
    m_addMenu->addAction(QStringLiteral("Add Dir"), this, &TPlaylistWindow::AddDirDialog);
    m_addSelectedToLib =
        m_addMenu->addAction(QStringLiteral("Add Selected To Media Library"), this, [this] {
            if (OnTransferToMediaLibrary)
                OnTransferToMediaLibrary(false);
        });
    m_addAllToLib = m_addMenu->addAction(QStringLiteral("Add All To Media Library"), this, [this] {
        if (OnTransferToMediaLibrary)
            OnTransferToMediaLibrary(true);
    });
    m_subFolders = m_addMenu->addAction(QStringLiteral("Add Subdirectories"));
    m_subFolders->setCheckable(true);
    // The subfolder flag is written straight into the list, and RefreshChecks reads it back from
    // there.
    connect(m_subFolders, &QAction::toggled, this, [l](bool on) { l->AddSubFolders = on; });
    AddMenuButton(QStringLiteral("btnAdd"), QStringLiteral("Add"), m_addMenu);

    // Remove
    auto* remove = new QMenu(this);
    remove->addAction(QStringLiteral("Remove Bad Files"), l, &TPlaylist::RemoveBadFiles);
    remove->addAction(QStringLiteral("Remove Selected"), l, &TPlaylist::RemoveSelected);
    remove->addAction(QStringLiteral("Remove All"), l, &TPlaylist::ClearPlaylist);
    AddMenuButton(QStringLiteral("btnRemove"), QStringLiteral("Remove"), remove);

    // Select
    auto* select = new QMenu(this);
    select->addAction(QStringLiteral("Select All"), l, [l] { l->SelectAll(); });
    select->addAction(QStringLiteral("Select None"), l, [l] { l->SelectNone(); });
    select->addAction(QStringLiteral("Inverse"), l, [l] { l->InvertSelection(); });
    AddMenuButton(QStringLiteral("btnSelect"), QStringLiteral("Select"), select);

    // Miscellaneous
    auto* misc = new QMenu(this);
    QMenu* display = misc->addMenu(QStringLiteral("Display Options"));
    m_numbering = display->addAction(QStringLiteral("Show/Hide Counter"));
    m_numbering->setCheckable(true);
    // Connected to toggled, so RefreshChecks' setChecked runs it too; that only rewrites the same
    // value and repaints.
    connect(m_numbering, &QAction::toggled, this, [this](bool on) {
        m_list->Numbering = on;
        m_view->viewport()->update();
    });
    auto* formats = new QActionGroup(this);
    const QString formatNames[3] = {QStringLiteral("Show Full Paths"),
                                    QStringLiteral("Show Filenames"),
                                    QStringLiteral("Show Artist + Title")};
    for (int f = 0; f < 3; ++f) {
        m_formats[f] = display->addAction(formatNames[f]);
        m_formats[f]->setCheckable(true);
        formats->addAction(m_formats[f]);
        // Connected to triggered, so only a user's choice calls SetDisplayFormat; RefreshChecks
        // checking the item programmatically does not.
        connect(m_formats[f], &QAction::triggered, this, [this, f] {
            m_list->SetDisplayFormat(f);
            m_view->viewport()->update();
        });
    }
    m_sortMenu = misc->addMenu(QStringLiteral("Sort Options"));
    m_sortMenu->menuAction()->setVisible(false); // shown once ordering commands are added
    QMenu* play = misc->addMenu(QStringLiteral("Play Options"));
    m_repeat = play->addAction(QStringLiteral("Repeat Play"));
    m_random = play->addAction(QStringLiteral("Random Play"));
    m_reversed = play->addAction(QStringLiteral("Reversed Play"));
    for (QAction* a : {m_repeat, m_random, m_reversed})
        a->setCheckable(true);
    // triggered fires only on a user's click, so SetRepeatCheck and SetRandomCheck, which call
    // setChecked, never call back into the host's callbacks.
    connect(m_repeat, &QAction::triggered, this, [this](bool on) {
        m_list->RepeatPlay = on;
        if (OnRepeatToggled)
            OnRepeatToggled(on);
    });
    connect(m_random, &QAction::triggered, this, [this](bool on) {
        m_list->RandomPlay = on;
        if (OnRandomToggled)
            OnRandomToggled(on);
    });
    connect(m_reversed, &QAction::triggered, this, [this](bool on) { m_list->ReversedPlay = on; });
    m_search = misc->addAction(QStringLiteral("Search Playlist"));
    m_search->setObjectName(QStringLiteral("miSearchPlaylist"));
    m_search->setCheckable(true);
    connect(m_search, &QAction::triggered, this, [this](bool on) {
        m_searchShown = on;
        if (m_searchBar)
            m_searchBar->setVisible(on), PlaceSearchBar();
        if (OnToggleSearch)
            OnToggleSearch(on);
    });
    m_tags = misc->addAction(QStringLiteral("File IDTags"), this, [this] {
        if (OnShowTagEditor)
            OnShowTagEditor();
    });
    // The Miscellaneous and Add menus refresh their checks and visibility just before they open.
    connect(misc, &QMenu::aboutToShow, this, &TPlaylistWindow::RefreshChecks);
    AddMenuButton(QStringLiteral("btnMisc"), QStringLiteral("Miscellaneous"), misc);

    // List
    auto* listMenu = new QMenu(this);
    listMenu->addAction(QStringLiteral("New Playlist"), l, &TPlaylist::ClearPlaylist);
    listMenu->addAction(QStringLiteral("Open Playlist"), this,
                        &TPlaylistWindow::OpenPlaylistDialog);
    listMenu->addAction(QStringLiteral("Save Playlist"), this,
                        &TPlaylistWindow::SavePlaylistDialog);
    AddMenuButton(QStringLiteral("btnList"), QStringLiteral("List"), listMenu);
    connect(m_addMenu, &QMenu::aboutToShow, this, &TPlaylistWindow::RefreshChecks);

    // Context menu of the list.
    m_contextMenu = new QMenu(this);
    QAction* tags = m_contextMenu->addAction(QStringLiteral("File IDTags"), this, [this] {
        if (OnShowTagEditor)
            OnShowTagEditor();
    });
    QAction* scan = m_contextMenu->addAction(QStringLiteral("Scan ReplayGain"), this, [this] {
        // Nothing selected that has a file of its own: nothing to scan.
        if (const QStringList files = SelectedFiles(); OnScanReplayGain && !files.isEmpty())
            OnScanReplayGain(files);
    });
    scan->setObjectName(QStringLiteral("miScanReplayGain"));
    m_contextMenu->addAction(QStringLiteral("Copy File"), this,
                             &TPlaylistWindow::CopyFilesToClipboard);
    m_contextMenu->addAction(QStringLiteral("Paste"), this, &TPlaylistWindow::PasteFiles);
    m_contextMenu->addAction(QStringLiteral("Go to Folder"), this, &TPlaylistWindow::GoToFolder);
    QAction* selToLib =
        m_contextMenu->addAction(QStringLiteral("Add Selected to Lib"), this, [this] {
            if (OnTransferToMediaLibrary)
                OnTransferToMediaLibrary(false);
        });
    QAction* allToLib = m_contextMenu->addAction(QStringLiteral("Add All to Lib"), this, [this] {
        if (OnTransferToMediaLibrary)
            OnTransferToMediaLibrary(true);
    });
    m_contextMenu->addAction(QStringLiteral("Erase Selected"), l, &TPlaylist::RemoveSelected);
    m_contextMenu->addAction(QStringLiteral("Erase  All"), l, &TPlaylist::ClearPlaylist);
    // The order is relied on by RefreshChecks: 0 tags, 1 and 2 transfers to the library, 3
    // ReplayGain.
    m_contextHooked = {tags, selToLib, allToLib, scan};
}

QStringList TPlaylistWindow::SelectedFiles() const {
    // Archive members and addresses have no file of their own to write into.
    QStringList files;
    // The isFile test also leaves out folders and files that no longer exist.
    for (int i : m_list->SelectedIndices())
        if (const TPlaylistEntry* e = m_list->EntryAt(i); e && !e->InArchive)
            if (QFileInfo(e->fileName()).isFile())
                files << e->fileName();
    return files;
}

void TPlaylistWindow::RefreshChecks() {
    m_subFolders->setChecked(m_list->AddSubFolders);
    m_numbering->setChecked(m_list->Numbering);
    // DisplayFormat indexes the three format items, and the exclusive group unchecks the other
    // two.
    m_formats[m_list->DisplayFormat]->setChecked(true);
    m_repeat->setChecked(m_list->RepeatPlay);
    m_random->setChecked(m_list->RandomPlay);
    m_reversed->setChecked(m_list->ReversedPlay);
    m_search->setChecked(m_searchShown);
    // The search item appears when a bar is attached or the host handles the toggle itself.
    m_search->setVisible(m_searchBar || OnToggleSearch);
    m_addUrl->setVisible(bool(OnAddUrl));
    m_addSelectedToLib->setVisible(bool(OnTransferToMediaLibrary));
    m_addAllToLib->setVisible(bool(OnTransferToMediaLibrary));
    m_tags->setVisible(bool(OnShowTagEditor));
    m_contextHooked[0]->setVisible(bool(OnShowTagEditor));
    m_contextHooked[1]->setVisible(bool(OnTransferToMediaLibrary));
    m_contextHooked[2]->setVisible(bool(OnTransferToMediaLibrary));
    m_contextHooked[3]->setVisible(bool(OnScanReplayGain));
    // The sort submenu appears only once it has actions.
    m_sortMenu->menuAction()->setVisible(!m_sortMenu->isEmpty());
}

void TPlaylistWindow::SetRepeatCheck(bool on) {
    m_list->RepeatPlay = on;
    m_repeat->setChecked(on);
}

void TPlaylistWindow::SetRandomCheck(bool on) {
    m_list->RandomPlay = on;
    m_random->setChecked(on);
}

void TPlaylistWindow::SetSearchBar(QWidget* bar) {
    m_searchBar = bar;
    if (!bar)
        return;
    // Reparented into the view, so the bar floats over the list's bottom-right corner; its
    // visibility follows the stored flag.
    bar->setParent(m_view);
    bar->setVisible(m_searchShown);
    PlaceSearchBar();
}

void TPlaylistWindow::PlaceSearchBar() {
    // Bottom right corner of the list, left of a visible vertical scroll bar.
    if (!m_searchBar)
        return;
    const QSize s = m_searchBar->sizeHint();
    // For example, a view 400 wide, a bar hint 150 wide and a visible 16-pixel scroll bar give
    // left = 400 - 150 - 17 = 233.
    int left = m_view->width() - s.width();
    if (m_view->verticalScrollBar()->isVisible())
        left -= m_view->verticalScrollBar()->width() + 1;
    m_searchBar->setGeometry(left, m_view->height() - s.height(), s.width(), s.height());
    // Raised so the bar stays above the view's other children, such as its viewport and the adding
    // box.
    m_searchBar->raise();
}

void TPlaylistWindow::UpdateCounter() {
    // Five times a second: the text is made again only when what it counts changed.
    const std::array<int, 4> shown{m_list->CounterMode, m_list->FocusedIndex(), m_list->Count(),
                                   m_list->TotalSeconds()};
    // Compared with the values last shown; after a reset it matches nothing, so the text is
    // rebuilt.
    if (shown == m_counterShows)
        return;
    m_counterShows = shown;
    m_counter->setText(m_list->CounterText());
}

void TPlaylistWindow::LanguageChanged() {
    RelabelAll(this);       // before the captions are measured
    m_counterShows.reset(); // the words around the numbers change
    UpdateCounter();
    FitBottomBar();
}

void TPlaylistWindow::FitBottomBar() {
    // The captions change with the language; the counter keeps room for its
    // widest text, each button gets a share in proportion to its caption, and
    // the buttons take a smaller font while their captions would be cut.
    const QFontMetrics counterMetrics(m_counter->font());
    // The counter's minimum width is its widest pattern plus 8 pixels.
    m_counter->setMinimumWidth(counterMetrics.horizontalAdvance(QStringLiteral("00000 ") + MsgOf() +
                                                                QStringLiteral(" 00000")) +
                               8);
    // Measured from the window's width: the bar is not laid out before the window is shown.
    const QMargins outer = layout()->contentsMargins();
    const QMargins inner = m_bar->contentsMargins();
    // For example, a 400-pixel window with margins 1+1 and 2+0, a 120-pixel counter, a 16-pixel
    // grip and 6 gaps of 2 leaves 400 - 2 - 2 - 120 - 16 - 12 = 248 for the buttons.
    const int room = width() - outer.left() - outer.right() - inner.left() - inner.right() -
                     m_counter->minimumWidth() -
                     m_bottom->findChild<QSizeGrip*>()->sizeHint().width() -
                     m_bar->spacing() * int(m_menuButtons.size() + 1);
    constexpr int Padding = 10; // the button's frame and its 2-pixel padding each side
    constexpr qreal SmallestPoint = 6;
    QFont font = this->font();
    const auto widthsAt = [this](const QFont& f) {
        const QFontMetrics metrics(f);
        QList<int> widths;
        for (QPushButton* b : m_menuButtons)
            widths << metrics.horizontalAdvance(b->text()) + Padding;
        return widths;
    };
    QList<int> widths = widthsAt(font);
    const auto total = [](const QList<int>& w) { return std::accumulate(w.begin(), w.end(), 0); };
    // The font shrinks by half a point at a time until the captions fit, but never below 6 points.
    // For example, 9 points with captions totalling 300 against a room of 248 tries 8.5, then 8,
    // and so on.
    while (total(widths) > room && font.pointSizeF() - 0.5 >= SmallestPoint) {
        font.setPointSizeF(font.pointSizeF() - 0.5);
        widths = widthsAt(font);
    }
    for (qsizetype i = 0; i < m_menuButtons.size(); ++i) {
        m_menuButtons[i]->setFont(font);
        // Stretch factors equal the caption widths, so a caption 60 pixels wide gets twice the
        // share of one 30 wide.
        m_bar->setStretchFactor(m_menuButtons[i], widths[i]);
    }
}

bool TPlaylistWindow::eventFilter(QObject* watched, QEvent* e) {
    if (watched == m_counter && e->type() == QEvent::MouseButtonRelease) {
        // Any mode other than 0 switches to 0. Returning true consumes the release, and the
        // counter updates now instead of waiting for the timer.
        m_list->SetCounterMode(m_list->CounterMode == 0 ? 1 : 0);
        UpdateCounter();
        return true;
    }
    return QWidget::eventFilter(watched, e);
}

void TPlaylistWindow::ShowContextMenu(const QPoint& globalPos) {
    // Refreshed before exec, so the hooked items match the callbacks the host has set by now.
    RefreshChecks();
    m_contextMenu->exec(globalPos);
}

void TPlaylistWindow::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    FitBottomBar();
    // Both floating widgets are placed again because the view's size follows the window's.
    m_addingBox->CenterOverParent();
    PlaceSearchBar();
}

void TPlaylistWindow::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    // Forced onto the screen only on the first show; later shows keep the window where it was
    // left.
    if (!m_placed) {
        m_placed = true;
        EnsureFormOnScreen(this);
    }
    // Each show asks for a tag pass for the rows now on screen.
    m_view->ScheduleTagPass();
}

void TPlaylistWindow::closeEvent(QCloseEvent* e) {
    // Closing runs the whole shutdown, and the event is always accepted.
    FormCloseQuery();
    e->accept();
}

// ------------------------------------------------------------ start and close

void TPlaylistWindow::ReadSettings() {
    const TIniFile ini(m_settingsFile);
    // Falls back to a 1024 by 768 screen when there is no primary screen.
    const QRect screen = QGuiApplication::primaryScreen()
                             ? QGuiApplication::primaryScreen()->geometry()
                             : QRect(0, 0, 1024, 768);
    // Stored sizes below the minimums are raised to them.
    const int w = qMax(MinWidth, ini.ReadInteger(Section, QStringLiteral("Width"), MinWidth));
    const int h = qMax(MinHeight, ini.ReadInteger(Section, QStringLiteral("Height"), MinHeight));
    // The defaults depend on the screen: on 1920 by 1080 with the minimum size, top = 540 - 170 +
    // 170 = 540 and left = 960 - 400 = 560.
    const int top = ini.ReadInteger(Section, QStringLiteral("Top"), screen.height() / 2 - h + 170);
    const int left = ini.ReadInteger(Section, QStringLiteral("Left"), screen.width() / 2 - w);
    setGeometry(left, top, w, h);
    m_list->AddSubFolders = ini.ReadBool(Section, QStringLiteral("Add SubFolder"), true);
    // The largest archive member extracted, in MB (guards against zip bombs).
    SetMaxExtractBytes(
        int64_t(std::max(1, ini.ReadInteger(Section, QStringLiteral("MaxExtractMB"), 4096))) << 20);
    m_list->RepeatPlay = ini.ReadBool(Section, QStringLiteral("Repeat"), false);
    m_list->RandomPlay = ini.ReadBool(Section, QStringLiteral("Random"), false);
    m_list->ReversedPlay = ini.ReadBool(Section, QStringLiteral("Reverse"), false);
    m_list->Numbering = ini.ReadBool(Section, QStringLiteral("Counter"), true);
    // Kept until Startup, which applies it only if it falls inside the loaded list.
    m_savedCurrent = ini.ReadInteger(Section, QStringLiteral("CurrentSong"), 0);
    m_list->SetDisplayFormat(ini.ReadInteger(Section, QStringLiteral("Format"), 2));
    m_searchShown = ini.ReadBool(Section, QStringLiteral("ShowSearchEngine"), false);
    m_list->SetCounterMode(ini.ReadInteger(Section, QStringLiteral("TotalTimeSongs"), 0));
}

void TPlaylistWindow::WriteSettings() {
    TIniFile ini(m_settingsFile);
    ini.WriteInteger(Section, QStringLiteral("Width"), width());
    ini.WriteInteger(Section, QStringLiteral("Height"), height());
    ini.WriteInteger(Section, QStringLiteral("Top"), y());
    ini.WriteInteger(Section, QStringLiteral("Left"), x());
    ini.WriteBool(Section, QStringLiteral("Add SubFolder"), m_list->AddSubFolders);
    ini.WriteBool(Section, QStringLiteral("Repeat"), m_list->RepeatPlay);
    ini.WriteBool(Section, QStringLiteral("Random"), m_list->RandomPlay);
    ini.WriteBool(Section, QStringLiteral("Reverse"), m_list->ReversedPlay);
    ini.WriteBool(Section, QStringLiteral("Counter"), m_list->Numbering);
    ini.WriteInteger(Section, QStringLiteral("CurrentSong"), m_list->CurrentIndex());
    ini.WriteInteger(Section, QStringLiteral("Format"), m_list->DisplayFormat);
    ini.WriteBool(Section, QStringLiteral("ShowSearchEngine"), m_searchShown);
    ini.WriteInteger(Section, QStringLiteral("TotalTimeSongs"), m_list->CounterMode);
}

void TPlaylistWindow::Startup(const QStringList& arguments) {
    m_list->LoadStartupPlaylist();
    // A saved index outside the loaded list means no current entry: a saved 50 with 20 entries
    // gives -1.
    m_list->SetCurrentIndex(m_savedCurrent >= 0 && m_savedCurrent < m_list->Count() ? m_savedCurrent
                                                                                    : -1);
    m_list->SetFocusedIndex(m_list->CurrentIndex());
    // Runs after the focus is set, so the view's current row follows the list's focus.
    m_view->SyncSelectionFromList();
    m_counterTimer.start();
    // Command-line items are added after the saved list has loaded.
    for (const QString& name : arguments)
        m_list->AddCommandLineItem(name);
    UpdateCounter();
}

bool TPlaylistWindow::FormCloseQuery() {
    // A second call returns at once, so an explicit call followed by closeEvent saves only once.
    if (m_closed)
        return true;
    m_closed = true;
    m_counterTimer.stop();
    m_list->StopScan();
    m_list->BeginBatch(); // other commands now return at once
    // A long list takes a while to save and free: the close shows how far it is.
    if (!m_saver)
        m_saver = new TPlaylistSaver(this);
    m_saver->SetInfo(MsgSavingPlaylist());
    m_saver->SetPercent(0);
    m_saver->show();
    // Painted right away, because the rest of the close runs without returning to the event loop.
    m_saver->repaint();
    // Both passes report a percentage that the form shows as it changes.
    m_list->SaveOnClose([this](int percent) { m_saver->SetPercent(percent); });
    WriteSettings(); // CurrentSong before the entries go
    m_saver->SetInfo(MsgFlushingPlaylist());
    m_list->FreeAllEntries([this](int percent) { m_saver->SetPercent(percent); });
    m_saver->SetPercent(100);
    m_saver->hide();
    return true;
}

// ------------------------------------------------------------ dialogs

void TPlaylistWindow::AddFileDialog() {
    const QStringList names = QFileDialog::getOpenFileNames(
        this,
        LangText(QStringLiteral("Playlist"), QStringLiteral("dlgOpenFiles"),
                 QStringLiteral("Open audio files")),
        QString(), ToQtFilter(PlayableFilter()));
    // A cancelled dialog returns an empty result, and nothing is added.
    if (!names.isEmpty())
        m_list->AddFiles(names);
}

void TPlaylistWindow::AddDirDialog() {
    const QString folder = QFileDialog::getExistingDirectory(
        this,
        LangText(QStringLiteral("Playlist"), QStringLiteral("dlgChooseFolder"),
                 QStringLiteral("Choose a folder with music.")),
        QDir::homePath());
    if (!folder.isEmpty())
        m_list->AddFolderCommand(folder);
}

void TPlaylistWindow::OpenPlaylistDialog() {
    const QString name = QFileDialog::getOpenFileName(
        this,
        LangText(QStringLiteral("Playlist"), QStringLiteral("dlgOpenPlaylist"),
                 QStringLiteral("Open playlist")),
        QStringLiteral("MyPlaylist"), ToQtFilter(PlaylistFilter()));
    if (!name.isEmpty())
        m_list->OpenPlaylistCommand(name);
}

void TPlaylistWindow::SavePlaylistDialog() {
    const QString filter = ToQtFilter(PlaylistFilter());
    QString chosen;
    const QString name = QFileDialog::getSaveFileName(
        this,
        LangText(QStringLiteral("Playlist"), QStringLiteral("dlgSavePlaylist"),
                 QStringLiteral("Save playlist")),
        QStringLiteral("MyPlaylist"), filter, &chosen, QFileDialog::DontUseNativeDialog);
    if (name.isEmpty())
        return;
    // The chosen filter's extension is appended to the name as typed.
    const int entry = int(filter.split(QStringLiteral(";;")).indexOf(chosen));
    static const char* const exts[] = {".kvl", ".pls", ".m3u"};
    m_list->SavePlaylistFile(name + QLatin1String(exts[qBound(0, entry, 2)]));
}

void TPlaylistWindow::CopyFilesToClipboard() {
    // Nothing is copied without a focused row, even when rows are selected. The names are
    // collected from the last row to the first.
    if (m_list->Count() == 0 || m_list->FocusedIndex() < 0)
        return;
    QStringList names;
    for (int i = m_list->Count() - 1; i >= 0; --i)
        if (m_list->IsSelected(i))
            names << m_list->EntryAt(i)->fileName();
    ::CopyFilesToClipboard(names);
}

void TPlaylistWindow::PasteFiles() {
    const QStringList names = PastedFileNames();
    // Pasted names go the same way as names dropped on the list.
    if (!names.isEmpty())
        m_list->AddDroppedNames(names);
}

void TPlaylistWindow::GoToFolder() {
    // Acts on the focused entry rather than the selection, and ignores ShowInFolder's result.
    if (const TPlaylistEntry* e = m_list->EntryAt(m_list->FocusedIndex()))
        ShowInFolder(e->fileName());
}
