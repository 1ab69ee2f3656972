/*
 * Drives one libVLC media player per opened file or DVD: Open builds it and registers the picture,
 * format and event callbacks, Start plays it from its beginning, and Clear stops and frees it.
 * Pictures pass through FormatCb (size, chroma, display aspect), LockCb (a buffer from
 * TVideoFrames) and DisplayCb (publish, late aspect retries, first-picture event) on libVLC's
 * threads. GUI calls take m_mutex only to reach the current player. DVD pointer requests queue for
 * one TWakeWorker thread, and a second worker steps the position back for Rewind.
 */
#include "engine/video/vlc_video_graph.h"

#include "audio/container_probe.h"
#include "engine/video/dvd_volume.h"
#include "engine/video/vlc_pointer.h"

#include <QFile>
#include <QUrl>
#include <QtGlobal>

#include <vlc/vlc.h>

#include <cmath>
#include <cstring>

namespace {

// One libVLC instance for the program, made by the first Instance call; g_started lets Started
// answer without creating it.
std::once_flag g_instanceOnce;
libvlc_instance_t* g_instance = nullptr;
std::atomic<bool> g_started{false};

} // namespace

// ---- picture callbacks: 32-bit RGB pictures into the shared buffers

unsigned TVlcVideoGraph::FormatCb(void** opaque, char* chroma, unsigned* width, unsigned* height,
                                  unsigned* pitches, unsigned* lines) {
    // opaque is the graph given to libvlc_video_set_callbacks in Open. The aspect is asked with
    // the decoder's own size, before the clamp below: 5000x3000 becomes 4096x3000.
    auto* self = static_cast<TVlcVideoGraph*>(*opaque);
    const double aspect = DisplayAspect(self->m_picturePlayer.load(), *width, *height);
    std::memcpy(chroma, "RV32", 4);
    *width = std::min(*width, 4096u);
    *height = std::min(*height, 4096u);
    // One plane, four bytes per RV32 pixel: a 720-pixel row takes 2880 bytes.
    pitches[0] = *width * 4;
    lines[0] = *height;
    // A DVD's menus often come without their pixel shape; a disc is 4:3 or
    // 16:9, and 4:3 until its track says otherwise.
    const double provisional = self->m_dvd.load() ? 4.0 / 3 : 0;
    // The clamped size goes to the frames, so LockCb's buffers match it; a DVD without a known
    // pixel shape starts at 4:3, a file at 0.
    self->m_frames->Configure(int(*width), int(*height), aspect > 0 ? aspect : provisional);
    // Zero restarts DisplayCb's retries; kAspectTries means nothing more to ask.
    self->m_aspectTries.store(aspect > 0 ? kAspectTries : 0);
    // libVLC reads the return as the number of picture buffers; 0 would fail the format.
    return 1;
}

double TVlcVideoGraph::DisplayAspect(libvlc_media_player_t* player, unsigned width,
                                     unsigned height) {
    // The media comes back retained and is released at the end.
    libvlc_media_t* media = player ? libvlc_media_player_get_media(player) : nullptr;
    if (!media)
        return 0;
    libvlc_media_track_t** tracks = nullptr;
    const unsigned count = libvlc_media_tracks_get(media, &tracks);
    // The track of this picture size, else of its width, else any. (The
    // selected track's id would need the player's input lock, which its stop
    // holds while it waits for this thread.)
    double aspect = 0;
    int best = 0;
    for (unsigned i = 0; i < count; ++i) {
        const libvlc_video_track_t* v =
            tracks[i]->i_type == libvlc_track_video ? tracks[i]->video : nullptr;
        if (!v || !v->i_sar_num || !v->i_sar_den)
            continue;
        // Picture 720x576: a 720x576 track scores 3, a 720x480 one 2, another width 1; with the
        // strict greater-than, the first track of the best score wins.
        const int score = v->i_width == width ? (v->i_height == height ? 3 : 2) : 1;
        // The decoder may hand pictures a few lines taller than the track,
        // scaled to fill them: the shape comes from the track's own size.
        const double w = v->i_width ? v->i_width : width, h = v->i_height ? v->i_height : height;
        if (score > best && h > 0) {
            best = score;
            // 720x576 with sample ratio 16:15 gives 720*16 / (576*15) = 11520 / 8640 = 1.333.
            aspect = w * v->i_sar_num / (h * v->i_sar_den);
        }
    }
    if (tracks)
        libvlc_media_tracks_release(tracks, count);
    libvlc_media_release(media);
    // A ratio outside 0.1..10 counts as unknown, so callers only ever see 0 or a usable shape.
    return aspect >= 0.1 && aspect <= 10 ? aspect : 0;
}

