// Shared set-up of the library tests: application object, a private
// KESTRUNE_HOME, the media catalogue, and small file helpers.
#pragma once

#include "app/app_path.h"
#include "app/media_catalogue.h"
#include "playlist/playlist_entry.h"
#include "playlist/playlist_files.h"
#include "support/test_folder.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <zip.h>

#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

// The folder is the program's home (KESTRUNE_HOME) while the test runs.
class LibraryHome : public TTestFolder {
public:
    LibraryHome() {
        qputenv("KESTRUNE_HOME", path().chopped(1).toUtf8());
        ResetApplicationPath();
        BuildCatalogue();
    }
};

// An entry with every field set to something recognisable, flags included.
inline std::unique_ptr<TPlaylistEntry> FullEntry(int n, const QString& fileName) {
    auto e = std::make_unique<TPlaylistEntry>();
    e->Artist.set(QStringLiteral("Artist %1").arg(n));
    e->Title.set(QStringLiteral("Title %1 ü").arg(n));
    e->Album.set(QStringLiteral("Album %1").arg(n % 7));
    e->Genre.set(QStringLiteral("Genre %1").arg(n % 3));
    e->Year.set(QString::number(1990 + n % 30));
    e->Track.set(QString::number(n % 20));
    e->setFileName(fileName);
    e->Length = 100 + n;
    e->Size = 4000 + n;
    e->Date = 0x5A210000 + n;
    e->InArchive = n % 2;
    e->TagsRead = 1;
    e->Played = (n % 3) == 0;
    return e;
}

inline QByteArray KvlOf(const std::vector<std::unique_ptr<TPlaylistEntry>>& entries) {
    return BuildKvl(entries);
}

// 16-bit stereo silence (half a second unless told): a file the tag reader
// and the engine really open.
inline QString WriteSilentWav(const QString& path, int seconds = 0) {
    const uint32_t data = seconds > 0 ? uint32_t(44100 * 4 * seconds) : 44100 * 4 / 2;
    QByteArray h("RIFF");
    auto u32 = [&h](uint32_t v) { h.append(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&h](uint16_t v) { h.append(reinterpret_cast<const char*>(&v), 2); };
    u32(36 + data);
    h.append("WAVEfmt ");
    u32(16), u16(1), u16(2), u32(44100), u32(44100 * 4), u16(4), u16(16);
    h.append("data");
    u32(data);
    h.append(QByteArray(int(data), 0));
    QDir().mkpath(path.left(path.lastIndexOf(u'/')));
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(h);
    return path;
}

inline void MakeZip(const QString& path,
                    const std::vector<std::pair<const char*, QByteArray>>& members) {
    int err = 0;
    zip_t* z = zip_open(path.toUtf8().constData(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    ASSERT_NE(z, nullptr);
    std::vector<QByteArray> keep;
    for (const auto& [name, bytes] : members) {
        keep.push_back(bytes);
        zip_source_t* src =
            zip_source_buffer(z, keep.back().constData(), zip_uint64_t(bytes.size()), 0);
        ASSERT_GE(zip_file_add(z, name, src, ZIP_FL_OVERWRITE), 0);
    }
    ASSERT_EQ(zip_close(z), 0);
}
