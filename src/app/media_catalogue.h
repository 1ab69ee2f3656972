// Which names are playlists, audio, modules, video, DVD files, archives or
// stream addresses; the dialog filters; the file-name helpers.
#pragma once

#include <QString>
#include <QStringList>

QStringList BuildExtList(const QString& groups);
// Built once at start-up (BuildCatalogue) and read-only afterwards.
const QStringList& VextAudio();
const QStringList& VextVideo();
const QStringList& VextAll();
const QStringList& VextModuleExt();
void BuildCatalogue();  // lists and filters; call again after a language change

// ".ext" of the name's file part, lower case (ASCII), empty without a dot.
QString ExtensionOf(const QString& name);
bool IsPlaylistFile(const QString& name);
bool IsAudioFile(const QString& name);
bool IsVideoFile(const QString& name);
bool IsDVDFile(const QString& name);
bool IsArchiveFile(const QString& name);
bool IsBrowsableFile(const QString& name);
bool IsModuleFile(const QString& name);
bool IsStreamUrl(const QString& text);

QString PlayableFilter();
QString PlaylistFilter();
QString SupportedFormatsFilter();
QString SubtitleFilter();
// "Caption|*.a;*.b|Caption2|*.c" → Qt's "Caption (*.a *.b);;Caption2 (*.c)".
QString ToQtFilter(const QString& filter);

bool StartsText(const QString& text, const QString& prefix);
QString FileTitle(const QString& name);
QString ArtistFromFileName(const QString& name);
QString TitleFromFileName(const QString& name);
QString ResolveRelativePath(const QString& baseFolder, const QString& name);
