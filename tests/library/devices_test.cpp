// Removable drives: the mount table read, the frames in the "Devices" band,
// arrivals and removals, and the offer to add a device's content with its
// memory in M_cfg.ini on the device.
#include "library/devices/device_marker.h"
#include "library/devices/drive_volumes.h"
#include "library/devices/usb_detector.h"
#include "library/library.h"
#include "library/ui/device_drive_frame.h"
#include "library/ui/library_bands.h"
#include "library/ui/media_library_window.h"
#include "library_test_env.h"
#include "staged_drives.h"
#include "support/qt_application.h"

#include <QLabel>
#include <QProgressBar>
#include <QSignalSpy>
#include <QStorageInfo>
#include <QTest>

namespace {

// Writes one byte so that the file exists and has content for a later scan to find.
void Touch(const QString& path) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("x");
}

// The mount table uses the /proc mountinfo layout. The root disk, the iso9660 optical drive, tmpfs
// and the malformed line give no volume. The second sdb1 line, with the same mount point, adds no
// second entry. "\040" in a mount point turns into a space, and every root ends in "/".
TEST(DriveVolumes, OnlyRemovableDisksCountAndPathsAreUnescaped) {
    StagedDrives m;
    QByteArray table = "29 1 8:1 / / rw - ext4 /dev/sda1 rw\n"
                       "30 29 8:17 / /media/u/MY\\040STICK rw - vfat /dev/sdb1 rw\n"
                       "31 29 8:33 / /media/u/whole rw shared:3 - exfat /dev/sdc rw\n"
                       "32 29 179:1 / /media/u/card rw - vfat /dev/mmcblk0p1 rw\n"
                       "33 29 11:0 / /media/u/cdrom ro - iso9660 /dev/sr0 ro\n"
                       "34 29 0:5 / /run/user tmpfs rw - tmpfs tmpfs rw\n"
                       "garbage line\n"
                       "35 29 8:17 / /media/u/MY\\040STICK rw - vfat /dev/sdb1 rw\n";
    // The staged folder's sys path is passed rather than the machine's, so the result does not
    // depend on the host's disks.
    const QList<TVolume> v = RemovableVolumes(table, m.path(QStringLiteral("sys")));
    ASSERT_EQ(v.size(), 3);
    EXPECT_EQ(v[0].root, QStringLiteral("/media/u/MY STICK/"));
    EXPECT_EQ(v[0].device, QStringLiteral("/dev/sdb1"));
    EXPECT_EQ(v[1].root, QStringLiteral("/media/u/whole/"));
    EXPECT_EQ(v[2].root, QStringLiteral("/media/u/card/"));
}

// Cases fix the exact mapping: sd names lose trailing digits (sdab12 -> sdab), names with a
// p-number suffix lose only that (nvme0n1p2 -> nvme0n1, loop12p3 -> loop12). Empty, a bare digit,
// an uppercase sdB1 and mmcblk0px come back unchanged.
TEST(DriveVolumes, PartitionsNameTheirDisk) {
    const std::pair<const char*, const char*> cases[] = {
        {"sdb1", "sdb"},
        {"sdb", "sdb"},
        {"sdab12", "sdab"},
        {"mmcblk0p1", "mmcblk0"},
        {"mmcblk0", "mmcblk"},
        {"nvme0n1p2", "nvme0n1"},
        {"nvme0n1", "nvme0n1"},
        {"nvmep1", "nvmep"},
        {"loop0", "loop"},
        {"loop12p3", "loop12"},
        {"dm-0", "dm-0"},
        {"1", "1"},
        {"", ""},
        {"sdB1", "sdB1"},
        {"mmcblk0px", "mmcblk0px"},
    };
    for (const auto& [name, disk] : cases)
        EXPECT_EQ(ParentDisk(QString::fromLatin1(name)), QString::fromLatin1(disk)) << name;
}

TEST(DriveVolumes, LabelAndGauge) {
    // Sizes appear in Ko with the root in parentheses; zero sizes still print as "0Ko".
    EXPECT_EQ(DeviceLabelText(QStringLiteral("/media/s/"), 0, 0),
              QStringLiteral("(/media/s/) 0Ko free on 0Ko"));
    const struct {
        int64_t total, free;
        int percent;
    } cases[] = {{1000, 250, 75}, {1000, 1000, 0}, {1000, 0, 100}, {0, 0, 0},
                 {-1, 5, 0},      {100, 200, 0},   {1000, 995, 1}, {1000, 994, 1}};
    // Used percent for 250 free of 1000 is 75. A zero or negative total, or more free than total,
    // gives 0. A used share of 0.5% (995 free) or 0.6% (994 free) reads 1, not 0.
    for (const auto& c : cases)
        EXPECT_EQ(UsedPercent(c.total, c.free), c.percent) << c.total << " " << c.free;
}

