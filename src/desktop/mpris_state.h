// What the media-player bus interface shows of the player, and the player
// operations it calls. The application fills both from the engine; the bus
// side never touches the engine directly.
#pragma once

#include <QString>

#include <cstdint>
#include <functional>

struct TMprisState {
    enum class Status { Stopped, Playing, Paused };
    Status status = Status::Stopped;
    double volume = 0;      // 0..1
    int64_t positionUs = 0; // within the current track
    int64_t lengthUs = 0;   // 0 when unknown
    bool repeat = false;
    bool shuffle = false;
    bool hasTracks = false; // the playlist has entries
    bool seekable = false;
    QString trackKey; // changes whenever another entry plays
    QString title, artist, album;
    QString artUrl; // empty without a cover

    bool operator==(const TMprisState&) const = default;
};

struct TMprisHooks {
    std::function<TMprisState()> state;
    std::function<void()> play, pause, playPause, stop, next, previous;
    std::function<void(int64_t positionUs)> setPosition;
    std::function<void(double)> setVolume;
    std::function<void(bool)> setRepeat, setShuffle;
    std::function<void(const QString&)> openUri;
    std::function<void()> raise, quit;
};
