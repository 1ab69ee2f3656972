// Tiny generators for the media the decoders read: a ProTracker module, a
// Standard MIDI File and a cue/bin disc image.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace kt {

inline void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
}

// 4-channel "M.K." module: one looped sample named `sampleName`, one pattern
// of 64 rows at speed 6 / 125 BPM (7.68 s) with a note every 8 rows. With
// `jumpBack` the order list plays the pattern twice and its last row jumps
// back to order 0 (effect B00), which would loop the song for ever.
inline std::vector<uint8_t> MakeMod(const std::string& songName, const std::string& sampleName,
                                    bool jumpBack = false) {
    std::vector<uint8_t> m;
    auto text = [&m](const std::string& s, size_t width) {
        for (size_t i = 0; i < width; ++i)
            m.push_back(i < s.size() ? uint8_t(s[i]) : 0);
    };
    auto be16 = [&m](int v) {
        m.push_back(uint8_t(v >> 8));
        m.push_back(uint8_t(v));
    };
    const int sampleWords = 16; // a 32-byte single cycle
    text(songName, 20);
    for (int s = 0; s < 31; ++s) {
        text(s == 0 ? sampleName : "", 22);
        be16(s == 0 ? sampleWords : 0);
        m.push_back(0);               // finetune
        m.push_back(s == 0 ? 64 : 0); // volume
        be16(0);                      // loop start
        be16(s == 0 ? sampleWords : 1);
    }
    m.push_back(jumpBack ? 2 : 1); // song length in orders (both play pattern 0)
    m.push_back(127);              // restart position
    for (int i = 0; i < 128; ++i)
        m.push_back(0);
    text("M.K.", 4);
    const int periods[4] = {428, 381, 339, 320}; // C-2, D-2, E-2, F-2
    for (int row = 0; row < 64; ++row)
        for (int ch = 0; ch < 4; ++ch) {
            if (ch == 0 && row % 8 == 0) {
                const int period = periods[(row / 8) % 4];
                m.push_back(uint8_t((1 & 0xf0) | (period >> 8)));
                m.push_back(uint8_t(period & 0xff));
                m.push_back(uint8_t((1 & 0x0f) << 4));
                m.push_back(0);
            } else if (jumpBack && ch == 1 && row == 63) {
                m.insert(m.end(), {0, 0, 0x0b, 0x00}); // B00: position jump to order 0
            } else {
                m.insert(m.end(), 4, 0);
            }
        }
    for (int i = 0; i < sampleWords * 2; ++i)
        m.push_back(uint8_t(int8_t(std::lrint(100 * std::sin(2 * M_PI * i / (sampleWords * 2))))));
    return m;
}

// FastTracker 2 module with one empty 64-row pattern (7.68 s) and named
// instruments without samples.
inline std::vector<uint8_t> MakeXm(const std::string& songName,
                                   const std::vector<std::string>& instruments) {
    std::vector<uint8_t> m;
    auto text = [&m](const std::string& s, size_t width) {
        for (size_t i = 0; i < width; ++i)
            m.push_back(i < s.size() ? uint8_t(s[i]) : 0);
    };
    auto le16 = [&m](int v) {
        m.push_back(uint8_t(v));
        m.push_back(uint8_t(v >> 8));
    };
    auto le32 = [&m](uint32_t v) {
        for (int i = 0; i < 4; ++i)
            m.push_back(uint8_t(v >> (8 * i)));
    };
    text("Extended Module: ", 17);
    text(songName, 20);
    m.push_back(0x1a);
    text("kestrune test", 20);
    le16(0x0104);
    le32(276); // header size, counted from here
    le16(1);   // song length
    le16(0);   // restart
    le16(4);   // channels
    le16(1);   // patterns
    le16(static_cast<int>(instruments.size()));
    le16(1);   // linear frequency table
    le16(6);   // speed
    le16(125); // BPM
    for (int i = 0; i < 256; ++i)
        m.push_back(0);
    le32(9); // pattern header: length, packing, rows, packed size 0 = empty
    m.push_back(0);
    le16(64);
    le16(0);
    for (const std::string& name : instruments) {
        le32(29);
        text(name, 22);
        m.push_back(0);
        le16(0); // no samples
    }
    return m;
}

// Format-0 SMF, 480 ticks per quarter: piano notes one per quarter, four at
// 100 BPM (0.6 s each), then a tempo change to 200 BPM and four more (0.3 s):
// 3.6 seconds in all.
inline std::vector<uint8_t> MakeMidi() {
    std::vector<uint8_t> track;
    auto vlq = [&track](uint32_t v) {
        uint8_t tmp[4];
        int n = 0;
        do {
            tmp[n++] = v & 0x7f;
            v >>= 7;
        } while (v);
        while (n--)
            track.push_back(uint8_t(tmp[n] | (n ? 0x80 : 0)));
    };
    auto event = [&](uint32_t delta, std::initializer_list<uint8_t> bytes) {
        vlq(delta);
        track.insert(track.end(), bytes);
    };
    event(0, {0xff, 0x51, 0x03, 0x09, 0x27, 0xc0}); // 600000 us per quarter
    event(0, {0xc0, 0x00});                         // program: piano
    for (int i = 0; i < 8; ++i) {
        if (i == 4)
            event(0, {0xff, 0x51, 0x03, 0x04, 0x93, 0xe0}); // 300000 us
        event(0, {0x90, uint8_t(60 + i), 100});
        event(480, {0x80, uint8_t(60 + i), 0});
    }
    event(0, {0xff, 0x2f, 0x00});
    std::vector<uint8_t> f = {'M', 'T', 'h', 'd',  0,    0,   0,   6,   0,
                              0,   0,   1,   0x01, 0xe0, 'M', 'T', 'r', 'k'};
    const uint32_t len = static_cast<uint32_t>(track.size());
    for (int s = 24; s >= 0; s -= 8)
        f.push_back(uint8_t(len >> s));
    f.insert(f.end(), track.begin(), track.end());
    return f;
}

} // namespace kt
