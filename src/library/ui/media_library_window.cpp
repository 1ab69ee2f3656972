/*
 * Builds and runs the frameless media library window. It holds a title bar, a splitter with the
 * band panel and a tab widget (the library list and a browser), and a bottom bar of menu buttons,
 * a counter and a size grip. The window wires TLibrary's signals to the list view, progress box,
 * counter and messages. Menu actions go to library commands, dialogs and callbacks set by the
 * owner. Settings are read in the constructor and written in FormCloseQuery; Startup loads the
 * content afterwards. Closing is refused during a burn; otherwise FormCloseQuery, guarded by
 * m_closed, waits for the CD and recorder threads, shuts the library down and saves state.
 */
#include "library/ui/media_library_window.h"

#include "app/language.h"
#include "app/media_catalogue.h"
#include "app/messages.h"
#include "app/settings.h"
#include "app/ui/lang_labels.h"
#include "app/ui/title_bar.h"
#include "app/window_placement.h"
#include "library/library.h"
#include "library/library_columns.h"
#include "library/library_search.h"
#include "library/library_texts.h"
#include "library/library_transfer.h"
#include "library/online/favorite_urls.h"
#include "library/online/ui/browser_tab.h"
#include "library/online/ui/online_services_btn.h"
#include "library/saved_playlists.h"
#include "library/ui/library_bands.h"
#include "library/ui/library_list_view.h"
#include "library/ui/name_dialog.h"
#include "library/ui/playlist_btn.h"
#include "library/ui/search_window.h"
#include "playlist/ordering/ui/add_url_dialog.h"
#include "playlist/ui/adding_box.h"
#include "playlist/ui/file_commands.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QSizeGrip>
#include <QSplitter>
#include <QTabWidget>
#include <QThread>
#include <QVBoxLayout>

namespace {
constexpr int MinWidth = 400;
constexpr int MinHeight = 170;
constexpr int ButtonWidth = 100;
const QString Section = QStringLiteral("MediaLib");

// A caption that follows the language: [MediaLib] keyed by its English text.
template <class T> T* Caption(T* target, const char* english, TLangRole role = TLangRole::Text) {
    // The English text serves both as the lookup key (through CaptionKey) and as the fallback. The
    // target is returned so a call can be assigned straight away, as with m_burnAction.
    const QString text = QString::fromUtf8(english);
    SetLangCaption(target, Section, CaptionKey(text), text, role);
    return target;
}
} // namespace

