// Recording operations of kaudio.h: the SDL capture device and its inputs.
#include "audio/error_state.h"
#include "audio/kaudio.h"
#include "audio/record_device.h"

namespace ka {

// The error state is reset only on success; a failure leaves it as init left it.
bool RecordInit(int device) {
    const bool ok = RecordDevice::instance().init(device);
    if (ok)
        SetError(ERROR_OK);
    return ok;
}

bool RecordFree() {
    const bool ok = RecordDevice::instance().free();
    if (ok)
        SetError(ERROR_OK);
    return ok;
}

// These three pass straight to the device singleton and leave the error state to it.
bool RecordGetInputName(int input, std::string* name) {
    return RecordDevice::instance().inputName(input, name);
}

uint32_t RecordGetInput(int input, float* volume) {
    return RecordDevice::instance().input(input, volume);
}

bool RecordSetInput(int input, uint32_t flags, float volume) {
    return RecordDevice::instance().setInput(input, flags, volume);
}

// Handle 0 means failure; the callback is moved into the device.
Handle RecordStart(int freq, int chans, uint32_t flags, RecordProc proc) {
    const Handle h = RecordDevice::instance().start(freq, chans, flags, std::move(proc));
    if (h)
        SetError(ERROR_OK);
    return h;
}

} // namespace ka
