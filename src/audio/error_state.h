// Last error code of each thread, as ErrorGetCode() reports it.
#pragma once

namespace ka {

void SetError(int code);

// Sets the error code and returns the given failure value, for one-line exits.
template <typename T> T Fail(int code, T value) {
    SetError(code);
    return value;
}

} // namespace ka

namespace ka {
// Codes the public enum does not name.
constexpr int ERROR_ENDED = 45;  // a decoding channel has reached its end
constexpr int ERROR_DEVICE = 23; // no such output device
} // namespace ka
