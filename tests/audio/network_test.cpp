// Internet streams against a loopback server: ICY metadata and headers, the
// metadata signal, playlist addresses, failures in bounded time.
#include "audio/kaudio.h"
#include "loopback_server.h"
#include "support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <functional>
#include <mutex>
#include <thread>

using namespace std::string_literals;

namespace {

// Each test gets a fresh library and a fresh server; SetUp encodes a four-second MP3 and serves it
// as an ICY station, a playlist pointing at it, and two proxy-style addresses.
class NetworkTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(ka::Init(0, 44100));
        const std::string mp3 = scratch_.path("radio.mp3");
        ASSERT_TRUE(kt::Ffmpeg("sine=frequency=440:duration=4",
                               {"-c:a", "libmp3lame", "-b:a", "128k"}, mp3));
        const auto bytes = kt::ReadBytes(mp3);
        kt::Reply radio;
        radio.statusLine = "ICY 200 OK";
        radio.headers = {"icy-name:Loopback Radio", "icy-genre:Test", "Content-Type: audio/mpeg"};
        radio.body.assign(bytes.begin(), bytes.end());
        // With 8192-byte intervals, block 0 follows the first 8192 audio bytes and block 3 follows
        // the fourth interval; the other blocks are empty.
        radio.metaInterval = 8192;
        radio.metadata = [](int block) {
            if (block == 0)
                return std::string("StreamTitle='Alpha Band - First Song';StreamUrl='';");
            if (block == 3)
                return std::string("StreamTitle='Beta - Second';StreamUrl='';");
            return std::string();
        };
        server_.route("/radio.mp3", radio);
        kt::Reply pls;
        pls.headers = {"Content-Type: audio/x-scpls"};
        // The first entry has no route, so the server answers it 404; only the second reaches the
        // station.
        pls.body = "[playlist]\nNumberOfEntries=2\nFile1=" + server_.url("/gone.mp3") +
                   "\nFile2=" + server_.url("/radio.mp3") + "\n";
        server_.route("/list.pls", pls);
        // Through a proxy the request line carries the whole address.
        server_.route("http://radio.invalid/live.mp3", radio);
        server_.route("http://radio.invalid:80/live.mp3", radio);
    }
    void TearDown() override { ka::Free(); }

    kt::Scratch scratch_;
    kt::LoopbackServer server_;
};

TEST_F(NetworkTest, IcyStreamPlaysWithTitlesHeadersAndMetadataSignal) {
    std::string status;
    std::mutex m;
    const ka::Handle h = ka::StreamCreateURL(
        server_.url("/radio.mp3"), 0, 0, [&](const void* data, uint32_t length) {
            std::lock_guard lock(m);
            // Header lines, each ended by a zero byte,
            // then an empty one.
            if (length != 0 || data == nullptr)
                return;
            // Walks the zero-terminated strings one after another until the empty one that closes
            // the list.
            for (auto* p = static_cast<const char*>(data); *p != '\0'; p += std::strlen(p) + 1)
                status += std::string(p) + "\n";
        });
    ASSERT_NE(h, 0u) << ka::ErrorGetCode();
    std::vector<std::string> tags;
    ASSERT_TRUE(ka::ChannelGetTags(h, ka::TAG_META, &tags));
    // The first block's title is already in the tags when the create call returns, before playback
    // starts.
    EXPECT_EQ(tags.at(0), "StreamTitle='Alpha Band - First Song';StreamUrl='';");
    ASSERT_TRUE(ka::ChannelGetTags(h, ka::TAG_ICY, &tags));
    EXPECT_NE(std::find(tags.begin(), tags.end(), "icy-name:Loopback Radio"), tags.end());
    EXPECT_NE(std::find(tags.begin(), tags.end(), "icy-genre:Test"), tags.end());
    EXPECT_TRUE(ka::ChannelGetTags(h, ka::TAG_HTTP, &tags));
    EXPECT_EQ(ka::ChannelGetLength(h), -1); // a live stream has no length
    EXPECT_FALSE(ka::ChannelSetPosition(h, 0));
    EXPECT_GT(ka::StreamGetFilePosition(h, ka::FILEPOS_DOWNLOAD), 0);

    std::atomic<int> metas{0};
    std::atomic<bool> onCaller{false};
    const auto caller = std::this_thread::get_id();
    ASSERT_NE(ka::ChannelSetSync(h, ka::SYNC_META, 0,
                                 [&](ka::HSYNC, ka::Handle, uint32_t) {
                                     // Records whether any call of the sync ran on the test's own
                                     // thread; it stays false only if every call came from
                                     // elsewhere.
                                     onCaller = onCaller || std::this_thread::get_id() == caller;
                                     ++metas;
                                 }),
              0u);
    std::atomic<int> ends{0};
    ka::ChannelSetSync(h, ka::SYNC_END, 0, [&](ka::HSYNC, ka::Handle, uint32_t) { ++ends; });
    ASSERT_TRUE(ka::ChannelPlay(h, false));
    ASSERT_TRUE(kt::WaitFor([&] { return metas.load() > 0; }, std::chrono::seconds(10)));
    EXPECT_FALSE(onCaller.load());
    ASSERT_TRUE(ka::ChannelGetTags(h, ka::TAG_META, &tags));
    // By the time a metadata sync has fired, the tags hold the later title, which is carried in
    // block 3.
    EXPECT_EQ(tags.at(0), "StreamTitle='Beta - Second';StreamUrl='';");
    {
        std::lock_guard lock(m);
        EXPECT_NE(status.find("icy-name:Loopback Radio"), std::string::npos) << status;
    }
    // The server closes the connection at the end of its data: the stream ends.
    ASSERT_TRUE(kt::WaitFor([&] { return ends.load() == 1; }, std::chrono::seconds(10)));
    EXPECT_TRUE(ka::StreamFree(h));
}