void TVlcVideoGraph::CleanupCb(void* opaque) {
    // libVLC calls this when its picture format ends; the frames are emptied with it.
    static_cast<TVlcVideoGraph*>(opaque)->m_frames->Clear();
}

void* TVlcVideoGraph::LockCb(void* opaque, void** planes) {
    int index = -1;
    // The buffer index travels back to DisplayCb through libVLC's picture pointer.
    planes[0] = static_cast<TVlcVideoGraph*>(opaque)->m_frames->LockBuffer(&index);
    if (!planes[0]) { // never leave libVLC without memory to write into
        // Sized for the 4096x4096 clamp of FormatCb, so any picture fits; thread_local gives each
        // decoder thread its own.
        static thread_local std::vector<uchar> scratch;
        scratch.resize(4096 * 4096 * 4);
        planes[0] = scratch.data();
    }
    return reinterpret_cast<void*>(intptr_t(index));
}

void TVlcVideoGraph::DisplayCb(void* opaque, void* picture) {
    auto* self = static_cast<TVlcVideoGraph*>(opaque);
    self->m_frames->Publish(int(reinterpret_cast<intptr_t>(picture)));
    // A DVD's first pictures may come before its track tells the pixel
    // shape: asked again every few pictures for a while.
    const int tries = self->m_aspectTries.load();
    // Every 8th published picture while tries stay below 64: at most 64 asks, over about 512
    // pictures.
    if (tries < kAspectTries && self->m_frames->PublishedCount() % 8 == 0) {
        const QSize size = self->m_frames->PictureSize();
        const double aspect = DisplayAspect(self->m_picturePlayer.load(), unsigned(size.width()),
                                            unsigned(size.height()));
        if (aspect > 0) {
            self->m_frames->SetDisplayAspect(aspect);
            self->m_aspectTries.store(kAspectTries);
        } else {
            // Each miss counts once; at kAspectTries the shape stays as configured.
            self->m_aspectTries.store(tries + 1);
        }
    }
    // exchange lets only the first picture after each Start send FirstPicture.
    if (self->m_firstPicturePending.exchange(false) && self->m_sink)
        self->m_sink(self->m_serial.load(), TVideoEvent::FirstPicture, 0);
}

// Fixed at open, so an older player's late events still carry its own serial; owned by m_context
// and freed by Clear after the stop.
struct TVlcVideoGraph::EventContext {
    TVlcVideoGraph* graph;
    uint64_t serial;
};

TVlcVideoGraph::TVlcVideoGraph() {
    // Each new sound stream is reported with the serial of the current open.
    m_sound.SetStreamListener([this](ka::Handle stream) {
        if (m_sink)
            m_sink(m_serial.load(), TVideoEvent::SoundStream, int64_t(stream));
    });
}

TVlcVideoGraph::~TVlcVideoGraph() {
    // The pointer worker ends first, so no step can retain a player while Clear stops it.
    m_pointer.Stop();
    Clear();
}

bool TVlcVideoGraph::Started() {
    return g_started.load();
}

