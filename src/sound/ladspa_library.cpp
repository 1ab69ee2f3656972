/*
 * Loads a shared library with dlopen, gathers its LADSPA module descriptors through the
 * ladspa_descriptor entry point, and keeps the library mapped while any owner holds the shared
 * object.
 */
#include "sound/ladspa_library.h"

#include "sound/ladspa_inspect.h"

#include <dlfcn.h>

namespace ks {

std::shared_ptr<TLadspaLibrary> TLadspaLibrary::Open(const QString& path) {
    void* handle = dlopen(path.toLocal8Bit().constData(), RTLD_NOW | RTLD_LOCAL);
    if (!handle)
        return nullptr;
    std::shared_ptr<TLadspaLibrary> lib(new TLadspaLibrary);
    lib->m_path = path;
    lib->m_handle = handle;
    auto fn = reinterpret_cast<LADSPA_Descriptor_Function>(dlsym(handle, "ladspa_descriptor"));
    lib->m_modules = LadspaDescriptors(fn);
    // Dropping lib here runs the destructor, which closes the handle again.
    if (lib->m_modules.empty())
        return nullptr;
    return lib;
}

TLadspaLibrary::~TLadspaLibrary() {
    if (m_handle)
        dlclose(m_handle);
}

const LADSPA_Descriptor* TLadspaLibrary::module(int index) const {
    if (index < 0 || index >= moduleCount())
        return nullptr;
    return m_modules[index];
}

} // namespace ks
