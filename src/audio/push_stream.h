// Push streams of the audio library (beside kaudio.h, whose calls work on
// them too): a playable stream fed by the caller, for the sound of a video
// another player decodes. Interleaved float frames at freq go in with
// StreamPutData and play in order. With nothing queued the output runs dry,
// silent, and plays on once frames arrive; it ends only after
// StreamPutData(..., end = true).
#pragma once

#include "audio/kaudio.h"

namespace ka {

Handle StreamCreatePush(int freq, int chans, uint32_t flags);
// Queues count frames (count * chans floats); returns the frames queued
// afterwards, or -1 (unknown handle, or the stream was ended).
int64_t StreamPutData(Handle h, const float* frames, uint32_t count, bool end = false);

} // namespace ka
