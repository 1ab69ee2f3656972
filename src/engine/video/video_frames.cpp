/*
 * Hands decoded pictures from player threads to a display thread through kBuffers RGB32 buffers
 * guarded by one mutex. The player takes a buffer with LockBuffer, writes into it and makes it the
 * newest with Publish. The display borrows the newest through WithNewest, which marks it lent so
 * that LockBuffer skips it. Notify calls the listener at most once until Acknowledge or
 * SetListener clears the pending flag, so a burst of publishes becomes a single wake-up.
 */
#include "engine/video/video_frames.h"

#include <cmath>

QRect FitPicture(QSize area, QSize displaySize, bool keepAspect) {
    if (!keepAspect || displaySize.isEmpty())
        return QRect(QPoint(0, 0), area);
    // For example, an area of 800x600 and a display size of 720x400 give 800x444, placed at (0,
    // 78). A false keepAspect or an empty display size fills the whole area.
    const QSize fitted = displaySize.scaled(area, Qt::KeepAspectRatio);
    return QRect(QPoint((area.width() - fitted.width()) / 2, (area.height() - fitted.height()) / 2),
                 fitted);
}

void TVideoFrames::SetDisplayAspect(double displayAspect) {
    {
        std::lock_guard lock(m_mutex);
        // A missing or absurd ratio (bad streams carry any numbers) means square pixels.
        m_displayAspect = displayAspect >= 0.1 && displayAspect <= 10 ? displayAspect : 0;
    }
    Notify();
}

void TVideoFrames::Configure(int width, int height, double displayAspect) {
    {
        std::lock_guard lock(m_mutex);
        m_width = std::max(width, 0);
        m_height = std::max(height, 0);
        m_displayAspect = displayAspect >= 0.1 && displayAspect <= 10 ? displayAspect : 0;
        // Clearing m_locked makes Publish reject a buffer that was locked before the change.
        m_newest = -1;
        m_locked = -1;
        for (int i = 0; i < kBuffers; ++i)
            if (i != m_lent) // the lent buffer is replaced when it comes back
                m_buffers[size_t(i)].assign(size_t(m_width) * size_t(m_height) * 4, 0);
    }
    Notify();
}

void* TVideoFrames::LockBuffer(int* index) {
    std::lock_guard lock(m_mutex);
    // Each buffer holds width * height * 4 bytes, computed in size_t. A zero dimension gives an
    // empty buffer.
    const size_t bytes = size_t(m_width) * size_t(m_height) * 4;
    for (int i = 0; i < kBuffers; ++i) {
        // With four buffers and at most two skipped, a buffer is always found. The first free
        // index is taken, so a buffer that was locked but never published can be handed out again.
        if (i == m_newest || i == m_lent)
            continue;
        std::vector<uchar>& b = m_buffers[size_t(i)];
        if (b.size() != bytes)
            b.assign(bytes, 0);
        m_locked = i;
        *index = i;
        // A size mismatch, such as a lent buffer left over from before Configure, is corrected
        // here. With a zero size the index is still given, but the pointer is null.
        return b.empty() ? nullptr : b.data();
    }
    *index = -1;
    return nullptr;
}

void TVideoFrames::Publish(int index) {
    {
        std::lock_guard lock(m_mutex);
        // Only the most recently locked buffer is accepted. A stale index after Configure or Clear
        // is dropped without notifying.
        if (index < 0 || index >= kBuffers || index != m_locked)
            return;
        m_locked = -1;
        m_newest = index;
    }
    m_published.fetch_add(1);
    Notify();
}

void TVideoFrames::Clear() {
    {
        std::lock_guard lock(m_mutex);
        m_newest = -1;
        m_locked = -1;
    }
    Notify();
}

void TVideoFrames::SetListener(std::function<void()> listener) {
    std::lock_guard lock(m_listenerMutex);
    m_listener = std::move(listener);
    m_notifyPending.store(false);
}

void TVideoFrames::Notify() {
    // exchange returns the earlier flag, so a notify while one is pending does nothing. With no
    // listener the flag is reset, so a listener set later is not blocked.
    if (m_notifyPending.exchange(true))
        return;
    std::lock_guard lock(m_listenerMutex);
    if (m_listener)
        m_listener();
    else
        m_notifyPending.store(false);
}

void TVideoFrames::WithNewest(const std::function<void(const QImage&)>& fn) {
    int index;
    int w, h;
    {
        std::lock_guard lock(m_mutex);
        index = m_newest;
        w = m_width;
        h = m_height;
        const size_t bytes = size_t(w) * size_t(h) * 4;
        // A newest buffer whose size no longer matches the current dimensions, or a zero size,
        // counts as no picture.
        if (index < 0 || m_buffers[size_t(index)].size() != bytes || bytes == 0)
            index = -1;
        m_lent = index;
    }
    if (index < 0) {
        fn(QImage());
        return;
    }
    // The image wraps the buffer without copying and fn runs outside the lock, so the player can
    // fill other buffers meanwhile. fn must not keep the image, because the buffer is reused once
    // m_lent is cleared.
    const QImage picture(m_buffers[size_t(index)].data(), w, h, w * 4, QImage::Format_RGB32);
    fn(picture);
    std::lock_guard lock(m_mutex);
    m_lent = -1;
}

QSize TVideoFrames::PictureSize() const {
    std::lock_guard lock(m_mutex);
    return {m_width, m_height};
}

QSize TVideoFrames::DisplaySize() const {
    std::lock_guard lock(m_mutex);
    if (m_displayAspect <= 0)
        return {m_width, m_height};
    // For example, 720x480 at an aspect of 4/3 gives 640x480.
    return {int(std::lround(m_height * m_displayAspect)), m_height};
}

bool TVideoFrames::HasPicture() const {
    std::lock_guard lock(m_mutex);
    return m_newest >= 0;
}
