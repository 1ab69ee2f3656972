// Binds a window magnet (TMagnet2) to a frameless Qt window. The windows
// are moved and sized by our own title bars and grips, never by the window
// manager, so one application-wide filter takes the press, move and release
// on a title bar (a widget named "TitleBar") or a QSizeGrip of a window with
// a magnet and turns them into the magnet's start, proposals and end. The
// magnet follows the window: showing switches it on and re-clusters,
// hiding switches it off.
#pragma once

#include "desktop/magnet.h"

#include <QObject>
#include <QPointer>
#include <QRect>

#include <functional>

class QWidget;

struct TMagnetSettings {
    int range = 20;
    int stepX = 10, stepY = 10;
    int minWidth = 400, minHeight = 170;
    int snapOptions = TMagnet2::soMagnet;
    bool immediateCluster = false;

    static TMagnetSettings MainWindow();
    static TMagnetSettings SecondaryWindow(); // playlist, equalizer, visualizer, library
    static TMagnetSettings MiniWindow();
};

class TWidgetMagnet : public QObject {
    Q_OBJECT
public:
    // Fails with "TMagnet2.Owner must be a TForm" when window is not a
    // top-level window and "TMagnet2 can occur only once in a TForm" for a second magnet.
    TWidgetMagnet(TMagnetRegistry& registry, QWidget* window, const TMagnetSettings& settings,
                  std::function<bool()> isMainWindow);
    ~TWidgetMagnet() override;

    static TWidgetMagnet* Of(const QWidget* window);
    TMagnet2& Magnet() { return m_magnet; }
    QWidget* Window() const { return m_window; }

    void BeginDrag();
    void ProposeMove(const QPoint& topLeft);
    void ProposeGeometry(const QRect& geometry);
    void EndDrag();
    // Re-forms every cluster once the current events have been handled.
    void ScheduleRecluster();

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    QPointer<QWidget> m_window;
    TMagnet2 m_magnet;
    bool m_reclusterPending = false;
};
