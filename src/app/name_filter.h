// File names matched as QDir's "prefix*suffix" name filters match them (case
// ignored), without their wildcard engine: that compiles a regular expression
// on every listing and brings the whole regex library into memory at start.
#pragma once

#include <QStringView>

bool MatchesNameFilter(QStringView name, QStringView prefix, QStringView suffix);
