// On a Wayland session the program runs under XWayland unless the user chose
// a platform: a Wayland client cannot place its own windows, and the
// multi-window layout, the window magnet and the key grabs need that.
#pragma once

// Call before the application object exists. Sets QT_QPA_PLATFORM=xcb when
// WAYLAND_DISPLAY and DISPLAY are set, QT_QPA_PLATFORM is not, and the
// command line has no -platform switch; answers whether it did.
bool PreferXWayland(int argc, char** argv);
