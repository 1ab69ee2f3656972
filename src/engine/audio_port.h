// The audio-library calls the engine makes, behind one small interface.
// The program uses TKaAudioPort (the real library); tests may substitute a
// recording port to check the order and flags of the calls.
#pragma once

#include "audio/kaudio.h"

#include <string>
#include <vector>

// The engine calls this interface instead of the audio library directly. Every method is pure
// except ChannelPlayAfter and ChannelGetTags, which default to returning false, so a port may
// leave them out and callers must read false as "not offered".
class TAudioPort {
public:
    // Virtual so that a port can be destroyed through a TAudioPort pointer.
    virtual ~TAudioPort() = default;

    virtual uint32_t GetVersion() = 0;
    // Library set-up and teardown; the library port passes a fixed third argument of 0 to Init.
    virtual bool Init(int device, int freq) = 0;
    virtual bool Free() = 0;
    virtual bool Stop() = 0;
    virtual bool SetConfig(int option, uint32_t value) = 0;
    virtual bool SetConfigPtr(int option, const std::string& value) = 0;

    // Each opener returns a ka::Handle. TChannelOpener takes 0 as failure and moves on to its next
    // step.
    virtual ka::Handle StreamCreateFile(const std::string& path, uint32_t flags) = 0;
    // Module and MIDI loads take the output frequency, which TChannelOpener reads from its
    // OutputFrequency field at the moment of the call.
    virtual ka::Handle MusicLoad(const std::string& path, uint32_t flags, int freq) = 0;
    virtual ka::Handle MidiStreamCreateFile(const std::string& path, uint32_t flags, int freq) = 0;
    virtual ka::Handle StreamCreateURL(const std::string& url, uint32_t flags) = 0;
    virtual ka::Handle TempoCreate(ka::Handle decodingChannel, uint32_t flags) = 0;
    // Drives are given by index; TChannelOpener checks the door of drive 0 before opening a CD
    // track.
    virtual bool CDDoorIsOpen(int drive) = 0;
    virtual bool CDDoor(int drive, uint32_t action) = 0;
    // The track index is zero-based here: TChannelOpener passes the number taken from the name
    // minus one.
    virtual ka::Handle CDStreamCreate(int drive, int track, uint32_t flags) = 0;
    virtual ka::Handle CDStreamCreateFile(const std::string& path, uint32_t flags) = 0;
    // Streams and modules are released by separate calls.
    virtual bool StreamFree(ka::Handle h) = 0;
    virtual bool MusicFree(ka::Handle h) = 0;

    // The transport calls take a handle from one of the openers above.
    virtual bool ChannelPlay(ka::Handle h, bool restart) = 0;
    virtual bool ChannelPause(ka::Handle h) = 0;
    virtual bool ChannelStop(ka::Handle h) = 0;
    // Gapless hand-over (see ka::ChannelPlayAfter); false where not offered.
    virtual bool ChannelPlayAfter(ka::Handle next, ka::Handle current) {
        (void)next, (void)current;
        return false;
    }
    virtual uint32_t ChannelIsActive(ka::Handle h) = 0;
    virtual bool ChannelGetInfo(ka::Handle h, ka::ChannelInfo* info) = 0;
    virtual int64_t ChannelGetLength(ka::Handle h) = 0;
    virtual int64_t ChannelGetPosition(ka::Handle h) = 0;
    virtual bool ChannelSetPosition(ka::Handle h, int64_t pos) = 0;
    // Converts a byte count of this channel into seconds.
    virtual double ChannelBytes2Seconds(ka::Handle h, int64_t bytes) = 0;
    virtual bool ChannelSetAttribute(ka::Handle h, uint32_t attrib, float value) = 0;
    virtual bool ChannelGetAttribute(ka::Handle h, uint32_t attrib, float* value) = 0;
    // The sync procedure is handed to the library together with the type and param.
    virtual ka::HSYNC ChannelSetSync(ka::Handle h, uint32_t type, uint64_t param,
                                     ka::SyncProc proc) = 0;
    // Fills out with the channel's tags of the given kind; the default leaves out untouched and
    // returns false.
    virtual bool ChannelGetTags(ka::Handle h, uint32_t tag, std::vector<std::string>* out) {
        (void)h, (void)tag, (void)out;
        return false;
    }
};

// Forwards every call to the audio library (namespace ka).
class TKaAudioPort final : public TAudioPort {
public:
    // Each override of the library port is a one-line forward, and its definitions fill in
    // whatever extra fixed arguments the library needs.
    uint32_t GetVersion() override;
    bool Init(int device, int freq) override;
    bool Free() override;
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
    // Overridden so that the library's gapless hand-over replaces the base's constant false.
    bool ChannelPlayAfter(ka::Handle next, ka::Handle current) override;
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
    // Overridden so that tags come from the library instead of the base's false.
    bool ChannelGetTags(ka::Handle h, uint32_t tag, std::vector<std::string>* out) override;
};
