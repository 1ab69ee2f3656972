// The six tag fields a list shows, from whatever tag a file carries (the
// file's name stands in for a file without one).
#pragma once

#include <QString>

struct TFileTags {
    QString Title, Artist, Album, Genre, Track, Year;
};

TFileTags ReadFileTags(const QString& fileName);
