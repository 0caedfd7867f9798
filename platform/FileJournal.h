#pragma once

#include "platform/DiskSync.h"
#include "platform/FileJournalPlay.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <future>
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
// A journal names only plain names of entries of its own folder, and ends in a check of what Begin wrote: a
// start plays back nothing else (see TStartRecovery). A change of several folders (a filing from the work
// folder) keeps its one journal in the program folder, which only this program writes and every start
// recovers: that journal alone names folders, each with the names of its own entries, and so the change is
// committed in one place, with the syncs of one journal.
//
// A journal of one folder is found because, before it is written, its folder is recorded in the program
// folder (one record a folder, written once and kept until a start has played that folder back). While its
// writer runs, a journal holds a lock, and so does its folder's record from before the journal is written:
// a start of another copy of the program leaves both alone.
class TFileJournal {
public:
    // The journal of a change in `folder` (and, as its notes say, in other folders).
    explicit TFileJournal(const QString &folder);
    // Gives up the locks only: a journal that was neither finished nor rolled back stays for the next start.
    // A Begin on a worker is waited for first.
    ~TFileJournal();
    TFileJournal(const TFileJournal &) = delete;
    TFileJournal &operator=(const TFileJournal &) = delete;

    // What the change does, each noted before Begin or, after it, through AddCreated.
    // The name is replaced or removed; its old self, when there is one, is kept under `kept` (its
    // KeptCopyName) meanwhile. `size` and `sum` (JournalChecksum) tell the file put in its place, when known: a
    // start that finds a later writer's bytes appended to it gives them back with the old self, and leaves
    // alone a name that holds anything else.
    void NoteReplaced(const QString &path, const QString &kept, qint64 size = -1, const QByteArray &sum = {});
    // The name held nothing: rolling back removes what stands there, unless it is a file of another size
    // than `size` (the file the change makes, when known: -1 when not), which is a later file of the name, or
    // a page of `leads` (as NoteLength's) still stands.
    void NoteCreated(const QString &path, qint64 size = -1, const QStringList &leads = {});
    // The file's length before the change appends to it; -1 when the change makes it. What it appends there is
    // noted by AddAppended: rolling back takes out those bytes only, and nothing when none are noted.
    // A page the change makes (-1) may lead to others of its folder (`leads`, their paths): a roll-back that
    // leaves one of them standing, a later writer's work in it, leaves this page too.
    void NoteLength(const QString &path, qint64 length, const QStringList &leads = {});
    // The bytes at `offset` before the change overwrites them in place with `written` (as long): rolling back
    // puts them back only where the change's bytes still stand. `lead`, what stands right before them (their
    // entry's anchor onward, at most kJournalLead bytes), finds them where another change's play-back moved them.
    void NoteBytes(const QString &path, qint64 offset, const QByteArray &old, const QByteArray &written,
                   const QByteArray &lead = {});
    // The change is an entry of a protocol, or a protocol filed, in the journal's folder or in `folder`: its label
    // (its time and comment), which a start names where it can take only a part of it out of a page, and its
    // anchor (bytes every part of it in a page holds, and no other writer's), by which a start knows a short part
    // of it for its own; empty for a change whose parts do not all hold one (a protocol filed in place).
    void NoteEntry(const QString &label, const QByteArray &anchor, const QString &folder = QString());
    // A file that goes once the change is committed (the sources of a filing).
    void NoteRemovedWhenFinished(const QString &path);
    // The file `from` is renamed to `path`, a name that held nothing: rolling back renames it back, a
    // committed change has nothing left to do for it.
    void NoteMoved(const QString &path, const QString &from);

