#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <vector>

// A rollback journal for a change of several files that must stand whole or not at all across a kill or a
// power cut, not only across an error. Before the first change the journal is written whole and synced into
// the folder of the change, saying how to put every touched name back: a name replaced or removed and the
// name its old self is kept under, a name made new, a page's length before an append, the bytes a field held
// before it was overwritten in place. The change is made and synced, the commit mark is appended and synced,
// and then Finish removes the kept copies and the journal. A start plays back every journal left: without
// its commit mark the change is rolled back, newest note first; with it, it is finished. Playing back twice
// gives what playing back once gave, so a kill during the start's play-back is played back again.
//
// The journal is found because, before it is written, its folder is recorded in the program folder (one
// pointer a folder, written once and kept until a start has played that folder back). While its writer
// runs, a journal holds a lock, and a start of another copy of the program leaves it alone.
class TFileJournal {
public:
    // The journal of a change in `folder`.
    explicit TFileJournal(const QString &folder);
    // Gives up the lock only: a journal that was neither finished nor rolled back stays for the next start.
    ~TFileJournal();
    TFileJournal(const TFileJournal &) = delete;
    TFileJournal &operator=(const TFileJournal &) = delete;

    // What the change does, each noted before Begin or, after it, through Add.
    // The name is replaced or removed; its old self, when there is one, is kept under `kept` meanwhile.
    void NoteReplaced(const QString &path, const QString &kept);
    // The name held nothing: rolling back removes what stands there.
    void NoteCreated(const QString &path);
    // The file's length before the change appends to it; -1 when the change makes it.
    void NoteLength(const QString &path, qint64 length);
    // The bytes at `offset` before the change overwrites them in place.
    void NoteBytes(const QString &path, qint64 offset, const QByteArray &old);
    // A file that goes once the change is committed (the sources of a filing).
    void NoteRemovedWhenFinished(const QString &path);
    // The file `from` is renamed to `path`, a name that held nothing: rolling back renames it back, a
    // committed change has nothing left to do for it.
    void NoteMoved(const QString &path, const QString &from);

    // Records the folder in the program folder and writes the journal whole, synced. False (nothing
    // changed, no journal there) when either cannot be written.
    bool Begin();
    // After Begin: notes one more file made by the change before it is made, appended to the journal. The note
    // reaches the disk with the change's own sync (a kill never loses it; a power cut before that sync may
    // leave the file behind, named by no page).
    bool AddCreated(const QString &path);
    // Whether Begin succeeded and the journal is neither finished nor rolled back.
    bool Open() const { return handle_ >= 0; }
    // Appends the commit mark and syncs it: from then on a start finishes the change instead of rolling it
    // back.
    bool Commit();
    // After Commit: the kept copies and the files noted to go are removed, then the journal.
    void Finish();
    // Before Commit: every name back as it was, newest note first; of the names replaced and created, only
    // the first `reached` notes were changed (the others are left alone). The journal goes once every name
    // is back; the names that could not be put back are returned, and their journal stays for the next
    // start.
    QStringList RollBack(std::size_t reached = std::size_t(-1));

    // The folder the journal stands in.
    const QString &Folder() const { return folder_; }
    // The journal's own file, once Begin wrote it: a change that syncs its files itself syncs the notes added.
    const QString &Path() const { return path_; }

    struct TNote;

private:
    QString folder_;
    QString path_;
    std::vector<TNote> notes_;
    int handle_ = -1; // the journal, open and locked from Begin to its end
    void Close();
};

struct TFileJournal::TNote {
    enum class Kind { Replaced, Created, Length, Bytes, RemovedWhenFinished, Moved };
    Kind What = Kind::Created;
    QString Path;
    QString Kept;      // Replaced: the old self's name; Moved: the name moved from
    qint64 Number = 0; // Length: the length; Bytes: the offset
    QByteArray Bytes;  // Bytes
};

// A name for a file's old self kept while a change may need it back: the file's name, a marker of its own
// (never a write temporary's: the start's clean-up of those never takes it) and eight random digits.
QString KeptCopyName(const QString &path);
bool IsKeptCopy(const QString &fileName);
// Whether a file name is a journal's.
bool IsFileJournal(const QString &fileName);

// Records the folder in the program folder, once, so that the next start recovers it (RecoverRecordedFolders)
// should a write into it be killed: before a journal or a temporary is written there. False when the record
// cannot be written.
bool RecordFolderForStart(const QString &folder);

// Plays back every journal of the folder that no running program holds (see TFileJournal). True when
// every one could be played back whole.
bool PlayBackFileJournals(const QString &folder);

// What a start does to a folder before anything reads it: every journal played back, then the temporaries
// of killed writes removed.
void RecoverFolder(const QString &folder);

// Recovers every folder the program folder records a journal for, and forgets each folder played back
// whole. The first thing a start does with files.
void RecoverRecordedFolders();
