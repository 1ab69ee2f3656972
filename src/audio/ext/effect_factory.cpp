/*
 * Turns an effect type code into a freshly built effect owned by the caller; each of the four
 * known codes maps to one built-in effect class.
 */
#include "audio/ext/effects.h"
#include "audio/ext/factories.h"

namespace ka {

std::unique_ptr<Effect> MakeEffect(uint32_t type) {
    switch (type) {
    case FX_BFX_PEAKEQ:
        return std::make_unique<dsp::PeakEq>();
    case FX_DX8_COMPRESSOR:
        return std::make_unique<dsp::Compressor>();
    case FX_DX8_REVERB:
        return std::make_unique<dsp::Reverb>();
    case FX_BFX_DAMP:
        return std::make_unique<dsp::DynamicAmp>();
    // Any other code yields null rather than a default effect, so callers must check the result.
    default:
        return nullptr;
    }
}

} // namespace ka
