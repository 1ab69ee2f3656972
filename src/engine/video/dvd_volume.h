// Where the DVD volume of a name is: a "VIDEO_TS" folder (or the folder
// holding one) or a ".vob", ".aob" or ".ifo" file inside such a folder.
#pragma once

#include <QString>

// Whether the name is played in DVD mode (a DVD file or a DVD folder).
bool IsDvdName(const QString& name);
// The folder libdvdnav opens (the one holding VIDEO_TS.IFO); empty when the
// name has no DVD volume.
QString DvdVolumeOf(const QString& name);
