// The decoding side of a channel: the decoder through the effect chain and
// the converter into the ring, the prompt refill after a chain or attribute
// change, and the end of playback. Runs on the channel's decoding thread
// (playable channels) or the caller's thread (pull() of a decoding channel).
#include "audio/channel.h"

#include "audio/cpu_meter.h"
#include "audio/media_access.h"
#include "audio/mixer.h"
#include "audio/sync_dispatcher.h"

#include <pthread.h>

#include <algorithm>
#include <chrono>
#include <cmath>

namespace ka {

namespace {
constexpr long kChunk = 2048;        // frames decoded per step
constexpr int kMaxSleepMs = 50;      // a cued channel, and the wait for the end
constexpr int kLongestSleepMs = 500; // a full ring: woken for anything sooner
} // namespace

void Channel::applyPendingLocked() {
    std::map<uint32_t, float> pending;
    {
        std::lock_guard lock(attribMutex_);
        pending.swap(pendingAttribs_);
    }
    if (pending.empty())
        return;
    for (const auto& [attrib, value] : pending)
        decoder_->setAttribute(attrib, value);
    length_.store(decoder_->lengthFrames());
}

// Decodes up to `frames` frames and runs the chain on them in place. Nothing
// is clipped: full-scale overs pass on to the volume and the output stage.
long Channel::decodeChunkLocked(float* out, long frames) {
    applyPendingLocked();
    NoteMediaAccess(MediaAccess::Read);
    long n = decoder_->read(out, frames);
    if (n <= 0)
        return 0;
    n = std::min(n, frames);
    std::lock_guard lock(chainMutex_);
    const uint32_t chans = uint32_t(format_.channels);
    for (const ChainEntry& e : chain_) {
        if (e.effect)
            e.effect->process(out, uint32_t(n), chans, uint32_t(format_.rate));
        else if (e.dsp)
            (*e.dsp)(e.id, handle_, out, uint32_t(n), chans, uint32_t(format_.rate));
    }
    return n;
}

long Channel::pullLocked(float* out, long frames) {
    long done = 0;
    while (done < frames && !quit_.load()) {
        const long want = std::min(kChunk, frames - done);
        const long n = decodeChunkLocked(out + size_t(done) * size_t(format_.channels), want);
        if (n <= 0)
            break;
        done += n;
    }
    produced_.fetch_add(done);
    return done;
}

long Channel::pull(float* out, long frames) {
    if (dead_.load() || frames <= 0)
        return 0;
    long n;
    {
        std::lock_guard lock(decoderMutex_);
        CpuMeter::Scope scope;
        n = pullLocked(out, frames);
        if (n < frames && !endFired_.exchange(true)) {
            eof_.store(true);
            fireSyncs(SYNC_END, 0);
        }
    }
    checkPositionSyncs(positionFrames());
    return n;
}

// The converter follows the rate attribute and the device rate.
void Channel::updateResamplerLocked() {
    const float f = freq_.load();
    const double native = double(format_.rate);
    const double in = f > 0 ? double(f) : native;
    resampler_->setRates(in, double(mixer_.rate()), native);
    ratio_.store(resampler_->ratio());
}

// Puts converted frames into the ring; what does not fit waits in resampled_.
void Channel::writeRing(const float* frames, size_t count) {
    if (count > 0)
        resampled_.insert(resampled_.end(), frames, frames + count);
    if (resampled_.empty())
        return;
    const size_t chans = size_t(format_.channels);
    const size_t room = (ring_->writable() / chans) * chans;
    const size_t n = std::min(room, resampled_.size());
    ring_->write(resampled_.data(), n);
    resampled_.erase(resampled_.begin(), resampled_.begin() + long(n));
}

int Channel::decodeStepLocked(std::vector<float>& buf) {
    if (refillWanted_.exchange(false))
        refillLocked(resetWanted_.exchange(false));
    updateResamplerLocked();
    const size_t chans = size_t(format_.channels);
    const int outRate = int(mixer_.rate());
    if (!resampled_.empty())
        writeRing(nullptr, 0);
    const size_t fill = ring_->readable() / chans;
    const size_t ringFrames = ring_->capacity() / chans;
    size_t target = size_t(bufferMs_ ? bufferMs_() : 200) * size_t(outRate) / 1000;
    target = std::clamp<size_t>(target, size_t(kChunk), ringFrames / 2);
    if (started_.load() && !eof_.load() && fill < target && resampled_.empty()) {
        CpuMeter::Scope scope;
        std::vector<float>& out = converted_;
        out.clear();
        const long n = pullLocked(buf.data(), kChunk);
        if (n > 0) {
            resampler_->process(buf.data(), size_t(n), out);
        } else {
            eof_.store(true);
            resampler_->process(nullptr, 0, out); // what the filter still holds
        }
        converterHeld_.store(resampler_->delayFrames());
        writeRing(out.data(), out.size());
        return 0; // more may be wanted at once
    }
    if (state_.load() == Cued)
        return kMaxSleepMs; // the output starts it without a word: look again
    if (state_.load() != Playing)
        return -1; // paused or stopped: nothing to do until woken
    const int64_t position = positionFrames();
    checkPositionSyncs(position);
    // Stall signal: 0 when the output runs dry mid-stream, 1 when it resumes.
    const bool dry = ring_->readable() == 0 && !eof_.load();
    if (dry != stalled_) {
        stalled_ = dry;
        fireSyncs(SYNC_STALL, dry ? 0 : 1);
    }
    if (eof_.load() && ring_->readable() == 0 && resampled_.empty() && !endFired_.load()) {
        // The end is signalled once the device has played the last frames.
        const uint64_t rendered = mixer_.rendered();
        uint64_t endAt = endAtRendered_.load();
        if (endAt == 0) {
            endAt = rendered + mixer_.latency() + 1;
            endAtRendered_.store(endAt);
        }
        if (rendered >= endAt) {
            finishPlayback();
            return -1;
        }
        return std::clamp(int((endAt - rendered) * 1000 / uint64_t(outRate)) + 1, 1, kMaxSleepMs);
    }
    if (eof_.load() || fill >= target) {
        // Sleep until the ring has drained to half its target (at the end,
        // with nothing left to put in: until it is empty), or until the next
        // position signal is due; a new signal, a command or a change wakes
        // the thread sooner.
        const int64_t drainTo = eof_.load() && resampled_.empty() ? 0 : int64_t(target / 2);
        int64_t ms = (int64_t(fill) - drainTo) * 1000 / outRate;
        const int64_t toSync = framesToNextPositionSync(position);
        if (toSync >= 0)
            ms = std::min(ms, int64_t(double(toSync) / sourcePerRingFrame() * 1000 / outRate) + 1);
        return int(std::clamp<int64_t>(ms, 2, kLongestSleepMs));
    }
    return 2;
}

void Channel::decodeLoop() {
    pthread_setname_np(pthread_self(), "ka-decode"); // per-thread CPU figures name it
    std::vector<float> buf(size_t(kChunk) * size_t(format_.channels));
    while (!quit_.load()) {
        int sleepMs;
        {
            std::unique_lock lock(decoderMutex_);
            if (quit_.load())
                break;
            sleepMs = decodeStepLocked(buf);
            allQueued_.store(eof_.load() && resampled_.empty(), std::memory_order_release);
        }
        if (sleepMs == 0)
            continue;
        std::unique_lock lock(wakeMutex_);
        const auto woken = [this] { return quit_.load() || wakeRequested_; };
        if (sleepMs < 0)
            wake_.wait(lock, woken);
        else
            wake_.wait_for(lock, std::chrono::milliseconds(sleepMs), woken);
        wakeRequested_ = false;
    }
}

// The ring holds processed audio up to the decode-ahead length. After the
// chain or a tempo attribute changed, everything past a short lead (about
// one device buffer) is decoded again from the frame the lead ends at, so
// the change is heard at once and the output keeps playing meanwhile. This
// works for plain and tempo streams alike (the tempo stream seeks its
// source). A live stream cannot go back: there the change follows the
// decode-ahead. A new or removed chain entry restarts the effects' state; a
// parameter change keeps it (filter memory, a reverb tail), as resetting
// would click.
void Channel::refillLocked(bool resetEffects) {
    if (length_.load() < 0 || endFired_.load())
        return;
    const size_t chans = size_t(format_.channels);
    const int64_t lead = kChunk / 2;
    const int64_t buffered = int64_t(ring_->readable() / chans);
    if (buffered <= lead)
        return;
    const uint64_t readBefore = ring_->readCount();
    const double spr = sourcePerRingFrame();
    const double decoded =
        source_ ? double(source_->decodedPositionFrames()) - decoder_->heldSourceFrames()
                : double(seekBase_.load() + produced_.load());
    const double atRead = decoded - (double(buffered) + converterHeld_.load()) * spr;
    const int64_t from = std::max<int64_t>(0, std::llround(atRead + double(lead) * spr));
    NoteMediaAccess(MediaAccess::Seek);
    if (!decoder_->seek(from))
        return;
    allQueued_.store(false); // the end is decoded again
    seekBase_.store(from);
    produced_.store(0);
    updateResamplerLocked(); // a new rate applies from here on
    resampler_->reset();
    resampled_.clear();
    if (resetEffects) {
        std::lock_guard lock(chainMutex_);
        for (auto& e : chain_)
            if (e.effect)
                e.effect->reset();
    }
    std::vector<float> buf(size_t(kChunk) * chans);
    std::vector<float> out;
    const long n = std::max(0L, pullLocked(buf.data(), kChunk));
    if (n > 0)
        resampler_->process(buf.data(), size_t(n), out);
    converterHeld_.store(resampler_->delayFrames());
    eof_.store(n == 0);
    blocked_.store(true);
    mixer_.waitIdle();
    const int64_t taken = int64_t((ring_->readCount() - readBefore) / chans);
    const int64_t fresh = int64_t(out.size() / chans);
    if (taken <= lead) {
        ring_->keepFirst(size_t(lead - taken) * chans);
        writeRing(out.data(), out.size());
    } else {
        // The output went past the lead meanwhile: skip what it passed.
        const int64_t skip = std::min(taken - lead, fresh);
        ring_->keepFirst(0);
        writeRing(out.data() + size_t(skip) * chans, size_t(fresh - skip) * chans);
    }
    blocked_.store(false);
}

void Channel::wakeDecoder() {
    {
        std::lock_guard lock(wakeMutex_);
        wakeRequested_ = true;
    }
    wake_.notify_all();
}

void Channel::finishPlayback() {
    endFired_.store(true);
    state_.store(Stopped);
    mixer_.remove(this);
    fireSyncs(SYNC_END, 0);
    if ((flags_ & STREAM_AUTOFREE) != 0 && autoFree_) {
        auto freeIt = autoFree_;
        const Handle h = handle_;
        dispatcher_.post([freeIt, h] { freeIt(h); });
    }
}

} // namespace ka
