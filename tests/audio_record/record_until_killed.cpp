// Records the default capture device into the WAV file named by argv[1]
// until the process is killed (the kill -9 test).
#include "audio/kaudio.h"

#include <chrono>
#include <cstdio>
#include <thread>

int main(int argc, char** argv) {
    if (argc < 2 || !ka::RecordInit(-1))
        return 2;
    const ka::Handle rec = ka::RecordStart(44100, 2, ka::RECORD_PAUSE, {});
    if (!rec || !ka::EncodeStart(rec, {argv[1]}, ka::ENCODE_PCM | ka::ENCODE_AUTOFREE) ||
        !ka::ChannelPlay(rec, false))
        return 3;
    std::puts("recording");
    std::fflush(stdout);
    for (;;)
        std::this_thread::sleep_for(std::chrono::seconds(1));
}
