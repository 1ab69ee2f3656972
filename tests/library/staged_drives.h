// A staged machine for the drive tests: a mount table file and a sysfs
// block folder in a temporary directory, named by KESTRUNE_MOUNTINFO and
// KESTRUNE_SYSBLOCK; "mount points" are plain folders in the same place.
#pragma once

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

#include <map>

// Lets events run until `done` holds or `ms` have passed; its result.
inline bool WaitFor(const std::function<bool()>& done, int ms) {
    for (int waited = 0; !done() && waited < ms; waited += 20)
        QTest::qWait(20);
    return done();
}

class StagedDrives {
public:
    StagedDrives() {
        QDir(m_dir.path()).mkpath(QStringLiteral("sys"));
        Disk(QStringLiteral("sda"), false); // the system disk
        Disk(QStringLiteral("sdb"), true);
        Disk(QStringLiteral("sdc"), true);
        Disk(QStringLiteral("sdd"), true);
        Disk(QStringLiteral("mmcblk0"), true);
        qputenv("KESTRUNE_MOUNTINFO", path(QStringLiteral("mountinfo")).toUtf8());
        qputenv("KESTRUNE_SYSBLOCK", path(QStringLiteral("sys")).toUtf8());
        Write();
    }
    ~StagedDrives() {
        qunsetenv("KESTRUNE_MOUNTINFO");
        qunsetenv("KESTRUNE_SYSBLOCK");
    }
    QString path(const QString& rel) const { return m_dir.path() + u'/' + rel; }
    void Disk(const QString& name, bool removable) {
        QDir(path(QStringLiteral("sys"))).mkpath(name);
        QFile f(path(QStringLiteral("sys/") + name + QStringLiteral("/removable")));
        f.open(QIODevice::WriteOnly);
        f.write(removable ? "1\n" : "0\n");
    }
    // Mounts `device` on a folder named `name`; returns the root as reported.
    QString Plug(const QString& name, const QString& device) {
        const QString root = path(name);
        QDir().mkpath(root);
        m_mounts[root] = device;
        Write();
        return root + u'/';
    }
    void Unplug(const QString& name) {
        m_mounts.erase(path(name));
        Write();
    }
    void Write() {
        QByteArray text = "22 1 0:21 / /proc rw,nosuid - proc proc rw\n"
                          "29 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n";
        int id = 100;
        for (const auto& [root, dev] : m_mounts)
            text += QByteArray::number(id++) + " 29 8:17 / " + QFile::encodeName(root) +
                    " rw,nosuid shared:9 - vfat " + dev.toUtf8() + " rw\n";
        QFile f(path(QStringLiteral("mountinfo")));
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        f.write(text);
    }

private:
    QTemporaryDir m_dir;
    std::map<QString, QString> m_mounts;
};
