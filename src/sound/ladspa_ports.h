// Control ports of a LADSPA module: bounds and default values from the range hints.
#pragma once

#include <ladspa.h>

#include <QString>
#include <QVector>

namespace ks {

struct TControlPort {
    int port = 0; // LADSPA port index
    QString name;
    float min = 0;
    float max = 1;
    float def = 0;
    bool toggled = false;
    bool integer = false;
    bool logarithmic = false;
};

// Default value of a control port as its hints describe it (0 when none).
float LadspaDefaultValue(const LADSPA_PortRangeHint& hint, unsigned long sampleRate);
// Input control ports in port order, with bounds (a missing bound is taken
// around the default so a slider always has a usable range).
QVector<TControlPort> LadspaInputControls(const LADSPA_Descriptor& d, unsigned long sampleRate);

} // namespace ks
