// Standard MIDI File reader: checks the structure (including the RIFF "RMID"
// wrapper of .rmi files) and builds the tempo map, so that a file's length is
// known before anything is rendered and positions convert both ways.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace ka {

class MidiFile {
public:
    // false when the bytes are not a complete SMF (junk, truncated chunks,
    // broken events).
    bool parse(const std::vector<char>& bytes);

    const std::vector<char>& smf() const { return smf_; } // the bare SMF bytes
    int64_t endTick() const { return endTick_; }
    double seconds() const { return secondsAt(endTick_); }
    double secondsAt(int64_t tick) const;
    int64_t tickAt(double seconds) const;

private:
    struct Tempo {
        int64_t tick;
        uint32_t microsPerQuarter;
    };
    bool parseTrack(const uint8_t* p, size_t size);

    std::vector<char> smf_;
    std::vector<Tempo> tempos_;
    int64_t endTick_ = 0;
    uint16_t division_ = 480;
    double smpteTicksPerSecond_ = 0; // > 0 when the division is SMPTE time
};

} // namespace ka
