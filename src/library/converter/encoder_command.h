// The encoder a converter format starts: the WAV writer's output path, or an
// external program's argument vector with the source's tags as the
// program's own tag options. Arguments go to the program as they are (no
// shell, no quoting), so a tag arrives in the file exactly as it was read.
#pragma once

#include "library/converter/source_tags.h"

#include <QString>

#include <cstdint>
#include <string>
#include <vector>

struct TEncoderCommand {
    std::vector<std::string> argv; // for Wav: the output path only
    uint32_t flags = 0;            // ENCODE_* flags for EncodeStart
};

struct TSourceFormat {
    int rate = 44100;
    int channels = 2;
};

TEncoderCommand BuildEncoderCommand(int format, int quality, int bitsRow, const TSourceTags& tags,
                                    const QString& outputPath, const TSourceFormat& source);
// The command as one line for the debug log (arguments quoted for reading only).
QString CommandText(const std::vector<std::string>& argv);
