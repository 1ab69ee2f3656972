// WriteFileAtomically for data made piece by piece: large files (a kvl of
// many thousands of records) go out through a small buffer instead of being
// built whole in memory first. Same guarantees and test hook as safe_file.h.
#pragma once

#include <QString>

#include <functional>

// Takes the next bytes; false once writing has failed (stop producing).
using TByteSink = std::function<bool(const char* data, qint64 size)>;

// `produce` writes everything through the sink and answers false on failure.
bool WriteFileAtomically(const QString& path, const std::function<bool(const TByteSink&)>& produce);