libvlc_instance_t* TVlcVideoGraph::Instance() {
    // call_once: concurrent first calls wait for the one that runs. A failed libvlc_new leaves
    // g_instance null and is not tried again; Started still answers true.
    std::call_once(g_instanceOnce, [] {
        // Pictures and sound come to us through callbacks: libVLC opens no
        // window, touches no X display and loads no interface. Subtitle
        // files beside a video are ours to draw.
        // KESTRUNE_VLC_VERBOSE=1 shows libVLC's own messages (why a file fails).
        const bool verbose = qEnvironmentVariableIntValue("KESTRUNE_VLC_VERBOSE") > 0;
        const char* const args[] = {"--no-xlib", verbose ? "-vv" : "--quiet",
                                    "--no-video-title-show", "--no-sub-autodetect-file",
                                    "--no-snapshot-preview", "--no-stats", "--no-media-library",
                                    "--ignore-config",
                                    // Local files and discs need little read-ahead before
                                    // the first picture.
                                    "--file-caching=50", "--disc-caching=100",
                                    // The conversion to 32-bit RGB was two fifths of the
                                    // time a played video took; fast bilinear halves it.
                                    "--swscale-mode=0"};
        g_instance = libvlc_new(int(std::size(args)), args);
        g_started.store(true);
    });
    return g_instance;
}

TVideoOpenResult TVlcVideoGraph::Open(const QString& name, int mode, uint64_t serial) {
    (void)mode;
    // The previous player is stopped before this graph's callbacks are handed to a new one.
    Clear();
    TVideoOpenResult result;
    const bool dvd = IsDvdName(name);
    QByteArray location;
    double duration = 0;
    if (dvd) {
        const QString volume = DvdVolumeOf(name);
        if (volume.isEmpty()) {
            result.errorNames << QStringLiteral("SDVDVolumeNotExist");
            return result;
        }
        location = "dvd://" + QUrl::toPercentEncoding(volume, "/");
    } else {
        // Unplayable files are refused before libVLC is started; a negative probed duration counts
        // as 0.
        const ka::ContainerInfo info = ka::ProbeContainer(QFile::encodeName(name).toStdString());
        if (!info.playable)
            return result;
        duration = std::max(info.durationMs, 0.0);
    }
    libvlc_instance_t* instance = Instance();
    if (!instance)
        return result;
    libvlc_media_t* media = dvd ? libvlc_media_new_location(instance, location.constData())
                                : libvlc_media_new_path(instance, QFile::encodeName(name));
    if (!media)
        return result;
    libvlc_media_player_t* player = libvlc_media_player_new_from_media(media);
    // The player keeps its own reference to the media.
    libvlc_media_release(media);
    if (!player)
        return result;
    // Set before the callbacks, so FormatCb can find the track sizes.
    m_picturePlayer.store(player);
    libvlc_video_set_callbacks(player, &LockCb, nullptr, &DisplayCb, this);
    libvlc_video_set_format_callbacks(player, &FormatCb, &CleanupCb);
    m_sound.Attach(player);
    // Moving the unique_ptr into m_context below keeps the object, so the pointer given to the
    // events stays valid.
    auto context = std::make_unique<EventContext>(EventContext{this, serial});
    libvlc_event_manager_t* events = libvlc_media_player_event_manager(player);
    for (libvlc_event_type_t type :
         {libvlc_MediaPlayerEndReached, libvlc_MediaPlayerEncounteredError,
          libvlc_MediaPlayerLengthChanged})
        libvlc_event_attach(events, type, &TVlcVideoGraph::OnEvent, context.get());

    // The state is set before m_player is published, so a GUI call that sees the player sees its
    // state too.
    m_serial.store(serial);
    m_dvd.store(dvd);
    m_durationMs.store(duration);
    m_paused.store(false);
    {
        std::lock_guard lock(m_mutex);
        m_player = player;
        m_context = std::move(context);
        m_name = name;
    }
    result.opened = true;
    result.durationMs = duration;
    return result;
}

void TVlcVideoGraph::OnEvent(const libvlc_event_t* event, void* data) {
    // libVLC's thread: nothing here may call back into the media player.
    const auto* context = static_cast<const EventContext*>(data);
    TVlcVideoGraph* self = context->graph;
    // Without a sink the events are dropped.
    if (!self->m_sink)
        return;
    switch (event->type) {
    case libvlc_MediaPlayerEndReached:
        self->m_sink(context->serial, TVideoEvent::Ended, 0);
        break;
    case libvlc_MediaPlayerEncounteredError:
        self->m_sink(context->serial, TVideoEvent::Failed, 0);
        break;
    case libvlc_MediaPlayerLengthChanged: {
        const int64_t length = event->u.media_player_length_changed.new_length;
        // Zero or negative lengths are ignored, so DurationMs keeps its last known value.
        if (length > 0) {
            self->m_durationMs.store(double(length));
            self->m_sink(context->serial, TVideoEvent::LengthChanged, length);
        }
        break;
    }
    default:
        break;
    }
}

