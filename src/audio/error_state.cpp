/*
 * Keeps one error code per thread: SetError stores it and ErrorGetCode returns it.
 */
#include "audio/error_state.h"

#include "audio/kaudio.h"

namespace ka {

namespace {
thread_local int lastError = ERROR_OK;
}

void SetError(int code) {
    lastError = code;
}

int ErrorGetCode() {
    return lastError;
}

} // namespace ka
