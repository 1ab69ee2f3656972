// The ten equalizer bands and the exact mapping of slider positions to the
// effect parameters. Positions are the sliders' own (top = -15), so a band's
// gain is the negated position.
#pragma once

#include <QString>

#include <array>

namespace ks {

constexpr int kBandCount = 10;
constexpr int kBandMin = -15;
constexpr int kBandMax = 15;
constexpr int kPreampMin = -15;
constexpr int kPreampMax = 15;
constexpr int kReverbMin = 0;
constexpr int kReverbMax = 16;

struct TEqBand {
    float centre;      // Hz
    const char* hint;  // slider hint and the start of its info text
    const char* label; // text under the slider
};

const std::array<TEqBand, kBandCount>& EqBands();

// Band gain value as stored in the gain table: the negated position.
inline int BandGainValue(int position) {
    return -position;
}
// Gain in whole dB applied to the peaking equalizer (C++ division truncates toward zero).
inline int BandGainDb(int position) {
    return BandGainValue(position) / 3;
}
inline int PreampGainDb(int position) {
    return -position / 2;
}
// Reverb mix in dB: 0 at the top (16), -49.152 at the bottom (0).
double ReverbMixDb(int position);

// Texts shown in the main window's info label.
QString SliderInfoText(const QString& hint, int position); // "60Hz 9 db"
QString ReverbInfoText(int position);                      // "Reverb 50%"

} // namespace ks
