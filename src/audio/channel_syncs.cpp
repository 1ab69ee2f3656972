// Signals of a channel: end, position, metadata, stall and free, each posted
// to the dispatcher thread (never called on the thread that noticed it).
#include "audio/channel.h"

#include "audio/sync_dispatcher.h"

#include <algorithm>

namespace ka {

// ------------------------------------------------------------------ syncs

void Channel::addSync(uint32_t id, uint32_t type, uint64_t param, std::shared_ptr<SyncProc> proc) {
    {
        std::lock_guard lock(syncMutex_);
        SyncEntry s{id, type, param, std::move(proc)};
        // Position signals measure their param in bytes of 16-bit samples, which is frames × 2 ×
        // channels. A signal whose point is already behind the playhead is marked fired, so it
        // does not go off at once. For example, in stereo at frame 1000 the position is 4000
        // bytes, so a param of 3000 starts fired.
        if ((type & 0xFFFF) == SYNC_POS)
            s.fired = int64_t(param) < positionFrames() * 2 * format_.channels;
        syncs_.push_back(std::move(s));
    }
    if ((type & 0xFFFF) == SYNC_POS)
        wakeDecoder(); // it sleeps until the next position signal it knows of
}

// Erases only the first entry with this id; false when no entry has it.
bool Channel::removeSync(uint32_t id) {
    std::lock_guard lock(syncMutex_);
    auto it =
        std::find_if(syncs_.begin(), syncs_.end(), [&](const SyncEntry& s) { return s.id == id; });
    if (it == syncs_.end())
        return false;
    syncs_.erase(it);
    return true;
}

// Only the low 16 bits of an entry's type name its kind; higher bits such as SYNC_ONETIME are
// flags. Each match gets a copy of its shared_ptr in the posted task, so the callback stays alive
// even after its one-time entry is erased here.
void Channel::fireSyncs(uint32_t type, uint32_t data) {
    std::lock_guard lock(syncMutex_);
    for (auto it = syncs_.begin(); it != syncs_.end();) {
        if ((it->type & 0xFFFF) != type) {
            ++it;
            continue;
        }
        auto proc = it->proc;
        const uint32_t id = it->id;
        const Handle h = handle_;
        dispatcher_.post([proc, id, h, data] { (*proc)(id, h, data); });
        if ((it->type & SYNC_ONETIME) != 0)
            it = syncs_.erase(it);
        else
            ++it;
    }
}

// Each unfired position signal whose byte point the position has reached is posted once. The fired
// flag stops a repeating one from being posted again on later checks.
void Channel::checkPositionSyncs(int64_t posFrames) {
    const int64_t bytes = posFrames * 2 * format_.channels;
    std::lock_guard lock(syncMutex_);
    for (auto it = syncs_.begin(); it != syncs_.end();) {
        if ((it->type & 0xFFFF) != SYNC_POS || it->fired || bytes < int64_t(it->param)) {
            ++it;
            continue;
        }
        it->fired = true;
        auto proc = it->proc;
        const uint32_t id = it->id;
        const Handle h = handle_;
        dispatcher_.post([proc, id, h] { (*proc)(id, h, 0); });
        if ((it->type & SYNC_ONETIME) != 0)
            it = syncs_.erase(it);
        else
            ++it;
    }
}

// Returns −1 when no position signal is pending. The decoding loop uses the result to shorten its
// sleep.
int64_t Channel::framesToNextPositionSync(int64_t posFrames) {
    const int64_t bytesPerFrame = 2 * int64_t(format_.channels);
    int64_t nearest = -1;
    std::lock_guard lock(syncMutex_);
    for (const SyncEntry& s : syncs_) {
        if ((s.type & 0xFFFF) != SYNC_POS || s.fired)
            continue;
        // Rounds the byte point up to a whole frame. In stereo (4 bytes per frame), a param of
        // 4001 gives frame 1001. A point already passed but not yet fired counts as 0 frames
        // ahead.
        const int64_t at = (int64_t(s.param) + bytesPerFrame - 1) / bytesPerFrame;
        const int64_t ahead = std::max<int64_t>(at - posFrames, 0);
        if (nearest < 0 || ahead < nearest)
            nearest = ahead;
    }
    return nearest;
}

} // namespace ka
