/*
 * Shows one drive as a draggable name label over a used-space gauge. SetDriveRoot stores the root
 * and calls Refresh, which reads QStorageInfo and fills both widgets. Refresh also runs on every
 * language change, so the label text is rebuilt. The event filter on the label turns a left press
 * into a copy drag of the root as a local file URL.
 */
#include "library/ui/device_drive_frame.h"

#include "app/language.h"
#include "library/devices/drive_volumes.h"

#include <QDrag>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QProgressBar>
#include <QStorageInfo>
#include <QUrl>
#include <QVBoxLayout>

TDeviceDrive::TDeviceDrive(QWidget* parent) : QFrame(parent) {
    setObjectName(QStringLiteral("DeviceDrive"));
    setFixedHeight(40);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 1, 2, 1);
    layout->setSpacing(1);
    m_name = new QLabel(SectionText("MediaLib", "Unknown Drive"), this);
    m_name->setObjectName(QStringLiteral("DeviceName"));
    m_name->setCursor(Qt::OpenHandCursor);
    m_name->installEventFilter(this);
    m_gauge = new QProgressBar(this);
    m_gauge->setObjectName(QStringLiteral("percentUsed"));
    m_gauge->setRange(0, 100);
    m_gauge->setFormat(QStringLiteral("%p%"));
    m_gauge->setFixedHeight(14);
    layout->addWidget(m_name);
    layout->addWidget(m_gauge);
    connect(&TLanguageEvents::Instance(), &TLanguageEvents::languageChanged, this,
            &TDeviceDrive::Refresh);
}

void TDeviceDrive::SetDriveRoot(const QString& root) {
    m_root = root;
    Refresh();
}

void TDeviceDrive::Refresh() {
    const QStorageInfo info(m_root);
    // A volume that is invalid or not ready is shown with zero sizes instead of having its values
    // read.
    const bool ok = info.isValid() && info.isReady();
    const int64_t total = ok ? info.bytesTotal() : 0;
    const int64_t free = ok ? info.bytesAvailable() : 0;
    // Negative sizes are clamped to 0 before the label is built.
    m_name->setText(DeviceLabelText(m_root, qMax<int64_t>(free, 0), qMax<int64_t>(total, 0)));
    m_name->setToolTip(m_name->text());
    m_gauge->setValue(UsedPercent(total, free));
}

bool TDeviceDrive::eventFilter(QObject* watched, QEvent* event) {
    // Dragging the label onto the library list (or the playlist) adds the device's content.
    if (watched == m_name && event->type() == QEvent::MouseButtonPress &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton && !m_root.isEmpty()) {
        auto* drag = new QDrag(this);
        auto* mime = new QMimeData;
        mime->setUrls({QUrl::fromLocalFile(m_root)});
        drag->setMimeData(mime);
        drag->exec(Qt::CopyAction);
        // Returning true consumes the press, so the label gets no normal mouse handling after the
        // drag.
        return true;
    }
    return QFrame::eventFilter(watched, event);
}
