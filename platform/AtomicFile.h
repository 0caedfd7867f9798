#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

#include <functional>

// A file written under a temporary name beside its target and renamed over the target only once every
// byte is on disk, so a crash, a full disk or a file-size limit never leaves half a file or no file. The
// temporary name is the target's name followed by a marker no person types (IsAtomicWriteTemporary), so
// that the copy a killed write leaves behind can never be taken for a file of the user's. Until Commit()
// succeeds the target is untouched; an uncommitted temporary goes with the object.
class TAtomicFile {
public:
    explicit TAtomicFile(const QString &path);
    ~TAtomicFile();
    TAtomicFile(const TAtomicFile &) = delete;
    TAtomicFile &operator=(const TAtomicFile &) = delete;

    // Creates the temporary file; it takes the permissions of the file it replaces.
    bool Open();
    QIODevice &Device() { return temp_; }
    // Writes out what is buffered, syncs the data once and renames the temporary over the target. False
    // (the old file kept, the temporary removed) when any byte did not reach the disk.
    bool Commit();

private:
    void Discard();
    QString target_;
    QFile temp_;
};

// Replaces the file with the given bytes, or with what `write` puts into the device, through a TAtomicFile.
// False (and the old file untouched, no temporary left behind) when the folder cannot be written or the
// bytes do not fit on the disk.
bool WriteFileAtomically(const QString &path, const QByteArray &bytes);
bool WriteFileAtomically(const QString &path, const std::function<bool(QIODevice &)> &write);

// Whether a file name is one of TAtomicFile's temporary names.
bool IsAtomicWriteTemporary(const QString &fileName);

// A write killed before its rename leaves its temporary file behind: removes every such file from the
// folder, and nothing else.
void RemoveAtomicWriteLeftovers(const QString &folder);
