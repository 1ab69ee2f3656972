/*
 * Attaches a magnet object to one top-level window as a child QObject named "TMagnet2", which Of
 * finds. The magnet is given callbacks to read and set the window's bounds. One application-wide
 * filter turns left-button drags on a title bar or size grip into ProposeMove or ProposeGeometry,
 * which let m_magnet.PositionChanging adjust the proposed position before it is applied.
 * Non-spontaneous show and hide events switch the magnet on and off, and a show also queues a
 * recluster.
 */
#include "desktop/ui/widget_magnet.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMouseEvent>
#include <QScreen>
#include <QSizeGrip>
#include <QTimer>
#include <QWidget>

#include <stdexcept>

namespace {
// Right and bottom are exclusive, unlike QRect::right(). For example, QRect(10, 20, 100, 50) gives
// {10, 20, 110, 70}.
TMagnetRect ToRect(const QRect& r) {
    return {r.x(), r.y(), r.x() + r.width(), r.y() + r.height()};
}

QRect ToQRect(const TMagnetRect& r) {
    return QRect(r.left, r.top, r.Width(), r.Height());
}

// One application-wide filter turns title-bar and grip drags into magnet
// proposals, for every window that has a magnet.
class TMagnetDragFilter : public QObject {
public:
    static void Install() {
        // Function-local static, so the filter is made and installed once however many magnets are
        // built. It is parented to qApp.
        static TMagnetDragFilter* filter = nullptr;
        if (!filter) {
            filter = new TMagnetDragFilter(qApp);
            qApp->installEventFilter(filter);
        }
    }

protected:
    bool eventFilter(QObject* watched, QEvent* e) override {
        switch (e->type()) {
        case QEvent::MouseButtonPress:
            return Press(watched, static_cast<QMouseEvent*>(e));
        case QEvent::MouseMove:
            return Move(static_cast<QMouseEvent*>(e));
        case QEvent::MouseButtonRelease:
            return Release(static_cast<QMouseEvent*>(e));
        default:
            return false;
        }
    }

private:
    using QObject::QObject;

    // Consuming the press keeps a size grip from resizing by itself; the magnet path does all the
    // work.
    bool Press(QObject* watched, QMouseEvent* e) {
        if (e->button() != Qt::LeftButton || !watched->isWidgetType())
            return false;
        auto* w = static_cast<QWidget*>(watched);
        TWidgetMagnet* magnet = TWidgetMagnet::Of(w->window());
        if (!magnet || !magnet->Magnet().Active())
            return false;
        const bool grip = qobject_cast<QSizeGrip*>(w) != nullptr;
        if (!grip && !OnTitleBar(w))
            return false;
        m_magnet = magnet;
        m_resize = grip;
        m_pressGlobal = e->globalPosition().toPoint();
        m_startGeometry = magnet->Window()->geometry();
        magnet->BeginDrag();
        return true;
    }

    bool Move(QMouseEvent* e) {
        if (!m_magnet)
            return false;
        // If the button is no longer held (a lost release), the drag ends here.
        if (!(e->buttons() & Qt::LeftButton))
            return Release(e);
        const QPoint delta = e->globalPosition().toPoint() - m_pressGlobal;
        if (m_resize) {
            QWidget* w = m_magnet->Window();
            // Size is the start size plus the drag distance, kept within the window's limits, with
            // the top-left fixed. For example, 400x300 dragged by (30, -20) gives 430x280.
            const QSize size = (m_startGeometry.size() + QSize(delta.x(), delta.y()))
                                   .expandedTo(w->minimumSize())
                                   .boundedTo(w->maximumSize());
            m_magnet->ProposeGeometry(QRect(m_startGeometry.topLeft(), size));
        } else {
            m_magnet->ProposeMove(m_startGeometry.topLeft() + delta);
        }
        return true;
    }

    bool Release(QMouseEvent*) {
        if (!m_magnet)
            return false;
        m_magnet->EndDrag();
        m_magnet = nullptr;
        return true;
    }

    // A press on a title bar itself or on a label in it (not on its buttons).
    static bool OnTitleBar(QWidget* w) {
        // Walks up from the pressed widget but stops below the window; the first button or
        // "TitleBar" met decides the result.
        for (QWidget* p = w; p && !p->isWindow(); p = p->parentWidget()) {
            if (qobject_cast<QAbstractButton*>(p))
                return false;
            if (p->objectName() == QLatin1String("TitleBar"))
                return true;
        }
        return false;
    }

