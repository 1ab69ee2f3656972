/*
 * Sorts file names into playlist, audio, module, video, DVD and archive kinds by their lower-case
 * extension, builds the open-dialog filters as "Caption|patterns|..." texts, turns those into Qt's
 * filter form, and splits file names into title, artist and song. Cat() makes the extension lists
 * once, audio and video first because the list of all extensions is built from them.
 * BuildCatalogue makes the four filters under g_filterMutex, and Filter makes them on demand while
 * they are still empty.
 */
#include "app/media_catalogue.h"

#include "app/messages.h"

#include <QDir>
#include <QFileInfo>
#include <QUrl>

#include <algorithm>
#include <mutex>

namespace {
// Order matters: IsBrowsableFile skips the first two entries of VextAll(), which are kvl and pls
// because this list comes first there.
const QStringList kPlExt = {"kvl", "pls", "m3u"};
const QStringList kStreamsExt = {"mp1",  "mp2",  "mp3", "wav",  "ogg", "mp+", "mpp",  "mpc",
                                 "aiff", "aif",  "wma", "midi", "mid", "rmi", "kar",  "flac",
                                 "cda",  "ofr",  "ofs", "wv",   "spx", "au",  "snd",  "mac",
                                 "ape",  "alac", "aac", "m4a",  "ac3", "tta", "opus", "adx"};
const QStringList kModuleExt = {"xm", "it", "mod", "mo3", "s3m", "mtm", "umx"};
const QStringList kVideoExt = {"avi", "mpg",  "mpeg", "mp4", "mov", "asf",
                               "wmv", "webm", "flv",  "mkv", "dat"};
const QStringList kDVDVideoExt = {"vob", "aob", "ifo"};
const QStringList kArchiveExt = {"zip"};

// Lists hold bare lower-case extensions with no dot and are set only inside Cat()'s call_once; the
// filter texts are set only under g_filterMutex and stay empty until BuildCatalogue runs.
struct Catalogue {
    QStringList audio;
    QStringList video;
    QStringList all;
    QString playable, playlist, supported, subtitle;
};

std::once_flag g_builtOnce;
Catalogue g_catalogue;

// The key is found anywhere in the text, case ignored, so "VextVideo" is also found inside
// "VextVideoExt".
bool Has(const QString& groups, const char* key) {
    return groups.contains(QLatin1String(key), Qt::CaseInsensitive);
}

// Lists are built before any reader exists (start-up) and are read-only
// afterwards; a reader that comes first (a test, a fuzzer) builds them.
Catalogue& Cat() {
    std::call_once(g_builtOnce, [] {
        // Audio and video come before all, since the all list appends the two lists set here.
        g_catalogue.audio = BuildExtList(QStringLiteral("VextStreamsExt, VextModuleExt"));
        g_catalogue.video = BuildExtList(QStringLiteral("VextVideoExt, VextDVDVideoExt"));
        g_catalogue.all =
            BuildExtList(QStringLiteral("VextPlExt, VextAudio, VextVideo, VextArchiveExt"));
    });
    return g_catalogue;
}

// ext carries its dot, so ".mp3" is looked up as "mp3"; the comparison is exact (ExtensionOf
// lower-cases), an empty ext or a lone "." never matches, and from skips the list's first entries.
bool InList(const QString& ext, const QStringList& list, qsizetype from = 0) {
    if (ext.size() < 2)
        return false;
    const QStringView bare = QStringView(ext).mid(1);
    for (qsizetype i = from; i < list.size(); ++i)
        if (bare == list[i])
            return true;
    return false;
}

// Caption and patterns alternate between "|"; the captions come from Msg, so they follow the
// language current at build time.
QString BuildPlayableFilter() {
    return Msg("SPlayableFiles") +
           "|*.wav;*.wma;"
           "*.aiff;*.aif;*.mp1;*.mp2;*.mp3;*.ogg;*.xm;*.it;*.mod;*.mo3;*.mtm;*.s3m;"
           "*.umx;*.mpc;*.mpp;*.mp+;*.flac;*.cda;*.midi;*.mid;*.rmi;*.kar;*.ofr;*.ofs;"
           "*.wv;*.spx;*.snd;*.au;*.ape;*.mac;*.aac;*.alac;*.opus;*.adx;*.m4a;"
           "*.ac3;*.tta;*.avi;*.mpg;*.mpeg;*.mp4;*.mov;*.asf;*.wmv;*.vob;*.aob;*.ifo;"
           "*.webm;*.flv;*.mkv;*.dat;*.zip|" +
           Msg("SStreams") + "|*.wav;*.mp1;*.mp2;*.mp3;*.ogg|" + Msg("SModules") +
           "|*.xm;*.it;*.mod;*.mo3;*.mtm;*.s3m;*.umx|"
           "MusePack|*.mp+;*.mpc;*.mpp|" +
           Msg("SMidis") +
           "|*.midi;*.mid;*.kar|"
           "Aiff|*.aiff;*.aif|Wma|*.wma|Flac|*.flac|" +
           Msg("SCDMusic") +
           "|*.cda|"
           "OptimFrog|*.ofr;*.ofs|WavePack|*.wv|Speex|*.spx|Sun File|*.snd;*.au|"
           "Monkey's|*.mac;*.ape|Apple Lossless Audio|*.aac;*.ac3;*.alac;*.m4a|"
           "Opus Audio File|*.opus|CRI ADX|*.adx|"
           "True Audio File|*.tta|Audio-video interleaved (*.avi)|*.avi|Motion Picture "
           "Experts Group (*.mpg, *.mpeg, *.mp4)|*.mpg;*.mpeg;*.mp4|Quicktime Movie (*.mov)|*"
           ".mov|Advanced Streaming Format(*.asf)|*.asf|Windows Media Video files"
           "(*.wmv)|*.wmv|DVD Video Object files (*.vob)|*.vob|DVD Audio Object files"
           "(*.aob)|*.aob|DVD Information files (*.ifo)|*.ifo|"
           "Other video file(*.webm, *.flv, *.mkv)|*.webm;*.flv;*.mkv|"
           "Video CD files (*.dat)|*.dat|" +
           Msg("SCompressedAudio") + "|*.zip";
}

// Guards the four filter texts of g_catalogue, not the extension lists.
std::mutex g_filterMutex;
} // namespace

