#pragma once

#include "platform/AtomicFile.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

// Files that change as one: after Commit() every one of them is in place; after any failure, or when a set
// that was not committed goes, every name holds what it held before. New files (WriteNew) are written in at
// once; the others are written beside their targets under marked temporary names and synced, and Commit
// renames them in only once every one of them is on disk. Each file the commit replaces or removes is kept
// under a second name first (a hard link, or a copy where the file system has no hard links), so that a
// rename failing part-way gives every file changed before it its old self back.
class TFileSet {
public:
    TFileSet();
    // An uncommitted set takes back what it changed (TakeBack).
    ~TFileSet();
    TFileSet(const TFileSet &) = delete;
    TFileSet &operator=(const TFileSet &) = delete;

    // A new file with the bytes, under a name that must be free, written in at once.
    bool WriteNew(const QString &path, const QByteArray &bytes);
    // The bytes that Commit puts under the name: replacing the file there (a link chain followed to its
    // end) or, with Target::New, under a name that must be free then.
    bool Stage(const QString &path, const QByteArray &bytes, TAtomicFile::Target mode = TAtomicFile::Target::Replace);
    // A copy of the source that Commit puts under the name, replacing the file there.
    bool StageCopy(const QString &path, const QString &source);
    // The file (or link) of that name goes at Commit, when there is one.
    void StageRemoval(const QString &path);
    // A file the set cannot be made of: the set fails, naming it. Always false.
    bool Refuse(const QString &path);
    // Puts every staged file in place, in the order staged; false when one cannot be, and then nothing has
    // changed but the new files, which TakeBack (or the set's end) removes.
    bool Commit();
    // The file whose write, keeping or rename failed, and the system's error number for it (0: not known).
    const QString &FailedPath() const { return failed_; }
    int FailedError() const { return failedError_; }
    // Gives every name of an uncommitted set what it held before: the new files go, the replaced and
    // removed ones come back. The names it could not give back (none, normally).
    QStringList TakeBack();

private:
    struct TKeptFile;
    struct TStaged;
    bool Refuse(const QString &path, int error);
    std::vector<QString> written_;
    std::vector<TStaged> staged_;
    QString failed_;
    int failedError_ = 0;
    bool committed_ = false;
};
