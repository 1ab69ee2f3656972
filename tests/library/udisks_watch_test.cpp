// The drive watcher against a fake UDisks2 (python-dbusmock) on a private
// session bus: its signals make the watcher read the mount table again.
#include "library/devices/usb_detector.h"
#include "staged_drives.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Checks that TUSBDetector answers UDisks2 object-manager signals by reading the staged mount
// table again. SetUp starts python-dbusmock serving org.freedesktop.UDisks2 on the session bus,
// waits up to 15 s for the name to register, then sets KESTRUNE_UDISKS_BUS so the detector built
// in the test uses that bus; without a session bus the test is skipped. Emit asks the mock to send
// a signal, while StagedDrives supplies the mount table and sysfs folder the detector reads.
class FakeUDisks : public ::testing::Test {
protected:
    // The application object is created once per process, and only if none exists yet.
    static void SetUpTestSuite() {
        static int argc = 1;
        static char arg0[] = "test";
        static char* argv[] = {arg0, nullptr};
        if (!QCoreApplication::instance())
            new QCoreApplication(argc, argv);
    }
    void SetUp() override {
        if (!QDBusConnection::sessionBus().isConnected())
            GTEST_SKIP() << "no session bus (run under dbus-run-session)";
        // The system interpreter carries the packaged dbusmock module.
        mock.start(
            QFile::exists(QStringLiteral("/usr/bin/python3")) ? QStringLiteral("/usr/bin/python3")
                                                              : QStringLiteral("python3"),
            {QStringLiteral("-m"), QStringLiteral("dbusmock"), QStringLiteral("--session"),
             QStringLiteral("org.freedesktop.UDisks2"), QStringLiteral("/org/freedesktop/UDisks2"),
             QStringLiteral("org.freedesktop.DBus.ObjectManager")});
        const auto registered = [] {
            return QDBusConnection::sessionBus()
                .interface()
                ->isServiceRegistered(QStringLiteral("org.freedesktop.UDisks2"))
                .value();
        };
        ASSERT_TRUE(WaitFor(registered, 15000)) << mock.readAllStandardError().toStdString();
        // Set only after the mock owns the UDisks2 name, and before the test builds its detector.
        qputenv("KESTRUNE_UDISKS_BUS", "session");
    }
    void TearDown() override {
        qunsetenv("KESTRUNE_UDISKS_BUS");
        mock.terminate();
        mock.waitForFinished(5000);
    }
    // What UDisks2 sends when a file system appears or goes.
    void Emit(const char* name) {
        // The mock's EmitSignal takes interface, signal name, signature and arguments; for "oas"
        // these are the sdb1 block device path and a list holding the Filesystem interface, each
        // wrapped in QDBusVariant.
        QDBusMessage call = QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.UDisks2"), QStringLiteral("/org/freedesktop/UDisks2"),
            QStringLiteral("org.freedesktop.DBus.Mock"), QStringLiteral("EmitSignal"));
        const QVariantList args{
            QVariant::fromValue(QDBusVariant(QVariant::fromValue(
                QDBusObjectPath(QStringLiteral("/org/freedesktop/UDisks2/block_devices/sdb1"))))),
            QVariant::fromValue(
                QDBusVariant(QStringList{QStringLiteral("org.freedesktop.UDisks2.Filesystem")}))};
        call << QStringLiteral("org.freedesktop.DBus.ObjectManager") << QString::fromLatin1(name)
             << QStringLiteral("oas") << args;
        const QDBusMessage reply = QDBusConnection::sessionBus().call(call);
        ASSERT_NE(reply.type(), QDBusMessage::ErrorMessage) << reply.errorMessage().toStdString();
    }
    QProcess mock;
    // Built with the fixture, so the staged mount table and its environment variables exist before
    // the detector starts.
    StagedDrives drives;
};

TEST_F(FakeUDisks, SignalsReportArrivalAndRemovalOfMountedSticks) {
    TUSBDetector detector;
    EXPECT_TRUE(detector.Start().isEmpty());
    ASSERT_TRUE(detector.UsingUDisks());
    QSignalSpy arrived(&detector, &TUSBDetector::volumeArrived);
    QSignalSpy removed(&detector, &TUSBDetector::volumeRemoved);

    // The stick goes into the mount table before the signal is sent; the reported root is the
    // folder with a trailing slash, as Plug returns it.
    const QString root = drives.Plug(QStringLiteral("stick"), QStringLiteral("/dev/sdb1"));
    Emit("InterfacesAdded");
    ASSERT_TRUE(WaitFor([&] { return arrived.size() == 1; }, 10000));
    EXPECT_EQ(arrived[0][0].value<TVolume>().root, root);

    // A burst of signals for one change is reported once.
    drives.Unplug(QStringLiteral("stick"));
    Emit("InterfacesRemoved");
    Emit("InterfacesRemoved");
    ASSERT_TRUE(WaitFor([&] { return removed.size() == 1; }, 10000));
    EXPECT_EQ(removed[0][0].toString(), root);
    // Waiting 400 ms more gives any late report time to arrive, so a second removal or a new
    // arrival would be counted.
    QTest::qWait(400);
    EXPECT_EQ(removed.size(), 1);
    EXPECT_EQ(arrived.size(), 1);
}

} // namespace
