// Playing a file through the audio library with SDL's disk driver and reading
// back what came out (16-bit stereo at 44.1 kHz), for the sound chain tests.
#pragma once

#include "audio/kaudio.h"

#include <QTemporaryDir>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace kst {

constexpr int kRate = 44100;

struct TCapture {
    std::vector<int16_t> left, right;
    // First sample above the threshold on either side, or -1.
    long firstAudible(int threshold = 200) const;
};

class TDiskPlayer {
public:
    TDiskPlayer();
    std::string path(const std::string& name) const;
    // sox -n <file> synth ...: the arguments after "synth".
    bool makeWav(const std::string& name, const std::vector<std::string>& synth);
    // Plays the file to its end: `attach` runs on the new channel before play,
    // `during` is polled every 10 ms with the playing channel's position in seconds.
    TCapture play(const std::string& file, const std::function<void(ka::Handle)>& attach,
                  const std::function<void(ka::Handle, double)>& during = {});

private:
    QTemporaryDir m_dir;
    int m_runs = 0;
};

double RmsDb(const std::vector<int16_t>& x, long from, long to);
int Peak(const std::vector<int16_t>& x, long from, long to);

} // namespace kst