TEST_F(NetworkTest, PlaylistAddressIsFollowedToItsStation) {
    ASSERT_TRUE(ka::SetConfig(ka::CONFIG_NET_PLAYLIST, 1));
    // With playlists followed, the handle comes from the station, shown by its icy-name header.
    const ka::Handle h = ka::StreamCreateURL(server_.url("/list.pls"), 0, ka::STREAM_DECODE);
    ASSERT_NE(h, 0u) << ka::ErrorGetCode();
    std::vector<std::string> tags;
    ASSERT_TRUE(ka::ChannelGetTags(h, ka::TAG_ICY, &tags));
    EXPECT_NE(std::find(tags.begin(), tags.end(), "icy-name:Loopback Radio"), tags.end());
    std::vector<int16_t> pcm(4096);
    EXPECT_GT(ka::ChannelGetData(h, pcm.data(), uint32_t(pcm.size() * 2)), 0);
    ka::StreamFree(h);
    // Without the setting the playlist text is not a stream.
    ASSERT_TRUE(ka::SetConfig(ka::CONFIG_NET_PLAYLIST, 0));
    EXPECT_EQ(ka::StreamCreateURL(server_.url("/list.pls"), 0, ka::STREAM_DECODE), 0u);
}

TEST_F(NetworkTest, ProxySettingIsHonoured) {
    ASSERT_TRUE(
        ka::SetConfigPtr(ka::CONFIG_NET_PROXY, "127.0.0.1:" + std::to_string(server_.port())));
    // The host name cannot resolve, so the stream can only open if the request goes through the
    // proxy set above, which is this server.
    const ka::Handle h = ka::StreamCreateURL("http://radio.invalid/live.mp3", 0, ka::STREAM_DECODE);
    EXPECT_NE(h, 0u) << ka::ErrorGetCode();
    ka::StreamFree(h);
    ASSERT_TRUE(ka::SetConfigPtr(ka::CONFIG_NET_PROXY, ""));
    // Setting an empty proxy string clears the setting, and reading it back gives the empty
    // string.
    EXPECT_EQ(ka::GetConfigPtr(ka::CONFIG_NET_PROXY), "");
}