// The result follows the order of these tests, not of the names in groups, so VextAll() begins
// with kvl, pls, m3u; the VextAudio and VextVideo groups copy g_catalogue's lists as they stand,
// empty before Cat() has set them.
QStringList BuildExtList(const QString& groups) {
    QStringList out;
    if (Has(groups, "VextPlExt"))
        out += kPlExt;
    if (Has(groups, "VextAudio"))
        out += g_catalogue.audio;
    if (Has(groups, "VextStreamsExt"))
        out += kStreamsExt;
    if (Has(groups, "VextModuleExt"))
        out += kModuleExt;
    if (Has(groups, "VextVideo"))
        out += g_catalogue.video;
    if (Has(groups, "VextVideoExt"))
        out += kVideoExt;
    if (Has(groups, "VextDVDVideoExt"))
        out += kDVDVideoExt;
    if (Has(groups, "VextArchiveExt"))
        out += kArchiveExt;
    return out;
}

const QStringList& VextAudio() {
    return Cat().audio;
}
const QStringList& VextVideo() {
    return Cat().video;
}
const QStringList& VextAll() {
    return Cat().all;
}
const QStringList& VextModuleExt() {
    return kModuleExt;
}

void BuildCatalogue() {
    // The lists come first, outside the lock; the filters then read Msg, so calling this again
    // after a language change rebuilds them.
    Cat();
    std::lock_guard lock(g_filterMutex);
    g_catalogue.playable = BuildPlayableFilter();
    g_catalogue.playlist =
        Msg("SKestrunePlaylist") + "(*.kvl)|*.kvl|PLS" + "(*.pls)|*.pls|M3U(*.m3u)|*.m3u";
    g_catalogue.supported =
        Msg("SSupportedFormats") +
        "|*.tta;*.m4a;"
        "*.aac;*.ac3;*.alac;*.mac;*.ape;*.opus;*.adx;*.spx;*.wv;*.ofr;*.ofs;"
        "*.cda;*.flac;*.wma;*.aiff;*.aif;*.midi;*.mid;*.kar;*.mp+;*.mpc;*.mpp;*.xm;"
        "*.it;*.mod;*.mo3;*.mtm;*.s3m;*.umx;*.wav;*.mp1;*.mp2;*.mp3;*.ogg;";
    g_catalogue.subtitle =
        Msg("SSubtitleFiles") +
        "(*.idx, *.smi, "
        "*.sub, *.srt, *.psb, *.ssa, *.ass, *.usf, *.ssf)|*.idx;*.smi;*.sub;*.srt;"
        "*.psb;*.ssa;*.ass;*.usf;*.ssf";
}

QString ExtensionOf(const QString& name) {
    // A dot before the last '/' belongs to a folder: "/a.b/c" has no extension.
    const qsizetype slash = name.lastIndexOf('/');
    const qsizetype dot = name.lastIndexOf('.');
    if (dot < 0 || dot < slash)
        return QString();
    QString ext = name.mid(dot);
    // Only A–Z change: "/x/Song.MP3" gives ".mp3".
    for (QChar& c : ext)
        if (c >= 'A' && c <= 'Z')
            c = QChar(c.unicode() + ('a' - 'A'));
    return ext;
}

