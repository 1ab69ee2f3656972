// The resolver behind the stand-ins of libraries loaded on first use
// (cmake/lazy_library.py): loads the library and returns the function asked
// for, keeping it in the stand-in's slot for every later call.
#include <atomic>
#include <cstdio>
#include <cstdlib>

#include <dlfcn.h>

extern "C" void* kestrune_lazy_bind(const char* soname, const char* const* names, void** slots,
                                    unsigned index) {
    // Loading an already loaded library only counts it once more.
    void* handle = dlopen(soname, RTLD_NOW | RTLD_LOCAL);
    void* function = handle ? dlsym(handle, names[index]) : nullptr;
    if (!function) {
        // The program was built against this library: without it nothing can go on.
        std::fprintf(stderr, "Kestrune: %s: %s\n", names[index], dlerror());
        std::abort();
    }
    std::atomic_ref<void*>(slots[index]).store(function, std::memory_order_release);
    return function;
}
