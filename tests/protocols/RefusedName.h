#pragma once

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>

#include <gtest/gtest.h>

// A name the program refuses while the object lives: a link to the file's own bytes (to nothing where no file
// stands), which the program never reads or writes through. The file is put back at the end.
class RefusedName {
public:
    explicit RefusedName(const QString &path) : path_(path) {
        QDir().mkpath(QFileInfo(path_).absolutePath());
        QFile::rename(path_, Kept());
        EXPECT_TRUE(QFile::link(Kept(), path_)) << path_.toStdString();
    }
    ~RefusedName() {
        QFile::remove(path_);
        QFile::rename(Kept(), path_);
    }
    RefusedName(const RefusedName &) = delete;
    RefusedName &operator=(const RefusedName &) = delete;

private:
    QString Kept() const { return path_ + QStringLiteral(".kept"); }
    QString path_;
};
