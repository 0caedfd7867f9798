#pragma once

// The syncs a bench made so far, as the file-call shim (tests/support/fault_shim.c) logged them when it is
// preloaded: run the bench as
//   LD_PRELOAD=<libr9_fault_shim.so> R9_FAULT_DIRS=<folders> R9_FAULT_LOG=<log> <bench>
// Without the shim the counts are -1.
#include <QByteArray>
#include <QFile>
#include <QList>
#include <QString>

struct TShimSyncs {
    qint64 Waits = 0;  // fsync, fdatasync, syncfs, sync
    qint64 Starts = 0; // write-backs started ahead of a wait (sync_file_range)
};

// The syncs logged so far; only those of the folder `under` and the paths in it, when given (another
// process's, a bench's writer beside the program, left out); with `file`, only the folder's own syncs and
// those of that file of it, its temporaries too (R9.ini's, not a configuration's). The folder's own sync
// counts, however its path is spelt (with a trailing slash or without).
inline TShimSyncs ShimSyncs(const QString &under = {}, const QString &file = {}) {
    const QString name = qEnvironmentVariable("R9_FAULT_LOG");
    QFile log(name);
    if (name.isEmpty() || !log.open(QIODevice::ReadOnly))
        return {-1, -1};
    QByteArray folder = QFile::encodeName(under);
    while (folder.size() > 1 && folder.endsWith('/'))
        folder.chop(1);
    const QByteArray prefix = (folder.endsWith('/') ? folder : folder + '/') + QFile::encodeName(file);
    const auto inFolder = [&](const QByteArray &path) {
        return folder.isEmpty() || path == folder || path.startsWith(prefix);
    };
    TShimSyncs count;
    for (const QByteArray &line : log.readAll().split('\n')) {
        if (!line.startsWith("sync\t"))
            continue;
        const QList<QByteArray> fields = line.split('\t');
        if (!inFolder(fields.value(4)))
            continue;
        if (fields.value(2) == "sync_file_range")
            ++count.Starts;
        else
            ++count.Waits;
    }
    return count;
}
