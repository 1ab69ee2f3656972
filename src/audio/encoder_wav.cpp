// The WAV writer. Samples are appended with plain writes; the RIFF and data
// sizes in the header are rewritten at least once a second, so a program
// killed mid-recording leaves a file that players read up to that moment.
#include "audio/encoder.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

namespace ka {

// The masked value 0x2 gives 8 bits, 0x6 gives 24 and 0x8 gives 32. Every other combination,
// including none, gives 16; 0xA, for example, gives 16.
int EncodeBits(uint32_t flags) {
    switch (flags & 0xe) {
    case 0x2:
        return 8;
    case 0x6:
        return 24;
    case 0x8:
        return 32;
    default:
        return 16;
    }
}

// Writes count samples, meaning frames times channels, as little-endian integers of bits/8 bytes
// each. out is resized to exactly that length.
void PackSamples(const float* in, size_t count, int bits, std::vector<uint8_t>& out) {
    const size_t width = size_t(bits / 8);
    out.resize(count * width);
    uint8_t* o = out.data();
    // Clamping comes before the bias: 0.5 gives 16384, -1.0 gives int(0.5) - 32768 = -32768, and
    // 1.0 scales to 32768 and is clamped to 32767.
    if (bits == 16) { // the common case, kept free of library calls (NaN gives -32768)
        for (size_t i = 0; i < count; ++i) {
            float y = in[i] * 32768.f;
            y = y >= -32768.f ? (y <= 32767.f ? y : 32767.f) : -32768.f;
            const int s = int(y + 32768.5f) - 32768; // round half up
            *o++ = uint8_t(s), *o++ = uint8_t(uint16_t(s) >> 8);
        }
        return;
    }
    for (size_t i = 0; i < count; ++i) {
        // Clamping to [-1, 1] first keeps lrint within range. The 8-bit output is unsigned around
        // 128: 0.0 gives 128, -1.0 gives 0, and 1.0 gives 256, which is clamped to 255.
        const double v = std::clamp(double(in[i]), -1.0, 1.0);
        switch (bits) {
        case 8:
            *o++ = uint8_t(std::clamp(std::lrint(v * 128.0) + 128, 0L, 255L));
            break;
        case 24: {
            // The value 1.0 scales to 8388608, one past the largest 24-bit value, and is clamped
            // to 8388607 before its three low bytes are stored.
            const int32_t s = int32_t(std::clamp(std::lrint(v * 8388608.0), -8388608L, 8388607L));
            *o++ = uint8_t(s), *o++ = uint8_t(s >> 8), *o++ = uint8_t(s >> 16);
            break;
        }
        case 32: {
            // llrint into 64 bits is needed because 1.0 scales to 2^31, which does not fit in
            // int32 before the clamp.
            const int64_t s =
                std::clamp<int64_t>(std::llrint(v * 2147483648.0), INT32_MIN, INT32_MAX);
            const uint32_t u = uint32_t(int32_t(s));
            *o++ = uint8_t(u), *o++ = uint8_t(u >> 8), *o++ = uint8_t(u >> 16),
            *o++ = uint8_t(u >> 24);
            break;
        }
        default: {
            const int16_t s = int16_t(std::clamp(std::lrint(v * 32768.0), -32768L, 32767L));
            *o++ = uint8_t(s), *o++ = uint8_t(uint16_t(s) >> 8);
        }
        }
    }
}

namespace {

void Put32(uint8_t* p, uint32_t v) {
    p[0] = uint8_t(v), p[1] = uint8_t(v >> 8), p[2] = uint8_t(v >> 16), p[3] = uint8_t(v >> 24);
}

bool WriteAll(int fd, const uint8_t* p, size_t n) {
    while (n > 0) {
        const ssize_t w = ::write(fd, p, n);
        if (w < 0 && errno == EINTR)
            continue;
        if (w <= 0)
            return false;
        p += w;
        n -= size_t(w);
    }
    return true;
}

// The header must already be on disk, written by writeHeader through OpenWavFile, because
// updateSizes patches fixed offsets 4 and 40 in it.
class WavFileEncoder : public Encoder {
public:
    WavFileEncoder(int fd, const EncodeFormat& f) : fd_(fd), format_(f) {}
    ~WavFileEncoder() override { finish(); }

