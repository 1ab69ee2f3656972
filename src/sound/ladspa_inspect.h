// Reading a LADSPA library's descriptors, shared by the in-process host and
// the probe helper that tries a library in a separate process first.
#pragma once

#include <ladspa.h>

#include <string>
#include <vector>

namespace ks {

struct TLadspaModuleText {
    std::string label, name, maker;
    int audioIns = 0;
    int audioOuts = 0;
    bool usable = true; // survived a trial run
};

// Every descriptor of the library's entry point, in index order.
std::vector<const LADSPA_Descriptor*> LadspaDescriptors(LADSPA_Descriptor_Function fn);
TLadspaModuleText DescribeModule(const LADSPA_Descriptor& d);

// Probe protocol, one line per module then "OK":
//   "MODULE\t<label>\t<name>\t<maker>\t<audio ins>\t<audio outs>\t<ok|broken>"
std::string ProbeLine(const TLadspaModuleText& m);
bool ParseProbeLine(const std::string& line, TLadspaModuleText* m);

// Runs every module that can process once on a short silent block, so a
// library that crashes while running fails in the probe, not in the player.
void ExerciseModule(const LADSPA_Descriptor& d);
// The same in a child process of its own (call only from a single-threaded
// process): false when the module crashed, hung or damaged its memory, so one
// broken module does not cost the library its other modules.
bool ExerciseModuleIsolated(const LADSPA_Descriptor& d);

} // namespace ks
