#pragma once

#include <gtest/gtest.h>

#include <QSize>

#include <ostream>
#include <string>

// A screen in a case's description: "1024x768".
inline void PrintTo(const QSize &size, std::ostream *out) {
    *out << size.width() << 'x' << size.height();
}

// The screens the program is made for, the smallest first: a window's texts are checked whole on each, in a
// case of a table of them (with OnScreenOfSize).
inline const QSize ProgramScreens[] = {QSize(1024, 768), QSize(1280, 1024)};

// A case's name for its screen: "1024x768".
inline std::string ScreenCaseName(const ::testing::TestParamInfo<QSize> &info) {
    return std::to_string(info.param.width()) + 'x' + std::to_string(info.param.height());
}

// The picture's name of a window on the screen of the running case: "name_1024x768".
inline QString ScreenShotName(const QString &name, QSize screen) {
    return name + QStringLiteral("_%1x%2").arg(screen.width()).arg(screen.height());
}