TMediaLibrary::TMediaLibrary(const QString& applicationPath, const QString& settingsFile,
                             QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint), m_settingsFile(settingsFile) {
    setObjectName(QStringLiteral("MediaLibrary"));
    Caption(this, "Media Library", TLangRole::Title);
    setMinimumSize(MinWidth, MinHeight);
    m_library = new TLibrary(applicationPath, this);
    // The library calls this during long work to keep the window responsive; each call handles
    // events for at most 10 ms.
    m_library->ProcessEvents = [] { QCoreApplication::processEvents(QEventLoop::AllEvents, 10); };
    m_saved = new TSavedPlaylists(applicationPath + QStringLiteral("Playlists/"));
    // The box has no parent and deletes itself when closed, so it can outlive the call that raised
    // it.
    ShowMessage = [this](const QString& text) {
        // Never modal: a message must not hold up start-up or closing.
        auto* box = new QMessageBox(QMessageBox::Warning, windowTitle(), text, QMessageBox::Ok);
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->setModal(false);
        box->show();
    };

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(1, 1, 1, 1);
    layout->setSpacing(0);
    m_title = new TTitleBar(this, SectionText("MediaLib", "Media Library"), false);
    Caption(m_title->findChild<QLabel*>(QStringLiteral("TitleText")), "Media Library");
    // Drops every connection from the title bar's close button to this window; the next line makes
    // it only hide, so the button never runs closeEvent or its saving.
    disconnect(m_title->closeButton(), nullptr, this, nullptr);
    connect(m_title->closeButton(), &QPushButton::clicked, this, &QWidget::hide);
    m_maximize = m_title->AddButton(QStringLiteral("btnMaximize"), QStringLiteral("\u25A1"),
                                    SectionText("MediaLib", "Maximize"));
    LangEnglish(m_maximize, "MediaLib", "Maximize", TLangRole::ToolTip);
    // TabChanged shows it when the Browser tab becomes current and hides it again on leaving.
    m_maximize->hide(); // only on the Browser tab
    connect(m_maximize, &QPushButton::clicked, this,
            [this] { SetBrowserFullscreen(!m_fullscreen); });
    // eventFilter turns a double-click on the title bar into the browser's fullscreen toggle.
    m_title->installEventFilter(this);
    layout->addWidget(m_title);

    m_splitter = new QSplitter(Qt::Horizontal, this);
    m_splitter->setObjectName(QStringLiteral("Splitter"));
    m_splitter->setChildrenCollapsible(false);
    m_bands = new TLibraryBandPanel(m_splitter);
    m_tabs = new QTabWidget(m_splitter);
    m_tabs->setObjectName(QStringLiteral("PageControl"));
    auto* libraryTab = new QWidget(m_tabs);
    auto* tabLayout = new QVBoxLayout(libraryTab);
    tabLayout->setContentsMargins(0, 0, 0, 0);
    tabLayout->setSpacing(0);
    m_view = new TLibraryListView(m_library, libraryTab);
    tabLayout->addWidget(m_view, 1);
    // Over the list but not inside it: the list stops painting during a bulk change.
    m_progressBox = new TAddingBox(libraryTab);
    m_progressBox->setObjectName(QStringLiteral("ProgressBox"));
    Caption(m_progressBox->findChild<QPushButton*>(QStringLiteral("btnStopAdding")), "&Stop");
    // Comes after m_view exists, because the burn box's stop handler and BurnEnded hide and show
    // the list.
    SetUpBurning(libraryTab);
    m_bottom = new QWidget(libraryTab);
    m_bottom->setObjectName(QStringLiteral("Panel"));
    m_bottom->setFixedHeight(30);
    tabLayout->addWidget(m_bottom);
    m_tabs->addTab(libraryTab, SectionText("MediaLib", "Library"));
    m_browser = new TBrowserTab(m_tabs);
    m_tabs->addTab(m_browser, SectionText("MediaLib", "Browser"));
    // Adding a favourite also expands the online services band, so the new button is in view.
    m_browser->OnAddFavorite = [this](const QString& address) {
        AddOnlineService(address);
        m_bands->OnlineServices()->SetExpanded(true);
    };
    m_browser->OnMediaLink = [this](const QUrl& url) {
        if (OnMediaLink)
            OnMediaLink(url);
    };
    m_browser->ShowMessage = [this](const QString& text) {
        if (ShowMessage)
            ShowMessage(text);
    };
    connect(m_tabs, &QTabWidget::currentChanged, this, &TMediaLibrary::TabChanged);
    m_splitter->addWidget(m_bands);
    m_splitter->addWidget(m_tabs);
    // Extra width goes to the tabs; the band panel keeps the width set by ReadSettings.
    m_splitter->setStretchFactor(1, 1);
    layout->addWidget(m_splitter, 1);

    // Must follow the creation of m_bottom, which parents the buttons, and precede
    // LayoutBottomBar, which positions the m_menuButtons it fills.
    BuildMenus();
    // The starting text (nothing selected, zero entries) sets the counter's minimum width plus 8
    // px, which LayoutBottomBar then reserves at the right.
    m_counter = new QLabel(LibraryCounterText(-1, 0), m_bottom);
    m_counter->setObjectName(QStringLiteral("TotalSongLb"));
    m_counter->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_counter->setMinimumWidth(m_counter->sizeHint().width() + 8);
    m_grip = new QSizeGrip(m_bottom);
    LayoutBottomBar();

    m_view->OnPlayRow = [this](int row) { PlayRow(row); };
    connect(m_view, &TLibraryListView::contextMenuAt, this,
            [this](const QPoint& at) { m_contextMenu->exec(at); });
    m_bands->OnCDBandClicked = [this](TLibraryBand* band) { CDBandClicked(band); };
    m_bands->OnShellTreeActivated = [this](const QString& path) {
        m_library->AddDroppedNames({path});
    };
    // The view stops painting for the whole bulk change; at the end it repaints once and the
    // counter is refreshed.
    connect(m_library, &TLibrary::bulkBegun, this, [this] { m_view->setUpdatesEnabled(false); });
    connect(m_library, &TLibrary::bulkEnded, this, [this] {
        m_view->setUpdatesEnabled(true);
        m_view->viewport()->update();
        UpdateCounter();
    });
    connect(m_library, &TLibrary::scanStarted, this,
            [this](const QString& folder) { m_progressBox->ShowFor(Msg("SAddingFiles"), folder); });
    connect(m_library, &TLibrary::scanFolder, m_progressBox, &TAddingBox::SetFolder);
    connect(m_library, &TLibrary::scanEnded, m_progressBox, &QWidget::hide);
    connect(m_progressBox, &TAddingBox::stopClicked, m_library, &TLibrary::StopScan);
    connect(m_library, &TLibrary::errorMessage, this, [this](const QString& text) {
        if (ShowMessage)
            ShowMessage(text);
    });
    connect(m_library, &TLibrary::damageReported, this, [this](const QString& text) {
        if (ShowMessage)
            ShowMessage(text);
    });
    connect(&m_counterTimer, &TFrameTimer::timeout, this, &TMediaLibrary::UpdateCounter);
    // Translated texts that no Caption registration covers are set again here.
    connect(&TLanguageEvents::Instance(), &TLanguageEvents::languageChanged, this, [this] {
        m_tabs->setTabText(0, SectionText("MediaLib", "Library"));
        m_tabs->setTabText(1, SectionText("MediaLib", "Browser"));
        m_view->header()->viewport()->update(); // the column captions
        m_counterShows.reset();                 // the words around the numbers change
        UpdateCounter();
    });
    m_counterTimer.setFrames(6);

    // Last, because it applies sizes and states to the splitter, bands, browser and view built
    // above.
    ReadSettings();
}

