/*
 * Grabs global hotkeys on the X11 root window and turns matching key presses into desktop actions.
 * The constructor takes Qt's xcb connection and the first screen's root window. RegisterAll
 * resolves each table keysym to keycodes, grabs each one with four lock-key variants, records a
 * Grab row and installs the native event filter. nativeEventFilter matches key presses on the root
 * against those rows and calls OnHotkey. The destructor removes the filter and releases the grabs,
 * and every method returns early when the connection is null.
 */
#include "desktop/ui/x11_hotkeys.h"

#include <QGuiApplication>

#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

#include <cstdlib>

namespace {
// Lock keys that must not stop a hotkey: CapsLock and NumLock (Mod2 on
// every common layout).
constexpr uint16_t kLockVariants[] = {0, XCB_MOD_MASK_LOCK, XCB_MOD_MASK_2,
                                      XCB_MOD_MASK_LOCK | XCB_MOD_MASK_2};
// These are the bits cleared from a press's state before matching, the same two that the grab
// variants cover.
constexpr uint16_t kIgnored = XCB_MOD_MASK_LOCK | XCB_MOD_MASK_2;
// Control plus Mod1, used for table rows with ctrlAlt set; other rows are grabbed with no
// modifier.
constexpr uint16_t kCtrlAlt = XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1;
} // namespace

TX11Hotkeys::TX11Hotkeys(QObject* parent) : QObject(parent) {
    // This is null outside X11 (Wayland, offscreen), which leaves m_connection null and
    // Available() false.
    if (auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>())
        m_connection = x11->connection();
    if (!m_connection)
        return;
    const xcb_setup_t* setup = xcb_get_setup(m_connection);
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(setup);
    // With no screen the connection is dropped, so every later method returns early.
    if (it.rem > 0)
        m_root = it.data->root;
    else
        m_connection = nullptr;
}

TX11Hotkeys::~TX11Hotkeys() {
    if (!m_connection)
        return;
    // The filter goes first so that no press is matched while the grabs are being released.
    qApp->removeNativeEventFilter(this);
    for (const Grab& g : m_grabs)
        UngrabVariants(g.keycode, g.modifiers);
    // Ungrab requests are only queued, so flush sends them before the object is gone.
    xcb_flush(m_connection);
}

bool TX11Hotkeys::GrabVariants(uint8_t keycode, uint16_t modifiers) {
    for (uint16_t lock : kLockVariants) {
        xcb_void_cookie_t cookie =
            xcb_grab_key_checked(m_connection, 0, m_root, modifiers | lock, keycode,
                                 XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
        // xcb_request_check waits for the server's answer. A failed variant undoes all four, so a
        // key is never held for only some lock states.
        if (xcb_generic_error_t* error = xcb_request_check(m_connection, cookie)) {
            std::free(error);
            UngrabVariants(keycode, modifiers);
            return false; // another program holds it
        }
    }
    return true;
}

void TX11Hotkeys::UngrabVariants(uint8_t keycode, uint16_t modifiers) {
    for (uint16_t lock : kLockVariants)
        xcb_ungrab_key(m_connection, keycode, m_root, modifiers | lock);
}

bool TX11Hotkeys::RegisterAll() {
    if (!m_connection)
        return false;
    xcb_key_symbols_t* symbols = xcb_key_symbols_alloc(m_connection);
    if (!symbols)
        return false;
    for (const THotkey& key : GlobalHotkeys()) {
        xcb_keycode_t* codes = xcb_key_symbols_get_keycode(symbols, key.keysym);
        if (!codes)
            continue; // the layout has no such key
        const uint16_t mods = key.ctrlAlt ? kCtrlAlt : 0;
        // The keycode list ends at XCB_NO_SYMBOL. A keysym that sits on several keycodes gets each
        // of them grabbed.
        for (xcb_keycode_t* c = codes; *c != XCB_NO_SYMBOL; ++c) {
            bool seen = false;
            for (const Grab& g : m_grabs)
                seen = seen || (g.keycode == *c && g.modifiers == mods);
            // A keycode and modifier pair that is already held is not grabbed again but still gets
            // a row, so one press reports both actions.
            if (seen || GrabVariants(*c, mods))
                m_grabs.push_back({*c, mods, key.action});
        }
        std::free(codes);
    }
    xcb_key_symbols_free(symbols);
    xcb_flush(m_connection);
    qApp->installNativeEventFilter(this);
    return true;
}

bool TX11Hotkeys::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
    if (eventType != "xcb_generic_event_t")
        return false;
    auto* event = static_cast<xcb_generic_event_t*>(message);
    // The high bit marks events sent by another client; it is cleared so those presses match too.
    if ((event->response_type & ~0x80) != XCB_KEY_PRESS)
        return false;
    auto* press = reinterpret_cast<xcb_key_press_event_t*>(event);
    if (press->event != m_root)
        return false;
    // Clears CapsLock, NumLock and the bits above the low byte. For example, Ctrl+Alt with NumLock
    // on gives 0x1c, which becomes 0x0c, equal to kCtrlAlt.
    const uint16_t state = press->state & ~kIgnored & 0xff;
    bool handled = false;
    // The loop runs over a copy, so an OnHotkey callback that registers keys cannot invalidate the
    // iteration.
    for (const Grab& g : std::vector<Grab>(m_grabs)) {
        if (g.keycode == press->detail && g.modifiers == state) {
            handled = true;
            if (OnHotkey)
                OnHotkey(g.action);
        }
    }
    // Returning true stops Qt from passing the press on.
    return handled;
}
