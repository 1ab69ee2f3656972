// Kind 1 ("Winamp") on this platform: one MilkDrop preset rendered by projectM
// in an OpenGL widget, fed on the GUI thread with copies of what the current
// channel plays.
#pragma once

#include "app/ui/frame_clock.h"
#include "audio/kaudio.h"

#include <QOpenGLWidget>
#include <QString>
#include <QTimer>

#include <functional>
#include <memory>
#include <vector>

class projectM;

class TProjectMView : public QOpenGLWidget {
    Q_OBJECT
public:
    TProjectMView(QString presetPath, std::function<ka::Handle()> currentChannel,
                  QWidget* parent = nullptr);
    ~TProjectMView() override;

    const QString& presetPath() const { return m_presetPath; }
    // False until the first frame, and for good when the renderer could not
    // start; error() then says why.
    bool rendering() const { return m_rendering; }
    const QString& error() const { return m_error; }
    // Frames rendered so far.
    int frames() const { return m_frames; }

    // Frames are rendered only while animating (sound plays); a resting
    // view keeps its last picture.
    void SetAnimating(bool on);
    bool Animating() const { return m_animating; }

    // OpenGL 3.3 core, what projectM's shaders need.
    static QSurfaceFormat RequiredFormat();

protected:
    void initializeGL() override;
    void resizeGL(int w, int h) override;
    void paintGL() override;

private:
    void FeedSamples();
    void Fail(const QString& why);

    QString m_presetPath;
    std::function<ka::Handle()> m_currentChannel;
    std::unique_ptr<projectM> m_pm;
    TFrameTimer m_frameTimer;
    std::vector<int16_t> m_samples;
    bool m_rendering = false;
    bool m_animating = true;
    QString m_error;
    int m_frames = 0;
};
