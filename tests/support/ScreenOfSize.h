#pragma once

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QScreen>
#include <QSize>
#include <QTemporaryDir>

// True when this process runs on a screen of `size`; otherwise the running test runs again in a child
// process on an offscreen screen of that size, its result is this test's, and the caller returns at once.
// The tests' own screen is smaller than the screens the program is made for: a window larger than its
// screen is cut to it.
inline bool OnScreenOfSize(QSize size) {
    if (QGuiApplication::primaryScreen()->geometry().size() == size)
        return true;
    // A child without the screen it was given says so instead of starting another.
    if (qEnvironmentVariableIsSet("R9_SCREEN_CHILD")) {
        ADD_FAILURE() << "the offscreen platform did not take the screen " << size.width() << 'x' << size.height();
        return false;
    }
    QTemporaryDir folder;
    const QString config = folder.filePath(QStringLiteral("screen.json"));
    QJsonObject one{{"name", "test"},           {"x", 0},          {"y", 0}, {"width", size.width()},
                    {"height", size.height()}, {"logicalDpi", 96}};
    QFile file(config);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QJsonDocument(QJsonObject{{"screens", QJsonArray{one}}}).toJson());
    file.close();
    const ::testing::TestInfo *test = ::testing::UnitTest::GetInstance()->current_test_info();
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen:configfile=") + config);
    environment.insert(QStringLiteral("R9_SCREEN_CHILD"), QStringLiteral("1"));
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    // The folder an earlier test left as the current one may be gone.
    child.setWorkingDirectory(folder.path());
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=") + QLatin1String(test->test_suite_name()) + '.' +
                 QLatin1String(test->name())});
    EXPECT_TRUE(child.waitForFinished(15 * 60 * 1000));
    const QByteArray output = child.readAll();
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
    // A child that ran no test (a screen it did not get) would pass without having looked.
    EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.toStdString();
    return false;
}