TMediaLibrary::~TMediaLibrary() {
    // Both worker threads are waited for before anything they report back to is freed.
    WaitForCdReader();
    if (m_recorderScan)
        m_recorderScan->wait();
    m_library->StopScan();
    delete m_saved;
    delete m_nameDialog;
    delete m_searchWindow;
    delete m_addUrl;
}

// ------------------------------------------------------------ menus

QPushButton* TMediaLibrary::AddMenuButton(const QString& name, const char* hint, QMenu* menu) {
    auto* b = new QPushButton(m_bottom);
    m_menuButtons << b;
    b->setObjectName(name);
    Caption(b, hint);
    Caption(b, hint, TLangRole::ToolTip);
    b->setFocusPolicy(Qt::NoFocus);
    b->setFixedWidth(ButtonWidth);
    b->setStyleSheet(QStringLiteral("padding: 3px 2px;"));
    // The menu opens above the button: its top is moved up by its own height. A 120 px menu starts
    // 120 px above the button's top, so it ends where the button begins.
    connect(b, &QPushButton::clicked, this,
            [b, menu] { menu->exec(b->mapToGlobal(QPoint(0, -menu->sizeHint().height()))); });
    return b;
}

// Creates five bottom buttons in this order: Add, Remove, Selection, Misc, List. That order is
// their left-to-right order in LayoutBottomBar.
void TMediaLibrary::BuildMenus() {
    TLibrary* l = m_library;
    auto* add = new QMenu(this);
    Caption(add->addAction(QString(), this, &TMediaLibrary::AddUrlDialog), "Add Url");
    Caption(add->addAction(QString(), this, &TMediaLibrary::AddFileDialog), "Add File");
    Caption(add->addAction(QString(), this, &TMediaLibrary::AddDirDialog), "Add Dir");
    add->addSeparator();
    Caption(add->addAction(QString(), this, [this] { SendToPlaylist(false); }),
            "Add Selected To Playlist");
    Caption(add->addAction(QString(), this, [this] { SendToPlaylist(true); }),
            "Add All To Playlist");
    AddMenuButton(QStringLiteral("btnAdd"), "Add", add);

    auto* remove = new QMenu(this);
    // false removes the selection, true removes every entry.
    Caption(remove->addAction(QString(), this, [l] { l->RemoveLibraryEntries(false); }),
            "Remove Selected");
    Caption(remove->addAction(QString(), this, [l] { l->RemoveLibraryEntries(true); }),
            "Remove All");
    AddMenuButton(QStringLiteral("btnRemove"), "Remove", remove);

    auto* select = new QMenu(this);
    Caption(select->addAction(QString(), l, [l] { l->SelectAll(); }), "Select All");
    Caption(select->addAction(QString(), l, [l] { l->SelectNone(); }), "Select None");
    Caption(select->addAction(QString(), l, [l] { l->InvertSelection(); }), "Inverse");
    AddMenuButton(QStringLiteral("btnSelection"), "Selection", select);

    auto* misc = new QMenu(this);
    m_burnAction = Caption(misc->addAction(QString(), this, &TMediaLibrary::BurnLibrary),
                           "Burn Library to Disk");
    // Disabled until SetRecorders receives a non-empty list of recorders.
    m_burnAction->setEnabled(false);
    m_burnAction->setToolTip(SectionText("MediaLib", "No CD recorder was found."));
    misc->setToolTipsVisible(true);
    // Opening this menu starts the recorder scan, so the burn item can be enabled by the time it
    // is used again.
    connect(misc, &QMenu::aboutToShow, this, &TMediaLibrary::ScanRecorders);
    Caption(misc->addAction(QString(), this, &TMediaLibrary::ShowSearch), "Search Library");
    AddMenuButton(QStringLiteral("btnMisc"), "Miscellaneous", misc);

    auto* list = new QMenu(this);
    // "New Library" is the same command as "Remove All": it empties the current list.
    Caption(list->addAction(QString(), this, [l] { l->RemoveLibraryEntries(true); }),
            "New Library");
    Caption(list->addAction(QString(), this, &TMediaLibrary::OpenLibraryDialog), "Open Library");
    Caption(list->addAction(QString(), this, &TMediaLibrary::SaveToInternalPlaylist),
            "Save to Internal Playlist");
    AddMenuButton(QStringLiteral("btnList"), "List", list);

    m_contextMenu = new QMenu(this);
    m_contextMenu->setObjectName(QStringLiteral("LibraryContextMenu"));
    Caption(m_contextMenu->addAction(QString(), this, [this] { SendToPlaylist(false); }),
            "Add Selected To Playlist");
    Caption(m_contextMenu->addAction(QString(), this, [this] { SendToPlaylist(true); }),
            "Add All To Playlist");
    Caption(m_contextMenu->addAction(QString(), this, [l] { l->RemoveLibraryEntries(false); }),
            "Remove Selected");
    Caption(m_contextMenu->addAction(QString(), this, [l] { l->RemoveLibraryEntries(true); }),
            "Remove All");
    m_contextMenu->addSeparator();
    Caption(m_contextMenu->addAction(QString(), this, &TMediaLibrary::CopyFiles), "Copy File");
    Caption(m_contextMenu->addAction(QString(), this, &TMediaLibrary::PasteFiles), "Paste");
    Caption(m_contextMenu->addAction(QString(), this, &TMediaLibrary::GoToFolder), "Go to Folder");
    m_contextMenu->addSeparator();
    QAction* scan = Caption(m_contextMenu->addAction(
                                QString(), this,
                                [this] {
                                    // Only existing files of the selection;
                                    // nothing else is ever written.
                                    QStringList files;
                                    // Entries inside archives and names that aren't existing files
                                    // are skipped; the callback isn't called when nothing is left.
                                    for (int i : m_library->SelectedIndices())
                                        if (const TPlaylistEntry* e = m_library->EntryAt(i);
                                            e && !e->InArchive && QFileInfo(e->fileName()).isFile())
                                            files << e->fileName();
                                    if (OnScanReplayGain && !files.isEmpty())
                                        OnScanReplayGain(files);
                                }),
                            "Scan ReplayGain");
    scan->setObjectName(QStringLiteral("miScanReplayGain"));
}

