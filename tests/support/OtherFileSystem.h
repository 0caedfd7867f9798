#pragma once

#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <memory>

#include <sys/stat.h>

// A fresh folder on another file system than `beside`'s: under /dev/shm where that is a tmpfs on another
// device. Null when the machine has none; the caller skips with SkipReason().
inline std::unique_ptr<QTemporaryDir> FolderOnOtherFileSystem(const QString &beside) {
    struct stat here {};
    struct stat shm {};
    if (::stat(QFile::encodeName(beside).constData(), &here) != 0 || ::stat("/dev/shm", &shm) != 0 ||
        here.st_dev == shm.st_dev)
        return nullptr;
    auto folder = std::make_unique<QTemporaryDir>(QStringLiteral("/dev/shm/r9-test-XXXXXX"));
    return folder->isValid() ? std::move(folder) : nullptr;
}

inline const char *OtherFileSystemSkipReason() {
    return "no second file system: /dev/shm is not a tmpfs on another device than the test folder";
}
