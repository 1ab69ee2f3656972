/*
 * Feeds libVLC's decoded audio into a push stream of the program's audio library. The static
 * callbacks recover the TVideoSound from libVLC's opaque pointer and forward to members. Setup
 * opens a stream in the negotiated format, Play converts each block to float and aligns it with
 * the block's time, Flush replaces the stream, and PauseCb and ResumeCb stop and restart the
 * channel. When a listener is set, each new stream is held silent until Release. m_mutex
 * serialises these callbacks with Release and teardown.
 */
#include "engine/video/video_sound.h"

#include <vlc/vlc.h>

#include <algorithm>
#include <cstring>

namespace {
constexpr int64_t kToleranceUs = 60000; // off by more than this: re-align
constexpr int64_t kMaxLeadUs = 3000000; // never put more silence than this in front
} // namespace

TVideoSound::~TVideoSound() {
    Close();
}

void TVideoSound::Attach(libvlc_media_player_t* player) {
    libvlc_audio_set_callbacks(player, &TVideoSound::Play, &TVideoSound::PauseCb,
                               &TVideoSound::ResumeCb, &TVideoSound::Flush, &TVideoSound::Drain,
                               this);
    libvlc_audio_set_format_callbacks(player, &TVideoSound::Setup, &TVideoSound::Cleanup);
}

int TVideoSound::Setup(void** opaque, char* format, unsigned* rate, unsigned* channels) {
    auto* self = static_cast<TVideoSound*>(*opaque);
    // The four characters carry no terminator. S16N means signed 16-bit native-endian samples,
    // which PlayBlock reads as int16_t.
    std::memcpy(format, "S16N", 4);            // libVLC 3's callback output takes no float
    *channels = std::clamp(*channels, 1u, 2u); // libVLC folds surround down
    *rate = std::clamp(*rate, 8000u, 192000u);
    // The rate and channel count written back through the pointers are the format libVLC delivers
    // from then on.
    self->Open(int(*rate), int(*channels));

    // A non-zero return refuses the format, so no sound comes through these callbacks when no
    // stream could be made.
    return self->Stream() ? 0 : -1;
}

void TVideoSound::Cleanup(void* opaque) {
    static_cast<TVideoSound*>(opaque)->FreeStream();
}

void TVideoSound::Play(void* opaque, const void* samples, unsigned count, int64_t pts) {
    static_cast<TVideoSound*>(opaque)->PlayBlock(static_cast<const int16_t*>(samples), count, pts);
}

void TVideoSound::PauseCb(void* opaque, int64_t) {
    auto* self = static_cast<TVideoSound*>(opaque);
    std::lock_guard lock(self->m_mutex);
    self->m_paused = true;
    ka::ChannelPause(self->m_stream.load());
}

void TVideoSound::ResumeCb(void* opaque, int64_t) {
    auto* self = static_cast<TVideoSound*>(opaque);
    std::lock_guard lock(self->m_mutex);
    self->m_paused = false;
    // The clock has moved on during the pause, so the next block re-aligns whatever its offset.
    self->m_synced = false;
    // A stream that is still held waits for Release, or for PlayBlock's one-second limit, before
    // it plays.
    if (!self->m_held)
        ka::ChannelPlay(self->m_stream.load(), false);
}

void TVideoSound::Release(ka::Handle stream) {
    std::lock_guard lock(m_mutex);
    // Zero, a stream replaced since, or one already released is ignored, so a late Release for an
    // old stream cannot start the new one.
    if (stream == 0 || stream != m_stream.load() || !m_held)
        return;
    m_held = false;
    // A release during a pause only clears the hold, and ResumeCb starts the channel later.
    if (!m_paused)
        ka::ChannelPlay(stream, false);
}

// A seek: what is queued belongs to the old place, so a fresh stream takes over.
void TVideoSound::Flush(void* opaque, int64_t) {
    auto* self = static_cast<TVideoSound*>(opaque);
    // Rate and channels are read before FreeStream because Open needs them. A flush before any
    // Setup, or after Close, has rate 0 and opens nothing.
    const int rate = self->m_rate, channels = self->m_channels;
    self->FreeStream();
    if (rate > 0)
        self->Open(rate, channels);
}

void TVideoSound::Drain(void*) {}

void TVideoSound::Open(int rate, int channels) {
    // FreeStream takes the mutex itself, so it runs before the lock is taken here.
    FreeStream();
    ka::Handle h;
    {
        std::lock_guard lock(m_mutex);
        h = ka::StreamCreatePush(rate, channels, 0);
        m_rate = rate;
        m_channels = channels;
        // m_pushed restarts with each stream, because PlayBlock subtracts this stream's played
        // position from it.
        m_pushed = 0;
        m_synced = false;
        if (!h)
            return;
        ka::ChannelSetAttribute(h, ka::ATTRIB_VOL, m_volume.load());
        ka::ChannelSetAttribute(h, ka::ATTRIB_PAN, m_pan.load());
        // Not played yet: the listener has the effects put on it first.
        m_held = bool(m_listener);
        m_heldFrames = 0;
        if (!m_held && !m_paused)
            ka::ChannelPlay(h, false);
        m_stream.store(h);
    }
    // The listener is called outside the lock, and only when a stream was created, since a failed
    // create returns above.
    if (m_listener)
        m_listener(h);
}