    bool write(const float* samples, uint32_t frames) override {
        if (fd_ < 0 || failed_)
            return false;
        PackSamples(samples, size_t(frames) * size_t(format_.channels), format_.bits, bytes_);
        // A WAV data chunk cannot grow past 4 GiB: later sound is dropped.
        const uint64_t room = 0xFFFFFFF0ull - 44 - data_;
        const size_t n = size_t(std::min<uint64_t>(bytes_.size(), room));
        if (!WriteAll(fd_, bytes_.data(), n)) {
            failed_ = true;
            return false;
        }
        data_ += n;
        const auto now = std::chrono::steady_clock::now();
        if (now - lastHeader_ >= std::chrono::milliseconds(500))
            updateSizes(now);
        return true;
    }

    // Setting fd_ to -1 makes later calls, including the one from the destructor, return at once.
    // The final sizes are written before the close.
    void finish() override {
        if (fd_ < 0)
            return;
        updateSizes(std::chrono::steady_clock::now());
        ::close(fd_);
        fd_ = -1;
    }

    bool active() const override { return fd_ >= 0 && !failed_; }

    bool writeHeader() {
        // The header goes out with zero sizes, and the first updateSizes call corrects them.
        const auto h = WavHeader(format_, 0);
        lastHeader_ = std::chrono::steady_clock::now();
        return WriteAll(fd_, h.data(), h.size());
    }

private:
    // The RIFF size is 36 + data_ at offset 4, and the data size is at offset 40. pwrite leaves
    // the file offset alone, so appends continue at the end. Failures here are ignored.
    void updateSizes(std::chrono::steady_clock::time_point now) {
        uint8_t v[4];
        Put32(v, uint32_t(36 + data_));
        (void)!::pwrite(fd_, v, 4, 4);
        Put32(v, uint32_t(data_));
        (void)!::pwrite(fd_, v, 4, 40);
        lastHeader_ = now;
    }

    std::atomic<int> fd_;
    EncodeFormat format_;
    uint64_t data_ = 0;
    std::atomic<bool> failed_{false};
    std::vector<uint8_t> bytes_;
    std::chrono::steady_clock::time_point lastHeader_;
};

} // namespace

// Builds the 44-byte integer-PCM header. For 2 channels, 16 bits and 44100 Hz, align is 4 and the
// byte rate is 176400. Near the 32-bit limit the RIFF size saturates instead of wrapping, as with
// the 0xFFFFFFFF that StartExternal passes.
std::vector<uint8_t> WavHeader(const EncodeFormat& f, uint32_t dataBytes) {
    std::vector<uint8_t> h(44);
    const uint32_t align = uint32_t(f.channels * (f.bits / 8));
    std::memcpy(h.data(), "RIFF", 4);
    Put32(&h[4], dataBytes > 0xFFFFFFFFu - 36 ? 0xFFFFFFFFu : 36 + dataBytes);
    std::memcpy(&h[8], "WAVEfmt ", 8);
    Put32(&h[16], 16);
    h[20] = 1, h[21] = 0; // integer PCM
    h[22] = uint8_t(f.channels), h[23] = 0;
    Put32(&h[24], uint32_t(f.rate));
    Put32(&h[28], uint32_t(f.rate) * align);
    h[32] = uint8_t(align), h[33] = 0;
    h[34] = uint8_t(f.bits), h[35] = 0;
    std::memcpy(&h[36], "data", 4);
    Put32(&h[40], dataBytes);
    return h;
}

// An existing file at path is truncated. If the header write fails, the encoder's destructor
// closes the descriptor through finish().
std::unique_ptr<Encoder> OpenWavFile(const std::string& path, const EncodeFormat& f) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return nullptr;
    auto enc = std::make_unique<WavFileEncoder>(fd, f);
    if (!enc->writeHeader())
        return nullptr;
    return enc;
}

} // namespace ka
