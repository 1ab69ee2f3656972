#include "playlist/playlist_entry.h"

#include <QtEndian>

#include <cstring>

namespace {
bool IsLittleEndianHost() {
    return QSysInfo::ByteOrder == QSysInfo::LittleEndian;
}
} // namespace

QString TPlaylistEntry::ExtOf(const QString& fileName) {
    const qsizetype sep = qMax(fileName.lastIndexOf('/'), fileName.lastIndexOf('\\'));
    const qsizetype dot = fileName.lastIndexOf('.');
    if (dot < 0 || dot < sep)
        return {};
    QString ext;
    for (qsizetype i = dot; i < fileName.size(); ++i) {
        const QChar c = fileName.at(i);
        ext += (c.unicode() < 128) ? c.toLower() : c;
    }
    ShortText<4> cut;
    cut.set(ext);
    return cut.get();
}

std::unique_ptr<TPlaylistEntry> TPlaylistEntry::FromFileName(const QString& fileName) {
    auto e = std::make_unique<TPlaylistEntry>();
    e->setFileName(fileName);
    return e;
}

void TPlaylistEntry::setFileName(const QString& name) {
    FileName.set(name);
    Ext.set(ExtOf(name));
}

QByteArray TPlaylistEntry::toBytes() const {
    static_assert(std::is_trivially_copyable_v<TPlaylistEntry>);
    QByteArray out(RecordSize, '\0');
    std::memcpy(out.data(), this, RecordSize);
    if (!IsLittleEndianHost()) {
        qToLittleEndian(Length, out.data() + offsetof(TPlaylistEntry, Length));
        qToLittleEndian(Size, out.data() + offsetof(TPlaylistEntry, Size));
        qToLittleEndian(Date, out.data() + offsetof(TPlaylistEntry, Date));
    }
    return out;
}

bool TPlaylistEntry::fromBytes(const char* data, qsizetype size) {
    if (size < RecordSize)
        return false;
    std::memcpy(static_cast<void*>(this), data, RecordSize);
    if (!IsLittleEndianHost()) {
        Length = qFromLittleEndian<int32_t>(data + offsetof(TPlaylistEntry, Length));
        Size = qFromLittleEndian<int32_t>(data + offsetof(TPlaylistEntry, Size));
        Date = qFromLittleEndian<int32_t>(data + offsetof(TPlaylistEntry, Date));
    }
    // Length bytes beyond capacity would read past a field: clamp them.
    auto clampLen = [](auto& t) {
        if (t.len > t.Capacity)
            t.len = uint8_t(t.Capacity);
    };
    clampLen(Artist), clampLen(Title), clampLen(Album), clampLen(Genre);
    clampLen(Year), clampLen(Track), clampLen(FileName), clampLen(Ext);
    InArchive = InArchive ? 1 : 0;
    TagsRead = TagsRead ? 1 : 0;
    Played = Played ? 1 : 0;
    return true;
}
