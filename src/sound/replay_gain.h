// ReplayGain on the playing channel: a volume factor from the file's gain and
// peak, set ahead of the equalizer. The peak keeps the factor from pushing the
// loudest sample past full scale; files without a gain get the pre-amp.
#pragma once

#include "audio/kaudio.h"
#include "tags/replay_gain_tags.h"

#include <atomic>
#include <memory>

namespace ks {

// Runs before every equalizer effect (see equalizer.h for the others).
constexpr int kReplayGainPriority = 50;

enum class TReplayGainMode { Off = 0, Track = 1, Album = 2, Shuffle = 3 };

struct TReplayGainSettings {
    TReplayGainMode mode = TReplayGainMode::Off;
    double preampDb = 0; // for files without a gain
};

struct TReplayGainChoice {
    double factor = 1;
    bool applies = false; // the file's own gain was used (auto-gain stays off)
};

// By shuffle: album gain while the list plays in order, track gain in shuffle.
TReplayGainChoice ChooseReplayGain(const TReplayGainValues& values,
                                   const TReplayGainSettings& settings, bool shuffle);

// The factor stage of one channel (nothing is attached for a factor of 1). A
// second attach to the same channel replaces the first; a stage left on
// another channel goes with that channel.
class TReplayGainStage {
public:
    void attach(ka::Handle channel, const TReplayGainChoice& choice);
    double factor() const { return m_factor ? m_factor->load() : 1.0; }

private:
    ka::Handle m_channel = 0;
    ka::HDSP m_dsp = 0;
    std::shared_ptr<std::atomic<float>> m_factor;
};

} // namespace ks
