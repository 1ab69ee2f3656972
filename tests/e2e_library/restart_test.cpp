// The real program, started twice under an X server on a library of fifty
// entries with a stored column order, widths, splitter and window size: each
// time the library window comes up at its stored size, and after each
// orderly close Medialib.kvl and the [MediaLib] layout are what they were.
#include "playlist/playlist_entry.h"
#include "playlist/playlist_files.h"
#include "support/player_process.h"

#include <QFile>
#include <QRegularExpression>
#include <QThread>

namespace {

class LibraryRestart : public TPlayerProcessTest {
protected:
    QByteArray Read(const QString& name) const { return ReadFileBytes(home.path() + "/" + name); }
    void Write(const QString& name, const QByteArray& bytes) {
        WriteFileBytes(home.path() + "/" + name, bytes);
    }
    // The [MediaLib] lines that describe the layout, in file order.
    QStringList LayoutLines() const {
        QStringList out;
        bool in = false;
        for (const QByteArray& raw : Read("config.ini").split('\n')) {
            const QString line = QString::fromUtf8(raw).trimmed();
            if (line.startsWith('['))
                in = line == "[MediaLib]";
            else if (in && (line.startsWith("ColWidth") || line.startsWith("OrderColumns") ||
                            line.startsWith("Splitter") || line.startsWith("Width") ||
                            line.startsWith("Height")))
                out << line;
        }
        out.sort();
        return out;
    }
    // "WIDTHxHEIGHT" of the top-level X window named "Media Library", or empty.
    static QString LibraryWindowSize() {
        QProcess x;
        x.start(XWININFO, {"-root", "-tree"});
        x.waitForFinished(10000);
        const QString tree = QString::fromUtf8(x.readAllStandardOutput());
        const QRegularExpression line("\"Media Library[^\"]*\"[^\\n]*?(\\d+)x(\\d+)\\+");
        const QRegularExpressionMatch m = line.match(tree);
        return m.hasMatch() ? m.captured(1) + "x" + m.captured(2) : QString();
    }
    void RunOnce(const QByteArray& library, const QStringList& layout) {
        extraEnv.insert("QT_QPA_PLATFORM", "xcb");
        QProcess player;
        Start(player, {});
        QByteArray err;
        ASSERT_TRUE(WaitForStartUp(player, err)) << err.toStdString();
        QString size;
        for (int i = 0; i < 50 && size.isEmpty(); ++i) {
            size = LibraryWindowSize();
            if (size.isEmpty())
                QThread::msleep(100);
        }
        EXPECT_EQ(size, "820x260");
        ASSERT_TRUE(CloseOrderly(player));
        EXPECT_EQ(player.exitCode(), 0);
        EXPECT_EQ(Read("Medialib.kvl"), library);
        EXPECT_EQ(LayoutLines(), layout);
    }
};

TEST_F(LibraryRestart, SameLibraryOrderColumnsAndWidthsAfterEachRestart) {
    std::vector<std::unique_ptr<TPlaylistEntry>> entries;
    for (int i = 0; i < 50; ++i) {
        auto e = std::make_unique<TPlaylistEntry>();
        e->Artist.set(QStringLiteral("Artist %1").arg(i));
        e->Title.set(QStringLiteral("Title %1 é").arg(i));
        e->Album.set("Album");
        e->setFileName(QStringLiteral("/nowhere/%1.mp3").arg(i));
        e->Length = 60 + i;
        e->Size = 1000 + i;
        e->Date = 0x5A210000 + i;
        e->InArchive = i % 2;
        e->TagsRead = 1; // nothing left for the tag reader to change
        e->Played = i % 3 == 0;
        entries.push_back(std::move(e));
    }
    const QByteArray library = BuildKvl(entries);
    Write("Medialib.kvl", library);
    QByteArray ini = "[MediaLib]\nVisible=1\nWidth=820\nHeight=260\nTop=40\nLeft=30\nSplitter=190\n"
                     "OrderColumns=0,3,1,2,4,5,6,7,8,9,10,11,12\n";
    const int widths[13] = {50, 120, 140, 90, -1, -1, 45, -1, -1, 66, -1, 80, -1};
    for (int c = 0; c < 13; ++c)
        ini += "ColWidth" + QByteArray::number(c) + "=" + QByteArray::number(widths[c]) + "\n";
    Write("config.ini", ini);
    const QStringList layout = LayoutLines();
    ASSERT_EQ(layout.size(), 17);

    RunOnce(library, layout);
    RunOnce(library, layout);
}

} // namespace
