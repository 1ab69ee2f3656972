// Used when the program is built without its audio library: nothing opens,
// so lengths stay unknown and artist and title come from the file names.
#include "playlist/audio_probe.h"

TAudioProbe::TAudioProbe(const QString&) {}
TAudioProbe::~TAudioProbe() = default;
double TAudioProbe::Seconds() const {
    return -1;
}
QString TAudioProbe::Tag(const char*) const {
    return {};
}
QString TAudioProbe::ModuleName() const {
    return {};
}
