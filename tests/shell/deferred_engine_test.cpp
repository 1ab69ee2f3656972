// The audio engine that starts after the first paint: what the player asked
// for before the start reaches the engine in its order, a call that needs the
// engine starts it, and a close before the start opens no device.
#include "engine/fake_audio_port.h"
#include "shell/deferred_audio_port.h"

#include <QStringList>

#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace {
// The calls the player makes when its main window is created.
void AskAsThePlayerDoes(TAudioPort& port) {
    ASSERT_TRUE(port.Init(3, 48000));
    port.SetConfig(ka::CONFIG_NET_PLAYLIST, 1);
    port.SetConfigPtr(ka::CONFIG_NET_PROXY, "proxy:8080");
}
} // namespace

TEST(DeferredEngine, WaitsThenStartsOnTheFirstCallThatNeedsIt) {
    FakeAudioPort engine;
    engine.files["a.mp3"] = FakeMedia{};
    TDeferredAudioPort port(engine);
    AskAsThePlayerDoes(port);
    EXPECT_TRUE(engine.log.isEmpty()) << engine.log.join(' ').toStdString();
    EXPECT_FALSE(port.Started());

    // A play that comes before the paint does not fail: the engine starts first.
    EXPECT_NE(port.StreamCreateFile("a.mp3", 0), 0u);
    EXPECT_TRUE(port.Started());
    ASSERT_GE(engine.log.size(), 4);
    EXPECT_EQ(engine.log[0], "Init(3,48000)");
    EXPECT_TRUE(engine.log[1].startsWith("SetConfig(")) << engine.log[1].toStdString();
    EXPECT_EQ(engine.log[2],
              "SetConfigPtr(" + QString::number(ka::CONFIG_NET_PROXY) + ",proxy:8080)");
    EXPECT_TRUE(engine.log[3].startsWith("StreamCreateFile(a.mp3")) << engine.log[3].toStdString();

    // Started: later calls go straight through, a second start does nothing.
    EXPECT_TRUE(port.Start());
    port.SetConfig(ka::CONFIG_NET_PREBUF, 0);
    EXPECT_EQ(engine.log.filter("Init(").size(), 1);
    EXPECT_TRUE(engine.log.last().startsWith("SetConfig("));
}

TEST(DeferredEngine, DeviceThatDoesNotOpenFallsBackToSilentOutputOrReportsTheFailure) {
    const struct {
        bool deviceWorks, silentWorks, started;
        QStringList inits;
    } cases[] = {
        {true, true, true, {"Init(3,48000)"}},
        {false, true, true, {"Init(3,48000)", "Init(0,48000)"}},
        {false, false, false, {"Init(3,48000)", "Init(0,48000)"}},
    };
    for (const auto& c : cases) {
        FakeAudioPort engine;
        engine.deviceWorks = c.deviceWorks;
        engine.silentDeviceWorks = c.silentWorks;
        TDeferredAudioPort port(engine);
        int failures = 0;
        port.OnStartFailed = [&] { ++failures; };
        AskAsThePlayerDoes(port);
        EXPECT_EQ(port.Start(), c.started);
        EXPECT_EQ(engine.log.filter("Init("), c.inits);
        EXPECT_EQ(failures, c.started ? 0 : 1);
        // Settings reach only an engine that runs.
        EXPECT_EQ(engine.log.filter("SetConfig").isEmpty(), !c.started);
    }
}

TEST(DeferredEngine, CloseBeforeTheStartOpensNoDevice) {
    FakeAudioPort engine;
    TDeferredAudioPort port(engine);
    AskAsThePlayerDoes(port);
    EXPECT_TRUE(port.Stop());
    EXPECT_TRUE(port.Free());
    EXPECT_FALSE(port.Start()); // nothing asked for any more
    EXPECT_TRUE(engine.log.isEmpty()) << engine.log.join(' ').toStdString();
}

TEST(DeferredEngine, StartsOnceWhenThreadsAskAtTheSameTime) {
    FakeAudioPort engine;
    TDeferredAudioPort port(engine);
    AskAsThePlayerDoes(port);
    std::vector<std::thread> threads;
    for (int i = 0; i < 4; ++i)
        threads.emplace_back([&] { port.ChannelIsActive(0); });
    port.Start();
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(engine.log.filter("Init(").size(), 1);
}
