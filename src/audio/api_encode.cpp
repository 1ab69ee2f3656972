// Encoding operations of kaudio.h. An encoder on an ordinary channel is fed
// by a DSP procedure of the lowest priority (so it gets the sound after every
// effect, as it is decoded or read); on a recording it is fed by the
// recording's pump thread.
#include "audio/encoder.h"
#include "audio/error_state.h"
#include "audio/kaudio.h"
#include "audio/library.h"
#include "audio/record_device.h"

#include <climits>
#include <map>
#include <mutex>

namespace ka {

namespace {

// Links one encoder id to the channel it listens to, the encoder, and the DSP procedure that feeds
// it.
struct Attached {
    Handle channel = 0;
    std::shared_ptr<Encoder> encoder;
    HDSP dsp = 0; // 0 on a recording
};

// Process-wide table of live encoders keyed by encoder id; every access takes the mutex.
class EncoderTable {
public:
    static EncoderTable& instance() {
        static EncoderTable t;
        return t;
    }
    void add(HENCODE id, Attached a) {
        std::lock_guard lock(mutex_);
        table_[id] = std::move(a);
    }
    // Takes the encoder id, or every encoder of a channel, out of the table.
    std::vector<std::pair<HENCODE, Attached>> take(uint32_t h) {
        std::lock_guard lock(mutex_);
        std::vector<std::pair<HENCODE, Attached>> out;
        for (auto it = table_.begin(); it != table_.end();) {
            // A handle matches either as the encoder id or as the channel the encoder listens to.
            if (it->first == h || it->second.channel == h) {
                // Entries are copied out and erased under the lock; the caller detaches them
                // afterwards, outside it.
                out.emplace_back(*it);
                it = table_.erase(it);
            } else {
                ++it;
            }
        }
        return out;
    }
    std::vector<std::shared_ptr<Encoder>> find(uint32_t h) const {
        std::lock_guard lock(mutex_);
        std::vector<std::shared_ptr<Encoder>> out;
        for (const auto& [id, a] : table_)
            if (id == h || a.channel == h)
                out.push_back(a.encoder);
        return out;
    }

private:
    mutable std::mutex mutex_;
    std::map<HENCODE, Attached> table_;
};

void Detach(Attached& a, HENCODE id) {
    if (a.dsp)
        ChannelRemoveDSP(a.channel, a.dsp); // no write is running once this returns
    else if (auto rec = FindRecording(a.channel))
        rec->removeSink(id);
    // The encoder is finished only after its feed has been removed.
    a.encoder->finish();
}

bool ChannelFormat(Handle h, EncodeFormat* f, bool* recording) {
    if (auto rec = FindRecording(h)) {
        f->rate = rec->rate();
        f->channels = rec->channels();
        *recording = true;
        return true;
    }
    ChannelInfo info;
    if (!ChannelGetInfo(h, &info))
        return false;
    f->rate = int(info.freq);
    f->channels = int(info.chans);
    *recording = false;
    return true;
}

HENCODE Attach(Handle h, bool recording, std::shared_ptr<Encoder> enc, uint32_t flags) {
    const HENCODE id = Library::instance().newId();
    Attached a;
    a.channel = h;
    a.encoder = enc;
    if (recording) {
        FindRecording(h)->addSink(id, enc);
    } else {
        a.dsp = ChannelSetDSP(
            h,
            [enc](HDSP, Handle, float* samples, uint32_t frames, uint32_t, uint32_t) {
                enc->write(samples, frames);
            },
            INT_MIN);
        // If the DSP can't be set, the encoder is finished at once and never enters the table.
        if (!a.dsp) {
            enc->finish();
            return Fail(ERROR_HANDLE, HENCODE(0));
        }
        if (flags & ENCODE_AUTOFREE)
            ChannelSetSync(h, SYNC_FREE, 0, [id](HSYNC, Handle, uint32_t) { EncodeStop(id); });
    }
    EncoderTable::instance().add(id, a);
    SetError(ERROR_OK);
    return id;
}

} // namespace

HENCODE EncodeStart(Handle h, const std::vector<std::string>& command, uint32_t flags) {
    EncodeFormat f;
    bool recording = false;
    if (!ChannelFormat(h, &f, &recording))
        return Fail(ERROR_HANDLE, HENCODE(0));
    if (command.empty() || command[0].empty())
        return Fail(ERROR_ILLPARAM, HENCODE(0));
    f.bits = EncodeBits(flags);
    // ENCODE_PCM writes a WAV file at command[0]; otherwise the whole command starts an external
    // program, and the third argument is true unless ENCODE_NOHEAD is set.
    std::unique_ptr<Encoder> enc = (flags & ENCODE_PCM)
                                       ? OpenWavFile(command[0], f)
                                       : StartExternal(command, f, (flags & ENCODE_NOHEAD) == 0);
    if (!enc)
        return Fail(ERROR_FILEOPEN, HENCODE(0));
    return Attach(h, recording, std::move(enc), flags);
}

HENCODE EncodeStartCodecFile(Handle h, const std::string& codec, uint32_t flags,
                             const std::string& path) {
    EncodeFormat f;
    bool recording = false;
    if (!ChannelFormat(h, &f, &recording))
        return Fail(ERROR_HANDLE, HENCODE(0));
    std::unique_ptr<Encoder> enc = OpenCodecWav(path, codec, f);
    if (!enc)
        return Fail(ERROR_FILEOPEN, HENCODE(0));
    return Attach(h, recording, std::move(enc), flags);
}

// h may be an encoder id or a channel; the result is 1 if any matching encoder is active. An
// unknown handle gives 0 with ERROR_OK, not an error.
uint32_t EncodeIsActive(uint32_t h) {
    for (const auto& enc : EncoderTable::instance().find(h))
        if (enc->active()) {
            SetError(ERROR_OK);
            return 1;
        }
    SetError(ERROR_OK);
    return 0;
}

// Stopping by a channel handle stops every encoder attached to that channel.
bool EncodeStop(uint32_t h) {
    auto taken = EncoderTable::instance().take(h);
    if (taken.empty())
        return Fail(ERROR_HANDLE, false);
    for (auto& [id, a] : taken)
        Detach(a, id);
    SetError(ERROR_OK);
    return true;
}

bool EncodeProgramFound(const std::string& program) {
    return ProgramOnPath(program);
}

} // namespace ka