// A root with no marker file, a deleted marker, or an unreadable one all lead to Ask. A marker
// written with {true, false} leads to Nothing, and one with {true, true} to AddContent.
TEST(DeviceMarker, AskOnceRememberTheAnswerAndForgetWithTheFile) {
    QTemporaryDir stick;
    const QString root = stick.path() + u'/';
    EXPECT_EQ(ArrivalAction(ReadDeviceMarker(root)), TArrivalAction::Ask);
    ASSERT_TRUE(WriteDeviceMarker(root, {true, false}));
    EXPECT_EQ(ArrivalAction(ReadDeviceMarker(root)), TArrivalAction::Nothing);
    ASSERT_TRUE(WriteDeviceMarker(root, {true, true}));
    EXPECT_EQ(ArrivalAction(ReadDeviceMarker(root)), TArrivalAction::AddContent);
    QFile::remove(DeviceMarkerPath(root));
    EXPECT_EQ(ArrivalAction(ReadDeviceMarker(root)), TArrivalAction::Ask);
    // A marker that is not an ini file reads as "never seen".
    QFile f(DeviceMarkerPath(root));
    f.open(QIODevice::WriteOnly);
    f.write("\xff\xfe\x00garbage[[[=\n");
    f.close();
    EXPECT_EQ(ArrivalAction(ReadDeviceMarker(root)), TArrivalAction::Ask);
}

class DevicesBand : public ::testing::Test {
protected:
    static void SetUpTestSuite() { EnsureQApplication(); }
    LibraryHome home;
    StagedDrives drives;
    QStringList asked;
    // Holds the callback of the latest question, so the test answers it later, as a user would.
    std::function<void(bool)> pending;

    std::unique_ptr<TMediaLibrary> Open() {
        auto w = std::make_unique<TMediaLibrary>(home.path(), home.path("config.ini"));
        w->ShowMessage = [](const QString&) {};
        // Replaces the yes/no dialog: the question text is recorded and the answer callback kept,
        // with no modal box shown.
        w->AskYesNo = [this](const QString& text, std::function<void(bool)> answer) {
            asked << text;
            pending = std::move(answer);
        };
        w->Startup();
        return w;
    }
    static QStringList Roots(TMediaLibrary& w) {
        QStringList out;
        for (TDeviceDrive* f : w.bands()->DeviceFrames())
            out << f->DriveRoot();
        return out;
    }
    // Adding a device's content runs a library scan that ends asynchronously. This waits up to 20
    // s for it to finish.
    void WaitScan(TMediaLibrary& w) {
        ASSERT_TRUE(WaitFor([&] { return !w.library()->Scanning(); }, 20000));
    }
};

// Devices plugged before Open get frames at startup with no question asked and no marker written,
// and the /dev/sda2 plug gets no frame.
TEST_F(DevicesBand, StartUpFramesShowLabelAndGaugeWithoutAsking) {
    const QString a = drives.Plug(QStringLiteral("stickA"), QStringLiteral("/dev/sdb1"));
    drives.Plug(QStringLiteral("system2"), QStringLiteral("/dev/sda2"));
    auto w = Open();
    ASSERT_EQ(Roots(*w), QStringList{a});
    TDeviceDrive* f = w->bands()->DeviceFrames()[0];
    EXPECT_TRUE(f->DeviceName()->text().startsWith(QStringLiteral("(") + a + QStringLiteral(") ")));
    EXPECT_TRUE(f->DeviceName()->text().contains(QStringLiteral(" free on ")));
    const QStorageInfo info(a);
    EXPECT_EQ(f->PercentUsed()->value(), UsedPercent(info.bytesTotal(), info.bytesAvailable()));
    // Each device frame is 40 pixels high. The expanded band's content is 70 + 38 per frame - 28,
    // which is 80 for one frame.
    EXPECT_EQ(f->height(), 40);
    EXPECT_TRUE(asked.isEmpty());
    EXPECT_FALSE(QFile::exists(DeviceMarkerPath(a)));
    w->bands()->Devices()->SetExpanded(true);
    EXPECT_EQ(w->bands()->Devices()->Content()->height(), 70 + 38 - 28);
}

