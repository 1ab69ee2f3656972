// Shared helpers of the audio library tests: a temporary folder, fixtures
// made with ffmpeg/sox, and waiting for conditions set on other threads.
#pragma once

#include <QTemporaryDir>

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace kt {

class Scratch {
public:
    Scratch();
    std::string path(const std::string& name) const;

private:
    QTemporaryDir dir_;
};

// Runs a program with an argument vector; true when it exits with 0.
bool Run(const std::string& program, const std::vector<std::string>& args);

// ffmpeg -y -f lavfi -i <source> <args...> <out>; true on success.
bool Ffmpeg(const std::string& lavfiSource, const std::vector<std::string>& args,
            const std::string& out);

// A sine of `hz` at `amplitude` (0..1) as 16-bit WAV.
bool MakeSineWav(const std::string& out, double seconds, int rate, int channels, double hz,
                 double amplitude);

std::vector<uint8_t> ReadBytes(const std::string& path);
void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes);

bool WaitFor(const std::function<bool()>& done, std::chrono::milliseconds limit);

// How many SDL audio threads the process has now (-1: unknown).
int SdlAudioThreads();

} // namespace kt
