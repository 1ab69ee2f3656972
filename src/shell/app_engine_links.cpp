#include "shell/app_engine_links.h"

#include "app/common_proc.h"
#include "engine/player.h"
#include "library/converter/converter.h"
#include "playlist/playlist_entry.h"
#include "playlist/zip_archive.h"
#include "sound/sound_chain.h"
#include "sound/ui/eq_window.h"
#include "tags/replay_gain_tags.h"
#include "vis/ui/visualizer.h"

namespace {
ks::TReplayGainChoice GainOf(const std::any& trackSound) {
    const auto* gain = std::any_cast<ks::TReplayGainChoice>(&trackSound);
    return gain ? *gain : ks::TReplayGainChoice();
}
} // namespace

TAppEngineLinks::TAppEngineLinks(ks::TSoundChain& chain, const TPlayer& player, TWindows windows)
    : m_chain(chain), m_player(player), m_windows(std::move(windows)) {}

// The track's ReplayGain tags are read (only when it is on) on the player's
// worker, beside the open.
std::function<std::any()> TAppEngineLinks::PrepareTrackSound(const TPlaylistEntry& entry) {
    if (m_chain.replayGainSettings().mode == ks::TReplayGainMode::Off || entry.InArchive)
        return {};
    return [file = entry.fileName(), settings = m_chain.replayGainSettings(),
            shuffle = m_player.ShuffleFlag()]() -> std::any {
        return ks::ChooseReplayGain(ReadReplayGain(file), settings, shuffle);
    };
}

bool TAppEngineLinks::GaplessAllowed() {
    return !m_chain.dsp().isRunning();
}

// ReplayGain, equalizer, DSP plug-in and auto-gain go on together, in that order.
void TAppEngineLinks::AttachChannel(ka::Handle channel, const std::any& trackSound) {
    m_chain.attachChannel(channel, GainOf(trackSound));
}

void TAppEngineLinks::CueChannel(ka::Handle channel, const std::any& trackSound) {
    m_chain.cueChannel(channel, GainOf(trackSound));
}

void TAppEngineLinks::CuedChannelStarted() {
    m_chain.startCuedChannel();
}

void TAppEngineLinks::CueDropped() {
    m_chain.dropCuedChannel();
}

void TAppEngineLinks::TrackStarted(const QString& title, const QString& fileName) {
    m_chain.trackStarted(title, fileName);
}

void TAppEngineLinks::SetLevelMetersRunning(bool on) {
    if (ks::TEq* eq = m_windows.equalizer())
        eq->setLevelTimerActive(on);
}

void TAppEngineLinks::ResetLevelMeters() {
    if (ks::TEq* eq = m_windows.equalizer())
        eq->resetMeters();
}

// A new track restarts the visual only where it can be seen.
void TAppEngineLinks::StartVisualisation() {
    TVisualizer* v = m_windows.visualizer();
    if (v && v->isVisible() && (!m_windows.mainMinimised() || v->IsFullScreen()))
        v->StartVisualisation();
}

void TAppEngineLinks::StopVisualisation() {
    if (TVisualizer* v = m_windows.visualizer())
        v->StopVisualisation();
}

// A new video shows its own subtitles or none.
void TAppEngineLinks::LoadSubtitles(const QString& fileName) {
    if (TVisualizer* v = m_windows.visualizer()) {
        v->ClearSubtitles();
        v->LoadSubtitles(fileName);
    }
}

// Called on the player's worker: only the folder's name is shared.
std::function<QString(const QString&)> TAppEngineLinks::ArchiveExtractor() {
    const QString temp = m_windows.tempFolder();
    if (temp.isEmpty())
        return ISourcesLink::ArchiveExtractor();
    return [temp](const QString& member) { return ::ExtractArchiveMember(member, temp); };
}

void TAppEngineLinks::ClearTempFolder() {
    ::ClearTempFolder();
}

bool TAppEngineLinks::RippingCd() {
    TConverter* converter = m_windows.converter();
    return converter && converter->RippingCd();
}