// Lays out the bottom bar at fixed positions and is re-run on every resize and show.
void TMediaLibrary::LayoutBottomBar() {
    // Buttons from the left; each shows only while it fits beside the counter.
    const int w = m_bottom->width();
    const int gripW = m_grip->sizeHint().width();
    const int counterW = m_counter->minimumWidth();
    // A button is shown only if its right end, plus a 2 px gap, fits within room. Example: w=600,
    // counter 150, grip 16 gives room=426. Button k needs 2+(k+1)*102, so the first four fit (the
    // fourth needs 410) and the fifth (needs 512) is hidden.
    const int room = w - counterW - gripW - 8;
    const int offset = 2;
    for (int k = 0; k < m_menuButtons.size(); ++k) {
        QPushButton* b = m_menuButtons[k];
        b->setGeometry(offset + k * (ButtonWidth + 2), 2, ButtonWidth, m_bottom->height() - 4);
        b->setVisible(room >= offset + (k + 1) * (ButtonWidth + 2));
    }
    m_counter->setGeometry(w - gripW - counterW - 4, 0, counterW, m_bottom->height());
    m_grip->setGeometry(w - gripW, m_bottom->height() - m_grip->sizeHint().height(), gripW,
                        m_grip->sizeHint().height());
}

// ------------------------------------------------------------ settings

