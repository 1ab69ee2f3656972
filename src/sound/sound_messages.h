// Named messages of the sound windows, with their English defaults kept here
// so they read well even before a language file names them.
#pragma once

#include <QString>

namespace ks {

// Msg(name), or the English default when the catalogue does not know the name.
QString SoundMsg(const char* name);

} // namespace ks
