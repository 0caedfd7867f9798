#pragma once

#include "platform/AtomicFile.h"

#include <QByteArray>
#include <QDir>
#include <QFileInfo>
#include <QString>
#include <QStringList>

#include <csignal>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

// Writes the file as the program does, in a child process that a file-size limit kills halfway through the
// write, before the rename: returns the name of the temporary file left in the folder (empty when the
// child was not killed so, or left no file or several).
inline QString LeaveKilledWrite(const QString &path, const QByteArray &bytes = QByteArray(4096, 'x')) {
    const QDir folder = QFileInfo(path).absoluteDir();
    const QStringList before = folder.entryList(QDir::Files | QDir::Hidden);
    const pid_t child = fork();
    if (child == 0) {
        std::signal(SIGXFSZ, SIG_DFL);
        const rlimit limit{rlim_t(bytes.size() / 2), rlim_t(bytes.size() / 2)};
        setrlimit(RLIMIT_FSIZE, &limit);
        WriteFileAtomically(path, bytes);
        _exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    if (!WIFSIGNALED(status) || WTERMSIG(status) != SIGXFSZ)
        return {};
    QStringList added;
    for (const QString &name : folder.entryList(QDir::Files | QDir::Hidden))
        if (!before.contains(name))
            added << name;
    return added.size() == 1 ? added.front() : QString();
}
