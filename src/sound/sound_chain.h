// The whole sound chain of the playing channel, in the order it runs:
// ReplayGain, equalizer bands, pre-amp and reverb, then the DSP plug-in, then
// auto-gain.
// The engine owns one and calls attachChannel for every new audio channel.
#pragma once

#include "sound/dsp_host.h"
#include "sound/equalizer.h"
#include "sound/replay_gain.h"

#include <QString>

namespace ks {

class TSoundChain {
public:
    TEqualizer& equalizer() { return m_eq; }
    TDspHost& dsp() { return m_dsp; }

    // A new audio channel: ReplayGain, equalizer, plug-in, auto-gain, in that order.
    void attachChannel(ka::Handle channel);
    // The ReplayGain of the next channel attached; the auto-gain stays off
    // for a track whose own gain applies.
    void setReplayGain(const TReplayGainChoice& choice) { m_replayGain = choice; }
    TReplayGainSettings& replayGainSettings() { return m_replayGainSettings; }
    const TReplayGainStage& replayGainStage() const { return m_replayGainStage; }
    // A track starts: hand its title and file name to the plug-in.
    void trackStarted(const QString& title, const QString& fileName);
    // The user chose a plug-in (empty path: "None") and one of its modules.
    // Stops and frees the running one first; returns whether a plug-in now runs.
    bool choosePlugin(const QString& path, int module);
    // The user chose another module of the running plug-in.
    bool chooseModule(int module);

private:
    TEqualizer m_eq;
    TDspHost m_dsp;
    TReplayGainSettings m_replayGainSettings;
    TReplayGainChoice m_replayGain;
    TReplayGainStage m_replayGainStage;
    QString m_title;
    QString m_fileName;
};

} // namespace ks