    // Writes the journal whole, synced (for a change of one folder, its folder recorded first). False
    // (nothing changed, no journal there) when it cannot be written.
    bool Begin();
    // Begin on a worker thread, for a caller with work of its own to do meanwhile (drawing what it is about
    // to write): nothing else of the journal may be called until Begun() has returned. The journal is written
    // whole under a temporary name, neither synced nor named: the caller notes the files it is to make
    // (AddCreated) and writes them under temporary names of their own, then brings the journal to the disk
    // with them and names it (SyncAndName), then names its files, and syncs the folder that holds them all
    // (Path) before it changes a file the journal takes back. So every note is on disk before the name it
    // notes can be, with no wait of its own.
    void BeginOnWorker();
    // Waits for the worker's Begin, if any, and tells whether the journal is open; errno is Begin's error
    // when it failed.
    bool Begun();
    // After Begin: notes one more file made by a change of one folder, in that folder, before it is made, with
    // the size it will have (as NoteCreated), appended to the journal. A kill never loses the note; a journal
    // begun on a worker brings it to the disk at SyncAndName, one begun here with the commit mark.
    bool AddCreated(const QString &path, qint64 size);
    // Before the change appends to a file whose length was noted (NoteLength), the bytes it appends: their count
    // and checksum, for rolling back to know them again where they stand, also when a later writer (another
    // program filing into a shared folder) appended after them. After Begin (a journal of one folder), appended
    // to the journal, whose bytes reach the disk as AddCreated's do. False when the length was not noted or the
    // journal cannot be written.
    bool AddAppended(const QString &path, const QByteArray &bytes);
    // After Begun, for a journal begun on a worker: the journal's bytes, with the notes added meanwhile, are
    // synced with the files of `sync` (the caller's, written meanwhile under temporary names) in its one wait,
    // and the journal is then renamed in under its name: a start plays it back from then on. False when the
    // sync fails (`sync` names what failed) or the journal cannot be named (FailedFile, errno); the journal
    // stays open for RollBack.
    bool SyncAndName(TDiskSync &sync);
    // Whether Begin succeeded and the journal is neither finished nor rolled back.
    bool Open() const { return open_; }
    // Appends the commit mark and syncs it: from then on a start finishes the change instead of rolling it
    // back.
    bool Commit();
    // After Commit: the kept copies and the files noted to go are removed, then the journal.
    void Finish();
    // Before Commit: every name back as it was, newest note first; of the names replaced and created, only
    // the first `reached` notes were changed (the others are left alone). The journal goes once every name
    // is back; the names that could not be put back are returned, and the journal stays for the next start.
    QStringList RollBack(std::size_t reached = std::size_t(-1));

    // The folder the journal stands in (the first of the change's).
    const QString &Folder() const { return folder_; }
    // After Begin or Commit failed: the file whose write failed, the folder's record or the journal.
    const QString &FailedFile() const { return failed_; }
    // The journal's own file, once Begin wrote it (begun on a worker, the name it is to take).
    QString Path() const;

private:
    bool Start(bool syncName);
    std::size_t PartOf(const QString &path);
    std::size_t PartOfFolder(const QString &folder);
    void Note(const QString &path, TJournalNote note);
    void Close();
    QString folder_;
    QString failed_;
    QString name_; // the journal's name, once Begin chose it
    std::vector<TJournalPart> parts_;
    TJournalSteps steps_;
    TJournalFile file_;
    int record_ = -1; // a journal of one folder: the folder's record, held while the journal stands
    bool open_ = false;
    bool unnamed_ = false;   // begun on a worker and still under its temporary name
    std::future<int> begun_; // BeginOnWorker's Begin: 0, or its error
};

// Records the folder in the program folder, once, so that the next start recovers it (TStartRecovery)
// should a write into it be killed: before a journal or a temporary is written there. False when the record
// cannot be written.
bool RecordFolderForStart(const QString &folder);

// Records the folder and holds its record until the descriptor returned is closed: a start of another copy
// leaves a held record, and its folder, alone. -1 when the record cannot be written, or another copy's start keeps
// it past the wait (EWOULDBLOCK). A step that journals in a folder others write holds the record before the folder's
// lock, as a start that plays the folder back takes them: its wait for the record keeps nobody from the folder.
int HoldFolderRecord(const QString &folder);

// The anchors of the entries that the journals standing in the folder note, as they note them
// (TFileJournal::NoteEntry): a cut entry waiting for a start's play-back, whose bytes that play-back knows by its
// anchor, so that no new entry may take it. A journal that cannot be read or fails its check is never
// played back and names none. 0, or the error number when the folder cannot be listed (one that is not there holds
// no journal).
int WaitingEntryAnchors(const QString &folder, QList<QByteArray> &anchors);

// The largest folder record: a folder's path.
inline constexpr qint64 kLargestFolderRecord = 64 * 1024;

// The name of the folder's record in the program folder, and whether a name is a folder record's.
QString FolderRecordName(const QString &folder);
bool IsFolderRecord(const QString &fileName);
// The record's path in the program folder, which a failure to hold it names.
QString FolderRecordPath(const QString &folder);
