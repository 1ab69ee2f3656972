// The name, message, instruments and samples of a tracker module, as the
// audio library reports them.
#pragma once

#include <QString>
#include <QStringList>

struct TModuleInfo {
    bool Loaded = false;
    QString Name;
    QString Message;
    QStringList Instruments; // "1 name", "2 name", ...
    QStringList Samples;
};

// Loads the module, reads its texts and frees it again.
TModuleInfo ReadModuleInfo(const QString& fileName);