void TMediaLibrary::ReadSettings() {
    const TIniFile ini(m_settingsFile);
    // Without a primary screen, a 1024×768 area stands in for placing the defaults.
    const QRect screen = QGuiApplication::primaryScreen()
                             ? QGuiApplication::primaryScreen()->geometry()
                             : QRect(0, 0, 1024, 768);
    const int w = qMax(MinWidth, ini.ReadInteger(Section, QStringLiteral("Width"), 800));
    const int h = qMax(MinHeight, ini.ReadInteger(Section, QStringLiteral("Height"), 170));
    // Defaults: the top at mid-screen plus the height, and the left centring the width. Example on
    // 1920×1080 with 800×170: top 540+170=710, left 960-400=560.
    const int top = ini.ReadInteger(Section, QStringLiteral("Top"), screen.height() / 2 + h);
    const int left = ini.ReadInteger(Section, QStringLiteral("Left"), screen.width() / 2 - w / 2);
    setGeometry(left, top, w, h);
    // The stored splitter width is clamped to 110–250 px; the tabs get the rest, at least 1 px.
    m_splitterWidth = qBound(110, ini.ReadInteger(Section, QStringLiteral("Splitter"), 160), 250);
    m_splitter->setSizes({m_splitterWidth, qMax(1, w - m_splitterWidth)});
    m_bands->LocalMedia()->SetExpanded(ini.ReadBool(Section, QStringLiteral("LMPanel"), false));
    m_bands->OnlineServices()->SetExpanded(ini.ReadBool(Section, QStringLiteral("OsPanel"), false));
    m_bands->Playlists()->SetExpanded(ini.ReadBool(Section, QStringLiteral("PlPanel"), false));
    m_bands->Devices()->SetExpanded(ini.ReadBool(Section, QStringLiteral("DvPanel"), false));
    m_browser->SetAddressText(
        ini.ReadString(Section, QStringLiteral("Url"), QStringLiteral("about:blank")));
    m_startFullscreen = ini.ReadBool(Section, QStringLiteral("Fullscreen"), false);
    // Tab and fullscreen are only stored here; Startup applies them once the content is loaded.
    m_startTab = qBound(0, ini.ReadInteger(Section, QStringLiteral("TabIndex"), 0), 1);
    const QString order =
        ini.ReadString(Section, QStringLiteral("OrderColumns"), ColumnOrderText());
    // The saved order text and per-column widths become one layout. A missing width falls back to
    // the column's default, and -1 keeps the column hidden.
    m_view->ApplyLayout(ReadColumnLayout(order, [&ini](int c) {
        return ini.ReadInteger(Section, QStringLiteral("ColWidth%1").arg(c),
                               TLibraryColumnLayout::DefaultWidth(c));
    }));
}

void TMediaLibrary::WriteSettings() {
    TIniFile ini(m_settingsFile);
    const bool fullscreen = m_fullscreen;
    // In fullscreen the window first returns to its normal bounds, so the geometry written is the
    // normal one; the Fullscreen flag keeps the value captured just before.
    if (fullscreen) // the normal bounds are the ones kept
        setGeometry(m_normalBounds);
    ini.WriteInteger(Section, QStringLiteral("Top"), y());
    ini.WriteInteger(Section, QStringLiteral("Left"), x());
    ini.WriteInteger(Section, QStringLiteral("Width"), width());
    ini.WriteInteger(Section, QStringLiteral("Height"), height());
    ini.WriteInteger(Section, QStringLiteral("Splitter"), SplitterWidth());
    const TLibraryColumnLayout layout = m_view->CurrentLayout();
    // Hidden columns are written with width -1, which ReadSettings turns back into hidden columns.
    for (int c = 0; c < LibraryColumnCount; ++c)
        ini.WriteInteger(Section, QStringLiteral("ColWidth%1").arg(c), layout.width[size_t(c)]);
    ini.WriteString(Section, QStringLiteral("OrderColumns"), OrderColumnsText(layout.position));
    ini.WriteBool(Section, QStringLiteral("LMPanel"), m_bands->LocalMedia()->IsExpanded());
    ini.WriteBool(Section, QStringLiteral("OsPanel"), m_bands->OnlineServices()->IsExpanded());
    ini.WriteBool(Section, QStringLiteral("PlPanel"), m_bands->Playlists()->IsExpanded());
    ini.WriteBool(Section, QStringLiteral("DvPanel"), m_bands->Devices()->IsExpanded());
    ini.WriteInteger(Section, QStringLiteral("TabIndex"), m_tabs->currentIndex());
    ini.WriteString(Section, QStringLiteral("Url"), m_browser->AddressText());
    ini.WriteBool(Section, QStringLiteral("Fullscreen"), fullscreen);
}

// ------------------------------------------------------------ start and close

void TMediaLibrary::Startup() {
    // Order: online service buttons, saved playlist buttons, the startup library, then the drives.
    LoadOnlineServices();
    LoadSavedPlaylists();
    m_library->LoadStartupLibrary();
    ScanDrives();
    // The recorders are scanned once the window is used (pointer over it, the
    // menu with the burn item, a CD band chosen).
    m_counterTimer.start();
    UpdateCounter();
    m_tabs->setCurrentIndex(m_startTab);
    // Fullscreen is restored only when the Browser tab is the one brought back.
    if (m_startFullscreen && m_startTab == 1)
        SetBrowserFullscreen(true);
}

