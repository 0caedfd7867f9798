#pragma once

#include <QCoreApplication>

// The application object for targets whose code posts events to the main thread: the corpus replay's
// driver makes one, libFuzzer's main does not.
inline void EnsureFuzzApplication() {
    if (QCoreApplication::instance())
        return;
    static int argc = 1;
    static char name[] = "r9_fuzz";
    static char *argv[] = {name, nullptr};
    static QCoreApplication application(argc, argv);
}
