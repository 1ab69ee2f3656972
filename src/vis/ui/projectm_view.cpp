/*
 * Renders one MilkDrop preset through projectM in an OpenGL widget, fed with 16-bit samples copied
 * from whatever channel the callback returns. The constructor asks for a 3.3 core surface and ties
 * the frame timer to update(). initializeGL checks the context and the preset file, builds the
 * projectM instance and starts the timer when animating, and each paintGL then feeds samples and
 * renders a frame. Any start failure goes through Fail, which drops the renderer, so later paints
 * only clear to black.
 */
#include "vis/ui/projectm_view.h"

#include <libprojectM/projectM.hpp>

#include <QFileInfo>
#include <QOpenGLContext>
#include <QOpenGLFunctions>

#include <exception>

namespace {

// About 46 ms of 44.1 kHz stereo per frame: a little more than one 33 ms tick,
// so projectM never runs dry between frames.
constexpr size_t kFramesPerFetch = 2048;

} // namespace

// m_samples holds kFramesPerFetch interleaved stereo frames of two int16 values each: 4096 shorts.
TProjectMView::TProjectMView(QString presetPath, std::function<ka::Handle()> currentChannel,
                             QWidget* parent)
    : QOpenGLWidget(parent), m_presetPath(std::move(presetPath)),
      m_currentChannel(std::move(currentChannel)), m_samples(kFramesPerFetch * 2) {
    setFormat(RequiredFormat());
    setMouseTracking(true);
    // Each timer tick only schedules a repaint; qOverload picks the no-argument update().
    connect(&m_frameTimer, &TFrameTimer::timeout, this, qOverload<>(&QWidget::update));
}

TProjectMView::~TProjectMView() {
    // projectM frees its GL objects: give it its context.
    makeCurrent();
    m_pm.reset();
    doneCurrent();
}

QSurfaceFormat TProjectMView::RequiredFormat() {
    QSurfaceFormat format;
    format.setRenderableType(QSurfaceFormat::OpenGL);
    format.setVersion(3, 3);
    format.setProfile(QSurfaceFormat::CoreProfile);
    return format;
}

// After this, rendering() stays false and paintGL only clears, because m_pm is null.
void TProjectMView::Fail(const QString& why) {
    m_error = why;
    m_rendering = false;
    m_frameTimer.stop();
    m_pm.reset();
}

void TProjectMView::initializeGL() {
    QOpenGLContext* ctx = context();
    if (!ctx || !ctx->isValid()) {
        Fail(QStringLiteral("no OpenGL context"));
        return;
    }
    const QSurfaceFormat got = ctx->format();
    // Compares (major, minor) pairs, so 3.2 fails and 4.0 passes; an OpenGL ES context fails
    // whatever its version.
    if (got.version() < qMakePair(3, 3) || ctx->isOpenGLES()) {
        Fail(QStringLiteral("OpenGL %1.%2 here; projectM needs 3.3 core")
                 .arg(got.majorVersion())
                 .arg(got.minorVersion()));
        return;
    }
    if (!QFileInfo(m_presetPath).isFile()) {
        Fail(QStringLiteral("preset not found: %1").arg(m_presetPath));
        return;
    }
    projectM::Settings settings;
    settings.meshX = 32;
    settings.meshY = 24;
    settings.fps = 30;
    settings.textureSize = 512;
    settings.windowWidth = std::max(width(), 1);
    settings.windowHeight = std::max(height(), 1);
    // projectM gets the preset's folder, but the flags below disable playlist loading and the one
    // preset is added by hand.
    settings.presetURL = QFileInfo(m_presetPath).absolutePath().toStdString();
    settings.smoothPresetDuration = 0;
    settings.presetDuration = 1000000; // stay on the chosen preset
    settings.hardcutEnabled = false;
    settings.shuffleEnabled = false;
    try {
        const int flags =
            projectM::FLAG_DISABLE_PLAYLIST_LOAD; // a copy: the constant has no definition
        m_pm = std::make_unique<projectM>(settings, flags);
        const std::string path = m_presetPath.toStdString();
        const std::string name = QFileInfo(m_presetPath).completeBaseName().toStdString();
        // Every rating type is given 3; index 0 is the only preset added, and the lock keeps it
        // chosen.
        m_pm->addPresetURL(path, name, RatingList(TOTAL_RATING_TYPES, 3));
        m_pm->selectPreset(0, true);
        m_pm->setPresetLock(true);
    } catch (const std::exception& e) {
        Fail(QStringLiteral("projectM: %1").arg(QString::fromLocal8Bit(e.what())));
        return;
    } catch (...) {
        Fail(QStringLiteral("projectM failed to start"));
        return;
    }
    // The timer starts only once the renderer exists, so no paint runs before m_pm is set.
    if (m_animating)
        m_frameTimer.start();
}

void TProjectMView::SetAnimating(bool on) {
    m_animating = on;
    // Turning on before initializeGL only records the wish; initializeGL starts the timer later.
    if (on && m_pm && !m_frameTimer.isActive())
        m_frameTimer.start();
    else if (!on)
        m_frameTimer.stop();
}

void TProjectMView::resizeGL(int w, int h) {
    // Sizes are kept at least 1, so projectM never gets a zero dimension.
    if (m_pm)
        m_pm->projectM_resetGL(std::max(w, 1), std::max(h, 1));
}

void TProjectMView::FeedSamples() {
    // With no callback or a zero handle, the buffer stays silent.
    const ka::Handle h = m_currentChannel ? m_currentChannel() : 0;
    std::fill(m_samples.begin(), m_samples.end(), int16_t(0));
    int32_t got = 0;
    // The size passed is in bytes (shorts × 2), and the result is read as bytes, 4 per stereo
    // frame: 8192 bytes gives 2048 frames.
    if (h && ka::ChannelIsActive(h) == ka::ACTIVE_PLAYING)
        got = ka::ChannelGetData(h, m_samples.data(), uint32_t(m_samples.size() * 2));
    // Silence still goes in: presets keep moving at rest.
    const size_t frames = got > 0 ? size_t(got) / 4 : kFramesPerFetch;
    // Fed in blocks of at most 512 frames: 2048 frames gives four calls, at offsets 0, 1024, 2048
    // and 3072 shorts.
    for (size_t done = 0; done < frames; done += 512) {
        const size_t n = std::min<size_t>(512, frames - done);
        m_pm->pcm()->addPCM16Data(m_samples.data() + done * 2, short(n));
    }
}

void TProjectMView::paintGL() {
    // A failed or not yet started view clears to black.
    if (!m_pm) {
        QOpenGLFunctions* f = context()->functions();
        f->glClearColor(0, 0, 0, 1);
        f->glClear(GL_COLOR_BUFFER_BIT);
        return;
    }
    FeedSamples();
    // projectM draws into the default framebuffer; ours is the widget's.
    m_pm->projectM_resetGL(width() * devicePixelRatio(), height() * devicePixelRatio());
    m_pm->renderFrame();
    // Set and counted only after projectM has actually drawn a frame.
    m_rendering = true;
    ++m_frames;
}
