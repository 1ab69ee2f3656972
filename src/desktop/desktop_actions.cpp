/*
 * Keeps the fixed table of global hotkeys and two small mappings: Qt letter keys to player
 * actions, and hotkey volume steps.
 */
#include "desktop/desktop_actions.h"

#include <Qt>

#include <algorithm>
#include <array>

namespace {
using A = TDesktopAction;
// Keysyms from X11/keysymdef.h and XF86keysym.h.
constexpr std::array<THotkey, 16> kHotkeys{{
    {"CTRL+ALT+INS", 0xff63, true, A::Play, "CTRL+ALT+Insert"},
    {"CTRL+ALT+ORIGINE", 0xff50, true, A::Pause, "CTRL+ALT+Home"},
    {"CTRL+ALT+PG.PREC", 0xff55, true, A::Stop, "CTRL+ALT+Page_Up"},
    {"CTRL+ALT+HAUT", 0xff52, true, A::VolumeUp, "CTRL+ALT+Up"},
    {"CTRL+ALT+BAS", 0xff54, true, A::VolumeDown, "CTRL+ALT+Down"},
    {"CTRL+ALT+GAUCHE", 0xff51, true, A::Previous, "CTRL+ALT+Left"},
    {"CTRL+ALT+DROITE", 0xff53, true, A::Next, "CTRL+ALT+Right"},
    {"CTRL+ALT+L", 0x006c, true, A::AddFile, "CTRL+ALT+l"},
    {"CTRL+ALT+M", 0x006d, true, A::Magnifier, "CTRL+ALT+m"},
    {"Volume Mute", 0x1008ff12, false, A::Mute, "XF86AudioMute"},
    {"Volume Down", 0x1008ff11, false, A::VolumeDown, "XF86AudioLowerVolume"},
    {"Volume Up", 0x1008ff13, false, A::VolumeUp, "XF86AudioRaiseVolume"},
    {"Next Track", 0x1008ff17, false, A::Next, "XF86AudioNext"},
    {"Previous Track", 0x1008ff16, false, A::Previous, "XF86AudioPrev"},
    {"Stop Media", 0x1008ff15, false, A::Stop, "XF86AudioStop"},
    {"Play/Pause Media", 0x1008ff14, false, A::PlayPause, "XF86AudioPlay"},
}};
} // namespace

// All 16 entries, in table order. VolumeUp, VolumeDown, Previous, Next and Stop each appear twice:
// once as a Ctrl+Alt combination and once as a media key.
std::span<const THotkey> GlobalHotkeys() {
    return kHotkeys;
}

// Only ten letters are mapped; any other key code, letters included, gives nullopt.
std::optional<TDesktopAction> ShortcutAction(int qtKey) {
    switch (qtKey) {
    case Qt::Key_R:
        return A::Record;
    case Qt::Key_A:
        return A::TogglePlaylist;
    case Qt::Key_S:
        return A::ToggleEqualizer;
    case Qt::Key_D:
        return A::ToggleVisualizer;
    case Qt::Key_F:
        return A::ToggleLibrary;
    case Qt::Key_Z:
        return A::Previous;
    case Qt::Key_X:
        return A::Play;
    case Qt::Key_C:
        return A::Pause;
    case Qt::Key_V:
        return A::Stop;
    case Qt::Key_B:
        return A::Next;
    default:
        return std::nullopt;
    }
}

// Only VolumeUp and VolumeDown change the value; other actions add 0 but still clamp. For example,
// 98 plus VolumeUp gives 100, and 150 plus Play also gives 100.
int SteppedVolume(int volume, TDesktopAction action) {
    const int step = action == A::VolumeUp ? 5 : action == A::VolumeDown ? -5 : 0;
    return std::clamp(volume + step, 0, 100);
}
