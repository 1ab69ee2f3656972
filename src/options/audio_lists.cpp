/*
 * Fills the option lists. Output devices come from the audio library, counted from 1 until it
 * rejects a number. Capture devices come from SDL's audio subsystem. Soundfonts come from the
 * plug-in folder, plus the first readable system soundfont.
 */
#include "options/audio_lists.h"

#include "audio/kaudio.h"

#include <QDir>
#include <QFileInfo>

#include <SDL.h>

QStringList OutputDeviceNames() {
    QStringList names;
    ka::DeviceInfo info;
    // Starting at 1 keeps row = device - 1; the first number without info ends the list.
    for (int device = 1; ka::GetDeviceInfo(device, &info); ++device)
        names << QString::fromStdString(info.name);
    return names;
}

QStringList RecordInputNames() {
    QStringList names;
    // Initialises SDL audio only when it is not up yet; if that fails the list is empty.
    if (SDL_WasInit(SDL_INIT_AUDIO) == 0 && SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
        return names;
    const int n = SDL_GetNumAudioDevices(1);
    for (int i = 0; i < n; ++i) {
        const char* name = SDL_GetAudioDeviceName(i, 1);
        // A null name becomes an empty row so rows stay aligned with input indexes.
        names << QString::fromUtf8(name ? name : "");
    }
    return names;
}

QString SystemSoundFont() {
    const char* candidates[] = {
        "/usr/share/sounds/sf2/default-GM.sf2",
        "/usr/share/soundfonts/default.sf2",
        "/usr/share/sounds/sf2/FluidR3_GM.sf2",
        "/usr/share/sounds/sf3/default-GM.sf3",
    };
    // The first readable candidate in list order wins; its canonical path resolves links.
    for (const char* c : candidates)
        if (QFileInfo(QString::fromLatin1(c)).isReadable())
            return QFileInfo(QString::fromLatin1(c)).canonicalFilePath();
    return QString();
}

QList<TSoundFont> FindSoundFonts(const QString& pluginsFolder) {
    QList<TSoundFont> fonts;
    const QDir dir(pluginsFolder);
    const QFileInfoList files = dir.entryInfoList(
        {QStringLiteral("*.sf2"), QStringLiteral("*.sf3")},
        QDir::Files | QDir::Hidden | QDir::Readable, QDir::Name | QDir::IgnoreCase);
    for (const QFileInfo& f : files)
        fonts.append({f.fileName().toLower(), f.absoluteFilePath()});
    const QString system = SystemSoundFont();
    if (!system.isEmpty()) {
        const QString name = QFileInfo(system).fileName().toLower();
        // Example: a folder file "Default-GM.sf2" lowers to "default-gm.sf2", the same as the
        // system file's name, so the system entry is not added.
        const bool shadowed = std::any_of(fonts.begin(), fonts.end(),
                                          [&](const TSoundFont& f) { return f.name == name; });
        if (!shadowed)
            fonts.append({name, system});
    }
    return fonts;
}
