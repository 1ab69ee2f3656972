/*
 * Covers the single-instance hand-off: the byte formats for parameter lists, remote texts and
 * socket frames, the parsing of numeric remote commands, and the dispatch of received data by
 * signature. It also runs a real exchange over a local socket between a listening instance and
 * senders on other threads. The socket tests build their own QCoreApplication and pump its event
 * loop on the main thread while the senders wait on worker threads.
 */
#include "app/remote_command.h"
#include "app/single_inst.h"
#include "app/single_inst_payload.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLocalSocket>
#include <QTemporaryDir>

#include <atomic>
#include <future>
#include <thread>

#include <gtest/gtest.h>

namespace {
TEST(SingleInstPayload, ParamListRoundTripAndLayout) {
    const QStringList args = {"/music/a b.mp3", "http://x/y", "ü.ogg"};
    // Worked through the rule below, the first text counts 14 + 1 bytes and the URL 10 + 1; the
    // last text's zero plus the closing zero make the two zeros checked at the end.
    const QByteArray bytes = EncodeParamList(args);
    // cbData = sum of (length + 1) + 1
    EXPECT_EQ(bytes.size(), qsizetype(QByteArray("/music/a b.mp3").size() + 1 + 10 + 1 +
                                      QByteArray("ü.ogg").size() + 1 + 1));
    EXPECT_TRUE(bytes.endsWith(QByteArray("\0\0", 2)));
    EXPECT_EQ(DecodeParamList(bytes), args);
    // An empty list is only the closing zero, and it decodes back to an empty list rather than
    // failing.
    EXPECT_EQ(EncodeParamList({}), QByteArray("\0", 1));
    EXPECT_EQ(DecodeParamList(QByteArray("\0", 1)), QStringList());
}

TEST(SingleInstPayload, MalformedParamListsAreRejected) {
    // Each case must decode to no value at all, not to a partial list.
    const QByteArray cases[] = {
        QByteArray(),               // nothing at all
        QByteArray("a", 1),         // no terminator
        QByteArray("a\0", 2),       // no closing empty text
        QByteArray("a\0\0junk", 7), // bytes after the close
        QByteArray("a\0\0\0", 4),   // length does not match
    };
    for (const QByteArray& c : cases)
        EXPECT_FALSE(DecodeParamList(c).has_value()) << c.toHex().toStdString();
}

TEST(SingleInstPayload, RemoteTexts) {
    EXPECT_EQ(EncodeRemoteText("1037"), QByteArray("1037\0", 5));
    EXPECT_EQ(DecodeRemoteText(QByteArray("102\0", 4)), "102");
    // A remote text must be exactly one text followed by one zero; a missing zero or a second text
    // after it is refused.
    for (const QByteArray& bad : {QByteArray(), QByteArray("102"),
                                  QByteArray("10\0"
                                             "2\0",
                                             5)})
        EXPECT_FALSE(DecodeRemoteText(bad).has_value());
}

TEST(SingleInstPayload, FrameReaderByteByByteAndGarbage) {
    const QByteArray frame = EncodeFrame({TFrameKind::CopyData, 7, "abc"});
    TFrameReader r;
    // Feeding one byte at a time must report NeedMore until the last byte, so the reader keeps
    // partial input between Feed calls.
    for (qsizetype i = 0; i + 1 < frame.size(); ++i)
        ASSERT_EQ(r.Feed(frame.mid(i, 1)), TFrameReader::State::NeedMore);
    ASSERT_EQ(r.Feed(frame.right(1)), TFrameReader::State::Complete);
    EXPECT_EQ(r.frame().dwData, 7u);
    EXPECT_EQ(r.frame().data, "abc");

    QByteArray huge = EncodeFrame({TFrameKind::CopyData, 0, {}});
    // Overwrites bytes 12 to 15 of an empty frame's encoding; each garbage case goes to a fresh
    // reader and must be refused at once as Malformed, not left waiting for more.
    huge[12] = char(0xFF), huge[13] = char(0xFF), huge[14] = char(0xFF), huge[15] = char(0x7F);
    QByteArray wrongKind = frame;
    wrongKind[4] = 9;
    const QByteArray cases[] = {QByteArray(16, 'x'), huge, wrongKind, frame + "extra"};
    for (const QByteArray& c : cases) {
        TFrameReader bad;
        EXPECT_EQ(bad.Feed(c), TFrameReader::State::Malformed) << c.left(16).toHex().toStdString();
    }
}

TEST(RemoteCommand, Parsing) {
    using A = TRemoteAction;
    // Code 103 takes the digits after it as a volume, needs at least one digit and clamps to 100
    // (250 gives 100). Other codes ignore trailing text, as 107xyz shows, while unknown codes,
    // short texts and a sign are refused.
    const std::pair<const char*, std::optional<TRemoteCommand>> cases[] = {
        {"101", TRemoteCommand{A::Play}},
        {"102", TRemoteCommand{A::Pause}},
        {"1037", TRemoteCommand{A::SetVolume, 7}},
        {"103100", TRemoteCommand{A::SetVolume, 100}},
        {"103250", TRemoteCommand{A::SetVolume, 100}},
        {"104", TRemoteCommand{A::Mute}},
        {"105", TRemoteCommand{A::Stop}},
        {"106", TRemoteCommand{A::Previous}},
        {"107xyz", TRemoteCommand{A::Next}},
        {"103", std::nullopt},
        {"103ab", std::nullopt},
        {"999", std::nullopt},
        {"100", std::nullopt},
        {"10", std::nullopt},
        {"", std::nullopt},
        {"abc", std::nullopt},
        {"+01", std::nullopt},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(ParseRemoteCommand(text), expected) << text;
    // The volume text is code 103 with the level appended, the reverse of the parsing above.
    EXPECT_EQ(RemoteVolumeText(42), "10342");
    EXPECT_EQ(RemoteMuteStateText(true), "-1");
    EXPECT_EQ(RemoteCommandText(TRemoteAction::Next), "107");
}

TEST(RemoteCommand, NotifyBandWithoutListenerSendsNothing) {
    // With no notifier set NotifyBand does nothing; setting nullptr again stops delivery, so only
    // the text sent in between arrives.
    NotifyBand("101"); // nothing set: no effect, no crash
    QStringList sent;
    SetBandNotifier([&](const QString& t) { sent << t; });
    NotifyBand("102");
    SetBandNotifier(nullptr);
    NotifyBand("105");
    EXPECT_EQ(sent, QStringList({"102"}));
}

TEST(SingleInst, HandleCopyDataDispatchesBySignature) {
    // The name is never listened on here; HandleCopyData is called directly.
    TMySingleInst inst("unused");
    QStringList params, commands;
    inst.OnProcessParam = [&](const QString& p) { params << p; };
    inst.OnRemoteCommand = [&](const QString& c) { commands << c; };
    // Returns 1 when a payload was taken: the own signature marks a parameter list, and 0 marks a
    // remote text. An unknown signature or a payload that fails to decode gives 0 and reaches no
    // callback.
    EXPECT_EQ(inst.HandleCopyData(inst.Signature(), EncodeParamList({"a", "b"})), 1u);
    EXPECT_EQ(inst.HandleCopyData(0, EncodeRemoteText("1037")), 1u);
    EXPECT_EQ(inst.HandleCopyData(12345, EncodeParamList({"c"})), 0u);
    EXPECT_EQ(inst.HandleCopyData(inst.Signature(), "c"), 0u);
    EXPECT_EQ(inst.HandleCopyData(0, "no terminator"), 0u);
    EXPECT_EQ(params, QStringList({"a", "b"}));
    EXPECT_EQ(commands, QStringList({"1037"}));
    // A nonzero signature keeps parameter lists apart from remote texts, which arrive with 0.
    EXPECT_NE(inst.Signature(), 0u);
    EXPECT_EQ(inst.WindowClassName(), "TKestrune");
}

// A sender on another thread against the receiver's event loop: the real
// socket path, including a client that sends garbage.
TEST(SingleInst, SocketHandOffAndGarbageClients) {
    // QCoreApplication keeps references to argc and argv, so both live in this scope as long as
    // app does.
    int argc = 1;
    char arg0[] = "test";
    char* argv[] = {arg0, nullptr};
    QCoreApplication app(argc, argv);
    QTemporaryDir home;
    const QString server = SingleInstanceServerName(home.path());
    // The server name depends on the folder, so instances started from different folders do not
    // meet.
    ASSERT_NE(server, SingleInstanceServerName(home.path() + "/other"));

    TMySingleInst first(server);
    QStringList params, commands;
    int restores = 0;
    first.OnProcessParam = [&](const QString& p) { params << p; };
    first.OnRemoteCommand = [&](const QString& c) { commands << c; };
    first.OnRestore = [&] { ++restores; };
    ASSERT_TRUE(first.Listen());
    first.StartDelivering();

    struct Result {
        bool found, canStart, remote, garbageAnswered;
    };
    // The sender runs on its own thread because its calls wait for answers, and the first instance
    // sends those from this thread's event loop.
    auto sender = std::async(std::launch::async, [server] {
        TMySingleInst second(server);
        Result r{};
        r.found = second.FindPrevInstance();
        {
            QLocalSocket s;
            s.connectToServer(server);
            s.waitForConnected(2000);
            // Sixty-four repeated bytes form no valid frame; the listener must still reply with
            // the zero answer.
            s.write(QByteArray(64, '\xAB'));
            s.waitForBytesWritten(2000);
            s.waitForReadyRead(5000);
            r.garbageAnswered = s.readAll() == EncodeAnswer(0);
        }
        // CanStartApp is false because a previous instance is listening, and the two names go to
        // that instance instead.
        r.canStart = second.CanStartApp({"one.mp3", "two.ogg"});
        r.remote = second.SendRemoteCommand("105");
        return r;
    });
    QElapsedTimer t;
    t.start();
    // Polls the future without blocking and runs events in 20 ms slices; the 20 second cap turns a
    // hang into a failed assertion.
    while (sender.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready &&
           t.elapsed() < 20000)
        app.processEvents(QEventLoop::AllEvents, 20);
    ASSERT_EQ(sender.wait_for(std::chrono::seconds(1)), std::future_status::ready);
    app.processEvents(); // each payload is acted on after its sender was answered
    const Result r = sender.get();
    EXPECT_TRUE(r.found);
    EXPECT_TRUE(r.garbageAnswered);
    EXPECT_FALSE(r.canStart);
    EXPECT_TRUE(r.remote);
    EXPECT_EQ(params, QStringList({"one.mp3", "two.ogg"}));
    EXPECT_EQ(commands, QStringList({"105"}));
    // Exactly one restore request reaches the first instance over the whole exchange.
    EXPECT_EQ(restores, 1);

    // Nobody listening on another folder: this process would start.
    TMySingleInst alone(SingleInstanceServerName(home.path() + "/other"));
    // With nobody listening on that folder's name, CanStartApp is true.
    EXPECT_TRUE(alone.CanStartApp({"x"}));
}

// A handler that keeps the queue going for longer than a sender waits (a
// large folder scan): that sender was answered before it ran, a sender
// arriving meanwhile is answered too, and its names follow in order.
TEST(SingleInst, AHandlerOutlastingTheSendersTimeoutLosesNothing) {
    int argc = 1;
    char arg0[] = "test";
    char* argv[] = {arg0, nullptr};
    QCoreApplication app(argc, argv);
    QTemporaryDir home;
    const QString server = SingleInstanceServerName(home.path());
    TMySingleInst first(server);
    QStringList params;
    std::atomic<bool> scanning{false};
    // The folder name triggers a long scan: the handler runs a nested event loop for 1.5 s, during
    // which the socket must still accept and answer the second sender. The flag is atomic because
    // another thread polls it.
    first.OnProcessParam = [&](const QString& p) {
        params << p;
        if (p != "folder")
            return;
        scanning = true;
        QElapsedTimer scan;
        scan.start();
        while (scan.elapsed() < 1500) // three times the senders' timeout
            app.processEvents(QEventLoop::AllEvents, 20);
        scanning = false;
    };
    ASSERT_TRUE(first.Listen());
    first.StartDelivering();

    auto send = [server](QStringList names) {
        TMySingleInst sender(server);
        // Each send uses its own instance with a 500 ms timeout, a third of the scan, so an answer
        // held back until the scan ended would fail.
        sender.sendTimeoutMs = 500;
        return sender.SendParamsToPrevInstance(names);
    };
    auto folder = std::async(std::launch::async, send, QStringList{"folder"});
    // Waits until the scan has begun, so that this send arrives while the handler is still
    // running.
    auto during = std::async(std::launch::async, [&] {
        while (!scanning)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        return send({"a.mp3", "b.mp3"});
    });
    QElapsedTimer t;
    t.start();
    // Waits both for the second sender's result and for all three names, since the names can be
    // delivered after the answer is sent.
    while ((during.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready ||
            params.size() < 3) &&
           t.elapsed() < 20000)
        app.processEvents(QEventLoop::AllEvents, 20);
    ASSERT_EQ(folder.wait_for(std::chrono::seconds(1)), std::future_status::ready);
    ASSERT_EQ(during.wait_for(std::chrono::seconds(1)), std::future_status::ready);
    EXPECT_TRUE(folder.get());
    EXPECT_TRUE(during.get()) << "not answered while the scan ran";
    // The second sender's names come after folder, in the order they were sent.
    EXPECT_EQ(params, QStringList({"folder", "a.mp3", "b.mp3"}));
}

TEST(SingleInst, LockIsExclusivePerFolder) {
    QTemporaryDir home;
    TInstanceLock a(SingleInstanceLockName(home.path()));
    TInstanceLock b(SingleInstanceLockName(home.path()));
    TInstanceLock other(SingleInstanceLockName(home.path() + "/x"));
    EXPECT_TRUE(a.TryLock());
    // A second lock on the same folder's name fails while the first is held; a lock for another
    // folder is independent.
    EXPECT_FALSE(b.TryLock());
    EXPECT_TRUE(other.TryLock());
}
} // namespace
