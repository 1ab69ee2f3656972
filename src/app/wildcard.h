// The file finder's wildcard matcher: "?" is any one character, "*" any run
// (also none). Parts between stars are matched at their leftmost position.
// Folder listings use it in place of QDir's name filters, which compile a
// regular expression per listing and bring the regex engine into memory.
#pragma once

#include <QString>

bool WildcardMatch(const QString& mask, const QString& name, bool ignoreCase = true);
