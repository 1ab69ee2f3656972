// Widget tests share one QApplication for the whole test program.
#pragma once

#include <QApplication>

inline void EnsureQApplication() {
    static int argc = 1;
    static char arg0[] = "test";
    static char* argv[] = {arg0, nullptr};
    if (!QApplication::instance())
        new QApplication(argc, argv);
}
