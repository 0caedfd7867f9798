#pragma once

#include "settings/window/Form_SetDev.h"
#include "shell/Main.h"
#include "shell/WindowRegistries.h"

#include <QAction>
#include <QString>

// The settings window as the main window's menu item `item` opens it; null without the item or the window.
inline TForm_SetDev *OpenSettingsWindow(TMainForm &form, const QString &item) {
    QAction *action = form.findChild<QAction *>(item);
    if (!action)
        return nullptr;
    action->trigger();
    return qobject_cast<TForm_SetDev *>(Form_SetDev.data());
}
