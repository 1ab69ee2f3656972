// An audio port that simulates channels in memory and records every call,
// so tests can check which openers ran in which order with which flags.
#pragma once

#include "engine/audio_port.h"

#include <QStringList>

#include <map>
#include <mutex>
#include <string>

struct FakeMedia {
    std::string opener = "StreamCreateFile"; // the opener that accepts it
    uint32_t chans = 2;
    uint32_t freq = 44100;
    int64_t lengthBytes = 44100 * 4 * 10; // 10 s of 16-bit stereo
};

class FakeAudioPort : public TAudioPort {
public:
    struct Channel {
        FakeMedia media;
        ka::Handle source = 0; // tempo stream's decoding channel
        uint32_t flags = 0;
        uint32_t active = ka::ACTIVE_STOPPED;
        int64_t position = 0;
        std::map<uint32_t, float> attributes;
        std::map<uint32_t, std::pair<uint64_t, ka::SyncProc>> syncs; // type -> param, proc
    };

    std::map<std::string, FakeMedia> files; // path -> how it opens
    uint32_t version = ka::VERSION;
    bool deviceWorks = true;
    bool silentDeviceWorks = true;
    bool doorOpen = false;
    bool tempoFails = false;
    QStringList log;
    std::map<ka::Handle, Channel> channels;

    Channel* channel(ka::Handle h);
    float attribute(ka::Handle h, uint32_t attrib);
    // Fires the end (or position) sync of a channel as the library would: on
    // a thread of its own.
    void FireEndSync(ka::Handle h);
    QStringList callsNamed(const QString& prefix) const;

    uint32_t GetVersion() override { return version; }
    bool Init(int device, int freq) override;
    bool Free() override { return true; }
    bool Stop() override;
    bool SetConfig(int option, uint32_t value) override;
    bool SetConfigPtr(int option, const std::string& value) override;
    ka::Handle StreamCreateFile(const std::string& path, uint32_t flags) override;
    ka::Handle MusicLoad(const std::string& path, uint32_t flags, int freq) override;
    ka::Handle MidiStreamCreateFile(const std::string& path, uint32_t flags, int freq) override;
    ka::Handle StreamCreateURL(const std::string& url, uint32_t flags) override;
    ka::Handle TempoCreate(ka::Handle decodingChannel, uint32_t flags) override;
    bool CDDoorIsOpen(int drive) override;
    bool CDDoor(int drive, uint32_t action) override;
    ka::Handle CDStreamCreate(int drive, int track, uint32_t flags) override;
    ka::Handle CDStreamCreateFile(const std::string& path, uint32_t flags) override;
    bool StreamFree(ka::Handle h) override;
    bool MusicFree(ka::Handle h) override;
    bool ChannelPlay(ka::Handle h, bool restart) override;
    bool ChannelPause(ka::Handle h) override;
    bool ChannelStop(ka::Handle h) override;
    uint32_t ChannelIsActive(ka::Handle h) override;
    bool ChannelGetInfo(ka::Handle h, ka::ChannelInfo* info) override;
    int64_t ChannelGetLength(ka::Handle h) override;
    int64_t ChannelGetPosition(ka::Handle h) override;
    bool ChannelSetPosition(ka::Handle h, int64_t pos) override;
    double ChannelBytes2Seconds(ka::Handle h, int64_t bytes) override;
    bool ChannelSetAttribute(ka::Handle h, uint32_t attrib, float value) override;
    bool ChannelGetAttribute(ka::Handle h, uint32_t attrib, float* value) override;
    ka::HSYNC ChannelSetSync(ka::Handle h, uint32_t type, uint64_t param,
                             ka::SyncProc proc) override;

private:
    ka::Handle Open(const char* opener, const std::string& path, uint32_t flags);
    ka::Handle m_next = 100;
    void Note(const QString& call);
    mutable std::recursive_mutex m_mutex;
    std::mutex m_logMutex;
};
