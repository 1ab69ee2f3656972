/*
 * Builds the display strings of the player window from plain numbers, with the translated words
 * fetched through Msg. Apart from the Msg lookups each function is pure, and most of them combine
 * FormatHms, KiloHertzText or a percentage with a Msg label.
 */
#include "engine/display_texts.h"

#include "app/messages.h"

#include <cstdlib>

// Hours are not capped: 3725 gives "01:02:05", and 360000 gives "100:00:00" because a width of 2
// is only a minimum.
QString FormatHms(int seconds) {
    if (seconds < 0)
        seconds = 0;
    return QStringLiteral("%1:%2:%3")
        .arg(seconds / 3600, 2, 10, QLatin1Char('0'))
        .arg(seconds / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

QString TimeDisplayText(int elapsedSeconds, int trackLength, bool showRemaining, bool timeVisible) {
    // With showRemaining the caller passes the remaining seconds; this code only adds the "- "
    // prefix.
    QString first = showRemaining ? QStringLiteral("- ") + FormatHms(elapsedSeconds)
                                  : FormatHms(elapsedSeconds);
    if (!timeVisible) {
        const int formatWidth = showRemaining ? 10 : 8; // "- hh:mm:ss" / "hh:mm:ss"
        // The blank is 16 spaces with showRemaining and 14 without.
        first = QString(formatWidth + 6, QLatin1Char(' '));
    }
    return QStringLiteral("<p align=\"right\">") + first + QLatin1Char(' ') + Msg("SOf") +
           QLatin1Char(' ') + FormatHms(trackLength) + QStringLiteral("</p>");
}

QString DesignTimeText() {
    return QStringLiteral("<p align=\"center\">00:00:00 ") + Msg("SOf") +
           QStringLiteral(" 00:00:00</p>");
}

QString IdleMarqueeText() {
    return QStringLiteral("--- ") + Msg("SFullApplicationName") + QLatin1Char(' ') + Msg("SBy") +
           QStringLiteral(": Korvanel ---");
}

QString SongLabelText(const QString& artist, const QString& title, int trackLength) {
    QString text = (artist + QStringLiteral(" - ") + title).trimmed();
    // A 51-character name becomes its first 50 characters plus "...", 53 in all. Because trimming
    // comes first, an empty artist leaves "- Title".
    if (text.size() > 50)
        text = text.left(50) + QStringLiteral("...");
    return text + QStringLiteral(" [ ") + FormatHms(trackLength) + QStringLiteral(" ]");
}

QString VolumeText(int position) {
    return Msg("SVolume") + QStringLiteral(" : ") + QString::number(position) + QLatin1Char('%');
}

QString BalanceText(int position) {
    QString side;
    // Only the exact ends and the centre get a bare word; -35 shows "35% " followed by the word
    // for left.
    if (position == 0)
        side = Msg("SCenter");
    else if (position == -100)
        side = Msg("SLeft");
    else if (position == 100)
        side = Msg("SRight");
    else
        side = QString::number(std::abs(position)) + QStringLiteral("% ") +
               Msg(position < 0 ? "SLeft" : "SRight");
    return Msg("SBalance") + QStringLiteral(": ") + side;
}

QString TempoText(int position) {
    // A slider position of -10 shows 10%; PitchText applies the same negation.
    return Msg("STempo") + QStringLiteral(": ") + QString::number(-position) + QLatin1Char('%');
}

QString PitchText(int position) {
    return Msg("SPicth") + QStringLiteral(": ") + QString::number(-position) + QLatin1Char('%');
}

QString KiloHertzText(int hertz) {
    // Shows one decimal: 44100 gives "44.1KHz" and 48000 gives "48.0KHz".
    return QString::number(hertz / 1000.0, 'f', 1) + QStringLiteral("KHz");
}

QString SampleRateText(int position) {
    return Msg("SSampleRate") + QStringLiteral(": ") + KiloHertzText(position);
}

QString ChannelLabelPrefix(int channels, bool video) {
    // video wins over any channel count, and 0 or more than 2 channels count as surround.
    const char* name = video           ? "SDSPack"
                       : channels == 1 ? "SMono"
                       : channels == 2 ? "SStereo"
                                       : "SSurround";
    return Msg(name) + QStringLiteral(" @ ");
}
