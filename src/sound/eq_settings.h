// The equalizer's keys in config.ini: window geometry and flags in "EQGen",
// slider positions in "EQ".
#pragma once

#include "sound/eq_bands.h"

#include <QRect>
#include <QSize>

#include <array>

class TIniFile;

namespace ks {

struct TEqSettings {
    QRect geometry; // left, top, width, height
    bool onOff = true;
    bool autoGain = true;
    std::array<int, kBandCount> bars{};
    int reverb = 0;
    int gain = 0;

    // screen: the size the Top/Left defaults are computed from.
    static TEqSettings Read(const TIniFile& ini, QSize screen);
    void write(TIniFile& ini) const;
};

} // namespace ks
