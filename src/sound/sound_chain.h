// The whole sound chain of the playing channel, in the order it runs:
// ReplayGain, equalizer bands, pre-amp and reverb, then the DSP plug-in, then
// auto-gain.
// The engine owns one and calls attachChannel for every new audio channel.
// The track's own part (its ReplayGain, and whether the auto-gain stays off
// for it) belongs to its channel: a channel cued behind the playing one for a
// gapless start gets its whole chain at the cue, so its first samples have
// it, while the playing one keeps its own to its last sample; the chain's
// view (replayGainStage, the equalizer's channel, the level meters) follows
// it once the output has started it.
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

    // A new audio channel that plays now: its track's ReplayGain, equalizer,
    // plug-in, auto-gain, in that order. The auto-gain stays off for a track
    // whose own gain applies.
    void attachChannel(ka::Handle channel, const TReplayGainChoice& gain = {});
    // The next track's channel, cued behind the current one: its ReplayGain,
    // equalizer and auto-gain go on it now. Equalizer moves reach both.
    void cueChannel(ka::Handle channel, const TReplayGainChoice& gain);
    // The output started the cued channel: it is the current one now.
    void startCuedChannel();
    // The cue was dropped; its owner frees the channel.
    void dropCuedChannel();

    TReplayGainSettings& replayGainSettings() { return m_replayGainSettings; }
    // The current channel's ReplayGain.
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
    TReplayGainStage m_replayGainStage;
    TReplayGainStage m_cuedReplayGainStage;
    QString m_title;
    QString m_fileName;
};

} // namespace ks
