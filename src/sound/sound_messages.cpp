/*
 * Looks up the named messages of the sound windows and falls back to built-in English text when
 * the message catalogue has no entry for a name.
 */
#include "sound/sound_messages.h"

#include "app/messages.h"

#include <cstring>

namespace ks {

namespace {
struct TDefault {
    const char* name;
    const char* english;
};
constexpr TDefault kDefaults[] = {
    {"SPresetNameEmpty", "Please type a name for the preset."},
    {"SPresetNameInvalid", "A preset name cannot contain \"=\", \"[\", \"]\" or a line break."},
    {"SNone", "None"},
    {"SNoPlugin", "No Plugin"},
    {"SAvailableDSP", "Available DSP Plugins"},
    {"SPluginCrashed", "The plug-in could not be loaded safely and was not started."},
};
} // namespace

QString SoundMsg(const char* name) {
    const QString text = Msg(name);
    // The catalogue's answer counts as missing only when it equals the name itself.
    if (text != QLatin1String(name))
        return text;
    for (const TDefault& d : kDefaults)
        if (std::strcmp(d.name, name) == 0)
            return QString::fromUtf8(d.english);
    // A name found in neither place comes back as the catalogue's answer.
    return text;
}

} // namespace ks
