/*
 * Reads and writes ReplayGain track and album gain and peak through TagLib, in three layouts: MP4
 * freeform atoms, Opus R128 gains and the generic property map. The kKeys table ties each tag name
 * to a TReplayGainValues member through a pointer-to-member, so one loop serves all four values.
 * Every value read passes through Sane, so broken numbers come back unset. Writing runs inside
 * ChangeTagLibFile and touches only the values that are set.
 */
#include "tags/replay_gain_tags.h"

#include "tags/taglib_file.h"

#include <taglib/mp4file.h>
#include <taglib/opusfile.h>
#include <taglib/tfile.h>
#include <taglib/tpropertymap.h>

#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// R128 gains are relative to -23 LUFS, ReplayGain 2 to -18 LUFS.
constexpr double kR128ToReplayGain = 5.0;
// On reading, the part after this prefix is upper-cased before comparing, so any letter case
// matches. On writing, the name is put in lower case.
const char* const kMp4Prefix = "----:com.apple.iTunes:";

struct Key {
    const char* name;
    // The TReplayGainValues member this tag fills. `gain` chooses the dB text format and the gain
    // range check over the peak ones.
    std::optional<double> TReplayGainValues::*value;
    bool gain;
};
constexpr Key kKeys[] = {
    {"REPLAYGAIN_TRACK_GAIN", &TReplayGainValues::trackGain, true},
    {"REPLAYGAIN_TRACK_PEAK", &TReplayGainValues::trackPeak, false},
    {"REPLAYGAIN_ALBUM_GAIN", &TReplayGainValues::albumGain, true},
    {"REPLAYGAIN_ALBUM_PEAK", &TReplayGainValues::albumPeak, false},
};

QString ValueText(double v, bool gain) {
    // Gains get two decimals and a unit, e.g. -6.5 → "-6.50 dB". Peaks are bare numbers with six
    // decimals, e.g. 0.98 → "0.980000".
    return gain ? QString::asprintf("%.2f dB", v) : QString::asprintf("%.6f", v);
}

// An unset input stays unset, and NaN or infinity is dropped along with out-of-range values.
std::optional<double> Sane(std::optional<double> v, bool gain) {
    // A gain beyond ±60 dB or a peak beyond 100 is a broken tag, not a level.
    if (!v || !std::isfinite(*v) || (gain ? std::abs(*v) > 60 : (*v < 0 || *v > 100)))
        return std::nullopt;
    return v;
}

} // namespace

std::optional<double> ParseGainText(const QString& text) {
    // Only a leading number is taken, after optional blanks, so trailing units or words are
    // ignored: " .5dB" → 0.5. Text before the number gives nothing. The expression is compiled
    // once.
    static const QRegularExpression number(
        QStringLiteral("^\\s*([-+]?\\d*\\.?\\d+(?:[eE][-+]?\\d+)?)"));
    const auto m = number.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    bool ok = false;
    const double v = m.captured(1).toDouble(&ok);
    return ok ? std::optional<double>(v) : std::nullopt;
}

TReplayGainValues ReadReplayGain(const QString& fileName) {
    TReplayGainValues v;
    std::unique_ptr<TagLib::File> file = OpenTagLibFile(fileName, false);
    if (!file)
        return v;
    // MP4 is read from its item map and returns early. Only the first string of a matching item is
    // parsed.
    if (auto* mp4 = dynamic_cast<TagLib::MP4::File*>(file.get())) {
        if (TagLib::MP4::Tag* tag = mp4->tag())
            for (const auto& [key, item] : tag->itemMap()) {
                const QString k = FromTag(key);
                if (!k.startsWith(QLatin1String(kMp4Prefix)))
                    continue;
                const QString name = k.mid(int(strlen(kMp4Prefix))).toUpper();
                const TagLib::StringList list = item.toStringList();
                for (const Key& x : kKeys)
                    if (name == QLatin1String(x.name) && !list.isEmpty())
                        v.*x.value = Sane(ParseGainText(FromTag(list.front())), x.gain);
            }
        return v;
    }
    const TagLib::PropertyMap props = file->properties();
    auto text = [&](const char* key) -> std::optional<QString> {
        const auto it = props.find(key);
        if (it == props.end() || it->second.isEmpty())
            return std::nullopt;
        return FromTag(it->second.front());
    };
    // Opus has only R128 gains here, so peaks stay unset and REPLAYGAIN_* properties are not
    // looked at.
    if (dynamic_cast<TagLib::Ogg::Opus::File*>(file.get())) {
        auto r128 = [&](const char* key) -> std::optional<double> {
            const auto t = text(key);
            bool ok = false;
            // The value is an integer in 1/256 dB steps relative to -23 LUFS. E.g. "-1280" → -5.0,
            // plus 5 → 0.0 dB at the -18 LUFS reference. A missing or non-integer value leaves ok
            // false and gives nothing.
            const int q78 = t ? t->trimmed().toInt(&ok) : 0;
            if (!ok)
                return std::nullopt;
            return Sane(q78 / 256.0 + kR128ToReplayGain, true);
        };
        v.trackGain = r128("R128_TRACK_GAIN");
        v.albumGain = r128("R128_ALBUM_GAIN");
        return v;
    }
    // Every other format: the property names are the kKeys names themselves.
    for (const Key& x : kKeys)
        if (const auto t = text(x.name))
            v.*x.value = Sane(ParseGainText(*t), x.gain);
    return v;
}

bool WriteReplayGain(const QString& fileName, const TReplayGainValues& values) {
    return ChangeTagLibFile(fileName, [&](TagLib::File& file) {
        // Only set values are written, so atoms for unset values remain as they were.
        if (auto* mp4 = dynamic_cast<TagLib::MP4::File*>(&file)) {
            TagLib::MP4::Tag* tag = mp4->tag();
            if (!tag)
                return false;
            for (const Key& x : kKeys)
                if (const auto& v = values.*x.value)
                    tag->setItem(
                        ToTag(QLatin1String(kMp4Prefix) +
                              QLatin1String(x.name).toString().toLower()),
                        TagLib::MP4::Item(TagLib::StringList(ToTag(ValueText(*v, x.gain)))));
            return true;
        }
        TagLib::PropertyMap props = file.properties();
        if (dynamic_cast<TagLib::Ogg::Opus::File*>(&file)) {
            auto put = [&](const char* key, const std::optional<double>& gain) {
                if (!gain)
                    return;
                // The inverse of reading: take off the 5 dB offset and scale to 1/256 dB, e.g. 0.0
                // dB → (0 - 5) × 256 = -1280. The result is clamped to the signed 16-bit range.
                // Peaks are not written for Opus.
                const long q78 = std::lround((*gain - kR128ToReplayGain) * 256.0);
                props.replace(key, TagLib::StringList(ToTag(
                                       QString::number(std::clamp<long>(q78, -32768, 32767)))));
            };
            put("R128_TRACK_GAIN", values.trackGain);
            put("R128_ALBUM_GAIN", values.albumGain);
        } else {
            for (const Key& x : kKeys)
                if (const auto& v = values.*x.value)
                    props.replace(x.name, TagLib::StringList(ToTag(ValueText(*v, x.gain))));
        }
        // replace() changed only the keys with values, so every other property is written back as
        // read.
        file.setProperties(props);
        return true;
    });
}
