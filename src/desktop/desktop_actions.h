// The keys that drive the player from outside its windows: the global
// hotkeys (Ctrl+Alt combinations and media keys, in registration order) and
// the Ctrl+Alt letter shortcuts that work while a window of the program has
// the keyboard focus.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

enum class TDesktopAction {
    Play,
    Pause,
    Stop,
    VolumeUp,
    VolumeDown,
    Previous,
    Next,
    AddFile,
    Magnifier,
    Mute,
    PlayPause,
    Record,
    TogglePlaylist,
    ToggleEqualizer,
    ToggleVisualizer,
    ToggleLibrary,
};

struct THotkey {
    const char* text; // the name the key had in the original layout
    uint32_t keysym;  // X11 keysym of the key meant
    bool ctrlAlt;     // held with Ctrl+Alt; media keys alone
    TDesktopAction action;
    const char* trigger; // the same key in the desktop portal's shortcut notation
};

std::span<const THotkey> GlobalHotkeys();

// The action of a Ctrl+Alt+letter shortcut (letter as Qt::Key_A..Key_Z).
std::optional<TDesktopAction> ShortcutAction(int qtKey);

// The volume after a hotkey step of +/-5, kept within 0..100.
int SteppedVolume(int volume, TDesktopAction action);
