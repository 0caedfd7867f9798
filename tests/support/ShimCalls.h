#pragma once

#include "support/KillEachCall.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <algorithm>
#include <vector>

// One file call of a child program as the fault shim (support/fault_shim.c) logged it.
struct TShimCall {
    QByteArray Kind;     // open, write, sync, rename, ...
    QByteArray Function; // the function called: fdatasync, sync_file_range, renameat2, ...
    QString Path;
    QString Second; // a rename's new name
    QByteArray Result; // "0", or the error number the call failed with
};

struct TShimRun {
    int ExitCode = -1; // -1: the child did not end by itself
    std::vector<TShimCall> Calls;
};

// Runs the child once under the shim, neither failed nor killed, with `environment` (the test's own by
// default): its calls under the watched folders, in order.
inline TShimRun RunUnderShim(const QString &program, const QStringList &arguments, const QStringList &watched,
                             QProcessEnvironment environment = QProcessEnvironment::systemEnvironment()) {
    const QTemporaryDir logs;
    const QString log = logs.filePath(QStringLiteral("calls"));
    environment.insert(QStringLiteral("LD_PRELOAD"), PreloadFor(program, QStringLiteral(R9_FAULT_SHIM)));
    environment.insert(QStringLiteral("R9_FAULT_DIRS"), watched.join(u':'));
    environment.insert(QStringLiteral("R9_FAULT_LOG"), log);
    QProcess child;
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::ForwardedChannels);
    child.start(program, arguments);
    TShimRun run;
    if (!child.waitForFinished(300000) || child.exitStatus() != QProcess::NormalExit)
        return run;
    run.ExitCode = child.exitCode();
    QFile file(log);
    if (!file.open(QIODevice::ReadOnly))
        return run;
    for (const QByteArray &line : file.readAll().split('\n')) {
        const QList<QByteArray> fields = line.split('\t');
        if (fields.size() >= 5)
            run.Calls.push_back({fields[0], fields[2], QDir::cleanPath(QFile::decodeName(fields[4])),
                                 fields.size() > 5 ? QDir::cleanPath(QFile::decodeName(fields[5])) : QString(),
                                 fields[3]});
    }
    return run;
}

// What the syncs among the calls did: the whole file system synced (syncfs, sync), files whose data was
// synced but that the calls before never wrote (never opened for writing, nor renamed to), and write-backs
// started after a file's wait had begun (each change starts all of its files' first, so that they overlap).
struct TSyncFaults {
    QStringList Whole;
    QStringList NotWritten;
    QStringList StartedLate;
};

inline TSyncFaults SyncFaults(const std::vector<TShimCall> &calls) {
    TSyncFaults faults;
    QStringList written;
    bool waited = false; // a file of a batch of started write-backs waited on
    QStringList started;
    for (const TShimCall &call : calls) {
        if (call.Kind == "open")
            written << call.Path;
        if (call.Kind == "rename")
            written << call.Second;
        if (call.Kind != "sync")
            continue;
        if (call.Function == "syncfs" || call.Function == "sync")
            faults.Whole << call.Function + ' ' + call.Path;
        const bool file = call.Function == "fdatasync" || call.Function == "sync_file_range";
        if (file && !written.contains(call.Path))
            faults.NotWritten << call.Function + ' ' + call.Path;
        if (call.Function == "sync_file_range") {
            if (waited)
                faults.StartedLate << call.Path;
            started << call.Path;
        } else if (call.Function == "fdatasync" && started.contains(call.Path)) {
            started.removeOne(call.Path);
            waited = !started.isEmpty();
        }
    }
    return faults;
}