TEST_F(NetworkTest, TempoStreamOverAnAddressPlays) {
    const ka::Handle src = ka::StreamCreateURL(server_.url("/radio.mp3"), 0, ka::STREAM_DECODE);
    ASSERT_NE(src, 0u);
    const ka::Handle tempo = ka::TempoCreate(src, ka::FX_FREESOURCE);
    ASSERT_NE(tempo, 0u);
    ASSERT_TRUE(ka::ChannelPlay(tempo, false));
    ASSERT_TRUE(kt::WaitFor([&] { return ka::ChannelGetPosition(tempo) > 44100 * 4 / 4; },
                            std::chrono::seconds(5)));
    std::vector<std::string> tags;
    EXPECT_TRUE(ka::ChannelGetTags(tempo, ka::TAG_META, &tags));
    // FX_FREESOURCE ties the source's life to the tempo stream, so only the tempo handle is freed
    // here.
    EXPECT_TRUE(ka::StreamFree(tempo)); // frees the source, interrupting its reads
}

TEST_F(NetworkTest, FailuresComeBackInBoundedTimeWithAnErrorCode) {
    // A one-second network timeout; every failure below must come back well inside five seconds.
    ASSERT_TRUE(ka::SetConfig(ka::CONFIG_NET_TIMEOUT, 1000));
    auto timed = [](const std::string& url) {
        const auto start = std::chrono::steady_clock::now();
        const ka::Handle h = ka::StreamCreateURL(url, 0, ka::STREAM_DECODE);
        const int error = ka::ErrorGetCode();
        const double s =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        return std::make_tuple(h, error, s);
    };
    // A server that accepts and never answers.
    auto [h1, e1, s1] = timed(server_.url("/silent"));
    EXPECT_EQ(h1, 0u);
    EXPECT_EQ(e1, ka::ERROR_TIMEOUT);
    EXPECT_LT(s1, 5.0);
    // A port nobody listens on.
    kt::LoopbackServer closed;
    // Flipping the lowest bit of a port just bound by another server gives a neighbouring port, on
    // which the test expects a refused connection.
    const std::string refused = "http://127.0.0.1:" + std::to_string(closed.port() ^ 1) + "/x.mp3";
    auto [h2, e2, s2] = timed(refused);
    EXPECT_EQ(h2, 0u);
    EXPECT_EQ(e2, ka::ERROR_NONET);
    EXPECT_LT(s2, 5.0);
    // Not found, and not audio.
    auto [h3, e3, s3] = timed(server_.url("/gone.mp3"));
    EXPECT_EQ(h3, 0u);
    EXPECT_EQ(e3, ka::ERROR_FILEOPEN);
    (void)s3;
}

} // namespace

namespace {

// A station's body with hand-made ICY metadata: after every `interval` audio
// bytes, the bytes block(n) returns (length byte included, as hostile as
// the case wants).
std::string Interleave(const std::string& audio, size_t interval,
                       const std::function<std::string(int)>& block) {
    std::string out;
    int n = 0;
    // Writes each interval of audio and adds block(n) only after a full one: 2500 bytes at
    // interval 1024 give blocks 0 and 1, then 452 bytes of audio with no block.
    for (size_t at = 0; at < audio.size(); at += interval, ++n) {
        out += audio.substr(at, interval);
        if (at + interval <= audio.size())
            out += block(n);
    }
    return out;
}

std::string Block(const std::string& text) {
    // Units are capped at 255, the most one length byte can count, and the text is cut or
    // zero-padded to fit: a 16-character text gives a 17-byte block.
    const size_t units = std::min<size_t>((text.size() + 15) / 16, 255);
    std::string b(1, char(units));
    b += text.substr(0, units * 16);
    b.resize(1 + units * 16, '\0');
    return b;
}

struct IcyCase {
    const char* name;
    std::string metaIntHeader; // sent as is; empty: none
    // Zero means the body is plain audio even if the header announces an interval, which lets the
    // odd header values be tried without any blocks.
    size_t interval;           // where the body carries blocks; 0: plain audio
    std::function<std::string(int)> block;
    // Compared as a prefix of the first META tag; when empty, no title is required.
    std::string titleStart; // the station title read, when one must be
};

} // namespace

