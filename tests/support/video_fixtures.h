// Small videos made with ffmpeg's test sources, once per build folder
// (KESTRUNE_VIDEO_FIXTURES), for the video tests. Every clip is 4 s of
// 320x240 at 25 pictures per second: ffmpeg's test pattern with a solid box
// in its top-left quarter, green for the first 2 s and magenta after, and a
// 440 Hz sine at 1/8 of full scale.
#pragma once

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QString>
#include <QStringList>

namespace video_fixtures {

inline QString Folder() {
    const QString dir = QStringLiteral(KESTRUNE_VIDEO_FIXTURES);
    QDir().mkpath(dir);
    return dir;
}

inline bool Ffmpeg(const QStringList& args) {
    QProcess p;
    p.start(QStringLiteral("ffmpeg"), QStringList{"-y", "-v", "error", "-nostdin"} + args);
    return p.waitForFinished(120000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

inline const char* kBoxes = "drawbox=x=0:y=0:w=160:h=120:color=0x00FF00:t=fill:enable='lt(t,2)',"
                            "drawbox=x=0:y=0:w=160:h=120:color=0xFF00FF:t=fill:enable='gte(t,2)'";

// name: "clip.mp4" (H.264/AAC, title "Test Pattern Clip"), "clip.mkv"
// (VP9/Opus), "clip.avi" (MPEG-4/MP3), "clip.webm" (VP9, no sound),
// "truncated.mp4" (the first half of clip.mp4), "random.mkv" (random bytes),
// "narrow-pixels.mp4" (H.264, 720x480 with 8:9 pixels: 4:3 on screen) and
// "wide-pixels.mkv" (VP9, 720x480 with 32:27 pixels: 16:9 on screen), 1 s each.
inline QString Make(const QString& name) {
    const QString path = Folder() + u'/' + name;
    QLockFile lock(path + QStringLiteral(".lock")); // tests run in parallel
    lock.lock();
    if (QFileInfo(path).size() > 0)
        return path;
    const QString tmp = path + QStringLiteral(".part.") + QFileInfo(name).suffix();
    const QStringList video = {"-f", "lavfi", "-i", "testsrc=size=320x240:rate=25:duration=4"};
    const QStringList sine = {"-f", "lavfi", "-i",
                              "sine=frequency=440:sample_rate=48000:duration=4"};
    const QStringList boxes = {"-vf", QString::fromLatin1(kBoxes)};
    bool ok = false;
    if (name == u"clip.mp4")
        ok = Ffmpeg(video + sine + boxes +
                    QStringList{"-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p",
                                "-c:a", "aac", "-metadata", "title=Test Pattern Clip", "-shortest",
                                tmp});
    else if (name == u"clip.mkv")
        ok = Ffmpeg(video + sine + boxes +
                    QStringList{"-c:v", "libvpx-vp9", "-deadline", "realtime", "-cpu-used", "8",
                                "-c:a", "libopus", "-shortest", tmp});
    else if (name == u"clip.avi")
        ok = Ffmpeg(
            video + sine + boxes +
            QStringList{"-c:v", "mpeg4", "-q:v", "5", "-c:a", "libmp3lame", "-shortest", tmp});
    else if (name == u"clip.webm")
        ok = Ffmpeg(video + boxes +
                    QStringList{"-c:v", "libvpx-vp9", "-deadline", "realtime", "-cpu-used", "8",
                                "-an", tmp});
    else if (name == u"narrow-pixels.mp4" || name == u"wide-pixels.mkv") {
        const bool narrow = name == u"narrow-pixels.mp4";
        const QStringList codec =
            narrow ? QStringList{"-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p"}
                   : QStringList{"-c:v", "libvpx-vp9", "-deadline", "realtime", "-cpu-used", "8"};
        ok = Ffmpeg(QStringList{"-f", "lavfi", "-i", "testsrc=size=720x480:rate=25:duration=1",
                                "-vf", narrow ? "setsar=8/9" : "setsar=32/27"} +
                    codec + QStringList{"-an", tmp});
    } else if (name == u"truncated.mp4") {
        QFile whole(Make(QStringLiteral("clip.mp4")));
        QFile part(tmp);
        ok = whole.open(QIODevice::ReadOnly) && part.open(QIODevice::WriteOnly) &&
             part.write(whole.read(whole.size() / 2)) > 0;
    } else if (name == u"random.mkv") {
        QByteArray bytes(256 * 1024, Qt::Uninitialized);
        QRandomGenerator random(18);
        for (char& c : bytes)
            c = char(random.bounded(256));
        QFile part(tmp);
        ok = part.open(QIODevice::WriteOnly) && part.write(bytes) == bytes.size();
    }
    if (!ok) {
        QFile::remove(tmp);
        return {};
    }
    QFile::remove(path);
    QFile::rename(tmp, path);
    return path;
}

// A DVD authored with dvdauthor: titles 1 and 2 (4 s each, a chapter mark
// at 2 s; a blue box in title 1, a yellow one in title 2) and a grey root
// menu (also the title menu) with two buttons side by side that play them.
// Returns the VIDEO_TS.IFO path, empty when a tool failed.
inline QString MakeDvd() {
    const QString dir = Folder() + QStringLiteral("/dvd");
    const QString ifo = dir + QStringLiteral("/DVD/VIDEO_TS/VIDEO_TS.IFO");
    QLockFile lock(dir + QStringLiteral(".lock"));
    lock.lock();
    if (QFileInfo(ifo).size() > 0)
        return ifo;
    QDir(dir).removeRecursively();
    QDir().mkpath(dir);
    const auto at = [&](const char* name) { return dir + u'/' + QLatin1String(name); };
    const auto title = [&](const char* name, const char* colour, int hz) {
        return Ffmpeg(
            {"-f", "lavfi", "-i", "testsrc=size=720x480:rate=30000/1001:duration=4", "-f", "lavfi",
             "-i", QString("sine=frequency=%1:sample_rate=48000:duration=4").arg(hz), "-vf",
             QString("drawbox=x=0:y=0:w=360:h=240:color=%1:t=fill").arg(colour), "-target",
             "ntsc-dvd", "-aspect", "4:3", "-b:v", "800k", "-shortest", at(name)});
    };
    bool ok =
        title("t1.mpg", "0x0000FF", 440) && title("t2.mpg", "0xFFFF00", 660) &&
        Ffmpeg({"-f", "lavfi", "-i", "color=c=0x808080:size=720x480:rate=30000/1001:duration=1",
                "-f", "lavfi", "-i", "anullsrc=r=48000:cl=stereo", "-target", "ntsc-dvd", "-aspect",
                "4:3", "-shortest", at("bg.mpg")}) &&
        Ffmpeg({"-f", "lavfi", "-i", "color=c=black@0.0:s=720x480,format=rgba", "-vf",
                "drawbox=x=100:y=200:w=200:h=80:color=red@1.0:t=fill,"
                "drawbox=x=420:y=200:w=200:h=80:color=red@1.0:t=fill",
                "-frames:v", "1", at("hl.png")});
    const auto write = [&](const char* name, const char* text) {
        QFile f(at(name));
        return f.open(QIODevice::WriteOnly) && f.write(text) > 0;
    };
    ok = ok &&
         write("spu.xml", "<subpictures format=\"NTSC\"><stream><spu start=\"00:00:00.00\" "
                          "highlight=\"hl.png\" select=\"hl.png\" force=\"yes\">"
                          "<button name=\"b1\" x0=\"100\" y0=\"200\" x1=\"300\" y1=\"280\" "
                          "right=\"b2\"/><button name=\"b2\" x0=\"420\" y0=\"200\" x1=\"620\" "
                          "y1=\"280\" left=\"b1\"/></spu></stream></subpictures>") &&
         write("dvd.xml",
               "<dvdauthor dest=\"DVD\" jumppad=\"yes\"><vmgm><fpc>jump titleset 1 menu;</fpc>"
               "<menus><pgc entry=\"title\"><vob file=\"menu.mpg\" pause=\"inf\"/>"
               "<button name=\"b1\">jump title 1;</button><button name=\"b2\">jump title "
               "2;</button></pgc></menus></vmgm>"
               "<titleset><menus><pgc entry=\"root\"><vob file=\"menu.mpg\" pause=\"inf\"/>"
               "<button name=\"b1\">jump title 1;</button><button name=\"b2\">jump title "
               "2;</button></pgc></menus>"
               "<titles><pgc><vob file=\"t1.mpg\" chapters=\"0,0:02\"/><post>call menu;</post>"
               "</pgc><pgc><vob file=\"t2.mpg\" chapters=\"0,0:02\"/><post>call menu;</post>"
               "</pgc></titles></titleset></dvdauthor>");
    if (ok) {
        QProcess spumux;
        spumux.setWorkingDirectory(dir);
        spumux.setStandardInputFile(at("bg.mpg"));
        spumux.setStandardOutputFile(at("menu.mpg"));
        spumux.start(QStringLiteral("spumux"), {"-s", "0", "spu.xml"});
        ok = spumux.waitForFinished(60000) && spumux.exitCode() == 0;
    }
    if (ok) {
        QProcess author;
        author.setWorkingDirectory(dir);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("VIDEO_FORMAT"), QStringLiteral("NTSC"));
        author.setProcessEnvironment(env);
        author.start(QStringLiteral("dvdauthor"), {"-x", "dvd.xml"});
        ok = author.waitForFinished(60000) && author.exitCode() == 0;
    }
    return ok && QFileInfo(ifo).size() > 0 ? ifo : QString();
}

} // namespace video_fixtures