void TVlcVideoGraph::Start() {
    libvlc_media_player_t* player;
    {
        std::lock_guard lock(m_mutex);
        player = m_player;
        if (player)
            libvlc_media_player_retain(player);
    }
    if (!player)
        return;
    m_rewind.Stop();
    // A player never played is NothingSpecial; any other state is stopped first so play begins at
    // the start.
    if (libvlc_media_player_get_state(player) != libvlc_NothingSpecial)
        libvlc_media_player_stop(player); // a repeat: back to the start
    m_paused.store(false);
    // Set before play, so the first picture of this run sends the event.
    m_firstPicturePending.store(true);
    libvlc_media_player_play(player);
    libvlc_media_player_release(player);
}

void TVlcVideoGraph::Clear() {
    m_rewind.Stop();
    libvlc_media_player_t* player;
    std::unique_ptr<EventContext> context;
    {
        std::lock_guard lock(m_mutex);
        // Taken under the lock, so GUI calls see no player at once; the stop runs unlocked.
        player = std::exchange(m_player, nullptr);
        context = std::move(m_context);
        m_name.clear();
    }
    if (player) {
        libvlc_media_player_stop(player); // waits for libVLC's threads: no callback after it
        // Cleared only after the stop, because callbacks may read it until then.
        m_picturePlayer.store(nullptr);
        libvlc_media_player_release(player);
    }
    m_sound.Close();
    // Emptied after the stop, so no callback refills the frames.
    m_frames->Clear();
    m_paused.store(false);
    m_dvd.store(false);
    m_durationMs.store(0);
}

void TVlcVideoGraph::Run() {
    std::lock_guard lock(m_mutex);
    m_paused.store(false);
    if (m_player)
        libvlc_media_player_set_pause(m_player, 0);
}

void TVlcVideoGraph::Pause() {
    std::lock_guard lock(m_mutex);
    m_paused.store(true);
    if (m_player)
        libvlc_media_player_set_pause(m_player, 1);
}

void TVlcVideoGraph::SetVolume(int volume) {
    // 0..10000 maps to 0..1: 2500 gives 0.25.
    m_sound.SetVolume(float(std::clamp(volume, 0, 10000)) / 10000.f);
}

void TVlcVideoGraph::SetBalance(int balance) {
    // -100..100 maps to -1..1: -50 gives -0.5.
    m_sound.SetPan(float(std::clamp(balance, -100, 100)) / 100.f);
}

double TVlcVideoGraph::PositionMs() const {
    std::lock_guard lock(m_mutex);
    if (!m_player)
        return 0;
    // libVLC answers -1 when it has no time; reported as 0.
    return double(std::max<libvlc_time_t>(libvlc_media_player_get_time(m_player), 0));
}

void TVlcVideoGraph::SetPositionSeconds(double seconds) {
    std::lock_guard lock(m_mutex);
    if (!m_player || !std::isfinite(seconds))
        return;
    // NaN and infinities are ignored, negatives go to 0; 2.5 s becomes 2500 ms.
    libvlc_media_player_set_time(m_player, libvlc_time_t(std::max(seconds, 0.0) * 1000));
}

QString TVlcVideoGraph::Name() const {
    std::lock_guard lock(m_mutex);
    return m_name;
}

