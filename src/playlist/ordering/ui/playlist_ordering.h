// TPlaylistOrdering: puts the ordering commands, the search bar and the
// add-URL dialog into a playlist window. One object per window:
//
//     new TPlaylistOrdering(playlistWindow);   // parented to the window
//
// It fills the window's "Sort Options" menu, gives it the search bar (re-run
// after every batch that asks for it and after a drag), answers "Add Url",
// and, when the window closes, stops a running ordering job and frees the
// dialog.
#pragma once

#include "playlist/ordering/shuffle_job.h"

#include <QObject>
#include <QPointer>

class TAddUrl;
class TPlaylistWindow;
class TSearchBar;

class TPlaylistOrdering : public QObject {
    Q_OBJECT
public:
    explicit TPlaylistOrdering(TPlaylistWindow* window);

    // The "Shuffle List", "Reverse List" and "Sort By ..." commands.
    void Order(TShuffle::Mode mode, int key = 0);
    TShuffle* Job() const { return m_job; }
    void StopJob();

    TSearchBar* SearchBar() const { return m_searchBar; }
    TAddUrl* AddUrlDialog(); // created hidden on first use

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildSortMenu();
    void CloseSearchFromBar();

    TPlaylistWindow* m_window;
    TSearchBar* m_searchBar;
    QPointer<TShuffle> m_job;
    QPointer<TAddUrl> m_addUrl;
};
