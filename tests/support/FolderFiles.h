#pragma once

#include "platform/FileFailure.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <map>

namespace folder_files {

// A folder's files by name, as the journal tests lay them and read them back after a start.
using TFiles = std::map<QString, QByteArray>;

// What the start told while the object lives, each file failure as "text name".
class Told {
public:
    Told() {
        SetFileFailureTeller([this](const QString &text, const QString &name, int) { lines << text + u' ' + name; });
    }
    ~Told() { SetFileFailureTeller({}); }
    Told(const Told &) = delete;
    Told &operator=(const Told &) = delete;
    QStringList lines;
};

// The folder's files, hidden ones too; one that cannot be read reads "<unreadable>".
inline TFiles Files(const QString &folder) {
    TFiles files;
    for (const QString &name : QDir(folder).entryList(QDir::Files | QDir::Hidden)) {
        QFile file(QDir(folder).filePath(name));
        files[name] = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
    }
    return files;
}

inline void Write(const QString &path, const QByteArray &bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

// The folder made anew holding exactly `files`.
inline void Lay(const QString &folder, const TFiles &files) {
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    for (const auto &[name, bytes] : files)
        Write(QDir(folder).filePath(name), bytes);
}

} // namespace folder_files
