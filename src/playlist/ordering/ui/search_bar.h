// TSearchBar: the playlist's search box with Previous, Next, the position
// counter and a close button. It sits over the list's bottom right corner
// (the window places it) and selects and scrolls to the current match.
#pragma once

#include "playlist/ordering/playlist_search.h"

#include <QWidget>

class QLabel;
class QLineEdit;
class QListView;
class QPushButton;
class TPlaylist;

class TSearchBar : public QWidget {
    Q_OBJECT
public:
    TSearchBar(TPlaylist* list, QListView* view, QWidget* parent = nullptr);

    // Rebuilds the matches and shows them; with `jump` the current match is
    // selected and scrolled to the top. Does nothing while the bar is closed.
    void RunSearch(bool jump);
    void Open();  // shows the bar, searches without jumping, focuses the box
    void Close(); // hides the bar
    bool IsOpen() const { return m_open; }
    void SetOpen(bool open) { m_open = open; } // the window restored it shown

    void PreviousClick();
    void NextClick();

    QLineEdit* edit() const { return m_edit; }
    QPushButton* previousButton() const { return m_previous; }
    QPushButton* nextButton() const { return m_next; }
    QLabel* counter() const { return m_counter; }
    const TPlaylistSearch& search() const { return m_search; }

Q_SIGNALS:
    void closeClicked();

private:
    void Rebuild();
    void ShowResult(bool jump);

    TPlaylist* m_list;
    QListView* m_view;
    TPlaylistSearch m_search;
    QLineEdit* m_edit;
    QPushButton* m_previous;
    QPushButton* m_next;
    QPushButton* m_close;
    QLabel* m_counter;
    bool m_open = false;
};