bool TMediaLibrary::FormCloseQuery() {
    // Runs its work once: closeEvent and other callers may reach it again, and m_closed is also
    // read by the CD reader's finish handler and by TabChanged.
    if (m_closed)
        return true;
    m_closed = true;
    m_counterTimer.stop();
    // The threads finish before the dialogs are deleted and the library shuts down.
    WaitForCdReader();
    if (m_recorderScan)
        m_recorderScan->wait();
    delete m_searchWindow;
    delete m_nameDialog;
    delete m_addUrl;
    m_library->Shutdown();
    SaveOnlineServices();
    WriteSettings();
    return true;
}

void TMediaLibrary::closeEvent(QCloseEvent* e) {
    // A running burn refuses the close: the event is ignored and nothing is saved.
    if (Burning()) {
        if (ShowMessage)
            ShowMessage(Msg("SCantCloseWhileBurning"));
        e->ignore();
        return;
    }
    FormCloseQuery();
    e->accept();
}

void TMediaLibrary::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    // The progress box is re-centred over its parent, and the bottom bar is laid out again for the
    // new width.
    m_progressBox->CenterOverParent();
    LayoutBottomBar();
}

// Before the first show, sizes() may be empty or 0; value(0) then yields 0 and the stored
// m_splitterWidth is returned instead.
int TMediaLibrary::SplitterWidth() const {
    // Until the window is first shown the splitter has no real sizes yet.
    const int shown = m_placed ? m_splitter->sizes().value(0) : 0;
    return shown > 0 ? shown : m_splitterWidth;
}

void TMediaLibrary::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    // Placement runs only on the first show. The splitter sizes are set again now that the
    // window's real width is known.
    if (!m_placed) {
        m_placed = true;
        EnsureFormOnScreen(this);
        m_splitter->setSizes({m_splitterWidth, qMax(1, width() - m_splitterWidth)});
    }
    LayoutBottomBar();
    // Each show asks the view for a tag pass over the rows on screen.
    m_view->ScheduleTagPass();
    if (m_tabs->currentWidget() == m_browser)
        m_browser->TabShown();
}

void TMediaLibrary::UpdateCounter() {
    // Five times a second: the text is made again only when what it counts changed.
    const std::pair shown{m_library->FirstSelected(), m_library->Count()};
    // m_counterShows holds the last selected-index/count pair; an equal pair skips rebuilding the
    // text.
    if (shown == m_counterShows)
        return;
    m_counterShows = shown;
    m_counter->setText(LibraryCounterText(shown.first, shown.second));
}

// ------------------------------------------------------------ commands

void TMediaLibrary::AddFileDialog() {
    const QStringList names = QFileDialog::getOpenFileNames(
        this, SectionText("MediaLib", "Open audio files"), QString(), ToQtFilter(PlayableFilter()));
    if (!names.isEmpty())
        m_library->AddFilesCommand(names);
}

void TMediaLibrary::AddDirDialog() {
    const QString folder = QFileDialog::getExistingDirectory(
        this, SectionText("MediaLib", "Choose a folder with music."), QDir::homePath());
    if (!folder.isEmpty())
        m_library->AddFolderCommand(folder);
}

void TMediaLibrary::AddUrlDialog() {
    if (!m_addUrl) {
        m_addUrl = new TAddUrl(this);
        m_addUrl->AddAddress = [this](const QString& address) {
            m_library->AddAddressCommand(address);
        };
    }
    m_addUrl->ShowDialog();
}

void TMediaLibrary::OpenLibraryDialog() {
    const QString name =
        QFileDialog::getOpenFileName(this, SectionText("MediaLib", "Open a library"),
                                     QStringLiteral("MyPlaylist"), ToQtFilter(PlaylistFilter()));
    if (!name.isEmpty())
        m_library->OpenLibraryCommand(name);
}

// Without a target playlist nothing happens.
void TMediaLibrary::SendToPlaylist(bool all) {
    if (!m_playlist)
        return;
    // The progress box is shown only while SendEntriesToPlaylist runs and hidden when it returns.
    // Its stop button is hidden meanwhile and then restored.
    m_progressBox->SetStopVisible(false);
    m_progressBox->ShowFor(Msg("STransferItemsToLibrary"), QStringLiteral("---"));
    SendEntriesToPlaylist(*m_library, *m_playlist, all);
    m_progressBox->hide();
    m_progressBox->SetStopVisible(true);
}

