#pragma once

#include <QUrl>

#include <functional>

// Opens a file or page with the desktop's program for it, as a double click in the file manager would:
// the desktop's launcher, xdg-open, found on the PATH, is started with it. `failed` runs in the main
// thread when it did not open: the launcher cannot be started, crashes or ends with a failure status (no
// browser, no program for the file). While it runs, the launcher is a child of the application named
// "DesktopLauncher". Without a desktop session xdg-open waits for the browser it started: one still
// waiting when the application ends is no failure and is let go to run on with its browser.
void OpenWithDesktop(const QUrl &url, std::function<void()> failed);

// True once a launcher was let go at the application's end: what it opened is still being shown, and
// the files it shows must stay.
bool DesktopLaunchersLeftRunning();

// How a window opens pages: OpenWithDesktop, or a test's stand-in.
using DesktopOpener = std::function<void(const QUrl &url, std::function<void()> failed)>;
