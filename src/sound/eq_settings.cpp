/*
 * Loads the equalizer window's geometry, flags and slider positions from the config file and
 * writes them back. Read enforces a minimum window size of 400×170, derives the default position
 * from the given screen size and clamps each slider value to its range. write stores the fields
 * exactly as they are held.
 */
#include "sound/eq_settings.h"

#include "app/settings.h"

#include <algorithm>

namespace ks {

namespace {
const QString kGen = QStringLiteral("EQGen");
const QString kEq = QStringLiteral("EQ");
constexpr int kMinWidth = 400;
constexpr int kMinHeight = 170;
} // namespace

TEqSettings TEqSettings::Read(const TIniFile& ini, QSize screen) {
    TEqSettings s;
    // Stored sizes below the minimum are raised to it; the position keys are not clamped.
    const int w = std::max(kMinWidth, ini.ReadInteger(kGen, QStringLiteral("Width"), kMinWidth));
    const int h = std::max(kMinHeight, ini.ReadInteger(kGen, QStringLiteral("Height"), kMinHeight));
    // The defaults use the final size: a 1920×1080 screen with a 400×170 window gives Top 540 -
    // 170 = 370 and Left 960 - 400 + 400 = 960.
    const int top = ini.ReadInteger(kGen, QStringLiteral("Top"), screen.height() / 2 - h);
    const int left = ini.ReadInteger(kGen, QStringLiteral("Left"), screen.width() / 2 - w + 400);
    s.geometry = QRect(left, top, w, h);
    s.onOff = ini.ReadBool(kGen, QStringLiteral("OnOff"), true);
    s.autoGain = ini.ReadBool(kGen, QStringLiteral("AutoGain"), true);
    for (int i = 0; i < kBandCount; ++i)
        s.bars[i] = std::clamp(ini.ReadInteger(kEq, QStringLiteral("Bar%1").arg(i + 1), 0),
                               kBandMin, kBandMax);
    s.reverb =
        std::clamp(ini.ReadInteger(kEq, QStringLiteral("Reverb"), 0), kReverbMin, kReverbMax);
    s.gain = std::clamp(ini.ReadInteger(kEq, QStringLiteral("Gain"), 0), kPreampMin, kPreampMax);
    return s;
}

void TEqSettings::write(TIniFile& ini) const {
    ini.WriteInteger(kGen, QStringLiteral("Width"), geometry.width());
    ini.WriteInteger(kGen, QStringLiteral("Height"), geometry.height());
    ini.WriteInteger(kGen, QStringLiteral("Top"), geometry.top());
    ini.WriteInteger(kGen, QStringLiteral("Left"), geometry.left());
    ini.WriteBool(kGen, QStringLiteral("OnOff"), onOff);
    ini.WriteBool(kGen, QStringLiteral("AutoGain"), autoGain);
    for (int i = 0; i < kBandCount; ++i)
        ini.WriteInteger(kEq, QStringLiteral("Bar%1").arg(i + 1), bars[i]);
    ini.WriteInteger(kEq, QStringLiteral("Reverb"), reverb);
    ini.WriteInteger(kEq, QStringLiteral("Gain"), gain);
}

} // namespace ks
