/*
 * Finds a file's length and tags for the playlist without playing it. The constructor tries the
 * MP3 header reader first, then the engine's openers in order for a decoding handle, then, for
 * video files alone, the container's duration and title. Seconds, Tag and ModuleName answer from
 * whichever source the constructor filled, and the destructor frees the handle.
 */
#include "playlist/audio_probe.h"

#include "app/media_catalogue.h"
#include "audio/container_probe.h"
#include "audio/kaudio.h"
#include "audio/open_order.h"
#include "audio/tag_format.h"
#include "playlist/mp3_header_tags.h"

#include <QFile>

#include <string>
#include <vector>

namespace {
// Flags of the module opener: decode, prescan, stop on backward jumps.
constexpr uint32_t ModuleProbeFlags = ka::MUSIC_DECODE | ka::MUSIC_PRESCAN | ka::MUSIC_STOPBACK;
} // namespace

TAudioProbe::TAudioProbe(const QString& name) {
    // With header tags the engine is never opened: m_handle stays null and later calls use the
    // stored values.
    if (const auto header = ReadMp3HeaderTags(name)) {
        m_fromHeaders = true;
        m_headerSeconds = header->seconds;
        auto field = [this](const char* key, const QString& value) {
            // Each field becomes "key=value", e.g. artist "Y" gives "artist=Y".
            m_headerFields.push_back(key + ('=' + value.toStdString()));
        };
        field("artist", header->artist);
        field("title", header->title);
        field("album", header->album);
        field("genre", header->genre);
        field("date", header->year);
        field("track", header->track);
        return;
    }
    const std::string path = QFile::encodeName(name).toStdString();
    // The engine's order of openers; the probe reads a CD track only from its
    // ".cda" file, never by drive and track number.
    for (const ka::OpenStepEntry& entry : ka::kOpenOrder) {
        // The first opener that returns a handle ends the loop; Covered steps open nothing.
        switch (entry.step) {
        case ka::OpenStep::Stream:
            m_handle = ka::StreamCreateFile(path, 0, 0, ka::STREAM_DECODE);
            break;
        case ka::OpenStep::Music:
            m_handle = ka::MusicLoad(path, 0, 0, ModuleProbeFlags, 44100);
            break;
        case ka::OpenStep::Midi:
            m_handle = ka::MidiStreamCreateFile(path, 0, 0, ka::STREAM_DECODE, 44100);
            break;
        case ka::OpenStep::Cd:
            if (ExtensionOf(name) == u".cda")
                m_handle = ka::CDStreamCreateFile(path, ka::STREAM_DECODE);
            break;
        case ka::OpenStep::Covered:
            break;
        }
        if (m_handle)
            break;
    }
    // Only when every opener failed; a negative duration leaves m_containerSeconds unchanged, e.g.
    // 90500 ms gives 90.5 s.
    if (!m_handle && IsVideoFile(name)) {
        const ka::ContainerInfo video = ka::ProbeContainer(path);
        if (video.durationMs >= 0)
            m_containerSeconds = video.durationMs / 1000.0;
        m_containerTitle = QString::fromStdString(video.title).trimmed();
    }
}

TAudioProbe::~TAudioProbe() {
    if (m_handle) {
        // The handle's kind is not kept, so both free calls are made.
        ka::MusicFree(m_handle);
        ka::StreamFree(m_handle);
    }
}

double TAudioProbe::Seconds() const {
    if (m_fromHeaders)
        return m_headerSeconds;
    // Length in bytes converted to seconds by the channel's format.
    return m_handle ? ka::ChannelBytes2Seconds(m_handle, ka::ChannelGetLength(m_handle))
                    : m_containerSeconds;
}

QString TAudioProbe::Tag(const char* format) const {
    if (m_fromHeaders)
        return QString::fromStdString(ka::FormatTags(format, m_headerFields));
    if (!m_handle)
        return qstrcmp(format, "%TITL") == 0 ? m_containerTitle : QString();
    return QString::fromStdString(ka::TagsRead(m_handle, format));
}

QString TAudioProbe::ModuleName() const {
    std::vector<std::string> texts;
    // Empty when there is no handle, no module name tag, or no text.
    if (!m_handle || !ka::ChannelGetTags(m_handle, ka::TAG_MUSIC_NAME, &texts) || texts.empty())
        return {};
    return QString::fromStdString(texts.front()).trimmed();
}
