// Any bytes as a subtitle file: decoded, parsed, and asked for the text at a
// few times. Every cue that comes out must be well formed.
#include "vis/subtitles.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    TSubtitles subtitles;
    subtitles.SetCues(TSubtitles::Parse(TSubtitles::Decode(bytes)));
    for (const TSubtitleCue& cue : subtitles.Cues())
        if (cue.startMs < 0 || cue.endMs <= cue.startMs ||
            cue.text.size() > TSubtitles::kMaxCueChars)
            std::abort();
    for (int64_t ms : {int64_t(0), int64_t(1500), int64_t(3600000)})
        (void)subtitles.TextAt(ms);
    return 0;
}
