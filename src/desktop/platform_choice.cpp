/*
 * Switches Qt to the X11 platform plugin under a Wayland session that also offers X11, unless the
 * environment or the command line already names a platform.
 */
#include "desktop/platform_choice.h"

#include <QByteArray>
#include <QtGlobal>

#include <cstring>

bool PreferXWayland(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") || qEnvironmentVariableIsEmpty("DISPLAY") ||
        !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        return false;
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "-platform") == 0 || std::strcmp(argv[i], "--platform") == 0)
            return false;
    return qputenv("QT_QPA_PLATFORM", QByteArray("xcb"));
}
