// Covers: embedded pictures written here read the same in mutagen and the
// other way round, the folder's picture when none is embedded, and the
// loader's worker result (scaled once, kept in Temp/ under the picture's hash).
#include "tag_test_util.h"
#include "tags/cover_art.h"
#include "tags/cover_loader.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QEventLoop>
#include <QFile>
#include <QImage>
#include <QTimer>

using namespace tagtest;

namespace {

// Encodes a solid-colour picture as JPEG in memory. Tests compare the bytes written with the bytes
// read back, and the sizes and colours keep the pictures apart.
QByteArray Jpeg(int w, int h, Qt::GlobalColor colour) {
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG");
    return bytes;
}

// `codec` is the encoder arguments for MakeMedia; `ext` names both the media file and the
// instantiated test.
struct PictureFormat {
    const char* ext;
    QStringList codec;
    // Python: the first picture's bytes of `f` (a mutagen.File) as `data`.
    const char* readPicture;
    // Python: stores `data` (bytes) as the front cover in `f`.
    const char* writePicture;
};

// For mp3, `-id3v2_version 0` makes the fresh file start without an ID3v2 tag. For wma, both
// snippets use the same layout: a type byte, a 32-bit length, two UTF-16 strings each ended by two
// zero bytes (mime, then description), then the picture.
const PictureFormat kFormats[] = {
    {"mp3",
     {"-c:a", "libmp3lame", "-id3v2_version", "0"},
     "data = f.tags.getall('APIC')[0].data",
     "from mutagen.id3 import APIC\nif f.tags is None: f.add_tags()\nf.tags.delall('APIC')\n"
     "f.tags.add(APIC(encoding=3, mime='image/jpeg', type=3, desc='', data=data))"},
    {"flac",
     {"-c:a", "flac"},
     "data = f.pictures[0].data",
     "from mutagen.flac import Picture\np = Picture(); p.type = 3; p.mime = 'image/jpeg'; "
     "p.data = data\nf.clear_pictures(); f.add_picture(p)"},
    {"opus",
     {"-c:a", "libopus"},
     "import base64\nfrom mutagen.flac import Picture\n"
     "data = Picture(base64.b64decode(f['metadata_block_picture'][0])).data",
     "import base64\nfrom mutagen.flac import Picture\np = Picture(); p.type = 3; "
     "p.mime = 'image/jpeg'; p.data = data\n"
     "f['metadata_block_picture'] = [base64.b64encode(p.write()).decode()]"},
    {"m4a",
     {"-c:a", "aac"},
     "data = bytes(f.tags['covr'][0])",
     "from mutagen.mp4 import MP4Cover\nf.tags['covr'] = [MP4Cover(data, MP4Cover.FORMAT_JPEG)]"},
    {"wma",
     {"-c:a", "wmav2"},
     "import struct\nv = f.tags['WM/Picture'][0].value\n"
     "t, n = struct.unpack_from('<bi', v)\ni = 5\n"
     "for _ in range(2):\n    while v[i:i+2] != b'\\0\\0': i += 2\n    i += 2\n"
     "data = v[i:i+n]",
     "import struct\nfrom mutagen.asf import ASFByteArrayAttribute\n"
     "v = struct.pack('<bi', 3, len(data)) + 'image/jpeg'.encode('utf-16-le') + b'\\0\\0' + "
     "b'\\0\\0' + data\n"
     "f.tags['WM/Picture'] = [ASFByteArrayAttribute(v)]"},
};

// The prefix opens the file as `f`, the snippet sets `data`, and its raw bytes go to stdout, which
// Run captures in `out`.
QByteArray MutagenPicture(const QString& file, const PictureFormat& f) {
    const QString script = QStringLiteral("import sys, mutagen\nf = mutagen.File(sys.argv[1])\n") +
                           f.readPicture + "\nsys.stdout.buffer.write(data)\n";
    QByteArray out;
    EXPECT_EQ(Run("/usr/bin/python3", {"-c", script, file}, &out), 0) << f.ext;
    return out;
}

// The picture is passed by path as argv[2], and the script saves the file afterwards.
void MutagenStore(const QString& file, const PictureFormat& f, const QString& picture) {
    const QString script = QStringLiteral("import sys, mutagen\nf = mutagen.File(sys.argv[1])\n"
                                          "data = open(sys.argv[2], 'rb').read()\n") +
                           f.writePicture + "\nf.save()\n";
    EXPECT_EQ(Run("/usr/bin/python3", {"-c", script, file, picture}), 0) << f.ext;
}

// Each parameterised run gets its own temporary directory.
class CoverInterop : public ::testing::TestWithParam<PictureFormat> {
protected:
    QTemporaryDir dir;
};

} // namespace

