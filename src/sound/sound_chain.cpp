/*
 * Puts each audio channel through ReplayGain, equalizer, DSP plug-in and auto-gain, and handles a
 * second, cued channel for gapless starts. A cued channel gets its own ReplayGain stage and
 * equalizer state at once. startCuedChannel makes that stage the current one, and dropCuedChannel
 * discards it. The current track's title and file name are kept so that a plug-in loaded mid-track
 * can still be told what plays.
 */
#include "sound/sound_chain.h"

#include <algorithm>

namespace ks {

void TSoundChain::attachChannel(ka::Handle channel, const TReplayGainChoice& gain) {
    m_eq.setChannel(channel);
    m_replayGainStage.attach(channel, gain);
    // The suspension is set before the equalizer and auto-gain are applied, so both see the right
    // state for this track.
    m_eq.setAutoGainSuspended(gain.applies);
    m_eq.ApplyEqualizer();
    m_dsp.ChannelSetDSP(channel);
    // Auto-gain is applied only after the plug-in is set on the channel, which places it behind
    // the plug-in.
    m_eq.ApplyAutoGain();
}

void TSoundChain::cueChannel(ka::Handle channel, const TReplayGainChoice& gain) {
    m_cuedReplayGainStage.attach(channel, gain);
    m_eq.cueChannel(channel, gain.applies);
}

void TSoundChain::startCuedChannel() {
    const ka::Handle channel = m_eq.cuedChannel();
    if (channel == 0)
        return;
    // The old current stage is overwritten without detaching; its DSP stays with the old channel
    // and goes when that channel is freed.
    m_replayGainStage = std::move(m_cuedReplayGainStage);
    // Clearing the cued stage keeps a later cue from removing the DSP that now belongs to the
    // current stage.
    m_cuedReplayGainStage = {};
    m_eq.startCuedChannel();
    // A plug-in chosen while the cue waited follows the track late rather than never.
    if (m_dsp.isRunning())
        m_dsp.ChannelSetDSP(channel);
}

void TSoundChain::dropCuedChannel() {
    m_cuedReplayGainStage = {};
    m_eq.dropCuedChannel();
}

void TSoundChain::trackStarted(const QString& title, const QString& fileName) {
    m_title = title;
    m_fileName = fileName;
    if (m_dsp.isRunning()) {
        m_dsp.SetSongTitle(title);
        m_dsp.SetFileName(fileName);
    }
}

bool TSoundChain::choosePlugin(const QString& path, int module) {
    const ka::Handle channel = m_eq.channel();
    // The running plug-in is freed first, so an empty path or a failed load or start leaves no
    // plug-in at all.
    m_dsp.Free();
    bool running = false;
    if (!path.isEmpty() && m_dsp.Load(path) && m_dsp.Start(std::max(0, module))) {
        m_dsp.ChannelSetDSP(channel);
        // trackStarted keeps the title and file name even while no plug-in runs, so a plug-in
        // loaded mid-track still learns them. Before any track they are empty and nothing is sent.
        if (!m_fileName.isEmpty()) {
            m_dsp.SetSongTitle(m_title);
            m_dsp.SetFileName(m_fileName);
        }
        running = true;
    }
    // The auto-gain stage is set again so it follows the plug-in.
    m_eq.ApplyAutoGain();
    return running;
}

bool TSoundChain::chooseModule(int module) {
    // Without a loaded library there is no module to start.
    if (!m_dsp.isLoaded())
        return false;
    return m_dsp.Start(module);
}

} // namespace ks
