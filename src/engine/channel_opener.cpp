/*
 * Builds the named open steps once per opener from ka::kOpenOrder and runs them in that order for
 * each file. The first step that returns a nonzero handle wins, and 0 means every step failed. The
 * steps capture this, so an opener must stay where it was built for as long as it is used.
 */
#include "engine/channel_opener.h"

#include "app/common_proc.h"
#include "app/media_catalogue.h"
#include "audio/open_order.h"
#include "engine/audio_port.h"

#include <QFileInfo>

namespace {
std::string Local(const QString& name) {
    return name.toStdString();
}
} // namespace

TChannelOpener::TChannelOpener(TAudioPort& audio) : m_audio(audio) {
    for (const ka::OpenStepEntry& entry : ka::kOpenOrder) {
        std::function<ka::Handle(const QString&, uint32_t)> open;
        switch (entry.step) {
        case ka::OpenStep::Stream:
            // Each lambda reads the members when it is called, so flag and frequency changes from
            // the options window apply to the next open.
            open = [this](const QString& n, uint32_t f) {
                return m_audio.StreamCreateFile(Local(n), f);
            };
            break;
        case ka::OpenStep::Music:
            open = [this](const QString& n, uint32_t f) {
                return m_audio.MusicLoad(Local(n), ModuleFlags(f), OutputFrequency);
            };
            break;
        case ka::OpenStep::Covered: // the generic step just failed on this name
            // Always returns 0, so the step keeps its name in StepNames but the loop moves on to
            // the next step.
            open = [](const QString&, uint32_t) { return ka::Handle(0); };
            break;
        case ka::OpenStep::Midi:
            open = [this](const QString& n, uint32_t f) {
                return m_audio.MidiStreamCreateFile(Local(n), f, OutputFrequency);
            };
            break;
        case ka::OpenStep::Cd:
            open = [this](const QString& n, uint32_t f) { return OpenCdTrack(n, f); };
            break;
        }
        m_steps.push_back({entry.name, std::move(open)});
    }
}

uint32_t TChannelOpener::ModuleFlags(uint32_t f) const {
    // The caller's flags are ORed in last. For DecodeForTempo, f is ka::STREAM_DECODE and joins
    // the module options.
    return ModuleSurround | ModulePlayback | ModuleRamping | ka::MUSIC_PRESCAN |
           ka::MUSIC_STOPBACK | f;
}

ka::Handle TChannelOpener::OpenAudioFile(const QString& name, int mode) {
    // Playable opens with 0; both decode modes add ka::STREAM_DECODE.
    const uint32_t flags = FlagsFor(mode);
    for (const Step& step : m_steps) {
        if (const ka::Handle h = step.open(name, flags))
            return h;
    }
    return 0;
}

QStringList TChannelOpener::StepNames() const {
    QStringList names;
    for (const Step& step : m_steps)
        names << QString::fromLatin1(step.name);
    return names;
}

int TChannelOpener::CdTrackNumber(const QString& name) {
    const QString title = FileTitle(name);
    if (!title.startsWith(QStringLiteral("track"), Qt::CaseInsensitive))
        return 0;
    bool ok = false;
    // Skips the five letters of "track". "Track05" gives "05" and 5; "Track" alone or "TrackA"
    // fails the parse and gives 0.
    const int number = title.mid(5).toInt(&ok);
    return ok ? number : 0;
}

ka::Handle TChannelOpener::OpenCdTrack(const QString& name, uint32_t flags) {
    // An open door on drive 0 fails the step before the name is looked at.
    if (m_audio.CDDoorIsOpen(0))
        return 0;
    // A real file of that name is opened as a CD-track file.
    if (QFileInfo(name).isFile())
        return m_audio.CDStreamCreateFile(Local(name), flags);
    const int number = CdTrackNumber(name);
    // A zero or negative number stops here. Otherwise "Track05" becomes zero-based track 4 on the
    // drive whose mount folder holds the name.
    if (number <= 0)
        return 0;
    // A drive root is a mount point here: the folder that holds the track name.
    return m_audio.CDStreamCreate(CDDriveIndex(QFileInfo(name).path()), number - 1, flags);
}
