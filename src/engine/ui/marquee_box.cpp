#include "engine/ui/marquee_box.h"

#include "app/ui/skin.h"
#include "app/ui/xcb_blit.h"

#include <QEvent>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <QWindow>

#include <algorithm>

TMarqueeBox::TMarqueeBox(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("Marquee"));
    setAttribute(Qt::WA_StyledBackground, false);
}

TMarqueeBox::~TMarqueeBox() = default;

namespace {
// Every column of the picture is the same, row by row.
bool ColumnsAlike(const QImage& image) {
    const QImage pixels = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < pixels.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(pixels.constScanLine(y));
        if (!std::all_of(row, row + pixels.width(), [&](QRgb p) { return p == row[0]; }))
            return false;
    }
    return !pixels.isNull();
}

// Room on either side of the strip for the text's last steps out of the box.
constexpr int kStripMargin = 8;
} // namespace

void TMarqueeBox::InvalidateBackground() {
    m_background = QPixmap();
    m_picture = QPixmap();                        // the skin's text colour may have changed too
    setAttribute(Qt::WA_OpaquePaintEvent, false); // the panel paints itself meanwhile
    update();
    if (m_captureDue)
        return;
    m_captureDue = true;
    // Outside any paint: the window renders the panel (and whatever lies
    // behind it) into the picture, without this box's text.
    QTimer::singleShot(0, this, &TMarqueeBox::CaptureBackground);
}

void TMarqueeBox::CaptureBackground() {
    m_captureDue = false;
    QWidget* top = window();
    if (!isVisible() || width() <= 0 || height() <= 0 || !top)
        return; // captured when shown (resize or move brings it here again)
    const qreal ratio = devicePixelRatioF();
    QPixmap picture(size() * ratio);
    picture.setDevicePixelRatio(ratio);
    picture.fill(Qt::transparent);
    m_capturing = true;
    top->render(&picture, QPoint(), QRegion(QRect(mapTo(top, QPoint(0, 0)), size())),
                QWidget::DrawWindowBackground | QWidget::DrawChildren);
    m_capturing = false;
    m_background = picture;
    m_plainBackground = ColumnsAlike(picture.toImage());
    setAttribute(Qt::WA_OpaquePaintEvent, true);
    update();
}

void TMarqueeBox::SetText(const QString& text) {
    m_text = text;
    setToolTip(text);
    Measure();
    update();
}

void TMarqueeBox::Measure() {
    const QFontMetrics fm(font());
    m_marquee.SetTextSize(fm.horizontalAdvance(m_text), fm.height());
    m_picture = QPixmap();
}

const QPixmap& TMarqueeBox::TextPicture(const QColor& colour, qreal ratio) {
    if (!m_picture.isNull() && m_pictureColour == colour && m_picture.devicePixelRatio() == ratio)
        return m_picture;
    const QFontMetrics fm(font());
    // A little wider than the advance: italic overhangs and bearings stay whole.
    const QSize size(std::max(fm.horizontalAdvance(m_text) + fm.height(), 1),
                     std::max(fm.height(), 1));
    m_picture = QPixmap(size * ratio);
    m_picture.setDevicePixelRatio(ratio);
    m_picture.fill(Qt::transparent);
    QPainter p(&m_picture);
    p.setFont(font());
    p.setPen(colour);
    p.drawText(0, fm.ascent(), m_text);
    m_pictureColour = colour;
    return m_picture;
}

void TMarqueeBox::Tick() {
    const int x = m_marquee.X(), y = m_marquee.Y();
    m_marquee.Tick();
    if (x == m_marquee.X() && y == m_marquee.Y())
        return;
    m_tickedPastQt = PutFrame();
    if (!m_tickedPastQt)
        update();
}

// The frame this tick shows, put into the window; false when Qt must paint
// it instead: no X server, no captured panel yet, or nothing shown.
// The window, the scale and the box's place in the window are asked for once
// a tick: each goes up the widget tree, and they are found afresh every tick
// so that a move, a resize or another screen needs no watching.
bool TMarqueeBox::PutFrame() {
    if (m_background.isNull() || m_capturing || !isVisible() || width() <= 0 || height() <= 0)
        return false;
    QWidget* top = window();
    const QWindow* handle = top->windowHandle();
    if (!handle || !handle->isExposed())
        return false;
    TXcbBlit* blit = m_blit.For(top);
    if (!blit)
        return false;
    // The window's own ratio: what the box's metric gives too, without its
    // search for the box's screen on every tick.
    const qreal ratio = handle->devicePixelRatio();
    if (ratio != qreal(int(ratio)))
        return false; // a fractional scale draws the pictures in between pixels
    const QPoint at = mapTo(top, QPoint(0, 0)) * int(ratio);
    if (m_plainBackground && PutStripPart(*blit, int(ratio), at))
        return true;
    const QSize device = size() * int(ratio);
    if (m_frame.size() != device || m_frame.format() != blit->Format()) {
        m_frame = QImage(device, blit->Format());
        m_frame.fill(Qt::black);
    }
    m_frame.setDevicePixelRatio(ratio);
    {
        QPainter p(&m_frame);
        Compose(p, ratio);
    }
    blit->Put(m_frame, at);
    return true;
}