bool IsPlaylistFile(const QString& name) {
    return InList(ExtensionOf(name), kPlExt);
}
bool IsAudioFile(const QString& name) {
    return InList(ExtensionOf(name), VextAudio());
}
bool IsVideoFile(const QString& name) {
    return InList(ExtensionOf(name), VextVideo());
}
bool IsDVDFile(const QString& name) {
    return InList(ExtensionOf(name), kDVDVideoExt);
}
bool IsArchiveFile(const QString& name) {
    return InList(ExtensionOf(name), kArchiveExt);
}
bool IsModuleFile(const QString& name) {
    return InList(ExtensionOf(name), kModuleExt);
}
// kvl and pls are not shown in the folder trees; m3u is.
bool IsBrowsableFile(const QString& name) {
    // From index 2 of VextAll(): kvl and pls are passed over, while m3u and everything after it
    // count.
    return InList(ExtensionOf(name), VextAll(), 2);
}

bool IsStreamUrl(const QString& text) {
    if (!StartsText(text, QStringLiteral("http://")) &&
        !StartsText(text, QStringLiteral("https://")))
        return false;
    const QUrl url(text, QUrl::StrictMode);
    return url.isValid() && !url.host().isEmpty() &&
           (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https"));
}

namespace {
// An empty text counts as not built. BuildCatalogue takes the same non-recursive mutex, so the
// first lock is released before calling it; the text is copied out under the lock.
QString Filter(QString Catalogue::*which) {
    {
        std::lock_guard lock(g_filterMutex);
        if (!(g_catalogue.*which).isEmpty())
            return g_catalogue.*which;
    }
    BuildCatalogue();
    std::lock_guard lock(g_filterMutex);
    return g_catalogue.*which;
}

// Caption "Streams " with "*.wav;*.mp3;" gives "Streams (*.wav *.mp3)", preceded by ";;" when out
// is not empty.
void AppendQtFilter(QString& out, const QString& caption, const QString& patterns) {
    if (!out.isEmpty())
        out += QStringLiteral(";;");
    out += caption.trimmed() + QStringLiteral(" (") +
           QString(patterns).replace(';', ' ').trimmed() + ')';
}
} // namespace

QString PlayableFilter() {
    return Filter(&Catalogue::playable);
}
QString PlaylistFilter() {
    return Filter(&Catalogue::playlist);
}
QString SupportedFormatsFilter() {
    return Filter(&Catalogue::supported);
}
QString SubtitleFilter() {
    return Filter(&Catalogue::subtitle);
}

// Parts go two at a time; a last caption without patterns is dropped: "A|*.a|B" gives "A (*.a)".
QString ToQtFilter(const QString& filter) {
    const QStringList parts = filter.split('|');
    QString out;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2)
        AppendQtFilter(out, parts[i], parts[i + 1]);
    return out;
}

bool StartsText(const QString& text, const QString& prefix) {
    return text.startsWith(prefix, Qt::CaseInsensitive);
}

// Only the part after the last '/' counts, cut at its last dot: "/m/Artist-Song.mp3" gives
// "Artist-Song", and ".hidden" gives an empty title.
QString FileTitle(const QString& name) {
    const qsizetype cut = name.lastIndexOf('/');
    const QString file = name.mid(cut + 1);
    const qsizetype dot = file.lastIndexOf('.');
    return dot < 0 ? file : file.left(dot);
}

// Split at the first dash of the title; with no dash there is no artist, and spaces stay: "A - B"
// gives "A ".
QString ArtistFromFileName(const QString& name) {
    const QString title = FileTitle(name);
    const qsizetype dash = title.indexOf('-');
    return dash < 0 ? QString() : title.left(dash);
}

// "A-B-C" gives "B-C"; with no dash, the whole title.
QString TitleFromFileName(const QString& name) {
    const QString title = FileTitle(name);
    const qsizetype dash = title.indexOf('-');
    return dash < 0 ? title : title.mid(dash + 1);
}

QString ResolveRelativePath(const QString& baseFolder, const QString& name) {
    // A relative name means the list's own folder, never the working folder
    // the program happened to be started in.
    if (name.isEmpty() || !QDir::isRelativePath(name) || name.contains(QLatin1String("://")))
        return name;
    // No separator is added, so baseFolder must end in '/': "/lists/" and "a.mp3" give
    // "/lists/a.mp3"; if that file does not exist, the name comes back unchanged.
    const QString joined = baseFolder + name;
    if (QFileInfo(joined).isFile())
        return joined;
    return name;
}
