/*
 * Connects the radio tuner to a station on a worker thread and hands the open stream to the player
 * on the GUI thread. Connect stops playback, bumps a serial and starts the worker, which opens the
 * address, waits for buffering, reads the station name and bitrate, hooks title updates, and then
 * asks the GUI thread through the mailbox to adopt the stream, waiting for the answer. Every
 * posted message carries the serial, and Deliver drops the stale ones. Shutdown cancels, closes
 * the mailbox and joins the thread.
 */
#include "library/online/radio_tuner.h"

#include "app/messages.h"
#include "engine/player.h"
#include "engine/player_worker.h"
#include "engine/stream/stream_title.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <future>
#include <string>
#include <vector>

namespace {
constexpr uint32_t TunerFlags = ka::STREAM_BLOCK | ka::STREAM_STATUS;
// The buffer may stop growing (a file that is read on demand): then the
// station starts with what there is.
constexpr auto StallLimit = std::chrono::milliseconds(1000);

// Compares ignoring ASCII case, but only `text` is lowered, so `prefix` must be lower case:
// "ICY-NAME:x" matches "icy-name:".
bool StartsWith(const std::string& text, const char* prefix) {
    const std::string p(prefix);
    if (text.size() < p.size())
        return false;
    for (size_t i = 0; i < p.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(text[i])) != p[i])
            return false;
    return true;
}
} // namespace

TRadioTuner::TRadioTuner(TPlayer& player, QObject* parent)
    : QObject(parent), m_player(player), m_mailbox(std::make_shared<TGuiMailbox>(this)) {}

TRadioTuner::~TRadioTuner() {
    Shutdown();
}

QString TRadioTuner::FailureReason(int errorCode) {
    // Codes not listed give an empty reason.
    switch (errorCode) {
    case ka::ERROR_NONET:
        return Msg("SStreamRefused");
    case ka::ERROR_FILEOPEN:
        return Msg("SStreamNotFound");
    case ka::ERROR_FILEFORM:
    case ka::ERROR_NOTAUDIO:
        return Msg("SStreamNotAudio");
    case ka::ERROR_TIMEOUT:
        return Msg("SStreamTimedOut");
    default:
        return {};
    }
}

void TRadioTuner::JoinWorker() {
    if (m_worker.joinable())
        m_worker.join();
}

void TRadioTuner::Shutdown() {
    // The destructor calls this too, so a second call must do nothing.
    if (m_shutDown)
        return;
    m_shutDown = true;
    // Cancelling ends the buffering wait and skips the adoption request.
    m_cancel->store(true);
    // Drops a hand-over still queued: the worker sees the refusal and frees its stream.
    m_mailbox->Close();
    JoinWorker();
}

void TRadioTuner::Reset() {
    // The new serial makes Deliver and Adopt ignore the running worker, though the worker itself
    // keeps going until it ends.
    ++m_serial;
    m_radioPlaying = false;
    Q_EMIT reset();
}

void TRadioTuner::Post(const std::weak_ptr<TGuiMailbox>& box, TRadioTuner* tuner, uint64_t serial,
                       int code, const QString& text, int number) {
    // Once the tuner's mailbox is gone, the lock fails and the message is dropped.
    if (auto b = box.lock())
        b->Post(
            [tuner, serial, code, text, number] { tuner->Deliver(serial, code, text, number); });
}

void TRadioTuner::Deliver(uint64_t serial, int code, const QString& text, int number) {
    // A message from an older connection, or one sent before a Reset, is dropped.
    if (serial != m_serial)
        return;
    if (code == Bitrate)
        Q_EMIT status(code, Msg("SBitrate") + QStringLiteral(": ") + text, number);
    else
        Q_EMIT status(code, text, number);
}

bool TRadioTuner::Adopt(ka::Handle stream, uint64_t serial, uint64_t playerSerial) {
    // Refused after shutdown, for a stale serial, or when the player will not adopt the stream for
    // `playerSerial`; the worker then frees the stream.
    if (m_shutDown || serial != m_serial || !m_player.AdoptChannel(stream, playerSerial))
        return false;
    m_radioPlaying = true;
    return true;
}

