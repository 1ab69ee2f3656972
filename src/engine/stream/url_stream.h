// TUrlStream: opens an internet address as a stream and keeps an entry's
// artist and title in step with the station's announcements.
//
// Opening waits for the connection, so it is for worker threads only (the
// converter's; the player opens its streams on its own worker). Titles: the
// metadata signal arrives on a library thread and only posts the parse to the
// object's thread, where the entry and the windows are changed.
#pragma once

#include "audio/kaudio.h"

#include <QObject>
#include <QString>

#include <functional>

struct TPlaylistEntry;

class TUrlStream : public QObject {
    Q_OBJECT
public:
    // Open modes as the engine's opener: 1 decoding (for the tempo stream),
    // 2 playable, 3 decoding for the converter (no message on failure).
    enum Mode { DecodeForTempo = 1, Playable = 2, DecodeForConverter = 3 };

    explicit TUrlStream(QObject* parent = nullptr);

    // What the parse needs from the engine and the playlist.
    std::function<TPlaylistEntry*()> CurrentEntry = [] { return nullptr; };
    std::function<void(const TPlaylistEntry&)> UpdateSongLabelInfo = [](const TPlaylistEntry&) {};
    std::function<void()> RepaintPlaylist = [] {};
    // Shows "File not found on server: %s" (posted to the object's thread).
    std::function<void(const QString&)> MessageBox = [](const QString&) {};

    // The stream's handle, or 0 when the server cannot be reached or sends no
    // audio. Blocks until connected: never call it on the GUI thread.
    ka::Handle OpenUrlStream(const QString& address, int mode);
    // Reads the stream's current metadata into the current entry.
    void ParseStreamTitle(ka::Handle handle);
};
