// What the player hands its worker to open a medium, and what comes back.
#pragma once

#include "engine/player.h"

#include <QString>

#include <any>
#include <functional>

struct TPlayer::OpenRequest {
    uint64_t serial = 0;
    QString name;
    // An archive member, extracted first (on the worker) to the name opened.
    std::function<QString(const QString&)> extract;
    bool isAudioFile = false;
    bool isStreamUrl = false;
    IVideoGraph* video = nullptr;        // tried when no audio decoder takes the name
    std::function<std::any()> readSound; // the sound chain's tags of the file
    int outputFrequency = 44100;
    uint32_t moduleSurround = 0, modulePlayback = 0, moduleRamping = 0;
};

struct TPlayer::OpenResult {
    uint64_t serial = 0;
    QString name;
    ka::Handle channel = 0;
    ka::Handle streamSource = 0; // the internet stream's own handle
    ka::ChannelInfo info;
    int64_t length = -1;
    bool urlFailed = false;
    bool tooManyChannels = false;
    TVideoOpenResult video;
    std::any trackSound;
};
