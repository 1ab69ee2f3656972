// Tracker modules through libopenmpt.
//
// Flag mapping (the module flags of kaudio.h onto libopenmpt's controls):
//   MUSIC_SURROUND / SURROUND2  stereo separation 150 % / 200 % (wider field)
//   MUSIC_PT1MOD                Amiga resampler emulation (A500 filter), the
//                               sound of ProTracker on the real machine
//   MUSIC_FT2MOD                no Amiga emulation, 8-tap interpolation: the
//                               clean PC-tracker sound; libopenmpt has no
//                               separate FT2 playback quirks for .mod files
//   MUSIC_RAMP / RAMPS          volume ramping on (libopenmpt's default
//                               strength) / short "sensitive" ramps; neither
//                               flag turns ramping off
//   MUSIC_PRESCAN               the length is always computed at load time
//   MUSIC_STOPBACK              play once and stop at the end of the song,
//                               which libopenmpt detects as the first jump back
//                               into rows already played; without the flag the
//                               song still plays once (an endless channel would
//                               never let the player advance)
//   SAMPLE_MONO                 one channel instead of two
#include "audio/ext/factories.h"
#include "audio/ext/file_bytes.h"
#include "audio/kaudio.h"

#include <libopenmpt/libopenmpt.hpp>

#include <cmath>
#include <sstream>

namespace ka {
namespace {

constexpr int kDefaultRate = 44100;

class ModuleDecoder final : public Decoder {
public:
    ModuleDecoder(std::unique_ptr<openmpt::module> mod, int rate, int channels)
        : mod_(std::move(mod)), rate_(rate), channels_(channels) {
        const double seconds = mod_->get_duration_seconds();
        length_ = std::isfinite(seconds) && seconds > 0 ? std::llround(seconds * rate_) : 0;
    }

    StreamFormat format() const override { return {rate_, channels_}; }
    int64_t lengthFrames() const override { return length_; }
    uint32_t channelType() const override { return CTYPE_MUSIC; }

    long read(float* out, long frames) override {
        if (!out || frames <= 0)
            return 0;
        try {
            const size_t n =
                channels_ == 1
                    ? mod_->read(rate_, static_cast<size_t>(frames), out)
                    : mod_->read_interleaved_stereo(rate_, static_cast<size_t>(frames), out);
            return static_cast<long>(n);
        } catch (const std::exception&) {
            return -1;
        }
    }

    bool seek(int64_t frame) override {
        if (frame < 0)
            return false;
        try {
            mod_->set_position_seconds(static_cast<double>(frame) / rate_);
            return true;
        } catch (const std::exception&) {
            return false;
        }
    }

    bool tags(uint32_t kind, std::vector<std::string>* out) const override {
        if (!out)
            return false;
        try {
            if (kind == TAG_MUSIC_NAME)
                return one(mod_->get_metadata("title"), out);
            if (kind == TAG_MUSIC_MESSAGE) {
                const std::string message = mod_->get_metadata("message_raw");
                return !message.empty() && one(message, out);
            }
            if (kind >= TAG_MUSIC_INST && kind < TAG_MUSIC_SAMPLE)
                return nth(mod_->get_instrument_names(), kind - TAG_MUSIC_INST, out);
            if (kind >= TAG_MUSIC_SAMPLE && kind < TAG_MUSIC_SAMPLE + 0x100)
                return nth(mod_->get_sample_names(), kind - TAG_MUSIC_SAMPLE, out);
        } catch (const std::exception&) {
        }
        return false;
    }

private:
    static bool one(const std::string& text, std::vector<std::string>* out) {
        out->assign(1, text);
        return true;
    }
    static bool nth(const std::vector<std::string>& names, uint32_t n,
                    std::vector<std::string>* out) {
        if (n >= names.size())
            return false;
        return one(names[n], out);
    }

    std::unique_ptr<openmpt::module> mod_;
    int rate_;
    int channels_;
    int64_t length_ = 0;
};

void applyFlags(openmpt::module& mod, uint32_t flags) {
    int separation = 100;
    if (flags & MUSIC_SURROUND)
        separation = 150;
    if (flags & MUSIC_SURROUND2)
        separation = 200;
    mod.set_render_param(openmpt::module::RENDER_STEREOSEPARATION_PERCENT, separation);

    if (flags & MUSIC_RAMPS)
        mod.set_render_param(openmpt::module::RENDER_VOLUMERAMPING_STRENGTH, 1);
    else
        mod.set_render_param(openmpt::module::RENDER_VOLUMERAMPING_STRENGTH, -1);

    // Controls a given libopenmpt build may lack are skipped.
    auto guarded = [](auto&& set) {
        try {
            set();
        } catch (const std::exception&) {
        }
    };
    if (flags & MUSIC_PT1MOD) {
        guarded([&] { mod.ctl_set_boolean("render.resampler.emulate_amiga", true); });
        guarded([&] { mod.ctl_set_text("render.resampler.emulate_amiga_type", "a500"); });
    } else if (flags & MUSIC_FT2MOD) {
        guarded([&] { mod.ctl_set_boolean("render.resampler.emulate_amiga", false); });
        mod.set_render_param(openmpt::module::RENDER_INTERPOLATIONFILTER_LENGTH, 8);
    }
    mod.set_repeat_count(0);
    guarded([&] { mod.ctl_set_text("play.at_end", "stop"); });
    // No dither noise in the 16-bit samples: the same module always decodes
    // to the same samples (a converted file can be checked against its source).
    guarded([&] { mod.ctl_set_integer("dither", 0); });
}

} // namespace

std::unique_ptr<Decoder> OpenModuleDecoder(const std::string& path, uint32_t flags, int freq,
                                           int* error) {
    auto fail = [error](int code) {
        if (error)
            *error = code;
        return nullptr;
    };
    std::vector<char> bytes;
    if (!ReadWholeFile(path, &bytes))
        return fail(ERROR_FILEOPEN);
    if (bytes.empty())
        return fail(ERROR_FILEFORM);
    const int probe = openmpt::probe_file_header(
        openmpt::probe_file_header_flags_default2,
        reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), bytes.size());
    if (probe == openmpt::probe_file_header_result_failure)
        return fail(ERROR_FILEFORM);
    const int rate = freq >= 8000 && freq <= 192000 ? freq : kDefaultRate;
    try {
        std::ostringstream log; // libopenmpt's warnings stay out of stderr
        auto mod = std::make_unique<openmpt::module>(bytes, log);
        if (mod->get_duration_seconds() <= 0)
            return fail(ERROR_FILEFORM);
        applyFlags(*mod, flags);
        const int channels = (flags & SAMPLE_MONO) ? 1 : 2;
        if (error)
            *error = ERROR_OK;
        return std::make_unique<ModuleDecoder>(std::move(mod), rate, channels);
    } catch (const std::exception&) {
        return fail(ERROR_FILEFORM);
    }
}

} // namespace ka
