/*
 * Puts a search box, Previous and Next buttons, a match counter and a close button in one row, and
 * ties them to a TPlaylist and the QListView that shows it. Typing rebuilds m_search from the list
 * and the box text. The step buttons move m_search's current match relative to the list's focused
 * row. Every path ends in ShowResult, which clears the list's selection and, when jumping,
 * selects, focuses and scrolls to the current match, then refreshes the buttons and the counter.
 * RunSearch is ignored until Open has set m_open.
 */
#include "playlist/ordering/ui/search_bar.h"

#include "playlist/playlist.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>

TSearchBar::TSearchBar(TPlaylist* list, QListView* view, QWidget* parent)
    : QWidget(parent), m_list(list), m_view(view) {
    setObjectName(QStringLiteral("SearchBar"));
    setAutoFillBackground(true);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(2);
    m_edit = new QLineEdit(this);
    m_edit->setObjectName(QStringLiteral("edSearch"));
    // The box accepts no more text than the search's own limit, so a long paste is cut here.
    m_edit->setMaxLength(TPlaylistSearch::MaxTextLength);
    m_edit->setMinimumWidth(120);
    m_previous = new QPushButton(QStringLiteral("Previous"), this);
    m_previous->setObjectName(QStringLiteral("btnPrevious"));
    m_next = new QPushButton(QStringLiteral("Next"), this);
    m_next->setObjectName(QStringLiteral("btnNext"));
    m_counter = new QLabel(QStringLiteral("0/0"), this);
    m_counter->setObjectName(QStringLiteral("lblSearchCounter"));
    m_close = new QPushButton(QStringLiteral("x"), this);
    m_close->setObjectName(QStringLiteral("btnCloseSearch"));
    m_close->setToolTip(QStringLiteral("Close search"));
    m_close->setFixedWidth(20);
    // Clicking a button leaves keyboard focus in the box, so typing can go on after stepping.
    for (QPushButton* b : {m_previous, m_next, m_close})
        b->setFocusPolicy(Qt::NoFocus);
    // Stepping stays off until ShowResult finds that the search can step.
    m_previous->setEnabled(false);
    m_next->setEnabled(false);
    layout->addWidget(m_edit, 1);
    layout->addWidget(m_previous);
    layout->addWidget(m_next);
    layout->addWidget(m_counter);
    layout->addWidget(m_close);

    // The lambda drops textChanged's argument because RunSearch reads the box itself. Each edit
    // jumps to the first result at once.
    connect(m_edit, &QLineEdit::textChanged, this, [this] { RunSearch(true); });
    connect(m_previous, &QPushButton::clicked, this, &TSearchBar::PreviousClick);
    connect(m_next, &QPushButton::clicked, this, &TSearchBar::NextClick);
    connect(m_close, &QPushButton::clicked, this, &TSearchBar::closeClicked);
}

void TSearchBar::RunSearch(bool jump) {
    if (!m_open)
        return;
    m_search.Rebuild(*m_list, m_edit->text());
    ShowResult(jump);
}

void TSearchBar::Open() {
    m_open = true;
    show();
    raise();
    // The search is rebuilt without a jump. ShowResult still clears the list's selection but
    // selects no match.
    m_search.Rebuild(*m_list, m_edit->text());
    ShowResult(false);
    m_edit->setFocus();
}

void TSearchBar::Close() {
    m_open = false;
    hide();
}

void TSearchBar::PreviousClick() {
    // The step starts from the list's focused row, so it moves relative to wherever the user last
    // was, not only the last match.
    m_search.Matches().Previous(m_list->FocusedIndex());
    ShowResult(true);
}

void TSearchBar::NextClick() {
    m_search.Matches().Next(m_list->FocusedIndex());
    ShowResult(true);
}

void TSearchBar::ShowResult(bool jump) {
    // Painting is held off while the selection is cleared and rebuilt, so the view never shows the
    // empty state in between; the viewport is repainted once at the end.
    m_view->setUpdatesEnabled(false);
    // SelectNone resynchronises the view from the list's flags.
    m_list->SelectNone();
    const int match = m_search.CurrentMatch();
    // A negative match means none was found; an empty text also selects nothing.
    if (jump && !m_search.Text().isEmpty() && match >= 0) {
        m_list->SetSelected(match, true);
        m_list->SetFocusedIndex(match);
        // SetSelected changes the flags one by one, so views are told afterwards that the
        // selection changed as a whole.
        Q_EMIT m_list->selectionReset();
        // Scrolling needs a model index, so it is skipped while the view has no model.
        if (m_view->model())
            m_view->scrollTo(m_view->model()->index(match, 0), QAbstractItemView::PositionAtTop);
    }
    const bool step = m_search.CanStep();
    m_previous->setEnabled(step);
    m_next->setEnabled(step);
    m_counter->setText(m_search.CounterText());
    m_view->setUpdatesEnabled(true);
    m_view->viewport()->update();
}
