// Named messages of the playlist with their English defaults kept here too,
// so a message missing from the shared table still shows its text.
#pragma once

#include "app/messages.h"

#include <QString>

inline QString PlaylistMsg(const char* name, const char* english) {
    const QString text = Msg(name);
    return text == QLatin1String(name) ? QString::fromUtf8(english) : text;
}

inline QString MsgUnknownArtist() {
    return PlaylistMsg("SUnknownArtist", "Unknown Artist");
}
inline QString MsgOf() {
    return PlaylistMsg("SOf", "of");
}
inline QString MsgTime() {
    return PlaylistMsg("STime", "Time");
}
inline QString MsgDays() {
    return PlaylistMsg("SDays", "day(s)");
}
inline QString MsgErrorLoadingPlaylist() {
    return PlaylistMsg("SErrorLoadingPlaylist", "Wrong playlist format. Cannot load.");
}
inline QString MsgErrorSavingPlaylist() {
    return PlaylistMsg("sErrorSavingPlaylist", "An error occured while saving the playlist.");
}
inline QString MsgAddingFiles() {
    return PlaylistMsg("SAddingFiles", "Adding files...");
}
inline QString MsgSavingPlaylist() {
    return PlaylistMsg("SSavingPlaylist", "Saving Playlist...");
}
