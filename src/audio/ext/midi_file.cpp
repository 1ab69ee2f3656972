/*
 * Reads a Standard MIDI File, bare or inside a RIFF RMID wrapper, and validates every chunk and
 * event. parse copies the bare SMF bytes into smf_ and checks the header. It then hands each MTrk
 * chunk to parseTrack, which appends tempo events and raises endTick_, and finally sorts the tempo
 * map by tick. secondsAt and tickAt walk that sorted map, or use a fixed SMPTE rate, so they
 * assume parse has run.
 */
#include "audio/ext/midi_file.h"

#include <algorithm>
#include <cstring>

namespace ka {
namespace {

constexpr uint32_t kDefaultTempo = 500000; // 120 beats per minute
constexpr int kMaxTracks = 65535;

uint32_t be32(const uint8_t* p) {
    return (uint32_t(p[0]) << 24) | (p[1] << 16) | (p[2] << 8) | p[3];
}
uint16_t be16(const uint8_t* p) {
    return uint16_t((p[0] << 8) | p[1]);
}
uint32_t le32(const uint8_t* p) {
    return (uint32_t(p[3]) << 24) | (p[2] << 16) | (p[1] << 8) | p[0];
}

// Variable-length quantity of at most four bytes.
bool readVlq(const uint8_t*& p, const uint8_t* end, uint32_t* value) {
    uint32_t v = 0;
    // Each byte adds seven bits, most significant first, and a set top bit means another follows;
    // 0x81 0x00 gives 128. A fourth byte still flagged, or running out of data, fails, so values
    // cap at 28 bits.
    for (int i = 0; i < 4; ++i) {
        if (p >= end)
            return false;
        const uint8_t b = *p++;
        v = (v << 7) | (b & 0x7f);
        if (!(b & 0x80)) {
            *value = v;
            return true;
        }
    }
    return false;
}

// Finds the "data" chunk of a RIFF RMID file.
bool unwrapRmid(const std::vector<char>& bytes, size_t* offset, size_t* size) {
    const auto* p = reinterpret_cast<const uint8_t*>(bytes.data());
    if (bytes.size() < 12 || std::memcmp(p, "RIFF", 4) || std::memcmp(p + 8, "RMID", 4))
        return false;
    size_t pos = 12;
    while (pos + 8 <= bytes.size()) {
        const uint32_t len = le32(p + pos + 4);
        if (!std::memcmp(p + pos, "data", 4)) {
            if (len > bytes.size() - pos - 8)
                return false;
            *offset = pos + 8;
            *size = len;
            return true;
        }
        pos += 8 + static_cast<size_t>(len) + (len & 1);
    }
    return false;
}

} // namespace

bool MidiFile::parse(const std::vector<char>& bytes) {
    size_t offset = 0, size = bytes.size();
    // Only data starting with RIFF is unwrapped; anything else is taken whole, and a RIFF file
    // without an RMID data chunk fails.
    if (size >= 4 && !std::memcmp(bytes.data(), "RIFF", 4) && !unwrapRmid(bytes, &offset, &size))
        return false;
    smf_.assign(bytes.begin() + offset, bytes.begin() + offset + size);
    tempos_.clear();
    endTick_ = 0;
    smpteTicksPerSecond_ = 0;

    const auto* p = reinterpret_cast<const uint8_t*>(smf_.data());
    const size_t n = smf_.size();
    if (n < 14 || std::memcmp(p, "MThd", 4))
        return false;
    const uint32_t headerLen = be32(p + 4);
    if (headerLen < 6 || headerLen > n - 8)
        return false;
    const uint16_t format = be16(p + 8);
    const int tracks = be16(p + 10);
    division_ = be16(p + 12);
    if (format > 2 || tracks < 1 || tracks > kMaxTracks)
        return false;
    if (division_ & 0x8000) {
        // With the top bit set, the high byte is a negative frame rate and the low byte is ticks
        // per frame: 0xE728 gives 25 fps × 40 = 1000 ticks per second. A rate of 29 is taken as
        // 29.97.
        const int fps = -static_cast<int8_t>(division_ >> 8);
        const int perFrame = division_ & 0xff;
        if (fps <= 0 || perFrame == 0)
            return false;
        smpteTicksPerSecond_ = (fps == 29 ? 29.97 : fps) * perFrame;
    } else if (division_ == 0) {
        return false;
    }

    size_t pos = 8 + headerLen;
    int found = 0;
    while (found < tracks) {
        if (pos + 8 > n)
            return false; // a promised track is missing: truncated
        const uint32_t len = be32(p + pos + 4);
        // A chunk whose length runs past the buffer fails before its bytes are used; chunks with
        // other ids are skipped and do not count towards tracks.
        if (len > n - pos - 8)
            return false;
        if (!std::memcmp(p + pos, "MTrk", 4)) {
            if (!parseTrack(p + pos + 8, len))
                return false;
            ++found;
        }
        pos += 8 + static_cast<size_t>(len);
    }
    // Tempo events arrive track by track, so sorting merges them into one map; being stable,
    // events at one tick keep file order and the last one applies afterwards.
    std::stable_sort(tempos_.begin(), tempos_.end(),
                     [](const Tempo& a, const Tempo& b) { return a.tick < b.tick; });
    return true;
}

bool MidiFile::parseTrack(const uint8_t* p, size_t size) {
    const uint8_t* end = p + size;
    int64_t tick = 0;
    uint8_t running = 0;
    while (p < end) {
        uint32_t delta;
        if (!readVlq(p, end, &delta))
            return false;
        // Deltas accumulate into an absolute tick; every track starts at 0.
        tick += delta;
        if (p >= end)
            return false;
        uint8_t status = *p;
        // A byte without the top bit reuses the last channel status and stays in place as its
        // first data byte; meta and SysEx events leave that status unchanged.
        if (status & 0x80) {
            ++p;
        } else if (running) {
            status = running; // running status: the byte was data
        } else {
            return false;
        }
        if (status == 0xff) {
            if (p >= end)
                return false;
            const uint8_t type = *p++;
            uint32_t len;
            if (!readVlq(p, end, &len) || len > static_cast<size_t>(end - p))
                return false;
            if (type == 0x51 && len == 3) {
                const uint32_t us = (uint32_t(p[0]) << 16) | (p[1] << 8) | p[2];
                // A zero tempo is dropped, since tickAt divides by the tempo.
                if (us > 0)
                    tempos_.push_back({tick, us});
            }
            p += len;
            if (type == 0x2f)
                break; // end of track
        } else if (status == 0xf0 || status == 0xf7) {
            uint32_t len;
            if (!readVlq(p, end, &len) || len > static_cast<size_t>(end - p))
                return false;
            p += len;
        } else if (status >= 0x80 && status < 0xf0) {
            running = status;
            const int dataBytes = (status & 0xe0) == 0xc0 ? 1 : 2; // Cx, Dx take one
            if (end - p < dataBytes)
                return false;
            p += dataBytes;
        } else {
            return false; // system common / real-time bytes do not belong in a file
        }
    }
    // The song ends at the latest track end, including the delta before its end-of-track event.
    endTick_ = std::max(endTick_, tick);
    return true;
}

double MidiFile::secondsAt(int64_t tick) const {
    if (smpteTicksPerSecond_ > 0)
        return tick / smpteTicksPerSecond_;
    double seconds = 0;
    int64_t at = 0;
    uint32_t tempo = kDefaultTempo;
    for (const Tempo& t : tempos_) {
        if (t.tick >= tick)
            break;
        // Each finished segment adds ticks × µs-per-quarter / (10^6 × division) seconds; with
        // division 480 and a change to 250000 at tick 960, tick 1440 gives 1.0 + 0.25 = 1.25 s.
        seconds += double(t.tick - at) * tempo / (1e6 * division_);
        at = t.tick;
        tempo = t.microsPerQuarter;
    }
    return seconds + double(tick - at) * tempo / (1e6 * division_);
}

int64_t MidiFile::tickAt(double seconds) const {
    if (seconds <= 0)
        return 0;
    if (smpteTicksPerSecond_ > 0)
        return static_cast<int64_t>(seconds * smpteTicksPerSecond_);
    double at = 0;
    int64_t tick = 0;
    uint32_t tempo = kDefaultTempo;
    for (const Tempo& t : tempos_) {
        const double span = double(t.tick - tick) * tempo / (1e6 * division_);
        // Stops in the segment holding the target, so the remainder is converted at that segment's
        // tempo and truncated; 1.25 s maps back to tick 1440 in the example above.
        if (at + span > seconds)
            break;
        at += span;
        tick = t.tick;
        tempo = t.microsPerQuarter;
    }
    return tick + static_cast<int64_t>((seconds - at) * 1e6 * division_ / tempo);
}

} // namespace ka
