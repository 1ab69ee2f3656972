// Global hotkeys on X11: the keys of the hotkey table are grabbed on the root
// window through the xcb connection Qt already has, each with the NumLock
// and CapsLock variants so that the lock keys do not matter. A key another
// program holds registers nothing, silently; without X11 (Wayland,
// offscreen) nothing is grabbed and Available() says so.
#pragma once

#include "desktop/desktop_actions.h"

#include <QAbstractNativeEventFilter>
#include <QObject>

#include <functional>
#include <vector>

class TX11Hotkeys : public QObject, public QAbstractNativeEventFilter {
    Q_OBJECT
public:
    explicit TX11Hotkeys(QObject* parent = nullptr);
    ~TX11Hotkeys() override;

    // Grabs every key of the table; false when there is no X11 connection.
    bool RegisterAll();
    bool Available() const { return m_connection != nullptr; }
    int RegisteredCount() const { return int(m_grabs.size()); }

    // Called for every row of the table that the pressed key matches.
    std::function<void(TDesktopAction)> OnHotkey;

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

private:
    struct Grab {
        uint8_t keycode;
        uint16_t modifiers;
        TDesktopAction action;
    };
    bool GrabVariants(uint8_t keycode, uint16_t modifiers);
    void UngrabVariants(uint8_t keycode, uint16_t modifiers);

    struct xcb_connection_t* m_connection = nullptr;
    uint32_t m_root = 0;
    std::vector<Grab> m_grabs;
};
