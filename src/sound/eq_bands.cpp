/*
 * Holds the ten-band table and turns slider positions into the reverb mix and the info label's
 * texts.
 */
#include "sound/eq_bands.h"

namespace ks {

const std::array<TEqBand, kBandCount>& EqBands() {
    static const std::array<TEqBand, kBandCount> bands = {{
        {30, "30Hz", "30"},
        {60, "60Hz", "60"},
        {180, "180Hz", "180"},
        {360, "360Hz", "360"},
        {600, "600Hz", "600"},
        {1000, "1000Hz", "1k"},
        {3000, "3000Hz", "3k"},
        {6000, "6000Hz", "6k"},
        {12000, "12000Hz", "12k"},
        {16000, "16000Hz", "16k"},
    }};
    return bands;
}

double ReverbMixDb(int position) {
    const double d = kReverbMax - position;
    return -0.012 * d * d * d;
}

QString SliderInfoText(const QString& hint, int position) {
    return hint + QStringLiteral(" ") + QString::number(-position) + QStringLiteral(" db");
}

// The percentage is truncated integer division: position 5 gives 500 / 16 = 31%.
QString ReverbInfoText(int position) {
    return QStringLiteral("Reverb ") + QString::number(position * 100 / kReverbMax) +
           QStringLiteral("%");
}

} // namespace ks
