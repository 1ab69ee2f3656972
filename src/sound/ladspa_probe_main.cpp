// kestrune-ladspa-probe <library.so>: loads a LADSPA library in a process of
// its own, prints its modules and "OK". The player trusts a library only when
// this ends normally, so a library that crashes on load takes down this
// process, not the player; each module's trial run happens in a further child,
// so a module that crashes there is only marked broken.
#include "sound/ladspa_inspect.h"

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    if (argc != 2)
        return 2;
    void* handle = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
    if (!handle)
        return 3;
    auto fn = reinterpret_cast<LADSPA_Descriptor_Function>(dlsym(handle, "ladspa_descriptor"));
    const auto modules = ks::LadspaDescriptors(fn);
    if (modules.empty())
        return 4;
    for (const LADSPA_Descriptor* d : modules) {
        ks::TLadspaModuleText m = ks::DescribeModule(*d);
        m.usable = ks::ExerciseModuleIsolated(*d);
        std::printf("%s\n", ks::ProbeLine(m).c_str());
    }
    std::printf("OK\n");
    std::fflush(stdout);
    // Skip dlclose and static destructors of a library we no longer need.
    std::_Exit(0);
}