TEST_P(CoverInterop, EmbeddedBothWaysAndRemoved) {
    const PictureFormat& f = GetParam();
    const QString file = MakeMedia(dir.path(), QStringLiteral("a.") + f.ext, f.codec);
    ASSERT_FALSE(file.isEmpty());
    // The decoded audio is the reference that every later write must keep.
    const QByteArray pcm = DecodePcm(file);
    EXPECT_TRUE(ReadEmbeddedPicture(file).empty());

    const QByteArray red = Jpeg(40, 30, Qt::red);
    ASSERT_TRUE(WriteEmbeddedPicture(file, red, "image/jpeg")) << f.ext;
    // Both readers must see our picture byte for byte: this one and mutagen's.
    EXPECT_EQ(ReadEmbeddedPicture(file).data, red) << f.ext;
    EXPECT_EQ(MutagenPicture(file, f), red) << f.ext;
    EXPECT_EQ(DecodePcm(file), pcm) << f.ext;

    const QByteArray blue = Jpeg(20, 20, Qt::blue);
    WriteAll(dir.filePath("blue.jpg"), blue);
    MutagenStore(file, f, dir.filePath("blue.jpg"));
    const TCoverPicture theirs = ReadEmbeddedPicture(file);
    EXPECT_EQ(theirs.data, blue) << f.ext;
    EXPECT_EQ(theirs.mime, "image/jpeg") << f.ext;

    // Empty data and mime remove the embedded picture.
    ASSERT_TRUE(WriteEmbeddedPicture(file, {}, {}));
    EXPECT_TRUE(ReadEmbeddedPicture(file).empty()) << f.ext;
    EXPECT_EQ(DecodePcm(file), pcm) << f.ext;
}

// Tests are named by extension, e.g. Formats/CoverInterop.EmbeddedBothWaysAndRemoved/flac.
INSTANTIATE_TEST_SUITE_P(Formats, CoverInterop, ::testing::ValuesIn(kFormats),
                         [](const auto& info) { return std::string(info.param.ext); });

TEST(Cover, FolderPictureWhenNoneIsEmbedded) {
    QTemporaryDir dir;
    const QString flac = MakeMedia(dir.path(), "a.flac", {"-c:a", "flac"});
    ASSERT_FALSE(flac.isEmpty());
    EXPECT_TRUE(FindCover(flac).empty());
    struct {
        const char* name;
        bool found;
    } const steps[] = {{"Front.PNG", true}, {"folder.jpg", true}, {"Cover.JPG", true}};
    QString expect;
    // Each step adds a file that must win over the earlier ones. The names differ in case from the
    // lower-case names in the comment below, so the lookup is expected to ignore case.
    for (const auto& s : steps) {
        WriteAll(dir.filePath(s.name), Jpeg(8, 8, Qt::green));
        expect = dir.filePath(s.name); // cover.jpg beats folder.jpg beats front.*
        EXPECT_EQ(FindCover(flac).source, expect) << s.name;
    }
    // An embedded picture beats them all.
    ASSERT_TRUE(WriteEmbeddedPicture(flac, Jpeg(8, 8, Qt::red), {}));
    // With a picture embedded, no folder file is reported as the source.
    EXPECT_TRUE(FindCover(flac).source.isEmpty());
}

TEST(Cover, LoaderScalesOnItsWorkerAndKeepsThePictureUnderItsHash) {
    QTemporaryDir dir;
    const QString flac = MakeMedia(dir.path(), "a.flac", {"-c:a", "flac"});
    ASSERT_FALSE(flac.isEmpty());
    const QByteArray big = Jpeg(1200, 600, Qt::red);
    ASSERT_TRUE(WriteEmbeddedPicture(flac, big, "image/jpeg"));

    TCoverLoader loader(dir.filePath("Temp/"));
    QStringList ready;
    QObject::connect(&loader, &TCoverLoader::coverReady, [&](const QString& f) { ready << f; });
    // Polls until `count` coverReady signals have arrived, or 500 rounds, letting the worker
    // settle and the event loop deliver between checks.
    auto wait = [&](int count) {
        for (int i = 0; i < 500 && ready.size() < count; ++i) {
            loader.WaitIdle(10);
            QCoreApplication::processEvents();
        }
    };
    loader.Request(flac);
    wait(1);
    ASSERT_EQ(ready, QStringList{flac});
    // The scaled image keeps the aspect ratio with 256 on the longer side: 1200 × 600 becomes 256
    // × 128.
    EXPECT_EQ(loader.Image().size(), QSize(256, 128));
    // The cached file is named from the SHA-1 of the embedded bytes, and it holds those bytes
    // unscaled.
    const QString art = dir.filePath(
        "Temp/cover-" + QCryptographicHash::hash(big, QCryptographicHash::Sha1).toHex() + ".jpg");
    EXPECT_EQ(loader.ArtFile(), art);
    EXPECT_EQ(ReadAll(art), big);

    // A newer request wins; a file without any cover gives a null image.
    loader.Request(flac);
    loader.Request(dir.filePath("missing.flac"));
    // Two signals in total means one more after the first. The last must be for the missing file,
    // whatever became of the request before it.
    wait(2);
    EXPECT_EQ(ready.last(), dir.filePath("missing.flac"));
    EXPECT_TRUE(loader.Image().isNull());
    EXPECT_TRUE(loader.ArtFile().isEmpty());
}

int main(int argc, char** argv) {
    // The loader's signals are delivered through this application's event loop.
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
