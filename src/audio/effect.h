// The inside of the audio library: one interface every built-in effect implements.
// Effects run on the channel's decoding thread on interleaved float samples
// (-1..1); parameter changes arrive from other threads through setParameters,
// which must be safe against a concurrent process() (copy under a tiny lock or
// swap atomically; never block the caller for long).
#pragma once

#include <cstdint>

namespace ka {

class Effect {
public:
    virtual ~Effect() = default;
    virtual void process(float* samples, uint32_t frames, uint32_t channels, uint32_t rate) = 0;
    // params points at the struct of this effect's type (kaudio.h).
    virtual bool setParameters(const void* params) = 0;
    virtual bool getParameters(void* params) const = 0;
    virtual void reset() {}
};

} // namespace ka
