#pragma once

#include <QByteArray>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>
#include <map>
#include <mutex>

// Runs a child program that makes one write of several files, killed (SIGKILL, as a power cut stops the
// program) before its first file call under the watched folders, then before its second, and so on until a
// run completes unkilled. The fault shim (support/fault_shim.c) numbers the calls and kills the child.
// `prepare` lays out the folders before each run; `check` looks at them after it, told whether the run was
// killed. Returns the killed calls as the shim logged them, in order ("rename\t3\trename\t0\t<path>...").
struct TKilledCalls {
    QStringList Calls;
    bool Completed = false;
};

// The address sanitizer's runtime the child is linked with, which must come first in LD_PRELOAD. ldd is asked
// once per program: its run loads the whole sanitized program, a fifth of the time of a test that starts its
// child hundreds of times.
inline QString PreloadFor(const QString &program, const QString &shim) {
    static std::mutex guard;
    static std::map<QString, QStringList> runtimes;
    const std::lock_guard lock(guard);
    auto known = runtimes.find(program);
    if (known == runtimes.end()) {
        QProcess ldd;
        ldd.start(QStringLiteral("ldd"), {program});
        const bool listed = ldd.waitForFinished(60000) && ldd.exitStatus() == QProcess::NormalExit && ldd.exitCode() == 0;
        const QString linked = QString::fromLocal8Bit(ldd.readAllStandardOutput());
        const QRegularExpression runtime(QStringLiteral(R"(^\s*libasan\S* => (\S+))"),
                                         QRegularExpression::MultilineOption);
        QStringList preload;
        for (auto match = runtime.globalMatch(linked); match.hasNext();)
            preload << match.next().captured(1);
        // A listing that failed is asked again next time rather than kept.
        if (!listed)
            return (preload << shim).join(u' ');
        known = runtimes.emplace(program, preload).first;
    }
    return (QStringList(known->second) << shim).join(u' ');
}

inline TKilledCalls KillAtEachCall(const QString &program, const QStringList &arguments, const QStringList &watched,
                                   const std::function<void()> &prepare,
                                   const std::function<void(bool killed, const QString &call)> &check,
                                   int limit = 2000) {
    TKilledCalls result;
    const QTemporaryDir logs;
    const QString preload = PreloadFor(program, QStringLiteral(R9_FAULT_SHIM));
    for (int call = 1; call <= limit && !result.Completed; ++call) {
        prepare();
        const QString log = logs.filePath(QString::number(call));
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("LD_PRELOAD"), preload);
        environment.insert(QStringLiteral("R9_FAULT_DIRS"), watched.join(u':'));
        environment.insert(QStringLiteral("R9_FAULT_ACTION"), QStringLiteral("kill"));
        environment.insert(QStringLiteral("R9_FAULT_KIND"), QStringLiteral("any"));
        environment.insert(QStringLiteral("R9_FAULT_WHEN"), QString::number(call));
        environment.insert(QStringLiteral("R9_FAULT_LOG"), log);
        QProcess child;
        child.setProcessEnvironment(environment);
        child.setProcessChannelMode(QProcess::ForwardedChannels);
        child.start(program, arguments);
        child.waitForFinished(120000);
        const bool killed = child.exitStatus() == QProcess::CrashExit;
        QString killedCall;
        if (killed) {
            QFile file(log);
            file.open(QIODevice::ReadOnly);
            const QList<QByteArray> lines = file.readAll().trimmed().split('\n');
            killedCall = QString::fromLocal8Bit(lines.back());
            result.Calls << killedCall;
        } else {
            result.Completed = child.exitCode() == 0;
            if (!result.Completed)
                break;
        }
        check(killed, killedCall);
    }
    return result;
}
