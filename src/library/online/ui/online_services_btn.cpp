/*
 * Shows one saved address as a clickable frame with a delete button. Releasing the left button
 * inside the frame emits clicked with the address. The delete button's click posts deleteRequested
 * through the event loop, so a receiver may destroy this frame, and the button inside it, after
 * the button's own clicked signal has finished.
 */
#include "library/online/ui/online_services_btn.h"

#include "app/language.h"
#include "app/ui/lang_labels.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>

TOnlineServicesBtn::TOnlineServicesBtn(const QString& address, QWidget* parent)
    : QFrame(parent), m_address(address) {
    setFixedHeight(Height);
    setFrameShape(QFrame::StyledPanel);
    setCursor(Qt::PointingHandCursor);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(6, 2, 2, 2);
    m_name = new QLabel(address, this);
    m_name->setObjectName(QStringLiteral("ServiceName"));
    m_name->setProperty("info", true); // an address, not a caption
    m_name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred); // long addresses are cut
    m_name->setToolTip(address);
    m_delete = new QPushButton(QStringLiteral("\u2715"), this);
    m_delete->setObjectName(QStringLiteral("btnDelete"));
    m_delete->setFocusPolicy(Qt::NoFocus);
    m_delete->setCursor(Qt::ArrowCursor);
    m_delete->setFixedSize(24, 24);
    m_delete->setStyleSheet(QStringLiteral("padding: 0px;"));
    row->addWidget(m_name, 1);
    row->addWidget(m_delete);
    Retranslate();
    connect(m_delete, &QPushButton::clicked, this, [this] {
        QMetaObject::invokeMethod(
            this, [this] { Q_EMIT deleteRequested(this); }, Qt::QueuedConnection);
    });
}

void TOnlineServicesBtn::Retranslate() {
    LangEnglish(m_delete, "MediaLib", "Delete", TLangRole::ToolTip);
}

void TOnlineServicesBtn::mouseReleaseEvent(QMouseEvent* e) {
    // Only a release inside the frame counts, so pressing and then dragging out before releasing
    // does not open the address.
    if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()))
        Q_EMIT clicked(m_address);
    QFrame::mouseReleaseEvent(e);
}
