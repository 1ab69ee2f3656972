#include "sound/sound_chain.h"

#include <algorithm>

namespace ks {

void TSoundChain::attachChannel(ka::Handle channel) {
    m_eq.setChannel(channel);
    m_replayGainStage.attach(channel, m_replayGain);
    m_eq.setAutoGainSuspended(m_replayGain.applies);
    m_eq.ApplyEqualizer();
    m_dsp.ChannelSetDSP(channel);
    m_eq.ApplyAutoGain();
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
    m_dsp.Free();
    bool running = false;
    if (!path.isEmpty() && m_dsp.Load(path) && m_dsp.Start(std::max(0, module))) {
        m_dsp.ChannelSetDSP(channel);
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
    if (!m_dsp.isLoaded())
        return false;
    return m_dsp.Start(module);
}

} // namespace ks
