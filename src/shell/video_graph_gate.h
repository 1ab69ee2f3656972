// The video graph as the player sees it, behind a gate that first starts the
// audio engine (a video's sound plays through it; the engine may still be
// waiting for the player's first paint).
#pragma once

#include "engine/video_graph.h"

#include <functional>

class TVideoGraphGate final : public IVideoGraph {
public:
    TVideoGraphGate(IVideoGraph& graph, std::function<void()> startEngine)
        : m_graph(graph), m_startEngine(std::move(startEngine)) {}

    void SetEventSink(EventSink sink) override { m_graph.SetEventSink(std::move(sink)); }
    TVideoOpenResult Open(const QString& name, int mode, uint64_t serial) override {
        m_startEngine();
        return m_graph.Open(name, mode, serial);
    }
    void Start() override { m_graph.Start(); }
    void Clear() override { m_graph.Clear(); }
    void Run() override { m_graph.Run(); }
    void Pause() override { m_graph.Pause(); }
    bool IsPaused() const override { return m_graph.IsPaused(); }
    void SetVolume(int volume) override { m_graph.SetVolume(volume); }
    void SetBalance(int balance) override { m_graph.SetBalance(balance); }
    double DurationMs() const override { return m_graph.DurationMs(); }
    double PositionMs() const override { return m_graph.PositionMs(); }
    void SetPositionSeconds(double seconds) override { m_graph.SetPositionSeconds(seconds); }
    bool IsDvd() const override { return m_graph.IsDvd(); }
    void Dvd(TDvdCommand command) override { m_graph.Dvd(command); }
    QString Name() const override { return m_graph.Name(); }
    uint32_t SoundChannel() const override { return m_graph.SoundChannel(); }

private:
    IVideoGraph& m_graph;
    std::function<void()> m_startEngine;
};
