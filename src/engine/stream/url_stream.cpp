#include "engine/stream/url_stream.h"

#include "app/messages.h"
#include "engine/stream/stream_title.h"
#include "playlist/playlist_entry.h"

#include <QCoreApplication>
#include <QPointer>

#include <vector>

TUrlStream::TUrlStream(QObject* parent) : QObject(parent) {}

ka::Handle TUrlStream::OpenUrlStream(const QString& address, int mode) {
    const uint32_t flags = mode == Playable ? 0 : ka::STREAM_DECODE;
    const ka::Handle handle = ka::StreamCreateURL(address.toStdString(), 0, flags);
    QPointer<TUrlStream> self(this);
    if (!handle) {
        if (mode != DecodeForConverter)
            QMetaObject::invokeMethod(
                this,
                [self, address] {
                    if (self)
                        self->MessageBox(MsgF("SFileNotFoundServer", address));
                },
                Qt::QueuedConnection);
        return 0;
    }
    ka::ChannelSetSync(handle, ka::SYNC_META, 0, [self](ka::HSYNC, ka::Handle channel, uint32_t) {
        // Library thread: hand the parse to the object's thread.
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
    QMetaObject::invokeMethod(
        this,
        [self, handle] {
            if (self)
                self->ParseStreamTitle(handle);
        },
        Qt::QueuedConnection);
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
