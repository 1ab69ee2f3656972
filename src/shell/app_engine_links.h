// The program's side of what the engine needs (engine/engine_links.h): the
// sound chain with the equalizer window's level meters, the visualizer
// window, the playlist's archive copies and the converter's CD rip. The
// windows come after the player and go before it: each is reached through a
// getter that may return nullptr.
#pragma once

#include "engine/engine_links.h"

#include <functional>

class TPlayer;
class TVisualizer;
class TConverter;
namespace ks {
class TSoundChain;
class TEq;
} // namespace ks

class TAppEngineLinks : public ISoundLink, public IVisualsLink, public ISourcesLink {
public:
    struct TWindows {
        std::function<ks::TEq*()> equalizer;
        std::function<TVisualizer*()> visualizer;
        std::function<TConverter*()> converter;
        std::function<QString()> tempFolder; // empty while there is no playlist
        std::function<bool()> mainMinimised;
    };
    TAppEngineLinks(ks::TSoundChain& chain, const TPlayer& player, TWindows windows);

    std::function<std::any()> PrepareTrackSound(const TPlaylistEntry& entry) override;
    bool GaplessAllowed() override;
    void AttachChannel(ka::Handle channel, const std::any& trackSound) override;
    void CueChannel(ka::Handle channel, const std::any& trackSound) override;
    void CuedChannelStarted() override;
    void CueDropped() override;
    void TrackStarted(const QString& title, const QString& fileName) override;
    void SetLevelMetersRunning(bool on) override;
    void ResetLevelMeters() override;

    void StartVisualisation() override;
    void StopVisualisation() override;
    void LoadSubtitles(const QString& fileName) override;

    std::function<QString(const QString&)> ArchiveExtractor() override;
    void ClearTempFolder() override;
    bool RippingCd() override;

private:
    ks::TSoundChain& m_chain;
    const TPlayer& m_player;
    TWindows m_windows;
};
