// TUrlStream: opens an internet address as a stream and keeps the current
// entry's artist and title in step with the station's announcements.
//
// Opening: the connection is made on a worker thread while the GUI thread
// waits in a local event loop that leaves user input queued. Windows keep
// repainting and timers keep running, yet clicks and keys are handled after
// the open returns, in the order they came, just as if the call had blocked.
// An open that starts while another still connects (a remote command, say)
// wins: the older one frees its stream and returns 0 without a message.
//
// Titles: the metadata signal arrives on a library thread and only posts the
// parse to the GUI thread, where the entry and the windows are changed.
#pragma once

#include "audio/kaudio.h"

#include <QObject>
#include <QString>

#include <cstdint>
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
    // Shows "File not found on server: %s" (a modal box in the program).
    std::function<void(const QString&)> MessageBox = [](const QString&) {};

    // The stream's handle, or 0 when the server cannot be reached or sends no audio.
    ka::Handle OpenUrlStream(const QString& address, int mode);
    // Reads the stream's current metadata into the current entry.
    void ParseStreamTitle(ka::Handle handle);
    bool Connecting() const { return m_connecting > 0; }

private:
    ka::Handle CreateOnWorker(const std::string& address, uint32_t flags);

    uint64_t m_openSerial = 0;
    int m_connecting = 0;
};