void TMediaLibrary::PlayRow(int row) {
    TPlaylistEntry* e = m_library->EntryAt(row);
    if (e && OnPlayEntry)
        OnPlayEntry(e);
}

void TMediaLibrary::ShowSearch() {
    if (!m_searchWindow) {
        m_searchWindow = new TFormSearchML(this);
        m_searchWindow->OnSearch = [this](const QString& text, int field, bool next) {
            Search(text, field, next);
        };
    }
    m_searchWindow->ShowSearch();
}

void TMediaLibrary::Search(const QString& text, int field, bool next) {
    const TLibraryNeedle needle(text);
    if (needle.IsEmpty())
        return;
    const int selected = m_library->FirstSelected();
    // With no selection the search starts at row 0. "Next" starts just after the first selected
    // row, otherwise at it: selected 5 gives start 6 or 5.
    const int start = selected < 0 ? 0 : (next ? selected + 1 : selected);
    const int found = SearchLibrary(m_library->AllEntries(), needle, field, start);
    // When nothing is found the selection stays as it was; the counter is refreshed either way.
    if (found >= 0)
        m_view->SelectAndShow(found);
    UpdateCounter();
}

// ------------------------------------------------------------ saved playlists

TNameDialog* TMediaLibrary::NameDialog() {
    // One name dialog is made on first use and shared by save and rename; its Accept callback is
    // reassigned before each showing.
    if (!m_nameDialog)
        m_nameDialog = new TNameDialog(this);
    return m_nameDialog;
}

void TMediaLibrary::SaveToInternalPlaylist() {
    TNameDialog* dialog = NameDialog();
    // An empty string returned by Accept means success; any other text is a problem to show.
    dialog->Accept = [this](const QString& name) { return SaveInternalPlaylist(name); };
    dialog->ShowFor("Save Media Library", QString());
}

QString TMediaLibrary::SaveInternalPlaylist(const QString& name) {
    const QString problem = TSavedPlaylists::NameProblem(name);
    if (!problem.isEmpty())
        return problem;
    const QString path = m_saved->PathFor(name);
    const bool existed = QFileInfo::exists(path);
    // The name is checked before anything is written; a failed save returns the message and adds
    // no button.
    if (!m_library->SaveLibraryFile(path))
        return Msg("sErrorSavingMediaLib");
    // Overwriting an existing file adds no second button for it.
    if (!existed)
        AddSavedPlaylistButton(name, path);
    return {};
}

QString TMediaLibrary::RenameInternalPlaylist(TPlaylistBtn* button, const QString& name) {
    // A null button counts as success and changes nothing.
    if (!button)
        return {};
    QString newPath, problem;
    if (!m_saved->Rename(button->Path(), name, &newPath, &problem))
        return problem;
    button->SetPlaylist(name, newPath);
    return {};
}

void TMediaLibrary::DeleteInternalPlaylist(TPlaylistBtn* button) {
    m_saved->Delete(button->Path());
    m_bands->RemovePlaylistButton(button);
}

void TMediaLibrary::LoadSavedPlaylists() {
    for (const QString& path : m_saved->Files())
        AddSavedPlaylistButton(TSavedPlaylists::NameOf(path), path);
}

TPlaylistBtn* TMediaLibrary::AddSavedPlaylistButton(const QString& name, const QString& path) {
    TPlaylistBtn* b = m_bands->AddPlaylistButton(name, path);
    connect(b, &TPlaylistBtn::clicked, this,
            [this](const QString& file) { m_library->OpenLibraryCommand(file); });
    connect(b, &TPlaylistBtn::deleteRequested, this, &TMediaLibrary::DeleteInternalPlaylist);
    connect(b, &TPlaylistBtn::renameRequested, this, [this](TPlaylistBtn* button) {
        // Kept in a member because the dialog's Accept runs later, after this lambda has returned.
        m_renaming = button;
        TNameDialog* dialog = NameDialog();
        dialog->Accept = [this](const QString& newName) {
            return RenameInternalPlaylist(m_renaming, newName);
        };
        dialog->ShowFor("Rename Internal Playlist", button->Name());
    });
    return b;
}

// ------------------------------------------------------------ file commands

void TMediaLibrary::CopyFiles() {
    QStringList names;
    const std::vector<int> selected = m_library->SelectedIndices();
    // Names are collected from the last selected index to the first.
    for (auto it = selected.rbegin(); it != selected.rend(); ++it)
        names << m_library->EntryAt(*it)->fileName();
    CopyFilesToClipboard(names);
}

void TMediaLibrary::PasteFiles() {
    const QStringList names = PastedFileNames();
    if (!names.isEmpty())
        m_library->AddDroppedNames(names);
}

