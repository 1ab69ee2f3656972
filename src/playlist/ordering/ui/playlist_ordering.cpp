/*
 * Wires one playlist window's ordering features: the search bar, the Sort menu commands that start
 * TShuffle jobs, and the lazily built Add Url dialog. At most one job is tracked. m_job is a
 * QPointer, so it turns null once the job deletes itself, and new commands are accepted again. A
 * filter on the window's close event stops any waiting job and frees the dialog.
 */
#include "playlist/ordering/ui/playlist_ordering.h"

#include "app/media_catalogue.h"
#include "playlist/ordering/ui/add_url_dialog.h"
#include "playlist/ordering/ui/search_bar.h"
#include "playlist/playlist.h"
#include "playlist/ui/playlist_list_view.h"
#include "playlist/ui/playlist_window.h"

#include <QAction>
#include <QEvent>
#include <QMenu>

TPlaylistOrdering::TPlaylistOrdering(TPlaylistWindow* window) : QObject(window), m_window(window) {
    TPlaylist* list = window->list();
    m_searchBar = new TSearchBar(list, window->view());
    m_searchBar->SetOpen(window->SearchBarShown());
    window->SetSearchBar(m_searchBar);
    window->OnToggleSearch = [this](bool show) {
        if (show)
            m_searchBar->Open();
        else
            m_searchBar->Close();
    };
    connect(m_searchBar, &TSearchBar::closeClicked, this, &TPlaylistOrdering::CloseSearchFromBar);
    connect(list, &TPlaylist::searchRefreshRequested, m_searchBar,
            [this] { m_searchBar->RunSearch(true); });
    window->OnAddUrl = [this] { AddUrlDialog()->ShowDialog(); };
    BuildSortMenu();
    window->installEventFilter(this);
}

void TPlaylistOrdering::BuildSortMenu() {
    QMenu* menu = m_window->SortMenu();
    menu->addAction(QStringLiteral("Shuffle List"), this,
                    [this] { Order(TShuffle::Mode::Shuffle); });
    menu->addAction(QStringLiteral("Reverse List"), this,
                    [this] { Order(TShuffle::Mode::Reverse); });
    menu->addSeparator();
    const char* const names[] = {
        "Sort By Artist", "Sort By Title",     "Sort By Album",  "Sort By Genre", "Sort By Path",
        "Sort By Name",   "Sort By Extension", "Sort By Length", "Sort By Size",  "Sort By Date"};
    // Key numbers 1 to 10 follow the names' order, matching TSortKey, so names[key - 1] labels the
    // command for that key.
    for (int key = 1; key <= 10; ++key)
        menu->addAction(QString::fromLatin1(names[key - 1]), this,
                        [this, key] { Order(TShuffle::Mode::Sort, key); });
    menu->menuAction()->setVisible(true);
}

void TPlaylistOrdering::Order(TShuffle::Mode mode, int key) {
    if (m_job)
        return; // the list is Busy while a job waits
    m_job = TShuffle::Start(*m_window->list(), mode, key);
}

void TPlaylistOrdering::StopJob() {
    if (m_job)
        m_job->StopJob();
    // Dropped even though the stopped job still lives until its posted Work runs and deletes
    // itself.
    m_job = nullptr;
}

void TPlaylistOrdering::CloseSearchFromBar() {
    // Goes through the window's own "Search Playlist" item so its check mark
    // and the saved ShowSearchEngine follow.
    for (QAction* action : m_window->findChildren<QAction*>()) {
        if (action->objectName() == QLatin1String("miSearchPlaylist")) {
            // When the item is found but unchecked, nothing is triggered; the direct Close below
            // runs only when no such item exists.
            if (action->isChecked())
                action->trigger();
            return;
        }
    }
    m_searchBar->Close();
}

TAddUrl* TPlaylistOrdering::AddUrlDialog() {
    if (!m_addUrl) {
        m_addUrl = new TAddUrl(m_window);
        TPlaylist* list = m_window->list();
        m_addUrl->AddAddress = [list](const QString& address) {
            // Ignored while the list is Busy; otherwise the one added entry gets its own batch.
            if (list->Busy())
                return;
            list->BeginBatch();
            list->AddFile(address, 0, 0, false);
            list->EndBatch(true);
        };
    }
    // The addresses already in the list are the recent ones.
    QStringList recent = m_addUrl->RecentAddresses();
    const auto& entries = m_window->list()->AllEntries();
    // Walks from the list's end so later entries come first after the dialog's own recent ones;
    // SetRecentAddresses then caps the total at 50.
    for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
        const QString name = (*it)->fileName();
        if (IsStreamUrl(name) && !recent.contains(name))
            recent << name;
    }
    m_addUrl->SetRecentAddresses(recent);
    return m_addUrl;
}

bool TPlaylistOrdering::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_window && event->type() == QEvent::Close) {
        StopJob();
        delete m_addUrl;
    }
    // The close event is not consumed, so the window still closes normally.
    return QObject::eventFilter(watched, event);
}
