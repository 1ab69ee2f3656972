#include "audio/channel.h"

#include "audio/cpu_meter.h"
#include "audio/error_state.h"
#include "audio/fft_analyzer.h"
#include "audio/mixer.h"
#include "audio/sync_dispatcher.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>

namespace ka {

namespace {

constexpr long kChunk = 2048;     // frames decoded per step
constexpr size_t kHistory = 8192; // frames kept for data and level calls
constexpr int kMaxChannels = 32;
constexpr float kInvFull = 1.f / 32768.f;
constexpr uint32_t kDataFloat = 0x40000000; // data wanted as floats (-1..1)

// Stereo fold-down before volume and pan: front pair as is, centre and the
// remaining channels spread at -3 dB, normalised so a full-scale mix fits.
inline void ToStereo(const float* in, int chans, float& l, float& r) {
    if (chans == 1) {
        l = r = in[0];
        return;
    }
    l = in[0];
    r = in[1];
    if (chans == 2)
        return;
    constexpr float kSide = 0.70710678f;
    float wl = 1.f, wr = 1.f;
    l += kSide * in[2];
    r += kSide * in[2];
    wl += kSide;
    wr += kSide;
    for (int k = 4; k < chans; ++k) { // 3 is the LFE of 5.1 / 7.1 layouts
        if ((k & 1) == 0) {
            l += kSide * in[k];
            wl += kSide;
        } else {
            r += kSide * in[k];
            wr += kSide;
        }
    }
    l /= wl;
    r /= wr;
}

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
    scratch16_.assign(size_t(kChunk) * chans, 0);
    scratchF_.assign(size_t(kChunk) * chans, 0.f);
    if (!isDecodingChannel()) {
        const size_t ringFrames = std::max<size_t>(size_t(format_.rate) * 2, 16384);
        ring_ = std::make_unique<SampleRing>(ringFrames * chans);
        mixScratch_.assign(size_t(Mixer::kMaxBlock) * chans, 0);
        historyFrames_ = kHistory;
        history_ = std::make_unique<std::atomic<int16_t>[]>(kHistory * chans);
        for (size_t i = 0; i < kHistory * chans; ++i)
            history_[i].store(0, std::memory_order_relaxed);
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
    mixer_.remove(this);
    fireSyncs(SYNC_FREE, 0);
}

// ------------------------------------------------------------------ decoding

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

long Channel::decodeChunkLocked(int16_t* out, long frames) {
    applyPendingLocked();
    long n = decoder_->read(out, frames);
    if (n <= 0)
        return 0;
    n = std::min(n, frames);
    std::lock_guard lock(chainMutex_);
    if (chain_.empty())
        return n;
    const uint32_t chans = uint32_t(format_.channels);
    const size_t count = size_t(n) * chans;
    float* f = scratchF_.data();
    for (size_t i = 0; i < count; ++i)
        f[i] = float(out[i]) * kInvFull;
    for (const ChainEntry& e : chain_) {
        if (e.effect)
            e.effect->process(f, uint32_t(n), chans, uint32_t(format_.rate));
        else if (e.dsp)
            (*e.dsp)(e.id, handle_, f, uint32_t(n), chans, uint32_t(format_.rate));
    }
    for (size_t i = 0; i < count; ++i) {
        const float v = std::clamp(f[i] * 32768.f, -32768.f, 32767.f);
        out[i] = int16_t(std::lrint(v));
    }
    return n;
}

long Channel::pullLocked(int16_t* out, long frames) {
    long done = 0;
    while (done < frames && !quit_.load()) {
        const long want = std::min(kChunk, frames - done);
        const long n = decodeChunkLocked(out + size_t(done) * size_t(format_.channels), want);
        if (n <= 0)
            break;
        done += n;
    }
    return done;
}

long Channel::pull(int16_t* out, long frames) {
    if (dead_.load() || frames <= 0)
        return 0;
    long n;
    {
        std::lock_guard lock(decoderMutex_);
        CpuMeter::Scope scope;
        n = pullLocked(out, frames);
        pulled_.fetch_add(n);
        if (n < frames && !endFired_.exchange(true)) {
            eof_.store(true);
            fireSyncs(SYNC_END, 0);
        }
    }
    checkPositionSyncs(positionFrames());
    return n;
}

void Channel::decodeLoop() {
    const size_t chans = size_t(format_.channels);
    std::vector<int16_t> buf(size_t(kChunk) * chans);
    const size_t ringFrames = ring_->capacity() / chans;
    while (!quit_.load()) {
        bool worked = false;
        {
            std::unique_lock lock(decoderMutex_);
            if (quit_.load())
                break;
            if (refillWanted_.exchange(false))
                refillLocked(resetWanted_.exchange(false));
            if (started_.load() && !eof_.load()) {
                const size_t fill = ring_->readable() / chans;
                size_t target = size_t(bufferMs_ ? bufferMs_() : 200) * size_t(format_.rate) / 1000;
                target = std::clamp<size_t>(target, size_t(kChunk), ringFrames - size_t(kChunk));
                if (fill < target) {
                    CpuMeter::Scope scope;
                    const long want =
                        long(std::min<size_t>(size_t(kChunk), ring_->writable() / chans));
                    const long n = pullLocked(buf.data(), want);
                    if (n > 0) {
                        ring_->write(buf.data(), size_t(n) * chans);
                        worked = true;
                    } else {
                        eof_.store(true);
                    }
                }
            }
            if (state_.load() == Playing) {
                checkPositionSyncs(positionFrames());
                // Stall signal: 0 when the output runs dry mid-stream, 1 when it resumes.
                const bool dry = ring_->readable() == 0 && !eof_.load();
                if (dry != stalled_) {
                    stalled_ = dry;
                    fireSyncs(SYNC_STALL, dry ? 0 : 1);
                }
                if (eof_.load() && ring_->readable() == 0 && !endFired_.load())
                    finishPlayback();
            }
        }
        if (!worked) {
            std::unique_lock lock(wakeMutex_);
            wake_.wait_for(lock, std::chrono::milliseconds(4),
                           [this] { return quit_.load() || wakeRequested_; });
            wakeRequested_ = false;
        }
    }
}

// The ring holds processed audio up to the decode-ahead length. After the
// chain changed, everything past a short lead (about one device buffer) is
// decoded again from the heard position, so the change is heard at once and
// the output keeps playing meanwhile. A live stream cannot go back: there the
// change follows the decode-ahead. A tempo stream's ring is not in its
// source's frames, so it is left alone too. A new or removed chain entry
// restarts the effects' state; a parameter change keeps it (filter memory,
// a reverb tail), as resetting would click.
void Channel::refillLocked(bool resetEffects) {
    if (length_.load() < 0 || source_ || endFired_.load())
        return;
    const size_t chans = size_t(format_.channels);
    const int64_t lead = kChunk / 2;
    if (int64_t(ring_->readable() / chans) <= lead)
        return;
    const int64_t from = positionFrames() + lead;
    if (!decoder_->seek(from))
        return;
    if (resetEffects) {
        std::lock_guard lock(chainMutex_);
        for (auto& e : chain_)
            if (e.effect)
                e.effect->reset();
    }
    std::vector<int16_t> buf(size_t(kChunk) * chans);
    const long n = std::max(0L, pullLocked(buf.data(), kChunk));
    eof_.store(n == 0);
    blocked_.store(true);
    mixer_.waitIdle();
    const int64_t heard = positionFrames();
    if (heard <= from) {
        ring_->keepFirst(size_t(from - heard) * chans);
        ring_->write(buf.data(), size_t(n) * chans);
    } else if (heard < from + n) {
        ring_->keepFirst(0);
        ring_->write(buf.data() + size_t(heard - from) * chans, size_t(from + n - heard) * chans);
    } else { // the output overtook the decoder: start again where it is
        seekLocked(heard);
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
    return true;
}

bool Channel::stop() {
    if (isDecodingChannel())
        return Fail(ERROR_DECODE, false);
    state_.store(Stopped);
    mixer_.remove(this);
    return true;
}

uint32_t Channel::activity() const {
    if (isDecodingChannel())
        return endFired_.load() ? ACTIVE_STOPPED : ACTIVE_PLAYING;
    switch (state_.load()) {
    case Playing:
        return (ring_->readable() == 0 && !eof_.load()) ? ACTIVE_STALLED : ACTIVE_PLAYING;
    case Paused:
        return ACTIVE_PAUSED;
    default:
        return ACTIVE_STOPPED;
    }
}

// ------------------------------------------------------------------ position

int64_t Channel::positionFrames() const {
    if (source_) {
        // A tempo stream counts in its source's frames, like its length and
        // seeks: what the source has given, less what still waits in the ring.
        const int64_t buffered = ring_ ? int64_t(ring_->readable() / size_t(format_.channels)) : 0;
        return std::max<int64_t>(0, source_->positionFrames() -
                                        int64_t(double(buffered) * speed_.load()));
    }
    return seekBase_.load() + (isDecodingChannel() ? pulled_.load() : consumed_.load());
}

bool Channel::seekLocked(int64_t frame) {
    if (!decoder_->seek(frame))
        return false;
    if (ring_)
        ring_->reset();
    seekBase_.store(frame);
    consumed_.store(0);
    pulled_.store(0);
    eof_.store(false);
    endFired_.store(false);
    loaded_ = 0;
    frac_ = 0;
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
        freq_.store(value <= 0 ? 0.f : std::clamp(value, 100.f, 768000.f));
        return true;
    case ATTRIB_TEMPO:
    case ATTRIB_TEMPO_PITCH:
    case ATTRIB_TEMPO_FREQ: {
        if (ctype_ != CTYPE_STREAM_TEMPO && !source_)
            return Fail(ERROR_ILLTYPE, false);
        std::lock_guard lock(attribMutex_);
        pendingAttribs_[attrib] = value;
        decoderAttribs_[attrib] = value;
        const auto tempo = decoderAttribs_.find(ATTRIB_TEMPO);
        const auto rate = decoderAttribs_.find(ATTRIB_TEMPO_FREQ);
        double speed = tempo != decoderAttribs_.end() ? 1.0 + tempo->second / 100.0 : 1.0;
        if (rate != decoderAttribs_.end() && rate->second > 0 && format_.rate > 0)
            speed *= rate->second / double(format_.rate);
        speed_.store(std::clamp(speed, 0.01, 100.0));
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
    case ATTRIB_FREQ: {
        const float f = freq_.load();
        *value = f > 0 ? f : float(format_.rate);
        return true;
    }
    case ATTRIB_TEMPO:
    case ATTRIB_TEMPO_PITCH:
    case ATTRIB_TEMPO_FREQ: {
        if (ctype_ != CTYPE_STREAM_TEMPO && !source_)
            return Fail(ERROR_ILLTYPE, false);
        std::lock_guard lock(attribMutex_);
        auto it = decoderAttribs_.find(attrib);
        if (it != decoderAttribs_.end())
            *value = it->second;
        else
            *value = attrib == ATTRIB_TEMPO_FREQ ? float(format_.rate) : 0.f;
        return true;
    }
    default:
        return Fail(ERROR_ILLTYPE, false);
    }
}

// ------------------------------------------------------------------ data

size_t Channel::latestFrames(int16_t* out, size_t frames) const {
    const size_t chans = size_t(format_.channels);
    const uint64_t written = historyWritten_.load(std::memory_order_acquire);
    const size_t have = size_t(std::min<uint64_t>(written, historyFrames_));
    const size_t take = std::min(have, frames);
    const size_t pad = frames - take;
    std::fill_n(out, pad * chans, int16_t(0));
    const uint64_t first = written - take;
    for (size_t f = 0; f < take; ++f) {
        const size_t at = size_t((first + f) % historyFrames_) * chans;
        for (size_t c = 0; c < chans; ++c)
            out[(pad + f) * chans + c] = history_[at + c].load(std::memory_order_relaxed);
    }
    return frames;
}

int32_t Channel::getData(void* buffer, uint32_t length) {
    const size_t chans = size_t(format_.channels);
    if (length == DATA_AVAILABLE)
        return ring_ ? int32_t(ring_->readable() * 2) : 0;
    if (buffer == nullptr)
        return Fail(ERROR_ILLPARAM, -1);
    if ((length & 0x80000000u) != 0) {
        const uint32_t sizeIndex = length & 0xF;
        if (sizeIndex > 4)
            return Fail(ERROR_ILLPARAM, -1);
        const size_t n = size_t(256) << sizeIndex;
        std::vector<int16_t> frames(n * chans, 0);
        if (isDecodingChannel())
            pull(frames.data(), long(n));
        else
            latestFrames(frames.data(), n);
        return ComputeFft(frames.data(), int(chans), n, length, static_cast<float*>(buffer));
    }
    const bool asFloat = (length & kDataFloat) != 0;
    const size_t sampleBytes = asFloat ? sizeof(float) : sizeof(int16_t);
    const size_t want = (length & 0x0FFFFFFFu) / (sampleBytes * chans);
    std::vector<int16_t> temp;
    int16_t* out = static_cast<int16_t*>(buffer);
    if (asFloat) {
        temp.resize(want * chans);
        out = temp.data();
    }
    size_t got = want;
    if (isDecodingChannel()) {
        const long n = pull(out, long(want));
        if (n <= 0 && endFired_.load())
            return Fail(ERROR_ENDED, -1);
        got = size_t(std::max(n, 0L));
    } else {
        latestFrames(out, want);
    }
    if (asFloat) {
        auto* f = static_cast<float*>(buffer);
        for (size_t i = 0; i < got * chans; ++i)
            f[i] = float(temp[i]) * kInvFull;
    }
    return int32_t(got * sampleBytes * chans);
}

uint32_t Channel::level() {
    const size_t chans = size_t(format_.channels);
    const size_t n = std::max(1, format_.rate / 50); // 20 ms
    std::vector<int16_t> frames(n * chans, 0);
    if (isDecodingChannel()) {
        if (pull(frames.data(), long(n)) <= 0)
            return 0;
    } else {
        if (state_.load() != Playing)
            return 0;
        latestFrames(frames.data(), n);
    }
    int left = 0, right = 0;
    for (size_t f = 0; f < n; ++f) {
        for (size_t c = 0; c < chans; ++c) {
            const int v = std::abs(int(frames[f * chans + c]));
            if (chans == 1 || (c & 1) == 0)
                left = std::max(left, v);
            if (chans == 1 || (c & 1) == 1)
                right = std::max(right, v);
        }
    }
    return uint32_t(std::min(left, 32768)) | (uint32_t(std::min(right, 32768)) << 16);
}

bool Channel::tags(uint32_t kind, std::vector<std::string>* out) {
    bool found;
    if (lockFreeQueries_) {
        found = decoder_->tags(kind, out);
    } else {
        std::lock_guard lock(decoderMutex_);
        found = decoder_->tags(kind, out);
    }
    if (!found && source_)
        return source_->tags(kind, out);
    return found;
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

// ------------------------------------------------------------------ syncs

void Channel::addSync(uint32_t id, uint32_t type, uint64_t param, std::shared_ptr<SyncProc> proc) {
    std::lock_guard lock(syncMutex_);
    SyncEntry s{id, type, param, std::move(proc)};
    if ((type & 0xFFFF) == SYNC_POS)
        s.fired = int64_t(param) < positionFrames() * 2 * format_.channels;
    syncs_.push_back(std::move(s));
}

bool Channel::removeSync(uint32_t id) {
    std::lock_guard lock(syncMutex_);
    auto it =
        std::find_if(syncs_.begin(), syncs_.end(), [&](const SyncEntry& s) { return s.id == id; });
    if (it == syncs_.end())
        return false;
    syncs_.erase(it);
    return true;
}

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

// ------------------------------------------------------------------ mixing

bool Channel::popFrame(float* frame) {
    const size_t chans = size_t(format_.channels);
    int16_t raw[kMaxChannels];
    if (ring_->readable() < chans || ring_->read(raw, chans) < chans)
        return false;
    historyAppend(raw);
    for (size_t c = 0; c < chans; ++c)
        frame[c] = float(raw[c]) * kInvFull;
    consumed_.fetch_add(1, std::memory_order_relaxed);
    return true;
}

void Channel::historyAppend(const int16_t* frame) {
    const size_t chans = size_t(format_.channels);
    const uint64_t w = historyWritten_.load(std::memory_order_relaxed);
    const size_t at = size_t(w % historyFrames_) * chans;
    for (size_t c = 0; c < chans; ++c)
        history_[at + c].store(frame[c], std::memory_order_relaxed);
    historyWritten_.store(w + 1, std::memory_order_release);
}

void Channel::mixInto(float* accum, uint32_t frames, uint32_t outRate) {
    if (state_.load() != Playing || blocked_.load())
        return;
    const int chans = format_.channels;
    const float vol = volume_.load(std::memory_order_relaxed);
    const float pan = pan_.load(std::memory_order_relaxed);
    const float gl = vol * std::min(1.f, 1.f - pan);
    const float gr = vol * std::min(1.f, 1.f + pan);
    const float f = freq_.load(std::memory_order_relaxed);
    const double step = double(f > 0 ? f : float(format_.rate)) / double(outRate);
    float l, r;
    if (step == 1.0 && loaded_ == 0) {
        const size_t got =
            ring_->read(mixScratch_.data(), size_t(frames) * size_t(chans)) / size_t(chans);
        float fr[kMaxChannels] = {};
        for (size_t i = 0; i < got; ++i) {
            const int16_t* raw = mixScratch_.data() + i * size_t(chans);
            historyAppend(raw);
            for (int c = 0; c < chans; ++c)
                fr[c] = float(raw[c]) * kInvFull;
            ToStereo(fr, chans, l, r);
            accum[2 * i] += l * gl;
            accum[2 * i + 1] += r * gr;
        }
        consumed_.fetch_add(int64_t(got), std::memory_order_relaxed);
        return;
    }
    // Linear interpolation between frameA_ (at the integer position) and frameB_.
    float fr[kMaxChannels] = {};
    for (uint32_t i = 0; i < frames; ++i) {
        while (loaded_ < 2 || frac_ >= 1.0) {
            if (loaded_ == 2) {
                std::copy_n(frameB_, chans, frameA_);
                loaded_ = 1;
                frac_ -= 1.0;
                continue;
            }
            if (!popFrame(loaded_ == 0 ? frameA_ : frameB_))
                return; // underrun: the rest of the block stays silent
            ++loaded_;
        }
        const float t = float(frac_);
        for (int c = 0; c < chans; ++c)
            fr[c] = frameA_[c] + (frameB_[c] - frameA_[c]) * t;
        ToStereo(fr, chans, l, r);
        accum[2 * i] += l * gl;
        accum[2 * i + 1] += r * gr;
        frac_ += step;
    }
}

} // namespace ka
