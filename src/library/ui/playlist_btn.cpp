/*
 * A framed row that stands for one saved playlist: a label with its name (the path as tooltip) and
 * two small glyph buttons for rename and delete. The mouse handlers turn one left press into
 * either a click or a drag. A press released inside the frame emits clicked(path). A press that
 * moves past the platform drag distance starts a copy drag carrying the playlist file. m_pressed
 * is the state they share, so each press yields at most one of the two. Delete is signalled
 * through the event queue.
 */
#include "library/ui/playlist_btn.h"
#include "app/language.h"
#include "app/ui/lang_labels.h"

#include "playlist/ui/file_commands.h"

#include <QApplication>
#include <QDrag>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>

TPlaylistBtn::TPlaylistBtn(const QString& name, const QString& path, QWidget* parent)
    : QFrame(parent), m_path(path) {
    setFixedHeight(Height);
    setFrameShape(QFrame::StyledPanel);
    setCursor(Qt::PointingHandCursor);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(6, 2, 2, 2);
    m_name = new QLabel(name, this);
    m_name->setObjectName(QStringLiteral("PlaylistName"));
    m_name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred); // long names are cut
    m_name->setToolTip(path);
    // Small glyph buttons: the band is as narrow as 110 pixels.
    m_rename = new QPushButton(QStringLiteral("\u270E"), this);
    m_rename->setObjectName(QStringLiteral("btnRename"));
    m_rename->setToolTip(SectionText("MediaLib", "Rename"));
    m_delete = new QPushButton(QStringLiteral("\u2715"), this);
    m_delete->setObjectName(QStringLiteral("btnDelete"));
    LangEnglish(m_delete, "MediaLib", "Delete", TLangRole::ToolTip);
    // The frame shows a pointing-hand cursor, so the buttons set the arrow back; NoFocus keeps a
    // click from moving keyboard focus.
    for (QPushButton* b : {m_rename, m_delete}) {
        b->setFocusPolicy(Qt::NoFocus);
        b->setCursor(Qt::ArrowCursor);
        b->setFixedSize(24, 24);
        b->setStyleSheet(QStringLiteral("padding: 0px;"));
    }
    row->addWidget(m_name, 1);
    row->addWidget(m_rename);
    row->addWidget(m_delete);
    connect(m_rename, &QPushButton::clicked, this, [this] { Q_EMIT renameRequested(this); });
    connect(m_delete, &QPushButton::clicked, this, [this] {
        // Queued, so a slot that destroys this row runs after the delete button's clicked emission
        // has fully returned, not while it is still on the stack.
        QMetaObject::invokeMethod(
            this, [this] { Q_EMIT deleteRequested(this); }, Qt::QueuedConnection);
    });
}

QString TPlaylistBtn::Name() const {
    return m_name->text();
}

// Reuses the row for a renamed or moved file: later clicks and drags carry the new path.
void TPlaylistBtn::SetPlaylist(const QString& name, const QString& path) {
    m_name->setText(name);
    m_path = path;
}

void TPlaylistBtn::mousePressEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton) {
        // Only a left press arms click or drag; other buttons pass straight to the base handler.
        m_pressed = true;
        m_pressAt = e->position().toPoint();
    }
    QFrame::mousePressEvent(e);
}

void TPlaylistBtn::mouseMoveEvent(QMouseEvent* e) {
    // Example: with a drag distance of 10, a move of (6,5) gives 11 and starts the drag, while
    // (4,3) gives 7 and waits.
    if (!m_pressed ||
        (e->position().toPoint() - m_pressAt).manhattanLength() < QApplication::startDragDistance())
        return;
    // Disarmed before exec so that the release ending the drag is not also taken as a click.
    m_pressed = false;
    auto* drag = new QDrag(this);
    drag->setMimeData(FileListMimeData({m_path}));
    // exec runs its own event loop until the drop ends; only a copy is offered.
    drag->exec(Qt::CopyAction);
}

void TPlaylistBtn::mouseReleaseEvent(QMouseEvent* e) {
    // A release outside the frame, or after a drag, cancels the click.
    const bool click =
        m_pressed && e->button() == Qt::LeftButton && rect().contains(e->position().toPoint());
    m_pressed = false;
    if (click)
        Q_EMIT clicked(m_path);
    QFrame::mouseReleaseEvent(e);
}
