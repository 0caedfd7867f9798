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

// Whether the one case of a child's run ran to its end without a failure, as the report that gtest writes for
// a program says (its output for a human changes with the display settings of the caller's environment).
inline bool ChildCaseRanAndPassed(const QString &report) {
    QFile file(report);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QJsonObject all = QJsonDocument::fromJson(file.readAll()).object();
    const QJsonArray suites = all.value(QStringLiteral("testsuites")).toArray();
    if (all.value(QStringLiteral("tests")).toInt() != 1 || suites.size() != 1)
        return false;
    const QJsonArray cases = suites.first().toObject().value(QStringLiteral("testsuite")).toArray();
    if (cases.size() != 1)
        return false;
    const QJsonObject one = cases.first().toObject();
    return one.value(QStringLiteral("status")).toString() == QStringLiteral("RUN") &&
           one.value(QStringLiteral("result")).toString() == QStringLiteral("COMPLETED") &&
           !one.contains(QStringLiteral("failures"));
}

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
    const QString report = folder.filePath(QStringLiteral("result.json"));
    const QString filter = QLatin1String(test->test_suite_name()) + '.' + QLatin1String(test->name());
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=") + filter, QStringLiteral("--gtest_output=json:") + report});
    EXPECT_TRUE(child.waitForFinished(15 * 60 * 1000));
    const QByteArray output = child.readAll();
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
    // A child that ran no test (a screen it did not get) would pass without having looked.
    EXPECT_TRUE(ChildCaseRanAndPassed(report)) << output.toStdString();
    return false;
}
