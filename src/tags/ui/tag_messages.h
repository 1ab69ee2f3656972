// Named messages of the tag editor with their English defaults, used when the
// language catalogue does not know the name.
#pragma once

#include <QString>

// The message `name` in the current language, "%s" replaced by `arg`.
QString TagMessage(const char* name, const QString& arg = {});
