#pragma once

#include "platform/AtomicFile.h"
#include "platform/FileJournal.h"
#include "platform/OwnFile.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <sys/types.h>

#include <map>
#include <memory>
#include <vector>

// Files that change as one, across an error and across a kill or a power cut alike: after Commit() every
// one of them is in place; after any failure, when a set that was not committed goes, or at the start after
// a kill, every name holds what it held before. Every file is written beside its target under a marked
// temporary name; Commit writes the set's journal (TFileJournal) before its first change, keeps
// the old self of each file it replaces or removes under a second name (a hard link, or a copy where the
// file system has no hard links), syncs each file system once, renames the new files in, syncs each folder
// once, and marks the journal committed before the kept copies and the journal go.
class TFileSet {
public:
    TFileSet();
    // An uncommitted set takes back what it changed (TakeBack).
    ~TFileSet();
    TFileSet(const TFileSet &) = delete;
    TFileSet &operator=(const TFileSet &) = delete;

    // A new file with the bytes, under a name that must still be free at Commit.
    bool WriteNew(const QString &path, const QByteArray &bytes);
    // The bytes that Commit puts under the name: replacing the file there (a link chain followed to its
    // end) or, with Target::New, under a name that must be free then. A new file may lead to other pages of its
    // folder (`leads`, a frameset's frames): a start's roll-back leaves it while one of them stands.
    bool Stage(const QString &path, const QByteArray &bytes, TAtomicFile::Target mode = TAtomicFile::Target::Replace,
               const QStringList &leads = {});
    // A copy of the source that Commit puts under the name, replacing the file there (as `mode` says).
    bool StageCopy(const QString &path, const QString &source, TAtomicFile::Target mode = TAtomicFile::Target::Replace);
    // The source under a new name that must still be free at Commit: renamed there where both lie on one file
    // system and its folder may be written (the source written and synced already; a roll-back renames it
    // back), else copied, the source then staying where it is.
    bool StageMove(const QString &path, const QString &source);
    // The file (or link) of that name goes at Commit, when there is one.
    void StageRemoval(const QString &path);
    // At Commit, bytes written in place over as many of the file's own at the offset (`old`, which the
    // journal keeps to put back), so that the file keeps its length and the change needs no room on the disk.
    // A file changed in place is a page of the program's own in a folder others may write: it is opened as
    // OpenOwnFile opens it, and the set refuses a link, a pipe, a folder or a huge file under its name before
    // anything changes. `lead`: what stands right before the bytes, by which a start finds them where another
    // program's cut change, played back first, moved them (TFileJournal::NoteBytes).
    void OverwriteInPlace(const QString &path, qint64 offset, const QByteArray &old, const QByteArray &bytes,
                          const QByteArray &lead = {});
    // At Commit, bytes appended to the file; the journal keeps its length before and what is appended, so that a
    // roll-back takes out those bytes only.
    void AppendInPlace(const QString &path, const QByteArray &bytes);
    // The file goes once the set is committed (the sources of a filing): a start after a kill that followed
    // the commit removes it still.
    void RemoveWhenCommitted(const QString &path);
    // The set files a protocol into `folder`, appending to pages there: its label and anchor, as an entry's
    // (TFileJournal::NoteEntry), by which a start that takes a cut set back knows its bytes there.
    void NoteEntry(const QString &folder, const QString &label, const QByteArray &anchor);
    // A file the set cannot be made of: the set fails, naming it and the system's error number for it (0: not
    // known). Always false.
    bool Refuse(const QString &path, int error = 0);
    // Puts every staged file in place, in the order staged; false when one cannot be, and then TakeBack (or
    // the set's end) gives every name its old self back.
    bool Commit();
    // The file whose write, keeping or rename failed, and the system's error number for it (0: not known).
    const QString &FailedPath() const { return failed_; }
    int FailedError() const { return failedError_; }
    // Gives every name of an uncommitted set what it held before. The names it could not give back (none,
    // normally); their journal stays for the next start.
    QStringList TakeBack();

private:
    struct TFolder {
        dev_t Device = 0;
        bool Writable = false;
    };
    bool Recorded(const QString &folder);
    const TFolder *Folder(const QString &folder);
    struct TStaged;
    struct TInPlace;
    bool OpenInPlace();
    bool WriteInPlace();
    bool Keep(TStaged &file);
    bool SyncFolders();
    bool SyncStaged();
    QStringList recorded_;
    std::map<QString, TFolder> folders_;
    std::vector<TStaged> staged_;
    QStringList removedWhenCommitted_;
    struct TEntry {
        QString Folder;
        QString Label;
        QByteArray Anchor;
    };
    std::vector<TEntry> entries_;
    std::vector<TInPlace> inPlace_;
    std::map<QString, TOwnHandle> inPlaceFiles_; // each file changed in place, open from before the journal
    std::unique_ptr<TFileJournal> journal_;
    std::size_t reached_ = 0; // the staged files changed so far
    QString failed_;
    int failedError_ = 0;
    bool committed_ = false;
};
