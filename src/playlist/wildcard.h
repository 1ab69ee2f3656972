// The file finder's wildcard matcher: "?" is any one character, "*" any run
// (also none). Parts between stars are matched at their leftmost position.
#pragma once

#include <QString>

bool WildcardMatch(const QString& mask, const QString& name, bool ignoreCase = true);
