// Where the program keeps its files.
#pragma once

#include <QString>

// The data folder with a trailing "/": $KESTRUNE_HOME when set, else the
// executable's folder when writable (portable mode), else
// $XDG_DATA_HOME/kestrune/. Fixed on first use; created when missing.
QString ApplicationPath();
// For tests and the process entry: forget the cached value.
void ResetApplicationPath();
// Read-only resources shipped with the program (default skins, languages).
QString ResourcePath();
// ApplicationPath() + "config.ini".
QString ConfigFileName();
