// Fuzz target for the tag readers: the bytes are read as an ID3v1 trailer,
// an ID3v2 tag, an Ogg Vorbis stream, an ASF header or a WAV header, chosen by
// TAGS_FUZZ_FORMAT at build time so each format has its own target and corpus.
#include "tags/byte_source.h"
#include "tags/id3v1.h"
#include "tags/id3v2.h"
#include "tags/ogg_vorbis.h"
#include "tags/wav_file.h"
#include "tags/wma_file.h"
#include "tags/wma_metadata.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const TMemorySource source(data, size);
#if TAGS_FUZZ_FORMAT == 1
    TID3v1 tag;
    tag.ReadFrom(source);
#elif TAGS_FUZZ_FORMAT == 2
    TID3v2 tag;
    tag.ReadFrom(source);
    (void)tag.BuildFrames();
#elif TAGS_FUZZ_FORMAT == 3
    TOggVorbis tag;
    tag.ReadFrom(source);
    (void)tag.Valid();
    (void)tag.BuildCommentBlock(tag.Vendor.toUtf8());
#elif TAGS_FUZZ_FORMAT == 4
    TWMAfile file;
    file.ReadFrom(source);
    TTagsData tags;
    TWmaMetadataEditor::ReadFrom(source, tags);
#elif TAGS_FUZZ_FORMAT == 5
    TWAVfile wav;
    wav.ReadFrom(source);
    (void)wav.Duration();
#endif
    return 0;
}
