/*
 * Shows a notification-area icon when the desktop has one, with a drawn picture and a context
 * menu. The transport and quit items call the matching TTrayHooks member through Call, and
 * Restore, a click or a double-click bring back whatever window mainForm returns. Watched forms
 * are filtered for state changes, so a minimised form is hidden into the tray when that option is
 * on. Balloons require a tray, message support and, for song notifications, the notifications
 * option.
 */
#include "desktop/ui/tray_icon.h"

#include <QApplication>
#include <QEvent>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QWidget>

namespace {
// A small round icon drawn here, so the tray needs no image file.
QIcon TrayPicture() {
    // A blue disc inset one pixel on a transparent 32x32 pixmap, with a white triangle drawn over
    // it.
    QPixmap pm(32, 32);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(QColor(40, 110, 200));
    p.setPen(Qt::NoPen);
    p.drawEllipse(1, 1, 30, 30);
    p.setBrush(Qt::white);
    const QPointF play[] = {{12, 8}, {12, 24}, {25, 16}};
    p.drawPolygon(play, 3);
    return QIcon(pm);
}

void Call(const std::function<void()>& f) {
    if (f)
        f();
}
} // namespace

TTrayIcon::TTrayIcon(TTrayHooks hooks, QObject* parent)
    : QObject(parent), m_hooks(std::move(hooks)) {
    // With no tray, m_tray stays null: Available() reports false and the balloon and minimise
    // paths do nothing.
    if (!QSystemTrayIcon::isSystemTrayAvailable())
        return;
    m_tray = new QSystemTrayIcon(TrayPicture(), this);
    m_tray->setToolTip(QStringLiteral("Kestrune player"));
    // Made without a parent, so the destructor deletes it.
    m_menu = new QMenu;
    const struct {
        const char* text;
        std::function<void()> TTrayHooks::*hook;
    } items[] = {{"Play", &TTrayHooks::play},
                 {"Pause", &TTrayHooks::pause},
                 {"Stop", &TTrayHooks::stop},
                 {"Previous", &TTrayHooks::previous},
                 {"Next", &TTrayHooks::next}};
    for (const auto& item : items) {
        // The items table is local, so the member pointer is copied. m_hooks.*hook is read when
        // the item is chosen.
        const auto hook = item.hook;
        m_menu->addAction(QString::fromLatin1(item.text), this,
                          [this, hook] { Call(m_hooks.*hook); });
    }
    m_menu->addSeparator();
    m_menu->addAction(QStringLiteral("Restore"), this, [this] { RestoreMainForm(); });
    m_menu->addAction(QStringLiteral("Quit"), this, [this] { Call(m_hooks.quit); });
    m_tray->setContextMenu(m_menu);
    connect(m_tray, &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason reason) {
                if (reason == QSystemTrayIcon::DoubleClick || reason == QSystemTrayIcon::Trigger)
                    RestoreMainForm();
            });
    m_tray->show();
}

TTrayIcon::~TTrayIcon() {
    delete m_menu;
}

bool TTrayIcon::Available() const {
    return m_tray != nullptr;
}

void TTrayIcon::ShowBalloon(const QString& text) {
    if (m_tray && QSystemTrayIcon::supportsMessages())
        m_tray->showMessage(QString(), text, QSystemTrayIcon::Information, 10000);
}

void TTrayIcon::SongNotification(const QString& text) {
    if (m_notifications)
        ShowBalloon(text);
}

void TTrayIcon::RestoreMainForm() {
    // The form is asked for at each restore, so it follows switches between the main and mini
    // windows.
    QWidget* form = m_hooks.mainForm ? m_hooks.mainForm() : nullptr;
    if (!form)
        return;
    // showNormal first takes the form out of the minimised state; then it is shown, raised and
    // activated.
    if (form->isMinimized())
        form->showNormal();
    form->show();
    form->raise();
    form->activateWindow();
}

void TTrayIcon::MainFormMinimized(QWidget* form) {
    // Without a tray to bring it back, the window stays minimised on the task bar.
    if (!m_tray || !m_minimizeToTray || !form)
        return;
    // After the minimise has finished: showMinimized() shows the window again last.
    QPointer<QWidget> target(form);
    // QPointer guards against the form being deleted before the zero-delay timer fires. The state
    // is checked again in case the form was restored meanwhile.
    QTimer::singleShot(0, this, [target] {
        if (target && target->isMinimized())
            target->hide();
    });
}

void TTrayIcon::WatchForm(QWidget* form) {
    if (form)
        form->installEventFilter(this);
}

bool TTrayIcon::eventFilter(QObject* watched, QEvent* e) {
    if (e->type() == QEvent::WindowStateChange && watched->isWidgetType()) {
        auto* form = static_cast<QWidget*>(watched);
        if (form->isMinimized())
            MainFormMinimized(form);
    }
    // The event is never consumed; the form still handles its state change.
    return QObject::eventFilter(watched, e);
}
