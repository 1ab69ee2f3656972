// Screenshots of every visualisation, for looking at:
//   xvfb-run -a vis_screenshots <out-folder> [preset.milk]
// Fails when the projectM view rendered nothing (CTest runs it under Xvfb).
// A real channel plays a sox-made sweep on the silent device while each
// renderer draws; the projectM view needs OpenGL 3.3 (Mesa's llvmpipe does).
#include "app/app_path.h"
#include "audio/kaudio.h"
#include "vis/block_source.h"
#include "vis/main_visual.h"
#include "vis/spectrum_about.h"
#include "vis/ui/projectm_view.h"
#include "vis/ui/visualizer.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QOpenGLContext>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>
#include <dlfcn.h>

namespace {

// Reports each file on stdout, so a run's log lists every picture and any that could not be
// written.
bool Save(const QImage& image, const QString& path) {
    const bool ok = image.save(path);
    std::printf("%s %s\n", ok ? "wrote" : "FAILED", qPrintable(path));
    return ok;
}

} // namespace

int main(int argc, char** argv) {
    // Mesa's driver stays loaded to the end, so what it keeps is reported
    // under its own name (and suppressed) instead of an unloaded module's.
    dlopen("/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so", RTLD_NOW | RTLD_NODELETE);
    // The format is set before the application object exists, so every context and GL widget made
    // later starts from it.
    QSurfaceFormat::setDefaultFormat(TProjectMView::RequiredFormat());
    QApplication app(argc, argv);
    // A usage error exits with 2; every other failure exits with 1.
    if (argc < 2) {
        std::fprintf(stderr, "usage: vis_screenshots <out-folder> [preset.milk]\n");
        return 2;
    }
    // The trailing slash lets file names be appended directly.
    const QString out = QString::fromLocal8Bit(argv[1]) + "/";
    QDir().mkpath(out);
    const QString preset = argc > 2 ? QString::fromLocal8Bit(argv[2])
                                    : "/usr/share/projectM/presets/presets_stock/"
                                      "Rovastar - The Chaos Of Colours.milk";
    // The sweep, config.ini and the plugin folder all go under this temporary directory, which is
    // removed when home leaves scope; the variable is set before ResetApplicationPath is called.
    QTemporaryDir home;
    qputenv("KESTRUNE_HOME", home.path().toUtf8());
    ResetApplicationPath();

    const QString wav = home.filePath("sweep.wav");
    QProcess sox;
    // A 30-second, stereo, 16-bit, 44.1 kHz file: a sine gliding from 100 to 3000 Hz mixed with a
    // steady 440 Hz tone, at volume 0.6.
    sox.start("sox", {"-n", "-r", "44100", "-c", "2", "-b", "16", wav, "synth", "30", "sine",
                      "100-3000", "sine", "440", "vol", "0.6"});
    // Waits up to 30 s; if sox or the audio library fails, the program exits before drawing
    // anything.
    if (!sox.waitForFinished(30000) || sox.exitCode() != 0 || !ka::Init(0, 44100))
        return 1;
    const ka::Handle h = ka::StreamCreateFile(wav.toStdString(), 0, 0, 0);
    ka::ChannelPlay(h, true);
    // The channel plays for 1.5 s before the first block is read.
    QTest::qWait(1500);
    // Every renderer below reads its blocks from channel h through this source.
    TChannelBlockSource source([h] { return h; });

    const char* styles[] = {"circle", "oscilloscope", "spectrum", "spectrogram"};
    const char* modes[] = {"line", "fill", "dot"};
    // Each mode gets a fresh visual. The spectrogram is drawn only once, so there are ten main_
    // pictures.
    for (int mode = 0; mode < 3; ++mode) {
        TMainVisual visual(400, 170);
        visual.Circle().TraceColor = 0xC87319;
        visual.Oscilloscope().TraceColor = 0xF8AC57;
        visual.Spectrum().TraceColor = 0x8A827F;
        visual.Spectrum().PeakColor = 0x4CA2E9;
        visual.SetDrawStyle(mode);
        for (int style = 0; style < 4; ++style) {
            if (style == 3 && mode > 0)
                continue; // the spectrogram has no drawing style
            visual.SetVisualStyle(style);
            QImage box(400, 170, QImage::Format_RGB32);
            // The box is never cleared, so each Paint draws over the last one and only the final
            // frame is saved; the spectrogram gets 200 frames 10 ms apart to fill its history, the
            // others 8 frames 33 ms apart.
            for (int frame = 0; frame < (style == 3 ? 200 : 8); ++frame) {
                QPainter p(&box);
                visual.Paint(p, source, 0x202020);
                p.end();
                QTest::qWait(style == 3 ? 10 : 33);
            }
            // For example, style 1 with mode 2 gives main_oscilloscope_dot.png.
            Save(box, out + QString("main_%1_%2.png").arg(styles[style], modes[mode]));
        }
    }

    TSpectrumAbout about(400, 120);
    TSpectrumBlock fft;
    // Thirty live spectra, 33 ms apart, feed the bars before the bitmap is saved.
    for (int frame = 0; frame < 30; ++frame) {
        source.FetchSpectrum(fft);
        about.Draw(nullptr, fft, 2, 0);
        QTest::qWait(33);
    }
    Save(about.Bitmap(), out + "about_bars.png");
    TSpectrumAbout caption(400, 120);
    for (int frame = 0; frame < 10; ++frame)
        caption.DrawCaption(nullptr, "Kestrune Player 1.0", 120 / 2 + 4, 200, 18);
    caption.DrawMark(QPoint(60, 30));
    Save(caption.Bitmap(), out + "about_caption.png");

    TVisPluginState plugins;
    TVisualizerHooks hooks;
    hooks.currentChannel = [h] { return h; };
    hooks.timeText = [] { return QString("<p align=\"right\">00:00:02 of 00:00:30</p>"); };
    // Its config file also stays inside the temporary home.
    TVisualizer vis(plugins, hooks, home.filePath("config.ini"));
    vis.resize(800, 400);
    vis.SetBackgroundColor(0x101010);
    vis.Oscilloscope().TraceColor = 0xF8AC57;
    vis.ShowVisualizer();
    QTest::qWait(500);
    Save(vis.grab().toImage(), out + "visualizer_builtin.png");

    // Full screen with the transport panel up.
    vis.SetFullScreen(true);
    QTest::qWait(300);
    vis.SetProgress(40, 100);
    vis.SetProgressEnabled(true);
    vis.RefreshTime();
    // The move goes to the video window 20 px above its bottom edge, with a global position mapped
    // from the same point.
    QMouseEvent move(QEvent::MouseMove, QPointF(10, vis.height() - 20),
                     QPointF(vis.mapToGlobal(QPoint(10, vis.height() - 20))), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(vis.VideoWindow(), &move);
    QTest::qWait(300);
    // Scaled to 960 px wide, keeping the aspect ratio.
    Save(vis.grab().toImage().scaledToWidth(960), out + "visualizer_fullscreen.png");
    vis.SetFullScreen(false);

    // A MilkDrop preset through projectM, when this display offers OpenGL 3.3.
    QOpenGLContext probe;
    // Without a 3.3 context the program exits with 1 instead of skipping, so such a display fails
    // the run.
    if (!probe.create() || probe.format().version() < qMakePair(3, 3)) {
        std::printf("projectM: no OpenGL 3.3 context on the \"%s\" platform\n",
                    qPrintable(QGuiApplication::platformName()));
        return 1;
    }
    const QString folder = home.filePath("VisPlugins/");
    QDir().mkpath(folder);
    // Only the chosen preset is copied into the plugin folder that FindVisPlugins then scans.
    QFile::copy(preset, folder + QFileInfo(preset).fileName());
    plugins.kind = kVisWinamp;
    plugins.folder = folder;
    plugins.plugins = FindVisPlugins(kVisWinamp, folder);
    vis.StartVisualisation();
    TProjectMView* view = vis.RunningPlugin();
    if (!view) {
        std::printf("projectM: no preset found in %s\n", qPrintable(folder));
        return 1;
    }
    // projectM renders for 4 s before its frames are counted and grabbed.
    QTest::qWait(4000);
    std::printf("projectM: %d frames, %s\n", view->frames(),
                view->error().isEmpty() ? "ok" : qPrintable(view->error()));
    const QImage picture = view->grabFramebuffer();
    Save(picture, out + "projectm.png");
    Save(vis.grab().toImage(), out + "visualizer_projectm.png");
    int lit = 0;
    // Every fourth pixel in each direction is sampled; the mask drops alpha, so a sample counts as
    // lit when any colour channel is non-zero.
    for (int y = 0; y < picture.height(); y += 4)
        for (int x = 0; x < picture.width(); x += 4)
            lit += (picture.pixel(x, y) & 0xFFFFFF) != 0;
    std::printf("projectM: %d of %d sampled pixels lit\n", lit,
                (picture.width() / 4) * (picture.height() / 4));
    // The run passes only with at least one frame, no reported error and one lit sample.
    const bool rendered = view->frames() > 0 && view->error().isEmpty() && lit > 0;
    vis.HideVisualizer();
    // The stream is freed before the audio library shuts down.
    ka::StreamFree(h);
    ka::Free();
    return rendered ? 0 : 1;
}
