#pragma once

#include <QDir>
#include <QString>

// The process's working folder moved elsewhere while the object lives, and given back after it.
class WorkingFolder {
public:
    explicit WorkingFolder(const QString &folder) : previous_(QDir::currentPath()) { QDir::setCurrent(folder); }
    ~WorkingFolder() { QDir::setCurrent(previous_); }
    WorkingFolder(const WorkingFolder &) = delete;
    WorkingFolder &operator=(const WorkingFolder &) = delete;

private:
    QString previous_;
};
