#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QTemporaryDir>

#include <sys/mount.h>

// A folder on a file system of its own that fills up: a small tmpfs mounted over a fresh folder, which
// Fill() fills to its last byte, so that a write there fails as on a full disk, with ENOSPC. Mounting
// needs root (with the right to mount, which a container may withhold): Valid() is false without it and
// the caller skips with SkipReason(). The file system goes with the object.
class FullFileSystem {
public:
    FullFileSystem() {
        if (!root_.isValid() ||
            ::mount("tmpfs", QFile::encodeName(root_.path()).constData(), "tmpfs", 0, "size=64k,mode=0777") != 0)
            return;
        mounted_ = true;
    }
    ~FullFileSystem() {
        if (mounted_)
            ::umount2(QFile::encodeName(root_.path()).constData(), MNT_DETACH);
    }
    FullFileSystem(const FullFileSystem &) = delete;
    FullFileSystem &operator=(const FullFileSystem &) = delete;

    bool Valid() const { return mounted_; }
    QString Path(const QString &name = QString()) const { return root_.path() + u'/' + name; }
    // A file put there before the disk fills up.
    bool Place(const QString &name, const QByteArray &bytes) const {
        QDir().mkpath(QFileInfo(Path(name)).absolutePath());
        QFile file(Path(name));
        return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.flush();
    }
    // Fills the file system: true once not a byte more fits.
    bool Fill() const {
        QFile filler(Path(QStringLiteral(".filler")));
        if (!filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
            return false;
        const QByteArray block(4096, 'f');
        while (filler.write(block) == block.size()) {
        }
        while (filler.write("f", 1) == 1) {
        }
        QFile probe(Path(QStringLiteral(".probe")));
        return !(probe.open(QIODevice::WriteOnly | QIODevice::Unbuffered) && probe.write("p", 1) == 1);
    }
    static const char *SkipReason() { return "no tmpfs can be mounted here (needs root with the right to mount)"; }

private:
    QTemporaryDir root_;
    bool mounted_ = false;
};