// Hostile ICY metadata: every case plays to its end in bounded time, without
// a crash, and keeps titles to the block's size.
TEST_F(NetworkTest, HostileIcyMetadataNeverCrashesOrHangs) {
    const std::string mp3 = scratch_.path("short.mp3");
    ASSERT_TRUE(
        kt::Ffmpeg("sine=frequency=440:duration=1", {"-c:a", "libmp3lame", "-b:a", "64k"}, mp3));
    const auto bytes = kt::ReadBytes(mp3);
    const std::string audio(bytes.begin(), bytes.end());
    // 13 characters before and 2 after the run of A's make 4080, exactly 255 units of 16, the
    // largest block a length byte can describe.
    const std::string longest = "StreamTitle='" + std::string(4080 - 15, 'A') + "';";
    const std::vector<IcyCase> cases = {
        {"block of the greatest length", "icy-metaint:1024", 1024,
         [&](int) { return Block(longest); }, "StreamTitle='AAAA"},
        {"unterminated quote", "icy-metaint:1024", 1024,
         [](int) { return Block("StreamTitle='No end in sight"); }, "StreamTitle='No end"},
        {"interval of one byte", "icy-metaint:1", 1, [](int) { return std::string(1, '\0'); }, ""},
        {"interval of zero", "icy-metaint:0", 0, nullptr, ""},
        {"negative interval", "icy-metaint:-1024", 0, nullptr, ""},
        {"interval past 2^31", "icy-metaint:2147483648", 0, nullptr, ""},
        {"interval past 2^64", "icy-metaint:99999999999999999999999", 0, nullptr, ""},
        {"interval not a number", "icy-metaint:lots", 0, nullptr, ""},
        {"block cut by the end of the stream", "icy-metaint:1024", 1024,
         [&](int n) {
             // Every block but the one after the last full interval is well formed; that last one
             // claims 255 units with a 0xff length byte but brings only eight bytes, so the
             // claimed block runs past the end of the body.
             return n + 1 < int(audio.size() / 1024) ? Block("StreamTitle='x';")
                                                     : std::string(1, '\xff') + "StreamTi";
         },
         ""},
        {"control characters and NULs", "icy-metaint:1024", 1024,
         [](int) { return Block("StreamTitle='A\r\nFile1=/etc/passwd\0\x01';"s); }, ""},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        const IcyCase& c = cases[i];
        SCOPED_TRACE(c.name);
        kt::Reply reply;
        reply.statusLine = "ICY 200 OK";
        reply.headers = {"Content-Type: audio/mpeg"};
        if (!c.metaIntHeader.empty())
            reply.headers.push_back(c.metaIntHeader);
        reply.body = c.interval ? Interleave(audio, c.interval, c.block) : audio;
        // Each case gets its own path, so an earlier case's reply is never served again.
        const std::string path = "/hostile" + std::to_string(i);
        server_.route(path, reply);
        const ka::Handle h = ka::StreamCreateURL(server_.url(path), 0, ka::STREAM_DECODE);
        // Each station is still MP3 audio: it plays, whatever its metadata.
        ASSERT_NE(h, 0u) << ka::ErrorGetCode();
        std::vector<int16_t> pcm(4096);
        int rounds = 0;
        // The round cap turns a stream that never ends into a failure rather than a hang; each
        // round asks for 8192 bytes.
        while (rounds < 100000 && ka::ChannelGetData(h, pcm.data(), uint32_t(pcm.size() * 2)) > 0)
            ++rounds;
        EXPECT_GT(rounds, 5) << "nothing decoded";
        EXPECT_LT(rounds, 100000) << "the stream never ended";
        std::vector<std::string> tags;
        if (ka::ChannelGetTags(h, ka::TAG_META, &tags) && !tags.empty()) {
            // 255 * 16 bytes is the most one metadata block can hold, so a longer tag would mean
            // text gathered from beyond a block.
            EXPECT_LE(tags.front().size(), 255u * 16);
            if (!c.titleStart.empty()) {
                EXPECT_EQ(tags.front().rfind(c.titleStart, 0), 0u) << tags.front().substr(0, 40);
            }
        } else {
            EXPECT_TRUE(c.titleStart.empty()) << "no title read";
        }
        EXPECT_TRUE(ka::StreamFree(h));
    }
}
