// The lists of the "Streams" page: output devices, recording inputs and
// MIDI soundfonts.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// Names of the audio library's output devices 1, 2, ... (row = device - 1).
QStringList OutputDeviceNames();

// The capture devices of the sound system (row = input index). Empty when
// there is no recording device.
QStringList RecordInputNames();

struct TSoundFont {
    QString name; // list text: the file name in lower case
    QString path;
};
// "*.sf2" and "*.sf3" files of the plug-in folder, sorted by name; then the
// system's General MIDI soundfont when one is installed and no file of the
// folder has its name.
QList<TSoundFont> FindSoundFonts(const QString& pluginsFolder);
// The system's General MIDI soundfont, empty when none is installed.
QString SystemSoundFont();
