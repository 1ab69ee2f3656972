// Channel operations of kaudio.h: control, position, attributes, data,
// tags, syncs, DSP procedures and effects. Each looks the handle up and
// hands the work to the Channel.
#include "audio/error_state.h"
#include "audio/ext/factories.h"
#include "audio/kaudio.h"
#include "audio/library.h"
#include "audio/record_device.h"

namespace ka {

namespace {

std::shared_ptr<Channel> Lookup(Handle h) {
    return Library::instance().channel(h);
}

// Sets ERROR_OK and passes the value through, so in `step && Ok(true)` the error is cleared only
// when every earlier step succeeded; a failed step leaves the error code as that step left it.
template <typename T> T Ok(T value) {
    SetError(ERROR_OK);
    return value;
}

} // namespace

bool ChannelPlay(Handle h, bool restart) {
    // Recording handles are tried before ordinary channels.
    if (auto rec = FindRecording(h)) // recordings are channels of their own kind
        return rec->play() && Ok(true);
    auto ch = Lookup(h);
    return ch && ch->play(restart) && Ok(true);
}

bool ChannelPause(Handle h) {
    if (auto rec = FindRecording(h))
        return rec->pause() && Ok(true);
    auto ch = Lookup(h);
    return ch && ch->pause() && Ok(true);
}

bool ChannelStop(Handle h) {
    if (auto rec = FindRecording(h))
        return rec->stop() && Ok(true);
    auto ch = Lookup(h);
    return ch && ch->stop() && Ok(true);
}

bool ChannelPlayAfter(Handle next, Handle current) {
    auto n = Lookup(next);
    // current is only looked up when next exists; if either is missing the call returns false
    // without setting an error here.
    auto c = n ? Lookup(current) : nullptr;
    if (!c)
        return false;
    // Cueing a channel after itself is refused.
    if (n == c)
        return Fail(ERROR_ILLPARAM, false);
    return n->cueAfter(*c) && Ok(true);
}

uint32_t ChannelIsActive(Handle h) {
    if (auto rec = FindRecording(h))
        return Ok(rec->activity());
    auto ch = Lookup(h);
    return ch ? Ok(ch->activity()) : ACTIVE_STOPPED;
}

bool ChannelGetInfo(Handle h, ChannelInfo* info) {
    // A recording with a null info falls through to the channel lookup below.
    if (auto rec = FindRecording(h); rec && info) {
        *info = ChannelInfo{uint32_t(rec->rate()), uint32_t(rec->channels()), 0, CTYPE_RECORD, {}};
        return Ok(true);
    }
    auto ch = Lookup(h);
    if (!ch)
        return false;
    if (info == nullptr)
        return Fail(ERROR_ILLPARAM, false);
    info->freq = uint32_t(ch->format().rate);
    info->chans = uint32_t(ch->format().channels);
    info->flags = ch->flags();
    info->ctype = ch->channelType();
    info->filename = ch->filename();
    return Ok(true);
}

int64_t ChannelGetLength(Handle h, uint32_t mode) {
    auto ch = Lookup(h);
    if (!ch)
        return -1;
    if (mode != POS_BYTE)
        return Fail(ERROR_NOTAVAIL, int64_t(-1));
    const int64_t frames = ch->lengthFrames();
    if (frames < 0)
        return Fail(ERROR_NOTAVAIL, int64_t(-1));
    // Byte counts assume 2 bytes per sample: 44100 frames of stereo give 44100 * 2 * 2 = 176400
    // bytes.
    return Ok(frames * 2 * ch->format().channels);
}

int64_t ChannelGetPosition(Handle h, uint32_t mode) {
    auto ch = Lookup(h);
    if (!ch)
        return -1;
    if (mode != POS_BYTE)
        return Fail(ERROR_NOTAVAIL, int64_t(-1));
    return Ok(ch->positionFrames() * 2 * ch->format().channels);
}

bool ChannelSetPosition(Handle h, int64_t pos, uint32_t mode) {
    auto ch = Lookup(h);
    if (!ch)
        return false;
    if (mode != POS_BYTE)
        return Fail(ERROR_NOTAVAIL, false);
    // Bytes are turned back into frames by integer division, so a position inside a frame rounds
    // down: 1001 bytes on stereo is frame 1001 / 4 = 250.
    return ch->setPositionFrames(pos / (2 * ch->format().channels)) && Ok(true);
}

double ChannelBytes2Seconds(Handle h, int64_t bytes) {
    auto ch = Lookup(h);
    if (!ch)
        return -1;
    if (bytes < 0)
        return Fail(ERROR_ILLPARAM, -1.0);
    const auto f = ch->format();
    // For example, 176400 bytes at 44100 Hz stereo give 176400 / (2 * 2 * 44100) = 1.0 second.
    return Ok(double(bytes) / (2.0 * f.channels * f.rate));
}

int64_t ChannelSeconds2Bytes(Handle h, double seconds) {
    auto ch = Lookup(h);
    if (!ch)
        return -1;
    // Written as !(seconds >= 0) so that NaN is rejected as well as negative values.
    if (!(seconds >= 0))
        return Fail(ERROR_ILLPARAM, int64_t(-1));
    const auto f = ch->format();
    // Seconds are truncated to whole frames before scaling, so the result is a multiple of the
    // frame size: 0.5 s at 44100 Hz stereo is 22050 frames, 88200 bytes.
    return Ok(int64_t(seconds * f.rate) * 2 * f.channels);
}

int64_t StreamGetFilePosition(Handle h, uint32_t mode) {
    auto ch = Lookup(h);
    if (!ch)
        return -1;
    const int64_t v = ch->filePosition(mode);
    if (v < 0)
        return Fail(ERROR_NOTAVAIL, int64_t(-1));
    return Ok(v);
}

bool ChannelSetAttribute(Handle h, uint32_t attrib, float value) {
    auto ch = Lookup(h);
    return ch && ch->setAttribute(attrib, value) && Ok(true);
}

bool ChannelGetAttribute(Handle h, uint32_t attrib, float* value) {
    auto ch = Lookup(h);
    return ch && ch->getAttribute(attrib, value) && Ok(true);
}

int32_t ChannelGetData(Handle h, void* buffer, uint32_t length) {
    auto ch = Lookup(h);
    if (!ch)
        return -1;
    const int32_t n = ch->getData(buffer, length);
    // A negative count from the channel is returned unchanged, without clearing the error.
    return n < 0 ? n : Ok(n);
}

uint32_t ChannelGetLevel(Handle h) {
    if (auto rec = FindRecording(h))
        return Ok(rec->level());
    auto ch = Lookup(h);
    // 0xFFFFFFFF marks an unknown handle, as a level can't take that value otherwise.
    if (!ch)
        return 0xFFFFFFFFu;
    return Ok(ch->level());
}

bool ChannelGetTags(Handle h, uint32_t tag, std::vector<std::string>* out) {
    auto ch = Lookup(h);
    if (!ch)
        return false;
    std::vector<std::string> list;
    if (!ch->tags(tag, &list))
        return Fail(ERROR_NOTAVAIL, false);
    // out may be null, which only tests whether the tag is available.
    if (out != nullptr)
        *out = std::move(list);
    return Ok(true);
}

HSYNC ChannelSetSync(Handle h, uint32_t type, uint64_t param, SyncProc proc) {
    auto ch = Lookup(h);
    if (!ch)
        return 0;
    // Only the low 16 bits choose the sync kind; the full type, high bits included, goes to the
    // channel.
    const uint32_t kind = type & 0xFFFF;
    if (!proc || (kind != SYNC_POS && kind != SYNC_END && kind != SYNC_META && kind != SYNC_FREE &&
                  kind != SYNC_STALL && kind != SYNC_DEV_FAIL))
        return Fail(ERROR_ILLPARAM, HSYNC(0));
    Library& lib = Library::instance();
    const HSYNC id = lib.newId();
    // Recording the channel as owner of the id lets EffectOf find the channel from the id alone;
    // the matching remove calls drop it again.
    lib.addOwned(id, h);
    ch->addSync(id, type, param, std::make_shared<SyncProc>(std::move(proc)));
    return Ok(id);
}

bool ChannelRemoveSync(Handle h, HSYNC sync) {
    auto ch = Lookup(h);
    if (!ch)
        return false;
    if (!ch->removeSync(sync))
        return Fail(ERROR_HANDLE, false);
    Library::instance().dropOwned(sync);
    return Ok(true);
}

HDSP ChannelSetDSP(Handle h, DspProc proc, int priority) {
    auto ch = Lookup(h);
    if (!ch)
        return 0;
    if (!proc)
        return Fail(ERROR_ILLPARAM, HDSP(0));
    Library& lib = Library::instance();
    const HDSP id = lib.newId();
    lib.addOwned(id, h);
    ch->addDsp(id, std::make_shared<DspProc>(std::move(proc)), priority);
    return Ok(id);
}

bool ChannelRemoveDSP(Handle h, HDSP dsp) {
    auto ch = Lookup(h);
    if (!ch)
        return false;
    if (!ch->removeChainEntry(dsp))
        return Fail(ERROR_HANDLE, false);
    Library::instance().dropOwned(dsp);
    return Ok(true);
}

HFX ChannelSetFX(Handle h, uint32_t type, int priority) {
    auto ch = Lookup(h);
    if (!ch)
        return 0;
    std::unique_ptr<Effect> fx = MakeEffect(type);
    if (!fx)
        return Fail(ERROR_ILLTYPE, HFX(0));
    Library& lib = Library::instance();
    const HFX id = lib.newId();
    lib.addOwned(id, h);
    ch->addEffect(id, std::shared_ptr<Effect>(std::move(fx)), priority);
    return Ok(id);
}

bool ChannelRemoveFX(Handle h, HFX fx) {
    auto ch = Lookup(h);
    if (!ch)
        return false;
    if (!ch->removeChainEntry(fx))
        return Fail(ERROR_HANDLE, false);
    Library::instance().dropOwned(fx);
    return Ok(true);
}

namespace {

std::shared_ptr<Effect> EffectOf(HFX fx, std::shared_ptr<Channel>* owner = nullptr) {
    Library& lib = Library::instance();
    const Handle h = lib.ownerOf(fx);
    // An id with no owner gives 0 and a freed channel gives null; both end as ERROR_HANDLE.
    auto ch = h != 0 ? lib.channel(h) : nullptr;
    auto e = ch ? ch->effect(fx) : nullptr;
    if (!e)
        SetError(ERROR_HANDLE);
    if (owner)
        *owner = std::move(ch);
    return e;
}

} // namespace

bool FXSetParameters(HFX fx, const void* params) {
    std::shared_ptr<Channel> ch;
    auto e = EffectOf(fx, &ch);
    if (!e)
        return false;
    if (params == nullptr || !e->setParameters(params))
        return Fail(ERROR_ILLPARAM, false);
    // ch is non-null here because EffectOf found the effect through it.
    ch->refillAfterParameterChange();
    return Ok(true);
}

bool FXGetParameters(HFX fx, void* params) {
    auto e = EffectOf(fx);
    if (!e)
        return false;
    if (params == nullptr || !e->getParameters(params))
        return Fail(ERROR_ILLPARAM, false);
    return Ok(true);
}

} // namespace ka