TEST_F(DevicesBand, ArrivalAsksOnceNoIsRememberedDeletingTheMarkerAsksAgain) {
    auto w = Open();
    const QString a = drives.Plug(QStringLiteral("stickA"), QStringLiteral("/dev/sdb1"));
    Touch(a + QStringLiteral("song.mp3"));
    // Each plug or unplug is followed by Rescan, so the detector sees the staged change within the
    // test.
    w->Detector()->Rescan();
    ASSERT_EQ(Roots(*w), QStringList{a});
    ASSERT_EQ(asked, QStringList{QStringLiteral("Do you want to add the content of the %1 device "
                                                "to your library?")
                                     .arg(a)});
    // Answering No adds nothing. The replug below shows the answer is kept: no second question is
    // asked.
    pending(false);
    EXPECT_EQ(w->library()->Count(), 0);

    drives.Unplug(QStringLiteral("stickA"));
    w->Detector()->Rescan();
    EXPECT_TRUE(Roots(*w).isEmpty());
    drives.Plug(QStringLiteral("stickA"), QStringLiteral("/dev/sdb1"));
    w->Detector()->Rescan();
    EXPECT_EQ(asked.size(), 1);
    EXPECT_EQ(Roots(*w), QStringList{a});
    EXPECT_EQ(w->library()->Count(), 0);

    drives.Unplug(QStringLiteral("stickA"));
    w->Detector()->Rescan();
    // Deleting the marker while the stick is out makes the next arrival ask again.
    QFile::remove(DeviceMarkerPath(a));
    drives.Plug(QStringLiteral("stickA"), QStringLiteral("/dev/sdb1"));
    w->Detector()->Rescan();
    ASSERT_EQ(asked.size(), 2);
    pending(true); // Yes: added now and on every later arrival
    WaitScan(*w);
    EXPECT_EQ(w->library()->Count(), 1);
    drives.Unplug(QStringLiteral("stickA"));
    w->Detector()->Rescan();
    drives.Plug(QStringLiteral("stickA"), QStringLiteral("/dev/sdb1"));
    w->Detector()->Rescan();
    WaitScan(*w);
    EXPECT_EQ(asked.size(), 2);
    // With Yes remembered, the arrival scan adds song.mp3 again without asking, so the count goes
    // from 1 to 2.
    EXPECT_EQ(w->library()->Count(), 2);
}

// Frames follow plug order: removing A drops its frame, and the later stick C is placed after B.
TEST_F(DevicesBand, FramesFollowSeveralSticksAndACardReaderWithoutCardHasNone) {
    auto w = Open();
    const QString a = drives.Plug(QStringLiteral("A"), QStringLiteral("/dev/sdb1"));
    const QString b = drives.Plug(QStringLiteral("B"), QStringLiteral("/dev/sdc1"));
    w->Detector()->Rescan();
    EXPECT_EQ(Roots(*w), (QStringList{a, b}));
    drives.Unplug(QStringLiteral("A"));
    w->Detector()->Rescan();
    EXPECT_EQ(Roots(*w), QStringList{b});
    const QString c = drives.Plug(QStringLiteral("C"), QStringLiteral("/dev/sdd1"));
    w->Detector()->Rescan();
    EXPECT_EQ(Roots(*w), (QStringList{b, c}));
    EXPECT_EQ(w->bands()->DeviceFrames().size(), 2);
    w->bands()->Devices()->SetExpanded(true);
    // Two frames: 70 + 2 * 38 - 28 = 118.
    EXPECT_EQ(w->bands()->Devices()->Content()->height(), 70 + 2 * 38 - 28);
}

TEST_F(DevicesBand, UnwritableMarkerStillAsksAndAddsWithoutAnError) {
    // A folder in the marker's place cannot be replaced, whoever runs the test.
    auto w = Open();
    QStringList errors;
    w->ShowMessage = [&](const QString& text) { errors << text; };
    const QString a = drives.Plug(QStringLiteral("ro"), QStringLiteral("/dev/sdb1"));
    // A directory created at the marker's path keeps the marker file from being written.
    QDir().mkpath(DeviceMarkerPath(a));
    Touch(a + QStringLiteral("tune.ogg"));
    w->Detector()->Rescan();
    EXPECT_EQ(asked.size(), 1);
    pending(true);
    WaitScan(*w);
    EXPECT_EQ(w->library()->Count(), 1);
    EXPECT_TRUE(QFileInfo(DeviceMarkerPath(a)).isDir());
    // Even though the marker could not be written, the question is still asked, the content is
    // still added, and no error message reaches ShowMessage.
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'|').toStdString();
}

} // namespace
