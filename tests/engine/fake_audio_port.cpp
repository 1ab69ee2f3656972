/*
 * Simulates the audio library in memory for the engine tests. Each opener logs its call, then
 * hands out a new handle only when the path is registered in files under that same opener, so a
 * test reads from log which openers were tried, in what order and with which flags. Handles key
 * Channel records in channels, and a tempo channel copies its source's media and remembers the
 * source so that freeing it frees both. Play, pause, stop, position and attributes only change
 * that record and answer from it, while unknown handles give false, 0 or -1. Syncs are stored per
 * type and run only when a test calls FireEndSync.
 */
#include "fake_audio_port.h"

#include <thread>

namespace {
// Lower-case hex with no padding, so 255 becomes "0xff"; the tests build their expected flag text
// the same way.
QString Hex(uint32_t v) {
    return QStringLiteral("0x") + QString::number(v, 16);
}
} // namespace

FakeAudioPort::Channel* FakeAudioPort::channel(ka::Handle h) {
    auto it = channels.find(h);
    return it == channels.end() ? nullptr : &it->second;
}

// Returns -999 when the handle is unknown, since the getter then leaves v untouched; a known
// channel with no stored value gives 1 for volume and 0 for anything else.
float FakeAudioPort::attribute(ka::Handle h, uint32_t attrib) {
    float v = -999;
    ChannelGetAttribute(h, attrib, &v);
    return v;
}

void FakeAudioPort::FireEndSync(ka::Handle h) {
    ka::SyncProc proc;
    {
        std::lock_guard lock(m_mutex);
        Channel* c = channel(h);
        if (!c || c->syncs.empty())
            return;
        // The end signal, or the position signal an .adx file ends by.
        const auto end = c->syncs.find(ka::SYNC_END);
        // Prefers the SYNC_END entry; without one it takes the entry with the lowest stored type,
        // as map order is by type.
        proc = (end != c->syncs.end() ? end : c->syncs.begin())->second.second;
    }
    // The proc is copied out under the lock and run after the lock is released, on a new thread
    // that is joined before returning, so the callback runs on a thread other than the caller's
    // and without the mutex held; it gets the arguments (1, h, 0).
    std::thread([proc, h] { proc(1, h, 0); }).join();
}

void FakeAudioPort::Note(const QString& call) {
    // The player's worker calls in while the test thread looks on.
    std::lock_guard lock(m_logMutex);
    log << call;
}

// Plain prefix match, so "SetConfig" also returns the SetConfigPtr lines and "CDStream" matches
// both CD openers; lines keep the order of the calls.
QStringList FakeAudioPort::callsNamed(const QString& prefix) const {
    QStringList out;
    for (const QString& line : log)
        if (line.startsWith(prefix))
            out << line;
    return out;
}

bool FakeAudioPort::Init(int device, int freq) {
    Note(QStringLiteral("Init(%1,%2)").arg(device).arg(freq));
    // Device 0 answers from silentDeviceWorks and any other device from deviceWorks, so a test can
    // make the chosen device fail and watch the fallback.
    return device == 0 ? silentDeviceWorks : deviceWorks;
}

bool FakeAudioPort::Stop() {
    Note(QStringLiteral("Stop()"));
    return true;
}

bool FakeAudioPort::SetConfig(int option, uint32_t value) {
    Note(QStringLiteral("SetConfig(%1,%2)").arg(Hex(uint32_t(option))).arg(value));
    return true;
}

bool FakeAudioPort::SetConfigPtr(int option, const std::string& value) {
    Note(QStringLiteral("SetConfigPtr(%1,%2)").arg(option).arg(QString::fromStdString(value)));
    return true;
}

// Every attempt is logged before the lookup, so failed openers show in the log too. A path opens
// only through the opener named in its FakeMedia; any other opener, or an unregistered path, gets
// handle 0. Handles count up from 100 and are never reused.
ka::Handle FakeAudioPort::Open(const char* opener, const std::string& path, uint32_t flags) {
    log << QStringLiteral("%1(%2,%3)")
               .arg(QLatin1String(opener), QString::fromStdString(path), Hex(flags));
    auto it = files.find(path);
    if (it == files.end() || it->second.opener != opener)
        return 0;
    const ka::Handle h = m_next++;
    Channel c;
    c.media = it->second;
    c.flags = flags;
    channels[h] = c;
    return h;
}

ka::Handle FakeAudioPort::StreamCreateFile(const std::string& path, uint32_t flags) {
    return Open("StreamCreateFile", path, flags);
}
ka::Handle FakeAudioPort::MusicLoad(const std::string& path, uint32_t flags, int freq) {
    // The rate line is logged before the attempt, so it sits just ahead of the MusicLoad line in
    // the log.
    Note(QStringLiteral("MusicRate(%1)").arg(freq));
    return Open("MusicLoad", path, flags);
}
ka::Handle FakeAudioPort::MidiStreamCreateFile(const std::string& path, uint32_t flags, int freq) {
    Note(QStringLiteral("MidiRate(%1)").arg(freq));
    return Open("MidiStreamCreateFile", path, flags);
}
ka::Handle FakeAudioPort::StreamCreateURL(const std::string& url, uint32_t flags) {
    return Open("StreamCreateURL", url, flags);
}
ka::Handle FakeAudioPort::CDStreamCreateFile(const std::string& path, uint32_t flags) {
    return Open("CDStreamCreateFile", path, flags);
}
ka::Handle FakeAudioPort::CDStreamCreate(int drive, int track, uint32_t flags) {
    Note(QStringLiteral("CDStreamCreate(%1,%2,%3)").arg(drive).arg(track).arg(Hex(flags)));
    // Always fails, leaving only the logged call for the tests to check.
    return 0;
}
bool FakeAudioPort::CDDoorIsOpen(int drive) {
    Note(QStringLiteral("CDDoorIsOpen(%1)").arg(drive));
    return doorOpen;
}
bool FakeAudioPort::CDDoor(int drive, uint32_t action) {
    Note(QStringLiteral("CDDoor(%1,%2)").arg(drive).arg(action));
    // Any action other than CD_DOOR_OPEN counts as closing the door.
    doorOpen = action == ka::CD_DOOR_OPEN;
    return true;
}

