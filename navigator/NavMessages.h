#pragma once

#include <QString>

// The navigator's messages: failures in a task-modal box with the error icon and the caption "Ошибка!",
// plain notes without icon or caption; the beep.
void NavError(const QString &text);
void NavNote(const QString &text);
void NavBeep();
