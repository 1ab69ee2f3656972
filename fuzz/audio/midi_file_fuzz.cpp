// Standard MIDI files (and RIFF "RMID" wrappers) -> structure check and tempo map.
#include "audio/ext/midi_file.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::vector<char> bytes(reinterpret_cast<const char*>(data),
                                  reinterpret_cast<const char*>(data) + size);
    ka::MidiFile midi;
    if (midi.parse(bytes)) {
        const double seconds = midi.seconds();
        (void)midi.tickAt(seconds / 2);
        (void)midi.secondsAt(midi.endTick() / 3);
    }
    return 0;
}