void TVideoSound::FreeStream() {
    std::lock_guard lock(m_mutex);
    // exchange clears m_stream before the free, so Stream(), SetVolume and SetPan see zero from
    // then on.
    const ka::Handle h = m_stream.exchange(0);
    if (h)
        ka::StreamFree(h);
}

void TVideoSound::Close() {
    FreeStream();
    std::lock_guard lock(m_mutex);
    // A zero rate makes PlayBlock ignore blocks and Flush open nothing until Setup runs again.
    m_rate = m_channels = 0;
    m_paused = false;
}

void TVideoSound::PlayBlock(const int16_t* samples, unsigned count, int64_t pts) {
    std::lock_guard lock(m_mutex);
    const ka::Handle h = m_stream.load();
    if (!h || count == 0 || m_rate <= 0)
        return;
    if (m_held) {
        // Dropped rather than queued, so the sound starts in step with the
        // picture once released. Should the release never come, a second
        // of silence is the most this waits.
        m_heldFrames += count;
        // m_heldFrames counts frames, so m_rate frames make one second. For example, at 48000 Hz
        // with 1024-frame blocks, 46 blocks are dropped and the 47th is the first one played.
        if (m_heldFrames < m_rate)
            return;
        m_held = false;
        if (!m_paused)
            ka::ChannelPlay(h, false);
    }
    // When would the first frame of this block be heard if queued now?
    const int64_t position = ka::ChannelGetPosition(h);
    // The stream's position is divided by 2 * channels to count frames heard. pending is what was
    // pushed but not yet heard, never below zero.
    const int64_t heard = position > 0 ? position / (2 * m_channels) : 0;
    const int64_t pending = std::max<int64_t>(m_pushed - heard, 0);
    // For example, 4800 frames pending at 48000 Hz is 100000 microseconds, so the block would be
    // heard 0.1 s after libvlc_clock().
    const int64_t heardAt = libvlc_clock() + pending * 1000000 / m_rate;
    const int64_t off = pts - heardAt; // > 0: early, < 0: late
    unsigned skip = 0;
    // Alignment runs on a stream's first block and after a resume, and otherwise only when the
    // offset goes beyond plus or minus 60 ms. Within that tolerance the block is queued as it is.
    if (!m_synced || off > kToleranceUs || off < -kToleranceUs) {
        m_synced = true;
        if (off > 0) {
            // Early blocks get silence in front, capped at 3 s. For example, 100 ms early at 48000
            // Hz gives 4800 frames of silence, and m_silence holds frames * channels zeros.
            const int64_t frames = std::min(off, kMaxLeadUs) * m_rate / 1000000;
            m_silence.assign(size_t(frames) * size_t(m_channels), 0.f);
            if (frames > 0 && ka::StreamPutData(h, m_silence.data(), uint32_t(frames)) >= 0)
                m_pushed += frames;
        } else {
            // Late blocks lose frames from their start, at most the whole block. For example, 10
            // ms late at 44100 Hz skips 441 frames.
            skip = unsigned(std::min<int64_t>(-off * m_rate / 1000000, count));
        }
    }
    // A block that is entirely late is dropped, and the next block re-aligns if it is still more
    // than 60 ms late.
    if (skip >= count)
        return;
    m_block.resize(size_t(count - skip) * size_t(m_channels));
    const int16_t* from = samples + size_t(skip) * size_t(m_channels);
    for (size_t i = 0; i < m_block.size(); ++i)
        m_block[i] = float(from[i]) / 32768.f;
    // m_pushed grows only when the put succeeds, so a failed put does not shift the later timing.
    if (ka::StreamPutData(h, m_block.data(), count - skip) >= 0)
        m_pushed += count - skip;
}

void TVideoSound::SetVolume(float volume) {
    // The clamped value is stored first so that Open applies it to a stream made later. With no
    // stream, the attribute call is passed handle 0.
    m_volume.store(std::clamp(volume, 0.f, 1.f));
    ka::ChannelSetAttribute(m_stream.load(), ka::ATTRIB_VOL, m_volume.load());
}

void TVideoSound::SetPan(float pan) {
    m_pan.store(std::clamp(pan, -1.f, 1.f));
    ka::ChannelSetAttribute(m_stream.load(), ka::ATTRIB_PAN, m_pan.load());
}
