// The pointer over a DVD menu, handed to libVLC. Its DVD module selects and
// activates menu buttons from the "mouse-moved" and "mouse-clicked"
// variables of the video output; our pictures come through callbacks, whose
// output never sees a pointer, so the positions are set on it from here
// (libVLC's core API: the public one has no call for it).
#pragma once

struct libvlc_media_player_t;

// x, y in the picture's own pixels; click activates the button there, a
// move selects it. False when the player has no video output yet.
bool SendVlcPointer(libvlc_media_player_t* player, int x, int y, bool click);
