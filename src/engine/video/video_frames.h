// The pictures of the playing video, handed from the video player's threads
// to the window that shows them. A few buffers rotate: the player writes
// into one that is neither the newest picture nor the one the window is
// drawing, so neither side waits for the other's work.
#pragma once

#include <QImage>
#include <QRect>
#include <QSize>

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

// Where a picture of displaySize goes in an area: kept in shape and centred
// (letter-boxed), or filling the area.
QRect FitPicture(QSize area, QSize displaySize, bool keepAspect);

class TVideoFrames {
public:
    // ---- player threads
    // New picture size (32-bit RGB) and the width : height it is shown at
    // (4:3 for a 720x480 DVD of 8:9 pixels; 0: square pixels); drops what
    // was shown.
    void Configure(int width, int height, double displayAspect = 0);
    // The display aspect, learnt after the pictures started.
    void SetDisplayAspect(double displayAspect);
    // A buffer to write the next picture into (nullptr when not configured).
    void* LockBuffer(int* index);
    // The picture written into buffer index is the newest.
    void Publish(int index);
    // No picture (the video ended or was cleared).
    void Clear();

    // ---- the showing window's thread
    // Called (on any thread, at most once until Acknowledge) when a new
    // picture or a clear is waiting; it should only post.
    void SetListener(std::function<void()> listener);
    void Acknowledge() { m_notifyPending.store(false); }
    // Lends the newest picture to fn (a null image when there is none); the
    // player does not write into it meanwhile.
    void WithNewest(const std::function<void(const QImage&)>& fn);
    QSize PictureSize() const;
    // The picture's size in square pixels: its height, and its width at the
    // display aspect.
    QSize DisplaySize() const;
    bool HasPicture() const;
    uint64_t PublishedCount() const { return m_published.load(); }

private:
    static constexpr int kBuffers = 4;
    void Notify();

    mutable std::mutex m_mutex;
    int m_width = 0, m_height = 0;
    double m_displayAspect = 0;
    std::array<std::vector<uchar>, kBuffers> m_buffers;
    int m_newest = -1;
    int m_lent = -1;
    int m_locked = -1;
    std::atomic<uint64_t> m_published{0};
    std::atomic<bool> m_notifyPending{false};
    std::mutex m_listenerMutex;
    std::function<void()> m_listener;
};
