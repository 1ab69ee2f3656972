#include "engine/video/vlc_pointer.h"

#include <vlc_common.h>

namespace {

// The video output is a child of the media player (or, deeper, of its input).
bool SetOnVideoOutput(vlc_object_t* object, const char* variable, int x, int y, int depth) {
    if ((var_Type(object, "mouse-moved") & VLC_VAR_CLASS) == VLC_VAR_COORDS) {
        if ((var_Type(object, variable) & VLC_VAR_CLASS) != VLC_VAR_COORDS)
            return false;
        var_SetCoords(object, variable, x, y);
        return true;
    }
    if (depth == 0)
        return false;
    vlc_list_t* children = vlc_list_children(object);
    if (!children)
        return false;
    bool done = false;
    for (int i = 0; i < children->i_count && !done; ++i)
        done = SetOnVideoOutput(static_cast<vlc_object_t*>(children->p_values[i].p_address),
                                variable, x, y, depth - 1);
    vlc_list_release(children);
    return done;
}

} // namespace

bool SendVlcPointer(libvlc_media_player_t* player, int x, int y, bool click) {
    if (!player)
        return false;
    // In libVLC 3 the media player is a core object.
    auto* object = reinterpret_cast<vlc_object_t*>(player);
    if (!SetOnVideoOutput(object, "mouse-moved", x, y, 3))
        return false;
    return !click || SetOnVideoOutput(object, "mouse-clicked", x, y, 3);
}
