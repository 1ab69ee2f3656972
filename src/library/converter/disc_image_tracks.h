// Disc images as converter sources: choosing "disc.cue" (or .toc, .nrg)
// stands for its tracks, named "disc.cue/Track01.cda", "disc.cue/Track02.cda"...
// so each becomes its own output file ("Track01.wav") with the CD-TEXT of
// its track as tags.
#pragma once

#include "library/converter/source_tags.h"

#include <QString>
#include <QStringList>

QStringList ExpandDiscImages(const QStringList& names);
// For a track name made by ExpandDiscImages: the image and the 0-based track.
bool DiscImageTrack(const QString& name, QString* image, int* track);
TSourceTags DiscImageTags(const QString& image, int track);