// The strip is the panel, then the text drawn over the panel at the strip's
// Y, then the panel again; the frame with the text at X is the box-wide part
// that starts box width + margin - X columns in. It is made once per text,
// panel and size, with the same QPainter calls as a frame.
bool TMarqueeBox::PutStripPart(TXcbBlit& blit, int ratio, QPoint at) {
    const QColor colour = m_picture.isNull()
                              ? TSkin::Current().Colour(QStringLiteral("DisplayText"),
                                                        palette().color(QPalette::WindowText))
                              : m_pictureColour;
    const QPixmap& text = TextPicture(colour, ratio);
    const int textWidth = qRound(text.width() / text.devicePixelRatio());
    const int lead = width() + kStripMargin;
    const QSize strip(lead + textWidth + kStripMargin + width(), height());
    if (!blit.HasSheet() || blit.SheetSize() != strip * ratio || m_stripText != text.cacheKey() ||
        m_stripBackground != m_background.cacheKey() || m_stripY != m_marquee.Y()) {
        QImage sheet(strip * ratio, blit.Format());
        sheet.fill(Qt::black);
        sheet.setDevicePixelRatio(ratio);
        {
            QPainter p(&sheet);
            for (int x = 0; x < strip.width(); x += width())
                p.drawPixmap(x, 0, m_background);
            p.drawPixmap(lead, m_marquee.Y(), text);
        }
        blit.SetSheet(sheet);
        m_stripText = text.cacheKey();
        m_stripBackground = m_background.cacheKey();
        m_stripY = m_marquee.Y();
    }
    const int from = lead - m_marquee.X();
    if (!blit.HasSheet() || from < 0 || from + width() > strip.width())
        return false;
    blit.ShowPart(QRect(from * ratio, 0, width() * ratio, height() * ratio), at);
    return true;
}

// An exposure flushes Qt's copy of the window, where the box shows the frame
// Qt painted last: the current one goes back on top once that is done.
bool TMarqueeBox::eventFilter(QObject* watched, QEvent* e) {
    if (e->type() == QEvent::Expose && m_tickedPastQt && m_blit.PutsInto(watched))
        QMetaObject::invokeMethod(
            this, [this] { m_tickedPastQt = PutFrame(); }, Qt::QueuedConnection);
    return QWidget::eventFilter(watched, e);
}

void TMarqueeBox::paintEvent(QPaintEvent*) {
    if (m_capturing)
        return;
    QPainter p(this);
    p.setClipRect(rect());
    Compose(p, devicePixelRatioF());
}

void TMarqueeBox::Compose(QPainter& p, qreal ratio) {
    if (!m_background.isNull())
        p.drawPixmap(0, 0, m_background);
    // The colour is looked up only when the picture is made again (new text,
    // skin or palette), not on every tick.
    const QColor colour = m_picture.isNull()
                              ? TSkin::Current().Colour(QStringLiteral("DisplayText"),
                                                        palette().color(QPalette::WindowText))
                              : m_pictureColour;
    p.drawPixmap(m_marquee.X(), m_marquee.Y(), TextPicture(colour, ratio));
}

void TMarqueeBox::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    m_marquee.SetBox(width(), height());
    InvalidateBackground();
}

void TMarqueeBox::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    if (m_background.isNull())
        InvalidateBackground();
}

void TMarqueeBox::moveEvent(QMoveEvent* e) {
    QWidget::moveEvent(e);
    InvalidateBackground();
}

void TMarqueeBox::mousePressEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton)
        Q_EMIT clicked();
}

void TMarqueeBox::changeEvent(QEvent* e) {
    QWidget::changeEvent(e);
    if (e->type() == QEvent::FontChange || e->type() == QEvent::StyleChange)
        Measure();
    if (e->type() == QEvent::StyleChange || e->type() == QEvent::PaletteChange ||
        e->type() == QEvent::ParentChange)
        InvalidateBackground();
}
