// Texts of the now-playing display and the sound-control info label.
#pragma once

#include <QString>

// "hh:mm:ss" of a second count (negative counts show as 0).
QString FormatHms(int seconds);
// The right-aligned HTML of the time display: the first time (elapsed, or
// "- " and the remaining time), the word for "of", the track length. An
// invisible first time (blinking while paused) becomes blanks of its width
// plus six.
QString TimeDisplayText(int elapsedSeconds, int trackLength, bool showRemaining, bool timeVisible);
// What the time display shows before its first update.
QString DesignTimeText();
// "--- Kestrune Player by: Korvanel ---", shown at start-up and after stop.
QString IdleMarqueeText();
// "Artist - Title" trimmed, cut to 50 characters plus "..." when longer, then
// " [ hh:mm:ss ]" with the length.
QString SongLabelText(const QString& artist, const QString& title, int trackLength);

QString VolumeText(int position);
QString BalanceText(int position);
QString TempoText(int position); // position of the slider; the value shown is its negation
QString PitchText(int position);
QString SampleRateText(int position);
// "Mono @ ", "Stereo @ ", "Surround @ " or the video backend ("libVLC @ ").
QString ChannelLabelPrefix(int channels, bool video);
// The rate part of the channel label: "44.1KHz".
QString KiloHertzText(int hertz);
