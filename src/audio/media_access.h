// A check for tests and diagnostics: every open, read and seek of media in
// the decoder layer reports itself here, so a test can see which thread did
// it (the GUI thread must never). Costs one atomic load when nobody listens.
#pragma once

#include <atomic>

namespace ka {

enum class MediaAccess { Open, Read, Seek };
using MediaAccessObserver = void (*)(MediaAccess);

inline std::atomic<MediaAccessObserver>& MediaAccessObserverSlot() {
    static std::atomic<MediaAccessObserver> slot{nullptr};
    return slot;
}

// nullptr stops observing.
inline void SetMediaAccessObserver(MediaAccessObserver observer) {
    MediaAccessObserverSlot().store(observer);
}

inline void NoteMediaAccess(MediaAccess what) {
    if (const MediaAccessObserver o = MediaAccessObserverSlot().load(std::memory_order_relaxed))
        o(what);
}

} // namespace ka
