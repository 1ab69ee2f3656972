#include "engine/stream/url_stream.h"

#include "app/messages.h"
#include "engine/stream/stream_title.h"
#include "playlist/playlist_entry.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QPointer>
#include <QThread>

#include <memory>
#include <vector>

TUrlStream::TUrlStream(QObject* parent) : QObject(parent) {}

ka::Handle TUrlStream::CreateOnWorker(const std::string& address, uint32_t flags) {
    if (!QCoreApplication::instance() || QThread::currentThread() != thread())
        return ka::StreamCreateURL(address, 0, flags);
    ka::Handle handle = 0;
    QEventLoop wait;
    // The worker only makes the library call; the loop's stack frame outlives
    // it because the thread is joined before returning.
    std::unique_ptr<QThread> worker(QThread::create(
        [&handle, address, flags] { handle = ka::StreamCreateURL(address, 0, flags); }));
    connect(worker.get(), &QThread::finished, &wait, &QEventLoop::quit, Qt::QueuedConnection);
    ++m_connecting;
    worker->start();
    wait.exec(QEventLoop::ExcludeUserInputEvents);
    worker->wait();
    --m_connecting;
    return handle;
}

ka::Handle TUrlStream::OpenUrlStream(const QString& address, int mode) {
    const uint32_t flags = mode == Playable ? 0 : ka::STREAM_DECODE;
    const uint64_t serial = ++m_openSerial;
    const ka::Handle handle = CreateOnWorker(address.toStdString(), flags);
    if (serial != m_openSerial) {
        // A newer open replaced this one while it connected.
        if (handle)
            ka::StreamFree(handle);
        return 0;
    }
    if (!handle) {
        if (mode != DecodeForConverter)
            MessageBox(MsgF("SFileNotFoundServer", address));
        return 0;
    }
    QPointer<TUrlStream> self(this);
    ka::ChannelSetSync(handle, ka::SYNC_META, 0, [self](ka::HSYNC, ka::Handle channel, uint32_t) {
        // Library thread: hand the parse to the GUI thread.
        QObject* context = QCoreApplication::instance();
        if (!context)
            return;
        QMetaObject::invokeMethod(
            context,
            [self, channel] {
                if (self)
                    self->ParseStreamTitle(channel);
            },
            Qt::QueuedConnection);
    });
    ParseStreamTitle(handle);
    return handle;
}

void TUrlStream::ParseStreamTitle(ka::Handle handle) {
    TPlaylistEntry* entry = CurrentEntry();
    if (!entry)
        return;
    std::vector<std::string> tags;
    if (!ka::ChannelGetTags(handle, ka::TAG_META, &tags) || tags.empty())
        return;
    if (!ApplyStreamTitle(*entry, tags.front()))
        return;
    UpdateSongLabelInfo(*entry);
    RepaintPlaylist();
}
