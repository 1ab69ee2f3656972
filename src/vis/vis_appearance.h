// The options window's "Visualizations" colours and drawing mode, applied to
// every renderer at once. Colours are 0x00BBGGRR as [Options] stores them.
#pragma once

#include "vis/vis_colour.h"

class TMainVisual;
class TDualOscilloscope;

struct TVisAppearance {
    TColorRef spectrumBars = 9077375;  // 0x8A827F, "SpectrumBarsColor"
    TColorRef spectrumTops = 5022441;  // 0x4CA2E9, "SpectrumTopsColor"
    TColorRef circle = 13136665;       // 0xC87319, "CircleColor"
    TColorRef oscilloscope = 16297047; // 0xF8AC57, "OscilloscopeColor"
    int drawStyle = 0;                 // 0 Line, 1 Fill, 2 Dot

    // The mode buttons' three flags ("VisualizationLineMode", "...BarMode",
    // "...DotMode"): the first one set wins; none set means Line.
    static int StyleFromModes(bool line, bool fill, bool dot);

    // Colours and style to the renderers that have them (a null one is skipped).
    void Apply(TMainVisual* mainVisual, TDualOscilloscope* visualizer) const;
    // The skin's background to all of them.
    static void ApplyBackground(TColorRef colour, TMainVisual* mainVisual,
                                TDualOscilloscope* visualizer);
};
