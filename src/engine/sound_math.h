// The numeric rules of the sound controls, kept free of any channel.
#pragma once

#include <cstdint>

// Nearest integer, halves to even (the rounding of the sound controls).
int RoundHalfEven(double value);

// Range of the sample-rate slider for a channel's native rate.
struct TSampleRateRange {
    bool enabled = false;
    int minimum = 0;
    int maximum = 0;
    int step = 1;      // tick step and arrow-key line size
    int reference = 0; // where the slider's mark sits; also its position
};
TSampleRateRange SampleRateRangeFor(int rate);

// Channel volume (0..1) the fade-out leaves lengthLeftMs before the stored end.
// fadeTimeMs > 0; sliderVolume 0..100.
float FadeVolume(int64_t lengthLeftMs, int fadeTimeMs, int sliderVolume);

// Balance positions from -10 to 10 snap to the centre.
int SnapBalance(int position);

// Progress position for a pointer at x on a bar of clientWidth pixels, or -1
// when x lies outside the bar.
int64_t ProgressPositionAt(int x, int clientWidth, int64_t minimum, int64_t maximum);
