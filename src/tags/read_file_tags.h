// Fills the six tag fields of a playlist entry from whatever tag a file carries.
#pragma once

#include <QString>

struct TPlaylistEntry;

void ReadFileTags(const QString& fileName, TPlaylistEntry& entry);
