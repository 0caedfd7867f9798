#pragma once

#include <QApplication>

#include <cstdlib>

// Targets that make windows run on Qt's offscreen platform unless another is chosen.
inline void ChooseFuzzPlatform() {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
}

// The widget application for targets that make windows: the corpus replay's driver of such a target
// makes one, libFuzzer's main does not.
inline void EnsureFuzzGuiApplication() {
    if (QCoreApplication::instance()) {
        if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
            std::abort(); // a window target linked with the driver that makes no widget application
        return;
    }
    ChooseFuzzPlatform();
    static int argc = 1;
    static char name[] = "r9_fuzz";
    static char *argv[] = {name, nullptr};
    static QApplication application(argc, argv);
}
