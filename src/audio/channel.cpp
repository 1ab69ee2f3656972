// A channel's life, control, position, attributes and effect chain.
#include "audio/channel.h"

#include "audio/error_state.h"
#include "audio/media_access.h"
#include "audio/mixer.h"
#include "audio/sync_dispatcher.h"

#include <algorithm>
#include <cmath>

namespace ka {

namespace {
constexpr long kChunk = 2048;     // frames decoded per step
constexpr size_t kHistory = 8192; // frames kept for data and level calls
constexpr int kMaxChannels = 32;
// The converter may make up to this many frames of one input frame.
constexpr size_t kMaxExpansion = 9;
} // namespace

Channel::Channel(Handle handle, std::unique_ptr<Decoder> decoder, uint32_t flags,
                 std::string filename, Mixer& mixer, SyncDispatcher& dispatcher)
    : handle_(handle), decoder_(std::move(decoder)), flags_(flags), filename_(std::move(filename)),
      mixer_(mixer), dispatcher_(dispatcher) {
    format_ = decoder_->format();
    format_.channels = std::clamp(format_.channels, 1, kMaxChannels);
    ctype_ = decoder_->channelType();
    length_.store(decoder_->lengthFrames());
    decoder_->onMetadata = [this] { fireSyncs(SYNC_META, 0); };
    const size_t chans = size_t(format_.channels);
    if (!isDecodingChannel()) {
        const size_t ringFrames =
            std::max<size_t>(size_t(mixer_.rate()) * 2, 16384) + size_t(kChunk) * kMaxExpansion;
        ring_ = std::make_unique<SampleRing>(ringFrames * chans);
        resampler_ = std::make_unique<Resampler>(format_.channels);
        mixScratch_.assign(size_t(Mixer::kMaxBlock) * chans, 0.f);
        historyFrames_ = kHistory;
        const size_t words = (kHistory * chans + 1) / 2;
        history_ = std::make_unique<std::atomic<uint64_t>[]>(words);
        for (size_t i = 0; i < words; ++i)
            history_[i].store(0, std::memory_order_relaxed); // two +0.f
    }
}

Channel::~Channel() {
    shutdown();
}

void Channel::start(std::function<void(Handle)> autoFree, std::function<uint32_t()> bufferMs) {
    autoFree_ = std::move(autoFree);
    bufferMs_ = std::move(bufferMs);
    if (!isDecodingChannel())
        thread_ = std::thread([this] { decodeLoop(); });
}

void Channel::setSource(std::shared_ptr<Channel> source, bool freeWithThis) {
    source_ = std::move(source);
    freeSource_ = freeWithThis;
}

bool Channel::claimAsSource() {
    return !claimed_.exchange(true);
}

void Channel::shutdown() {
    if (dead_.exchange(true))
        return;
    quit_.store(true);
    wakeDecoder();
    if (interrupt_)
        interrupt_();
    // Our decoding thread may be waiting inside the source's network read.
    if (source_ && freeSource_ && source_->interrupt_)
        source_->interrupt_();
    if (thread_.joinable())
        thread_.join();
    state_.store(Stopped);
    mixer_.remove(this); // cancels a hand-over it is part of
    fireSyncs(SYNC_FREE, 0);
}

// ------------------------------------------------------------------ control

bool Channel::play(bool restart) {
    if (isDecodingChannel())
        return Fail(ERROR_DECODE, false);
    // The decoder lock is only needed to go back to the start: a plain play
    // must not wait for a decode step that may be waiting on the network.
    const bool ended = endFired_.load() || (eof_.load() && ring_->readable() == 0);
    if (restart || ended) {
        std::lock_guard lock(decoderMutex_);
        blocked_.store(true);
        mixer_.waitIdle();
        const bool ok = seekLocked(0);
        blocked_.store(false);
        if (!ok && restart && length_.load() >= 0)
            return Fail(ERROR_POSITION, false);
    }
    endFired_.store(false);
    started_.store(true);
    state_.store(Playing);
    if (!mixer_.add(this)) {
        state_.store(Stopped);
        return Fail(ERROR_NOCHAN, false);
    }
    wakeDecoder();
    return true;
}

bool Channel::pause() {
    if (isDecodingChannel())
        return Fail(ERROR_DECODE, false);
    const int st = state_.load();
    if (st == Paused)
        return Fail(ERROR_ALREADY, false);
    if (st != Playing)
        return Fail(ERROR_NOTAVAIL, false);
    state_.store(Paused);
    mixer_.remove(this); // a paused channel keeps nothing awake
    return true;
}

bool Channel::stop() {
    if (isDecodingChannel())
        return Fail(ERROR_DECODE, false);
    state_.store(Stopped);
    mixer_.remove(this);
    return true;
}

bool Channel::cueAfter(Channel& current) {
    if (isDecodingChannel() || current.isDecodingChannel())
        return Fail(ERROR_DECODE, false);
    const int st = state_.load();
    if (st == Playing || st == Paused)
        return Fail(ERROR_ALREADY, false);
    endFired_.store(false);
    started_.store(true); // decodes ahead from now on
    state_.store(Cued);
    if (!mixer_.add(this)) {
        state_.store(Stopped);
        return Fail(ERROR_NOCHAN, false);
    }
    mixer_.cue(&current, this);
    wakeDecoder();
    return true;
}

void Channel::outputLost(int code) {
    state_.store(Stopped);
    fireSyncs(SYNC_DEV_FAIL, uint32_t(code));
}

uint32_t Channel::activity() const {
    if (isDecodingChannel())
        return endFired_.load() ? ACTIVE_STOPPED : ACTIVE_PLAYING;
    switch (state_.load()) {
    case Playing:
        return (ring_->readable() == 0 && !eof_.load()) ? ACTIVE_STALLED : ACTIVE_PLAYING;
    case Paused:
    case Cued:
        return ACTIVE_PAUSED;
    default:
        return ACTIVE_STOPPED;
    }
}

// ------------------------------------------------------------------ position

double Channel::sourcePerRingFrame() const {
    return ratio_.load(std::memory_order_relaxed) *
           (source_ ? speed_.load(std::memory_order_relaxed) : 1.0);
}

// What the listener hears now, in the channel's frames: what the decoder gave
// (for a tempo stream: what its source gave, less what SoundTouch holds),
// less what waits in the ring and the converter, less what the output device
// still holds while playing.
int64_t Channel::positionFrames() const {
    const double decoded =
        source_ ? double(source_->decodedPositionFrames()) - decoder_->heldSourceFrames()
                : double(seekBase_.load() + produced_.load());
    if (isDecodingChannel())
        return std::max(int64_t(std::llround(decoded)), seekBase_.load());
    double unheard = double(ring_->readable() / size_t(format_.channels)) + converterHeld_.load();
    if (state_.load() == Playing)
        unheard += double(mixer_.latency());
    const int64_t at = int64_t(std::llround(decoded - unheard * sourcePerRingFrame()));
    return std::max(at, seekBase_.load());
}

bool Channel::seekLocked(int64_t frame) {
    NoteMediaAccess(MediaAccess::Seek);
    if (!decoder_->seek(frame))
        return false;
    if (ring_)
        ring_->reset();
    if (resampler_)
        resampler_->reset();
    resampled_.clear();
    converterHeld_.store(0);
    seekBase_.store(frame);
    produced_.store(0);
    eof_.store(false);
    allQueued_.store(false);
    endFired_.store(false);
    endAtRendered_.store(0);
    {
        std::lock_guard lock(chainMutex_);
        for (auto& e : chain_)
            if (e.effect)
                e.effect->reset();
    }
    const int64_t bytes = frame * 2 * format_.channels;
    std::lock_guard lock(syncMutex_);
    for (auto& s : syncs_)
        if (s.type == SYNC_POS)
            s.fired = int64_t(s.param) < bytes;
    return true;
}

bool Channel::setPositionFrames(int64_t frame) {
    const int64_t len = length_.load();
    if (len < 0) // a live stream: nothing to seek in, and no wait for its reads
        return Fail(ERROR_NOTAVAIL, false);
    if (frame < 0 || frame > len)
        return Fail(ERROR_POSITION, false);
    std::lock_guard lock(decoderMutex_);
    blocked_.store(true);
    mixer_.waitIdle();
    const bool ok = seekLocked(frame);
    blocked_.store(false);
    if (!ok)
        return Fail(ERROR_POSITION, false);
    wakeDecoder();
    return true;
}

int64_t Channel::filePosition(uint32_t mode) {
    if (source_)
        return source_->filePosition(mode);
    if (lockFreeQueries_)
        return decoder_->filePosition(mode);
    std::lock_guard lock(decoderMutex_);
    return decoder_->filePosition(mode);
}

// ------------------------------------------------------------------ attributes

bool Channel::setAttribute(uint32_t attrib, float value) {
    if (!std::isfinite(value))
        return Fail(ERROR_ILLPARAM, false);
    switch (attrib) {
    case ATTRIB_VOL:
        volume_.store(std::clamp(value, 0.f, 1.f));
        return true;
    case ATTRIB_PAN:
        pan_.store(std::clamp(value, -1.f, 1.f));
        return true;
    case ATTRIB_FREQ:
    case ATTRIB_TEMPO_FREQ: {
        // The rate the file plays at (speed and pitch together): the input
        // rate of the converter on the decoding thread.
        if (attrib == ATTRIB_TEMPO_FREQ && ctype_ != CTYPE_STREAM_TEMPO && !source_)
            return Fail(ERROR_ILLTYPE, false);
        const float native = float(format_.rate);
        float f = value <= 0 ? 0.f : std::clamp(value, 100.f, 768000.f);
        if (native > 0 && f > 0)
            f = std::clamp(f, native * 0.125f, native * 8.f);
        freq_.store(f);
        refillAfterParameterChange(); // heard within a device buffer
        wakeDecoder();
        return true;
    }
    case ATTRIB_TEMPO:
    case ATTRIB_TEMPO_PITCH: {
        if (ctype_ != CTYPE_STREAM_TEMPO && !source_)
            return Fail(ERROR_ILLTYPE, false);
        {
            std::lock_guard lock(attribMutex_);
            pendingAttribs_[attrib] = value;
            decoderAttribs_[attrib] = value;
            const auto tempo = decoderAttribs_.find(ATTRIB_TEMPO);
            const double speed = tempo != decoderAttribs_.end()
                                     ? 1.0 + std::clamp(tempo->second, -95.f, 5000.f) / 100.0
                                     : 1.0;
            speed_.store(std::clamp(speed, 0.01, 100.0));
        }
        refillAfterParameterChange(); // heard within a device buffer
        return true;
    }
    default:
        return Fail(ERROR_ILLTYPE, false);
    }
}

bool Channel::getAttribute(uint32_t attrib, float* value) const {
    if (value == nullptr)
        return Fail(ERROR_ILLPARAM, false);
    switch (attrib) {
    case ATTRIB_VOL:
        *value = volume_.load();
        return true;
    case ATTRIB_PAN:
        *value = pan_.load();
        return true;
    case ATTRIB_FREQ:
    case ATTRIB_TEMPO_FREQ: {
        if (attrib == ATTRIB_TEMPO_FREQ && ctype_ != CTYPE_STREAM_TEMPO && !source_)
            return Fail(ERROR_ILLTYPE, false);
        const float f = freq_.load();
        *value = f > 0 ? f : float(format_.rate);
        return true;
    }
    case ATTRIB_TEMPO:
    case ATTRIB_TEMPO_PITCH: {
        if (ctype_ != CTYPE_STREAM_TEMPO && !source_)
            return Fail(ERROR_ILLTYPE, false);
        std::lock_guard lock(attribMutex_);
        auto it = decoderAttribs_.find(attrib);
        *value = it != decoderAttribs_.end() ? it->second : 0.f;
        return true;
    }
    default:
        return Fail(ERROR_ILLTYPE, false);
    }
}

// ------------------------------------------------------------------ chain

void Channel::addEffect(uint32_t id, std::shared_ptr<Effect> effect, int priority) {
    {
        std::lock_guard lock(chainMutex_);
        ChainEntry e{id, priority, std::move(effect), nullptr};
        auto at = std::find_if(chain_.begin(), chain_.end(),
                               [&](const ChainEntry& x) { return x.priority < priority; });
        chain_.insert(at, std::move(e));
    }
    refillAfterChainChange();
}

void Channel::addDsp(uint32_t id, std::shared_ptr<DspProc> proc, int priority) {
    {
        std::lock_guard lock(chainMutex_);
        ChainEntry e{id, priority, nullptr, std::move(proc)};
        auto at = std::find_if(chain_.begin(), chain_.end(),
                               [&](const ChainEntry& x) { return x.priority < priority; });
        chain_.insert(at, std::move(e));
    }
    refillAfterChainChange();
}

// Asks the decoding thread to re-decode what is not yet heard (it alone runs
// effects and DSP procedures). Before the first play nothing is buffered.
void Channel::refillAfterChainChange() {
    if (isDecodingChannel() || !started_.load())
        return;
    resetWanted_.store(true);
    refillWanted_.store(true);
    wakeDecoder();
}

// Many calls in a row (a dragged slider) set the same flag: the decoding
// thread refills once for all of them.
void Channel::refillAfterParameterChange() {
    if (isDecodingChannel() || !started_.load())
        return;
    refillWanted_.store(true);
    wakeDecoder();
}

bool Channel::removeChainEntry(uint32_t id) {
    std::shared_ptr<Effect> keep; // destroyed after the lock is released
    std::shared_ptr<DspProc> keepDsp;
    {
        std::lock_guard lock(chainMutex_);
        auto it = std::find_if(chain_.begin(), chain_.end(),
                               [&](const ChainEntry& x) { return x.id == id; });
        if (it == chain_.end())
            return false;
        keep = it->effect;
        keepDsp = it->dsp;
        chain_.erase(it);
    }
    refillAfterChainChange();
    return true;
}

std::shared_ptr<Effect> Channel::effect(uint32_t id) {
    std::lock_guard lock(chainMutex_);
    for (const auto& e : chain_)
        if (e.id == id)
            return e.effect;
    return nullptr;
}

} // namespace ka
