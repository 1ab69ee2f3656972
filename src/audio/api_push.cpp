// Push streams: a playable channel fed by the caller, for sound that another
// player decodes (a video's).
#include "audio/error_state.h"
#include "audio/kaudio.h"
#include "audio/library.h"
#include "audio/push_decoder.h"
#include "audio/push_stream.h"

#include <map>
#include <memory>
#include <mutex>

namespace ka {

namespace {

std::mutex g_mutex;
// Weak pointers, so this table never keeps a queue alive; the decoder and the interrupt callback
// of the channel own it.
std::map<Handle, std::weak_ptr<PushQueue>> g_queues;

// Yields null for an unknown handle or an expired queue; the returned shared pointer keeps the
// queue alive through the caller's put even if the channel is freed meanwhile.
std::shared_ptr<PushQueue> QueueOf(Handle h) {
    std::lock_guard lock(g_mutex);
    auto it = g_queues.find(h);
    return it != g_queues.end() ? it->second.lock() : nullptr;
}

} // namespace

Handle StreamCreatePush(int freq, int chans, uint32_t flags) {
    // For example, 44100 Hz with 2 channels passes, while 500 Hz or 0 channels fails with
    // ERROR_FORMAT and handle 0.
    if (freq < 1000 || freq > 768000 || chans < 1 || chans > 32)
        return Fail(ERROR_FORMAT, Handle(0));
    auto queue = std::make_shared<PushQueue>(chans);
    const Handle h = Library::instance().addChannel(
        std::make_unique<PushDecoder>(freq, chans, queue), flags & STREAM_AUTOFREE, "push", nullptr,
        false, [queue] { queue->interrupt(); }, true);
    if (h == 0)
        return 0;
    std::lock_guard lock(g_mutex);
    // Entries of freed channels are swept on each create, so the table does not grow with every
    // stream ever made.
    for (auto it = g_queues.begin(); it != g_queues.end();)
        it = it->second.expired() ? g_queues.erase(it) : std::next(it);
    g_queues[h] = queue;
    return h;
}

int64_t StreamPutData(Handle h, const float* frames, uint32_t count, bool end) {
    auto queue = QueueOf(h);
    if (!queue)
        return Fail(ERROR_HANDLE, int64_t(-1));
    int64_t queued = 0;
    if (frames && count > 0)
        queued = queue->put(frames, count);
    if (end)
        queue->end();
    // A negative count from put is reported as ERROR_ENDED and -1; a call with no frames and end
    // set only ends the queue.
    return queued < 0 ? Fail(ERROR_ENDED, int64_t(-1)) : queued;
}

} // namespace ka
