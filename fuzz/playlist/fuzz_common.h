// Set-up shared by the playlist fuzz targets: the catalogue the parsers consult.
#pragma once

#include "app/media_catalogue.h"

inline void FuzzSetUpOnce() {
    static const bool done = [] {
        BuildCatalogue();
        return true;
    }();
    (void)done;
}