void TMediaLibrary::GoToFolder() {
    const QModelIndex current = m_view->currentIndex();
    // The focus row is preferred and the first selected row is the fallback. EntryAt's result is
    // checked, so a row with no entry does nothing.
    int row = current.isValid() ? current.row() : m_library->FirstSelected();
    if (const TPlaylistEntry* e = m_library->EntryAt(row))
        ShowInFolder(e->fileName());
}

// ------------------------------------------------------------ online services and browser

void TMediaLibrary::OpenWebPage(const QString& address) {
    // Navigating first: the tab, once shown, finds a page and opens no other.
    m_browser->OpenWebPage(address);
    m_tabs->setCurrentWidget(m_browser);
}

void TMediaLibrary::AddOnlineService(const QString& address) {
    TOnlineServicesBtn* b = m_bands->AddOnlineServiceButton(address);
    connect(b, &TOnlineServicesBtn::clicked, this, &TMediaLibrary::OpenWebPage);
    connect(b, &TOnlineServicesBtn::deleteRequested, this, &TMediaLibrary::DeleteOnlineService);
}

void TMediaLibrary::DeleteOnlineService(TOnlineServicesBtn* button) {
    m_bands->RemoveOnlineServiceButton(button);
}

void TMediaLibrary::LoadOnlineServices() {
    // m_servicesAsRead keeps exactly what the file held (empty when the defaults are shown);
    // SaveOnlineServices compares against it.
    m_servicesAsRead = favorites::ReadSection(
        favorites::FileName(), QString::fromLatin1(favorites::OnlineServicesSection));
    const QStringList shown =
        m_servicesAsRead.isEmpty() ? favorites::DefaultOnlineServices() : m_servicesAsRead;
    for (const QString& address : shown)
        AddOnlineService(address);
}

void TMediaLibrary::SaveOnlineServices() {
    QStringList list;
    for (TOnlineServicesBtn* b : m_bands->OnlineServiceButtons())
        list << b->Address();
    // An unchanged list read from the file leaves the file alone (a damaged
    // file too); the built-in buttons are written at the first close.
    if (list == m_servicesAsRead && !m_servicesAsRead.isEmpty())
        return;
    // m_servicesAsRead changes only when the write succeeds, so after a failure the next close
    // tries again.
    if (favorites::WriteSection(favorites::FileName(),
                                QString::fromLatin1(favorites::OnlineServicesSection), list, false))
        m_servicesAsRead = list;
}

void TMediaLibrary::TabChanged(int index) {
    const bool browser = m_tabs->widget(index) == m_browser;
    m_maximize->setVisible(browser);
    if (browser) {
        // The web view is made when the tab is first seen, not at start-up.
        if (isVisible())
            m_browser->TabShown();
        // The counter isn't updated while the browser is in front; it is restarted on leaving,
        // unless the window has closed.
        m_counterTimer.stop();
        return;
    }
    // Leaving the Browser tab also ends its fullscreen, since the maximize button is then hidden.
    if (m_fullscreen)
        SetBrowserFullscreen(false);
    if (!m_closed)
        m_counterTimer.start();
}

void TMediaLibrary::SetBrowserFullscreen(bool on) {
    if (on == m_fullscreen)
        return;
    if (on) {
        if (OnSnapping)
            OnSnapping(false);
        // The bounds are saved before m_fullscreen is set, so turning fullscreen off and
        // WriteSettings return to them. availableGeometry leaves out areas the desktop reserves,
        // such as a taskbar.
        m_normalBounds = geometry();
        QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
        m_fullscreen = true;
        // With no screen at all, the flag is still set but the geometry is left as it was.
        if (screen)
            setGeometry(screen->availableGeometry());
    } else {
        m_fullscreen = false;
        setGeometry(m_normalBounds);
        if (OnSnapping)
            OnSnapping(true);
    }
}

void TMediaLibrary::enterEvent(QEnterEvent* e) {
    // The pointer entering the window starts the recorder scan; ScanRecorders returns early while
    // a scan runs or once recorders are known.
    ScanRecorders();
    QWidget::enterEvent(e);
}

bool TMediaLibrary::eventFilter(QObject* watched, QEvent* e) {
    // Only a double-click on the title bar while the browser is in front is consumed; every other
    // event passes through to QWidget.
    if (watched == m_title && e->type() == QEvent::MouseButtonDblClick &&
        m_tabs->currentWidget() == m_browser) {
        SetBrowserFullscreen(!m_fullscreen);
        return true;
    }
    return QWidget::eventFilter(watched, e);
}
