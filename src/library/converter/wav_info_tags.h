// Tags of a converted WAV file: a RIFF "LIST"/"INFO" chunk appended after
// the sound (title INAM, artist IART, album IPRD, year ICRD, genre IGNR,
// track ITRK), as players and ffprobe read them.
#pragma once

#include "library/converter/source_tags.h"

#include <QString>

bool AppendWavInfoTags(const QString& path, const TSourceTags& tags);