void TVlcVideoGraph::Dvd(TDvdCommand command) {
    // Any other command ends a running rewind; a second Rewind leaves it running.
    if (command != TDvdCommand::Rewind)
        m_rewind.Stop();
    std::lock_guard lock(m_mutex);
    if (!m_player || !m_dvd.load())
        return;
    libvlc_media_player_t* p = m_player;
    switch (command) {
    case TDvdCommand::RootMenu:
        // Title 0 holds the menus; its points are escape, root, title, ...
        libvlc_media_player_set_title(p, 0);
        libvlc_media_player_set_chapter(p, 1);
        break;
    case TDvdCommand::TitleMenu:
        libvlc_media_player_set_title(p, 0);
        libvlc_media_player_set_chapter(p, 2);
        break;
    case TDvdCommand::PreviousChapter:
        libvlc_media_player_previous_chapter(p);
        break;
    case TDvdCommand::NextChapter:
        libvlc_media_player_next_chapter(p);
        break;
    case TDvdCommand::NormalSpeed:
        libvlc_media_player_set_rate(p, 1.f);
        break;
    case TDvdCommand::FastForward:
        // Fast forward plays at eight times normal speed.
        libvlc_media_player_set_rate(p, 8.f);
        break;
    case TDvdCommand::Rewind: {
        // Normal speed while rewinding: the worker's steps back supply the reverse motion.
        libvlc_media_player_set_rate(p, 1.f);
        m_rewind.Start();
        break;
    }
    case TDvdCommand::Up:
        libvlc_media_player_navigate(p, libvlc_navigate_up);
        break;
    case TDvdCommand::Down:
        libvlc_media_player_navigate(p, libvlc_navigate_down);
        break;
    case TDvdCommand::Left:
        libvlc_media_player_navigate(p, libvlc_navigate_left);
        break;
    case TDvdCommand::Right:
        libvlc_media_player_navigate(p, libvlc_navigate_right);
        break;
    case TDvdCommand::Activate:
        libvlc_media_player_navigate(p, libvlc_navigate_activate);
        break;
    }
}

void TVlcVideoGraph::DvdPointer(double fx, double fy, bool activate) {
    // Written negated so NaN is rejected along with values outside 0..1.
    if (!(fx >= 0 && fx <= 1 && fy >= 0 && fy <= 1) || !m_dvd.load())
        return;
    {
        std::lock_guard lock(m_pointerMutex);
        // Moves coalesce: queue [move A] plus move B becomes [move B]; after an activate a move is
        // appended. Beyond 16 waiting requests new ones are dropped.
        if (!m_pointerRequests.empty() && !m_pointerRequests.back().activate && !activate)
            m_pointerRequests.back() = {fx, fy, false};
        else if (m_pointerRequests.size() < 16)
            m_pointerRequests.push_back({fx, fy, activate});
    }
    // Start does nothing if the thread runs already; Wake makes it drain the queue.
    m_pointer.Start();
    m_pointer.Wake();
}

void TVlcVideoGraph::PointerStep() {
    for (;;) {
        PointerRequest request;
        {
            std::lock_guard lock(m_pointerMutex);
            // Each wake drains every waiting request; the pointer lock is released before libVLC
            // is called.
            if (m_pointerRequests.empty())
                return;
            request = m_pointerRequests.front();
            m_pointerRequests.pop_front();
        }
        libvlc_media_player_t* player = nullptr;
        {
            std::lock_guard playerLock(m_mutex);
            if (m_player && m_dvd.load()) {
                player = m_player;
                libvlc_media_player_retain(player);
            }
        }
        // With no DVD player the request is dropped.
        if (!player)
            continue;
        // Menu buttons are placed in the stream's pixels, which our
        // pictures keep unless they were too large to take.
        unsigned width = 0, height = 0;
        // Falls back to our picture size when libVLC has no video size yet.
        if (libvlc_video_get_size(player, 0, &width, &height) != 0 || !width || !height) {
            const QSize picture = m_frames->PictureSize();
            width = unsigned(std::max(picture.width(), 0));
            height = unsigned(std::max(picture.height(), 0));
        }
        // fx 0.5 of 720 gives x 360; fx 1.0 gives 720, clamped to 719.
        if (width && height)
            SendVlcPointer(player, std::min(int(request.fx * width), int(width) - 1),
                           std::min(int(request.fy * height), int(height) - 1), request.activate);
        libvlc_media_player_release(player);
    }
}

// Every 250 ms, 2 s back; the position never goes below 0.
void TVlcVideoGraph::RewindStep() {
    std::lock_guard player(m_mutex);
    if (m_player) {
        const libvlc_time_t at = libvlc_media_player_get_time(m_player);
        libvlc_media_player_set_time(m_player, std::max<libvlc_time_t>(at - 2000, 0));
    }
}
