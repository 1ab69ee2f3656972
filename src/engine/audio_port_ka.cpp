/*
 * Defines TKaAudioPort. Each method forwards its arguments to the ka function of the same name and
 * returns that result unchanged, so the engine sees success, failure and zero handles exactly as
 * the library reports them. Where the library takes more arguments than the port exposes, the
 * extra ones are fixed here and the caller cannot change them.
 */
#include "engine/audio_port.h"

uint32_t TKaAudioPort::GetVersion() {
    return ka::GetVersion();
}
bool TKaAudioPort::Init(int device, int freq) {
    // The third argument is always 0 for this port.
    return ka::Init(device, freq, 0);
}
bool TKaAudioPort::Free() {
    return ka::Free();
}
bool TKaAudioPort::Stop() {
    return ka::Stop();
}
bool TKaAudioPort::SetConfig(int option, uint32_t value) {
    return ka::SetConfig(option, value);
}
bool TKaAudioPort::SetConfigPtr(int option, const std::string& value) {
    return ka::SetConfigPtr(option, value);
}

ka::Handle TKaAudioPort::StreamCreateFile(const std::string& path, uint32_t flags) {
    // The two zero arguments are the same for every file stream; only the path and flags vary.
    return ka::StreamCreateFile(path, 0, 0, flags);
}
ka::Handle TKaAudioPort::MusicLoad(const std::string& path, uint32_t flags, int freq) {
    // Uses the same fixed pair as StreamCreateFile, followed by the caller's flags and frequency.
    return ka::MusicLoad(path, 0, 0, flags, freq);
}
ka::Handle TKaAudioPort::MidiStreamCreateFile(const std::string& path, uint32_t flags, int freq) {
    // Follows MusicLoad's argument order, frequency last.
    return ka::MidiStreamCreateFile(path, 0, 0, flags, freq);
}
ka::Handle TKaAudioPort::StreamCreateURL(const std::string& url, uint32_t flags) {
    // Puts one fixed zero between the URL and the flags.
    return ka::StreamCreateURL(url, 0, flags);
}
ka::Handle TKaAudioPort::TempoCreate(ka::Handle decodingChannel, uint32_t flags) {
    return ka::TempoCreate(decodingChannel, flags);
}
bool TKaAudioPort::CDDoorIsOpen(int drive) {
    return ka::CDDoorIsOpen(drive);
}
bool TKaAudioPort::CDDoor(int drive, uint32_t action) {
    return ka::CDDoor(drive, action);
}
ka::Handle TKaAudioPort::CDStreamCreate(int drive, int track, uint32_t flags) {
    return ka::CDStreamCreate(drive, track, flags);
}
ka::Handle TKaAudioPort::CDStreamCreateFile(const std::string& path, uint32_t flags) {
    return ka::CDStreamCreateFile(path, flags);
}
bool TKaAudioPort::StreamFree(ka::Handle h) {
    return ka::StreamFree(h);
}
bool TKaAudioPort::MusicFree(ka::Handle h) {
    return ka::MusicFree(h);
}

// This overrides the base default, so a false here comes from the library itself.
bool TKaAudioPort::ChannelPlayAfter(ka::Handle next, ka::Handle current) {
    return ka::ChannelPlayAfter(next, current);
}

// restart is forwarded unchanged.
bool TKaAudioPort::ChannelPlay(ka::Handle h, bool restart) {
    return ka::ChannelPlay(h, restart);
}
bool TKaAudioPort::ChannelPause(ka::Handle h) {
    return ka::ChannelPause(h);
}
bool TKaAudioPort::ChannelStop(ka::Handle h) {
    return ka::ChannelStop(h);
}
uint32_t TKaAudioPort::ChannelIsActive(ka::Handle h) {
    return ka::ChannelIsActive(h);
}
bool TKaAudioPort::ChannelGetInfo(ka::Handle h, ka::ChannelInfo* info) {
    return ka::ChannelGetInfo(h, info);
}
int64_t TKaAudioPort::ChannelGetLength(ka::Handle h) {
    return ka::ChannelGetLength(h);
}
int64_t TKaAudioPort::ChannelGetPosition(ka::Handle h) {
    return ka::ChannelGetPosition(h);
}
bool TKaAudioPort::ChannelSetPosition(ka::Handle h, int64_t pos) {
    return ka::ChannelSetPosition(h, pos);
}
double TKaAudioPort::ChannelBytes2Seconds(ka::Handle h, int64_t bytes) {
    return ka::ChannelBytes2Seconds(h, bytes);
}
bool TKaAudioPort::ChannelSetAttribute(ka::Handle h, uint32_t attrib, float value) {
    return ka::ChannelSetAttribute(h, attrib, value);
}
bool TKaAudioPort::ChannelGetAttribute(ka::Handle h, uint32_t attrib, float* value) {
    return ka::ChannelGetAttribute(h, attrib, value);
}
ka::HSYNC TKaAudioPort::ChannelSetSync(ka::Handle h, uint32_t type, uint64_t param,
                                       ka::SyncProc proc) {
    // proc is a by-value parameter that is not used again, so it is moved into the call.
    return ka::ChannelSetSync(h, type, param, std::move(proc));
}
bool TKaAudioPort::ChannelGetTags(ka::Handle h, uint32_t tag, std::vector<std::string>* out) {
    // The library fills out, and its boolean is returned as is.
    return ka::ChannelGetTags(h, tag, out);
}