ka::Handle FakeAudioPort::TempoCreate(ka::Handle source, uint32_t flags) {
    Note(QStringLiteral("TempoCreate(%1,%2)").arg(source).arg(Hex(flags)));
    Channel* src = channel(source);
    // An unknown source or tempoFails gives 0 and leaves the source channel in place, so freeing
    // it is up to the caller.
    if (!src || tempoFails)
        return 0;
    const ka::Handle h = m_next++;
    Channel c;
    c.media = src->media;
    c.source = source;
    c.flags = flags;
    channels[h] = c;
    return h;
}

// Freeing a tempo channel also erases its source, so one free leaves neither behind; unknown
// handles return false and are not logged.
bool FakeAudioPort::StreamFree(ka::Handle h) {
    std::lock_guard lock(m_mutex);
    Channel* c = channel(h);
    if (!c)
        return false;
    Note(QStringLiteral("Free(%1)").arg(h));
    const ka::Handle source = c->source;
    channels.erase(h);
    if (source)
        channels.erase(source);
    return true;
}
bool FakeAudioPort::MusicFree(ka::Handle h) {
    return StreamFree(h);
}

bool FakeAudioPort::ChannelPlay(ka::Handle h, bool restart) {
    Channel* c = channel(h);
    if (!c)
        return false;
    Note(QStringLiteral("Play(%1,%2)").arg(h).arg(restart));
    c->active = ka::ACTIVE_PLAYING;
    // Only a restart rewinds; resuming keeps the stored position.
    if (restart)
        c->position = 0;
    return true;
}
bool FakeAudioPort::ChannelPause(ka::Handle h) {
    Channel* c = channel(h);
    if (!c)
        return false;
    c->active = ka::ACTIVE_PAUSED;
    return true;
}
bool FakeAudioPort::ChannelStop(ka::Handle h) {
    Channel* c = channel(h);
    if (!c)
        return false;
    c->active = ka::ACTIVE_STOPPED;
    return true;
}
uint32_t FakeAudioPort::ChannelIsActive(ka::Handle h) {
    Channel* c = channel(h);
    return c ? c->active : ka::ACTIVE_STOPPED;
}
bool FakeAudioPort::ChannelGetInfo(ka::Handle h, ka::ChannelInfo* info) {
    Channel* c = channel(h);
    if (!c)
        return false;
    info->chans = c->media.chans;
    info->freq = c->media.freq;
    info->flags = c->flags;
    return true;
}
int64_t FakeAudioPort::ChannelGetLength(ka::Handle h) {
    Channel* c = channel(h);
    return c ? c->media.lengthBytes : -1;
}
int64_t FakeAudioPort::ChannelGetPosition(ka::Handle h) {
    Channel* c = channel(h);
    return c ? c->position : -1;
}
bool FakeAudioPort::ChannelSetPosition(ka::Handle h, int64_t pos) {
    Channel* c = channel(h);
    if (!c)
        return false;
    Note(QStringLiteral("SetPosition(%1,%2)").arg(h).arg(pos));
    c->position = pos;
    return true;
}
double FakeAudioPort::ChannelBytes2Seconds(ka::Handle h, int64_t bytes) {
    Channel* c = channel(h);
    if (!c || bytes < 0)
        return -1;
    // Counts 16-bit samples: bytes divided by freq × chans × 2, so 4000 bytes of 44100 Hz stereo
    // is 4000 / 176400 ≈ 0.0227 s; a negative byte count gives -1.
    return double(bytes) / (c->media.freq * c->media.chans * 2.0);
}
bool FakeAudioPort::ChannelSetAttribute(ka::Handle h, uint32_t attrib, float value) {
    Channel* c = channel(h);
    if (!c)
        return false;
    c->attributes[attrib] = value;
    return true;
}
bool FakeAudioPort::ChannelGetAttribute(ka::Handle h, uint32_t attrib, float* value) {
    Channel* c = channel(h);
    if (!c)
        return false;
    auto it = c->attributes.find(attrib);
    *value = it == c->attributes.end() ? (attrib == ka::ATTRIB_VOL ? 1.0f : 0.0f) : it->second;
    return true;
}
ka::HSYNC FakeAudioPort::ChannelSetSync(ka::Handle h, uint32_t type, uint64_t param,
                                        ka::SyncProc proc) {
    std::lock_guard lock(m_mutex);
    Channel* c = channel(h);
    if (!c)
        return 0;
    Note(QStringLiteral("SetSync(%1,%2,%3)").arg(h).arg(type).arg(param));
    // One sync per type: setting the same type again replaces the earlier param and proc. Any
    // known channel gets 1 back.
    c->syncs[type] = {param, std::move(proc)};
    return 1;
}
