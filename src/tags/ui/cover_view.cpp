/*
 * Paints a prepared cover image over its parent visual and follows the parent's size through an
 * event filter. A left click on the cover emits clicked. A left click on the parent while a cover
 * waits hidden emits backToCover when ReturnToCover agrees, and that click is then consumed.
 */
#include "tags/ui/cover_view.h"

#include "app/ui/skin.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>

TCoverView::TCoverView(QWidget* visual) : QWidget(visual) {
    setObjectName(QStringLiteral("CoverView"));
    // Declared opaque because paintEvent fills the whole rectangle first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setGeometry(visual->rect());
    visual->installEventFilter(this);
    hide();
}

void TCoverView::SetImage(const QImage& image) {
    m_image = image;
    update();
}

bool TCoverView::eventFilter(QObject* watched, QEvent* e) {
    // Keeps the overlay exactly covering the parent after each resize.
    if (watched == parent() && e->type() == QEvent::Resize)
        setGeometry(parentWidget()->rect());
    if (watched == parent() && e->type() == QEvent::MouseButtonPress && HasImage() && isHidden() &&
        static_cast<QMouseEvent*>(e)->button() == Qt::LeftButton && ReturnToCover &&
        ReturnToCover()) {
        Q_EMIT backToCover();
        // Returning true keeps the visual from handling the same click.
        return true;
    }
    return QWidget::eventFilter(watched, e);
}

void TCoverView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), TSkin::Current().Colour(QStringLiteral("Display"), Qt::black));
    if (m_image.isNull())
        return;
    // The picture was scaled on the loader's worker; a box smaller than that
    // size draws it reduced without smoothing, which costs next to nothing.
    QSize size = m_image.size();
    // Fits the image inside the widget, keeping its proportions, and centres it. E.g. 300×300 in a
    // 200×100 box → 100×100.
    size.scale(rect().size(), Qt::KeepAspectRatio);
    QRect target(QPoint(0, 0), size);
    target.moveCenter(rect().center());
    p.drawImage(target, m_image);
}

void TCoverView::mousePressEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton)
        Q_EMIT clicked();
}
