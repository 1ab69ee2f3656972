// The built-in English text of every named message.
#pragma once

#include <span>

struct TMessageDefault {
    const char* name;
    const char* text;
};

// Every named message, sorted by name.
std::span<const TMessageDefault> MessageDefaults();
// The English default of a named message, nullptr when the name is unknown.
const char* MessageDefault(const char* name);
