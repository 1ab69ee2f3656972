// The six tags of a converter source, as the tag editor's reader gives them
// (ID3, Vorbis comments, WMA, module name; artist and title from the file
// name for the rest). Formats that reader does not know (FLAC, APE, M4A...)
// first get the tags their decoder reports, so they are not lost.
#pragma once

#include "audio/kaudio.h"

#include <QString>

struct TSourceTags {
    QString Title, Artist, Album, Genre, Track, Year;
};

// channel: the source opened for decoding (0 when there is none).
TSourceTags ReadSourceTags(const QString& fileName, ka::Handle channel);
