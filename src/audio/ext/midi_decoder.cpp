// MIDI files rendered by FluidSynth. The file is parsed here first (length
// from our own tempo map, structure checked), so opening is cheap; the synth
// and the SoundFont are loaded on the first read or seek. FluidSynth's player
// runs on the sample clock, so rendering is exactly as fast as we pull. The
// stream is exactly lengthFrames() long: the render is cut there.
#include "audio/ext/factories.h"
#include "audio/ext/file_bytes.h"
#include "audio/ext/midi_file.h"
#include "audio/kaudio.h"

#include <fluidsynth.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <mutex>

namespace ka {
namespace {

constexpr const char* kSystemSoundFont = "/usr/share/sounds/sf2/default-GM.sf2";
constexpr double kSynthGain = 0.4;
constexpr int kPrimeFrames = 64; // FluidSynth's block: the player's first tick

void silenceFluidLog() {
    static std::once_flag once;
    std::call_once(once, [] {
        for (int level = FLUID_PANIC; level <= FLUID_DBG; ++level)
            fluid_set_log_function(level, nullptr, nullptr);
    });
}

class MidiDecoder final : public Decoder {
public:
    MidiDecoder(MidiFile file, std::string soundFont, int rate)
        : file_(std::move(file)), soundFont_(std::move(soundFont)), rate_(rate) {
        length_ = std::llround(file_.seconds() * rate_);
    }
    ~MidiDecoder() override { release(); }

    StreamFormat format() const override { return {rate_, 2}; }
    int64_t lengthFrames() const override { return length_; }
    uint32_t channelType() const override { return CTYPE_STREAM_MIDI; }

    long read(float* out, long frames) override {
        if (!out || frames <= 0)
            return 0;
        if (!synth_ && !start(0))
            return -1;
        const long n = static_cast<long>(std::min<int64_t>(frames, length_ - position_));
        if (n <= 0)
            return 0;
        if (fluid_synth_write_float(synth_, n, out, 0, 2, out, 1, 2) != FLUID_OK)
            return -1;
        position_ += n;
        return n;
    }

    bool seek(int64_t frame) override {
        if (frame < 0 || frame > length_)
            return false;
        release();
        if (!start(file_.tickAt(static_cast<double>(frame) / rate_)))
            return false;
        position_ = frame;
        return true;
    }

private:
    bool start(int64_t tick) {
        settings_ = new_fluid_settings();
        if (!settings_)
            return false;
        fluid_settings_setnum(settings_, "synth.sample-rate", rate_);
        fluid_settings_setnum(settings_, "synth.gain", kSynthGain);
        fluid_settings_setstr(settings_, "player.timing-source", "sample");
        fluid_settings_setint(settings_, "synth.lock-memory", 0);
        synth_ = new_fluid_synth(settings_);
        if (!synth_ || fluid_synth_sfload(synth_, soundFont_.c_str(), 1) == FLUID_FAILED) {
            release();
            return false;
        }
        player_ = new_fluid_player(synth_);
        if (!player_ ||
            fluid_player_add_mem(player_, file_.smf().data(), file_.smf().size()) != FLUID_OK ||
            fluid_player_play(player_) != FLUID_OK) {
            release();
            return false;
        }
        if (tick <= 0)
            return true;
        // The player loads its file on its first tick, and refuses a seek
        // before that; one silent block gets it there. Events before the
        // target are then replayed without their notes.
        int16_t scratch[kPrimeFrames * 2];
        fluid_synth_write_s16(synth_, kPrimeFrames, scratch, 0, 2, scratch, 1, 2);
        return fluid_player_seek(player_, static_cast<int>(std::min<int64_t>(tick, INT32_MAX))) ==
               FLUID_OK;
    }

    void release() {
        if (player_) {
            fluid_player_stop(player_);
            delete_fluid_player(player_);
        }
        if (synth_)
            delete_fluid_synth(synth_);
        if (settings_)
            delete_fluid_settings(settings_);
        player_ = nullptr;
        synth_ = nullptr;
        settings_ = nullptr;
    }

    MidiFile file_;
    std::string soundFont_;
    int rate_;
    int64_t length_ = 0;
    int64_t position_ = 0;
    fluid_settings_t* settings_ = nullptr;
    fluid_synth_t* synth_ = nullptr;
    fluid_player_t* player_ = nullptr;
};

} // namespace

std::unique_ptr<Decoder> OpenMidiDecoder(const std::string& path, const std::string& soundFont,
                                         int freq, int* error) {
    auto fail = [error](int code) {
        if (error)
            *error = code;
        return nullptr;
    };
    silenceFluidLog();
    std::vector<char> bytes;
    if (!ReadWholeFile(path, &bytes))
        return fail(ERROR_FILEOPEN);
    MidiFile file;
    if (!file.parse(bytes) || file.seconds() <= 0)
        return fail(ERROR_FILEFORM);
    // No usable SoundFont means silence: refuse rather than play nothing.
    const std::string font = soundFont.empty() ? kSystemSoundFont : soundFont;
    if (access(font.c_str(), R_OK) != 0 || !fluid_is_soundfont(font.c_str()))
        return fail(ERROR_FILEOPEN);
    const int rate = freq >= 8000 && freq <= 192000 ? freq : 44100;
    if (error)
        *error = ERROR_OK;
    return std::make_unique<MidiDecoder>(std::move(file), font, rate);
}

} // namespace ka
