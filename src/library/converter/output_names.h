// Output file names of the converter: the source's name with the format's
// extension, numbered "Song (1)", "Song (2)"... while the name is taken.
#pragma once

#include <QString>

// The numbering rule for a name without extension: "Song" -> "Song (1)",
// "Song (1)" -> "Song (2)", "My Song" -> "My Song (1)".
QString NextNumberedName(const QString& name);
// Destination folder + the output name; at most 255 renames, then the last
// name tried is used.
QString OutputPath(const QString& source, const QString& destFolder, const QString& extension);
