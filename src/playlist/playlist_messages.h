// Named messages of the playlist, by name (defaults in the shared table).
#pragma once

#include "app/messages.h"

#include <QString>

inline QString MsgUnknownArtist() {
    return Msg("SUnknownArtist");
}
inline QString MsgOf() {
    return Msg("SOf");
}
inline QString MsgTime() {
    return Msg("STime");
}
// MsgDays supplies the word placed between the day count and the clock in CounterText's mode 1.
inline QString MsgDays() {
    return Msg("SDays");
}
// Each accessor calls Msg with its key on every use and caches nothing, so the text is looked up
// again at each call.
inline QString MsgErrorLoadingPlaylist() {
    return Msg("SErrorLoadingPlaylist");
}
inline QString MsgErrorSavingPlaylist() {
    return Msg("sErrorSavingPlaylist");
}
inline QString MsgAddingFiles() {
    return Msg("SAddingFiles");
}
inline QString MsgSavingPlaylist() {
    return Msg("SSavingPlaylist");
}
inline QString MsgFlushingPlaylist() {
    return Msg("SFlushingPlaylist");
}
