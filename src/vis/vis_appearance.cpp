/*
 * Pushes the options' colours and drawing style into the main window's spectrum, circle and
 * oscilloscope views and into the visualizer window's dual oscilloscope, and folds the three mode
 * flags into one style number.
 */
#include "vis/vis_appearance.h"

#include "vis/dual_osc_vis.h"
#include "vis/main_visual.h"

// The flags are checked in Line, Fill, Dot order, so line and fill both set gives 0, and no flag
// set also gives 0.
int TVisAppearance::StyleFromModes(bool line, bool fill, bool dot) {
    if (line)
        return 0;
    if (fill)
        return 1;
    return dot ? 2 : 0;
}

void TVisAppearance::Apply(TMainVisual* mainVisual, TDualOscilloscope* visualizer) const {
    if (mainVisual) {
        mainVisual->Spectrum().TraceColor = spectrumBars;
        mainVisual->Spectrum().PeakColor = spectrumTops;
        mainVisual->Circle().TraceColor = circle;
        mainVisual->Oscilloscope().TraceColor = oscilloscope;
        mainVisual->SetDrawStyle(drawStyle);
    }
    if (visualizer) {
        // The dual oscilloscope takes the same trace colour as the main window's oscilloscope
        // view.
        visualizer->TraceColor = oscilloscope;
        visualizer->DrawStyle = drawStyle;
    }
}

void TVisAppearance::ApplyBackground(TColorRef colour, TMainVisual* mainVisual,
                                     TDualOscilloscope* visualizer) {
    if (mainVisual)
        mainVisual->SetBackgroundColor(colour);
    if (visualizer)
        visualizer->SetBackgroundColor(colour);
}