bool TRadioTuner::Connect(const QString& address) {
    // Only one connection at a time; the worker clears m_running as its last step.
    if (m_shutDown || m_running->load())
        return false;
    // m_running is already false, so the old worker is at its end and the join is brief.
    JoinWorker(); // the last connection's worker has ended
    // 1. Whatever plays stops first (this also resets the labels).
    m_player.StopMedia();
    const uint64_t serial = ++m_serial;
    const uint64_t playerSerial = m_player.MediumSerial();
    // 2.
    Q_EMIT status(Connecting, QString(), 0);
    // Set before the thread starts, so a second Connect in the meantime is refused.
    m_running->store(true);
    m_cancel->store(false);
    const std::string url = address.trimmed().toStdString();
    // The network timeout is used with a floor of 100 ms.
    const int timeoutMs = int(std::max<uint32_t>(ka::GetConfig(ka::CONFIG_NET_TIMEOUT), 100));
    std::weak_ptr<TGuiMailbox> box = m_mailbox;
    m_worker = std::thread([this, url, serial, playerSerial, timeoutMs, box, running = m_running,
                            cancel = m_cancel] {
        auto post = [&](int code, const QString& text, int number) {
            Post(box, this, serial, code, text, number);
        };
        // 3.-4.
        const ka::Handle h = ka::StreamCreateURL(url, 0, TunerFlags);
        if (!h) {
            // The error code travels as the number; m_running is cleared before returning so a new
            // Connect can start.
            post(Failed, QString(), ka::ErrorGetCode());
            running->store(false);
            return;
        }
        std::vector<std::string> http;
        // The first HTTP header line is shown as the server's status.
        if (ka::ChannelGetTags(h, ka::TAG_HTTP, &http) && !http.empty())
            post(ServerStatus, QString::fromStdString(http.front()), 0);
        // 5. Buffering, unless the length is unknown (a live station).
        auto lastGrowth = std::chrono::steady_clock::now();
        int64_t lastDownload = -1;
        while (!cancel->load()) {
            const int64_t end = ka::StreamGetFilePosition(h, ka::FILEPOS_END);
            // A length of 0 or unknown marks a live station, and buffering ends at once.
            if (end <= 0)
                break;
            const int64_t download = ka::StreamGetFilePosition(h, ka::FILEPOS_DOWNLOAD);
            const int64_t current = ka::StreamGetFilePosition(h, ka::FILEPOS_CURRENT);
            // The share buffered ahead of playback, relative to the whole length. Example: end
            // 1,000,000, download 300,000, current 100,000 give 20.
            const int percent = int(std::clamp<int64_t>((download - current) * 100 / end, 0, 100));
            post(Buffering, QString(), percent);
            // Stops above 75 %, or once the whole file is downloaded.
            if (percent > 75 || download >= end)
                break;
            const auto now = std::chrono::steady_clock::now();
            if (download != lastDownload) {
                lastDownload = download;
                lastGrowth = now;
            } else if (now - lastGrowth >
                       std::min(StallLimit, std::chrono::milliseconds(timeoutMs))) {
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        // 6. The station's name and bitrate.
        std::vector<std::string> tags;
        // Without ICY tags, the HTTP header lines are searched instead.
        if (!ka::ChannelGetTags(h, ka::TAG_ICY, &tags) || tags.empty())
            tags = http;
        for (const std::string& t : tags) {
            // An empty string ends the tag list.
            if (t.empty())
                break;
            if (StartsWith(t, "icy-name:"))
                post(StationName, QString::fromUtf8(t.substr(9)).trimmed(), 0);
            else if (StartsWith(t, "icy-br:"))
                post(Bitrate, QString::fromUtf8(t.substr(7)).trimmed(), 0);
        }
        // 7. Titles: the library's thread reads each new block and posts it.
        auto title = [this, box, serial](ka::Handle channel) {
            std::vector<std::string> meta;
            if (!ka::ChannelGetTags(channel, ka::TAG_META, &meta) || meta.empty())
                return;
            if (const std::optional<QString> value = StreamTitleValue(meta.front()))
                Post(box, this, serial, StreamTitle, *value, 0);
        };
        // The sync calls `title` on each metadata change, and the direct call below picks up a
        // title that is already there.
        ka::ChannelSetSync(h, ka::SYNC_META, 0,
                           [title](ka::HSYNC, ka::Handle channel, uint32_t) { title(channel); });
        title(h);
        // 8. The engine plays it, on the GUI thread; this thread waits for the answer.
        bool adopted = false;
        if (!cancel->load()) {
            // If the mailbox is gone, the promise is released without a value; if the closed
            // mailbox drops the queued task, the promise dies with it. Either way answer.get()
            // throws future_error, which counts as a refusal.
            auto verdict = std::make_shared<std::promise<bool>>();
            std::future<bool> answer = verdict->get_future();
            if (auto b = box.lock())
                b->Post([this, h, serial, playerSerial, verdict = std::move(verdict)] {
                    verdict->set_value(Adopt(h, serial, playerSerial));
                });
            else
                verdict.reset();
            try {
                // The worker blocks here until the GUI thread runs Adopt.
                adopted = answer.get();
            } catch (const std::future_error&) {
                adopted = false; // the tuner closed before it could answer
            }
        }
        // A stream the player did not take is freed here; an adopted one belongs to the player.
        if (!adopted)
            ka::StreamFree(h);
        // 9.
        running->store(false);
    });
    return true;
}
