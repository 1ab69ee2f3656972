// "eqpreset.ini": built-ins, list, load, save, delete and refused names.
#include "app/safe_file.h"
#include "app/settings.h"
#include "sound/eq_presets.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace ks;

namespace {
class PresetFileTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString fileName = dir.filePath("eqpreset.ini");
    TEqPresetFile file{fileName};
    TIniFile ini{fileName};

    QByteArray bytes() const {
        QFile f(fileName);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
};

TEqPreset Preset(const QString& name, int first, int reverb) {
    TEqPreset p;
    p.name = name;
    p.bars.fill(first);
    p.bars[9] = -first;
    p.reverb = reverb;
    return p;
}
} // namespace

TEST_F(PresetFileTest, BuiltInsWrittenOnlyWhenMissing) {
    EXPECT_TRUE(file.names().isEmpty());
    ASSERT_TRUE(file.writeBuiltInsIfMissing());
    const QStringList names = file.names();
    ASSERT_EQ(names.size(), 12);
    EXPECT_EQ(names.front(), "Flat");
    EXPECT_EQ(names.back(), "My Favorite Preset");
    EXPECT_EQ(ini.ReadInteger("EqPresets", "Count", 0), 12);
    EXPECT_EQ(ini.ReadInteger("Preset7", "EQ10", 0), -11);
    EXPECT_EQ(ini.ReadInteger("Preset9", "Reverb", 0), 6);

    file.save(Preset("Mine", 1, 1));
    const QByteArray before = bytes();
    EXPECT_FALSE(file.writeBuiltInsIfMissing());
    EXPECT_EQ(bytes(), before);
}

TEST_F(PresetFileTest, LoadReadsBandsAndReverb) {
    file.writeBuiltInsIfMissing();
    const auto rock = file.load(6);
    ASSERT_TRUE(rock);
    EXPECT_EQ(rock->name, "Rock");
    EXPECT_EQ(rock->bars, (std::array<int, 10>{-8, -7, -6, 6, 8, 6, -6, -9, -9, -11}));
    EXPECT_EQ(rock->reverb, 4);
    EXPECT_FALSE(file.load(-1));
    EXPECT_FALSE(file.load(12));
}

TEST_F(PresetFileTest, SaveOverwritesByNameWithoutCaseOrAppends) {
    file.writeBuiltInsIfMissing();
    EXPECT_EQ(file.save(Preset("rock", 3, 9)), 6);
    EXPECT_EQ(ini.ReadInteger("EqPresets", "Count", 0), 12);
    EXPECT_EQ(file.names()[6], "rock");
    EXPECT_EQ(file.load(6)->reverb, 9);

    EXPECT_EQ(file.save(Preset("Brand new", -2, 5)), 12);
    EXPECT_EQ(ini.ReadInteger("EqPresets", "Count", 0), 13);
    EXPECT_EQ(ini.ReadString("Preset13", "Name", ""), "Brand new");
    EXPECT_EQ(file.load(12)->bars[9], 2);
}

TEST_F(PresetFileTest, DeleteMovesLaterPresetsUp) {
    file.writeBuiltInsIfMissing();
    ASSERT_TRUE(file.remove(0));
    const QStringList names = file.names();
    ASSERT_EQ(names.size(), 11);
    EXPECT_EQ(names.front(), "Classical");
    EXPECT_EQ(file.load(0)->reverb, 4);
    EXPECT_EQ(file.load(7)->name, "Live");
    EXPECT_EQ(file.load(7)->reverb, 6);
    EXPECT_FALSE(ini.ValueExists("Preset12", "Name"));
    EXPECT_EQ(ini.ReadInteger("EqPresets", "Count", 0), 11);

    ASSERT_TRUE(file.remove(10)); // the last one
    EXPECT_EQ(file.names().size(), 10);
    EXPECT_EQ(file.names().back(), "Full Treble");
    EXPECT_FALSE(ini.ValueExists("Preset11", "Reverb"));

    const QByteArray before = bytes();
    EXPECT_FALSE(file.remove(-1)); // no selection
    EXPECT_FALSE(file.remove(10));
    EXPECT_EQ(bytes(), before);
}

TEST_F(PresetFileTest, RefusedNamesGiveMessageAndLeaveFileAlone) {
    file.writeBuiltInsIfMissing();
    const QByteArray before = bytes();
    for (const char* name : {"", "   ", "a=b", "[Preset1]", "x]", "two\nlines"}) {
        EXPECT_FALSE(TEqPresetFile::validateName(name).isEmpty()) << name;
        EXPECT_EQ(file.save(Preset(name, 1, 1)), -1) << name;
    }
    EXPECT_EQ(bytes(), before);
    EXPECT_TRUE(TEqPresetFile::validateName("Late night (quiet)").isEmpty());
}

TEST_F(PresetFileTest, MissingKeysReadAsDefaults) {
    ini.WriteInteger("EqPresets", "Count", 2);
    ini.WriteInteger("Preset2", "EQ3", -4);
    EXPECT_EQ(file.names(), QStringList({"no name", "no name"}));
    const auto p = file.load(1);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->bars[2], -4);
    EXPECT_EQ(p->bars[0], 0);
    EXPECT_EQ(p->reverb, 0);
}

// A preset file with lines that cannot be read is kept aside before the
// first save replaces it; the presets that could be read stay.
TEST_F(PresetFileTest, DamagedFileIsKeptAsideBeforeASave) {
    // The bytes mix lines that parse with a line of control characters. The readable lines still
    // give one preset, "Old", so reading goes on past damage.
    const QByteArray damaged("[EqPresets]\nCount=1\n[Preset1]\nName=Old\nEQ1=3\n\x01\x02garbage\n");
    {
        QFile f(fileName);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(damaged);
    }
    ASSERT_EQ(file.names(), QStringList{"Old"});
    // The first save copies the unchanged damaged bytes to the name plus ".bad", then rewrites the
    // file without the unreadable line and appends "New" after the kept preset.
    ASSERT_GE(file.save(Preset("New", 2, 0)), 0);
    QFile kept(fileName + ".bad");
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), damaged);
    EXPECT_EQ(file.names(), (QStringList{"Old", "New"}));
    EXPECT_FALSE(bytes().contains("garbage"));
}

// A full disk: the save is refused and the presets file stays as it was.
TEST_F(PresetFileTest, FullDiskKeepsTheOldFile) {
    ASSERT_TRUE(file.writeBuiltInsIfMissing());
    const QByteArray before = bytes();
    // The fault hook fails every write whose path ends in "eqpreset.ini", so save gives -1 and
    // remove gives false. It is cleared before the checks so the byte compare sees the real file.
    // The folder list shows that no ".bad" or other file is left behind.
    SetFileWriteFault([](const QString& p) { return p.endsWith(QLatin1String("eqpreset.ini")); });
    EXPECT_EQ(file.save(Preset("Mine", 1, 1)), -1);
    EXPECT_FALSE(file.remove(0));
    SetFileWriteFault({});
    EXPECT_EQ(bytes(), before);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList({"eqpreset.ini"}));
}