    // Reads as null if the magnet is destroyed mid-drag, so Move and Release then pass events
    // through.
    QPointer<TWidgetMagnet> m_magnet;
    bool m_resize = false;
    QPoint m_pressGlobal;
    QRect m_startGeometry;
};

TMagnetWindow WindowHooks(QWidget* window, std::function<bool()> isMain) {
    TMagnetWindow h;
    QPointer<QWidget> w(window);
    // Each callback holds a QPointer. Once the window is gone, they return an empty TMagnetRect or
    // do nothing.
    h.bounds = [w] { return w ? ToRect(w->geometry()) : TMagnetRect{}; };
    h.setBounds = [w](const TMagnetRect& r) {
        if (w)
            w->setGeometry(ToQRect(r));
    };
    h.clientArea = [w] {
        // The client area's global origin with the widget's size.
        return w ? ToRect(QRect(w->mapToGlobal(QPoint(0, 0)), w->size())) : TMagnetRect{};
    };
    h.workArea = [w] {
        QScreen* s = w ? w->screen() : QGuiApplication::primaryScreen();
        return s ? ToRect(s->availableGeometry()) : TMagnetRect{};
    };
    h.monitorCount = [] { return int(QGuiApplication::screens().size()); };
    h.isMainWindow = std::move(isMain);
    h.ctrlHeld = [] {
        // Reads the real keyboard state, not the modifiers of a queued event.
        return (QGuiApplication::queryKeyboardModifiers() & Qt::ControlModifier) != 0;
    };
    return h;
}
} // namespace

TMagnetSettings TMagnetSettings::MainWindow() {
    TMagnetSettings s;
    s.immediateCluster = true;
    return s;
}

TMagnetSettings TMagnetSettings::SecondaryWindow() {
    return {};
}

// Mini window: at least 300x100, and snapping only to the screen.
TMagnetSettings TMagnetSettings::MiniWindow() {
    TMagnetSettings s;
    s.minWidth = 300;
    s.minHeight = 100;
    s.snapOptions = TMagnet2::soInScreen;
    s.immediateCluster = true;
    return s;
}

// Runs in the initializer list, so a bad owner throws before anything is built. The Of check
// happens before this object is parented, so it only finds an existing magnet.
static QWidget* CheckedOwner(QWidget* window) {
    if (!window || !window->isWindow())
        throw std::invalid_argument("TMagnet2.Owner must be a TForm");
    if (TWidgetMagnet::Of(window))
        throw std::invalid_argument("TMagnet2 can occur only once in a TForm");
    return window;
}

TWidgetMagnet::TWidgetMagnet(TMagnetRegistry& registry, QWidget* window,
                             const TMagnetSettings& settings, std::function<bool()> isMainWindow)
    : QObject(CheckedOwner(window)), m_window(window),
      m_magnet(registry, WindowHooks(window, std::move(isMainWindow))) {
    setObjectName(QStringLiteral("TMagnet2"));
    m_magnet.Range = settings.range;
    m_magnet.ResizeXStep = settings.stepX;
    m_magnet.ResizeYStep = settings.stepY;
    m_magnet.ResizeMinWidth = settings.minWidth;
    m_magnet.ResizeMinHeight = settings.minHeight;
    m_magnet.SetSnapOptions(settings.snapOptions);
    m_magnet.ImmediateCluster = settings.immediateCluster;
    // The magnet starts active only if the window is already visible.
    m_magnet.SetActive(window->isVisible());
    window->installEventFilter(this);
    TMagnetDragFilter::Install();
}

TWidgetMagnet::~TWidgetMagnet() {
    // Lets the magnet know its window is going away.
    m_magnet.WindowDestroyed();
}

TWidgetMagnet* TWidgetMagnet::Of(const QWidget* window) {
    return window ? window->findChild<TWidgetMagnet*>(QStringLiteral("TMagnet2"),
                                                      Qt::FindDirectChildrenOnly)
                  : nullptr;
}

void TWidgetMagnet::BeginDrag() {
    m_magnet.MoveSizeStarted();
}

void TWidgetMagnet::EndDrag() {
    m_magnet.MoveSizeEnded();
}

void TWidgetMagnet::ProposeMove(const QPoint& topLeft) {
    TWindowPos pos{topLeft.x(), topLeft.y(), m_window->width(), m_window->height()};
    // noSize marks the size as unchanged; only the possibly adjusted x and y are applied.
    pos.noSize = true;
    m_magnet.PositionChanging(pos);
    m_window->move(pos.x, pos.y);
}

void TWidgetMagnet::ProposeGeometry(const QRect& g) {
    TWindowPos pos{g.x(), g.y(), g.width(), g.height()};
    m_magnet.PositionChanging(pos);
    m_window->setGeometry(QRect(pos.x, pos.y, pos.cx, pos.cy));
}

void TWidgetMagnet::ScheduleRecluster() {
    // Several calls before the event loop runs give a single Recluster.
    if (m_reclusterPending)
        return;
    m_reclusterPending = true;
    QTimer::singleShot(0, this, [this] {
        m_reclusterPending = false;
        m_magnet.Recluster();
    });
}

bool TWidgetMagnet::eventFilter(QObject* watched, QEvent* e) {
    // Spontaneous show and hide events come from the window system, for example on minimise and
    // restore, so they leave the magnet's state alone.
    if (watched == m_window && !e->spontaneous()) {
        if (e->type() == QEvent::Show) {
            m_magnet.SetActive(true);
            ScheduleRecluster();
        } else if (e->type() == QEvent::Hide) {
            m_magnet.SetActive(false);
        }
    }
    return QObject::eventFilter(watched, e);
}
