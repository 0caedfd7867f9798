#include "platform/FileJournalPlay.h"

#include "platform/AtomicFile.h"
#include "platform/FileFailure.h"
#include "platform/MarkedFile.h"
#include "platform/OwnFile.h"

#include <algorithm>
#include <cerrno>
#include <limits>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using Kind = TJournalNote::Kind;

// A page's length or an overwritten field is put back only in a regular file: the size of the largest
// page a protocol may reach.
constexpr qint64 kLargestFile = qint64(1) << 40;

QString PathOf(const QString &folder, const QString &name) {
    return folder + (folder.endsWith(u'/') ? QString() : QStringLiteral("/")) + name;
}

bool Unlinked(int folder, const QString &name) {
    return ::unlinkat(folder, EncodedName(name).constData(), 0) == 0 || errno == ENOENT;
}

bool Stat(int folder, const QString &name, struct stat &status) {
    return ::fstatat(folder, EncodedName(name).constData(), &status, AT_SYMLINK_NOFOLLOW) == 0;
}

bool SameFile(const struct stat &a, const struct stat &b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// What stands under a note's kept-copy name. Only a regular file is the copy the change kept, and, found by a
// start, only one of the program's user, looked at through its opened descriptor: anything else there (another
// user's file in a shared folder, a link, a pipe) was put there by someone else, once the copy had gone back or
// before it was made. A change that kept its copies itself may have kept a hard link to another user's page.
enum class TKept { Ours, Gone, NotOurs, Unknown };

TKept KeptCopy(int folder, const QString &name, bool keptHere, struct stat &kept) {
    const int handle = OpenMarkedFile(folder, name, O_PATH, std::numeric_limits<qint64>::max());
    if (handle < 0)
        // A name longer than the folder takes holds nothing: the copy under it was never made.
        return errno == ENOENT || errno == ENAMETOOLONG ? TKept::Gone
               : errno == ENOTSUP                      ? TKept::NotOurs
                                                       : TKept::Unknown;
    const bool ours = (keptHere || IsOwnFile(handle)) && ::fstat(handle, &kept) == 0;
    ::close(handle);
    return ours ? TKept::Ours : TKept::NotOurs;
}

// The note's kept copy, when it is ours; a name that holds none of ours is told and counts as gone.
bool OurKeptCopy(int folder, const TJournalNote &note, bool keptHere, struct stat &kept, bool &leftAlone, bool &done) {
    const TKept found = note.Other.isEmpty() ? TKept::Gone : KeptCopy(folder, note.Other, keptHere, kept);
    leftAlone = found == TKept::NotOurs;
    done = found != TKept::Unknown;
    return found == TKept::Ours;
}

// A file's bytes, read within the folder as the program's own file; false (errno) when they cannot be.
bool ReadOwnAt(int folder, const QString &name, QByteArray &bytes) {
    const int handle = OpenMarkedFile(folder, name, O_RDONLY, kLargestOwnFile);
    if (handle < 0)
        return false;
    const bool read = ReadMarkedFile(handle, bytes, kLargestOwnFile);
    const int error = errno;
    ::close(handle);
    errno = error;
    return read;
}

// What a name the change replaced whole holds, as a start finds it (`now`, its bytes): the file the change put
// there (its size and checksum noted), or nothing; that file with a later writer's bytes appended (another program
// filing into a shared folder appends to the pages a filing replaces); or anything else.
enum class TPlaced { Placed, Grown, Other };

TPlaced PlacedNow(int folder, const TJournalNote &note, QByteArray &now) {
    if (!ReadOwnAt(folder, note.Name, now))
        return errno == ENOENT ? TPlaced::Placed : TPlaced::Other;
    if (now.size() < note.Number || !HasJournalChecksum(now.left(note.Number), note.Sum))
        return TPlaced::Other;
    return now.size() == note.Number ? TPlaced::Placed : TPlaced::Grown;
}

// A name a later writer appended to after the change replaced it: the old self gets those bytes after it, written
// as the program writes its own pages (replaced whole), so that what the change put there goes and the later
// writer's work stays. Where that cannot be (a page the program may not replace), or the name holds neither the
// change's file nor the old self, the page stays as it is, told (`untaken`). The kept copy goes either way.
bool GiveBackLater(int folder, const QString &path, const TJournalNote &note, TPlaced placed, const QByteArray &now,
                   bool &untaken) {
    QByteArray old;
    if (!ReadOwnAt(folder, note.Other, old))
        return false;
    int error = 0;
    if (placed == TPlaced::Other)
        untaken = now != old;
    else if (!WriteFileAtomically(path, old + now.mid(note.Number), &error, TAtomicFile::TNames::Durable,
                                  TAtomicFile::Target::Own))
        untaken = error == ENOTSUP || error == EPERM || error == EACCES || error == EROFS || error == EFBIG;
    if (error != 0 && !untaken) {
        errno = error;
        return false;
    }
    return Unlinked(folder, note.Other);
}

bool UndoReplaced(int folder, const QString &path, const TJournalNote &note, bool reached, bool keptHere,
                  bool &leftAlone, bool &untaken) {
    struct stat kept {};
    bool done = true;
    if (!OurKeptCopy(folder, note, keptHere, kept, leftAlone, done))
        return done; // never kept, back already, or what stands there is not ours to put back
    // A name that holds its old self still (the change had not reached it) only loses the second name: a
    // rename between two links of one file does nothing.
    struct stat now {};
    if (!reached || (Stat(folder, note.Name, now) && SameFile(now, kept)))
        return Unlinked(folder, note.Other);
    // A start plays back under the folder's lock, but a later writer may have had it since the kill: the old self
    // goes back over only the change's own file. A journal of an older program does not know that file, nor does
    // the change take itself back (keptHere) from under its lock.
    QByteArray bytes;
    const TPlaced placed = keptHere || note.Number < 0 ? TPlaced::Placed : PlacedNow(folder, note, bytes);
    if (placed != TPlaced::Placed)
        return GiveBackLater(folder, path, note, placed, bytes, untaken);
    return RenameAt(folder, note.Other, folder, note.Name, true) == 0;
}

// Whether a name holds another user's file (a shared folder): whatever it is, it is a later file of the name than
// the one the change made or moved there, which was this user's, and it stays as it stands.
bool OtherUsers(const struct stat &status) {
    return status.st_uid != ::geteuid();
}

// Whether the page the change made leads to pages that a start's play-back leaves standing though the change made
// them too: a later writer's work stands in them, and relies on this page. Played back newest note first, the pages
// it leads to (noted after it) are back already as the play-back leaves them. A later writer's whole work stands in
// every one of them (an entry writes the list and the contents page alike): where one of them is gone, or left
// empty, what stands in the others is a cut change's, which its own play-back takes out, and the page goes as the
// change's own pages do. A page the change did not make (one that stood before, one it refused) says nothing of a
// later writer; nor does anything a change taking itself back (`own`), its lock held throughout, leaves.
bool LeadStands(const TJournalPart &part, const TJournalNote &note, bool own) {
    const auto made = [&](const QString &page) {
        return std::any_of(part.Notes.begin(), part.Notes.end(), [&](const TJournalNote &other) {
            return other.Name == page &&
                   (other.What == Kind::Created || (other.What == Kind::Length && other.Number < 0));
        });
    };
    const auto standing = [&](const QString &page) {
        struct stat status {};
        if (!Stat(part.FolderHandle, page, status))
            return errno != ENOENT;
        return !S_ISREG(status.st_mode) || status.st_size > 0;
    };
    QStringList leads = note.Leads;
    leads.removeIf([&](const QString &page) { return !made(page); });
    return !own && !leads.isEmpty() && std::all_of(leads.begin(), leads.end(), standing);
}

// A file the change made goes; one of another size standing there is a later file of that name, and stays, as
// does one that leads to a page that stands.
bool UndoCreated(const TJournalPart &part, const TJournalNote &note, bool reached, bool own) {
    const int folder = part.FolderHandle;
    struct stat now {};
    if (!reached || !Stat(folder, note.Name, now))
        return !reached || errno == ENOENT;
    if (OtherUsers(now) || (note.Number >= 0 && S_ISREG(now.st_mode) && now.st_size != note.Number) ||
        LeadStands(part, note, own))
        return true;
    return Unlinked(folder, note.Name);
}

// A field overwritten in place as the page holds it now: its old bytes (back already, or never written over), the
// change's own (its checksum), others a later writer put there (or a field the page's end cuts short), or nothing of
// it where its lead stands nowhere or, for a field without one, the page ends before it. A page that holds the old
// bytes is not opened for writing, which a page the program may not write (another user's, a write-protected one)
// would refuse. In the order a lead that stands twice prefers them.
enum class TField { Changed, Back, Others, Gone };

struct TFieldAt {
    TField State = TField::Gone;
    qint64 Offset = -1;
};

TField FieldState(const QByteArray &now, const TJournalNote &note) {
    if (now.size() < note.Bytes.size())
        return TField::Others;
    if (now == note.Bytes)
        return TField::Back;
    // A journal of an older program does not know what the change wrote there.
    return note.Sum.isEmpty() || HasJournalChecksum(now, note.Sum) ? TField::Changed : TField::Others;
}

// Where the field stands, found by what it is: right after its lead, at its offset or earlier, where the play-back
// of another cut change of the page took bytes out from before it (two changes of one folder cut, their journals
// played in either order). A lead standing more than once (a page the program did not write so) gives the field
// that holds the change's bytes, else the old ones. False (errno) when the page cannot be read.
bool FieldNow(int folder, const TJournalNote &note, TFieldAt &field) {
    field = {};
    const int handle = OpenMarkedFile(folder, note.Name, O_RDONLY, kLargestFile);
    if (handle < 0)
        return errno == ENOENT;
    const qint64 lead = note.Lead.size();
    const qint64 from = note.Number - lead;
    QByteArray there(lead + note.Bytes.size(), Qt::Uninitialized);
    const ssize_t count = from >= 0 ? ::pread(handle, there.data(), std::size_t(there.size()), from) : 0;
    there.truncate(std::max<qsizetype>(count, 0));
    QByteArray page;
    bool read = count >= 0;
    if (read && count > lead && there.startsWith(note.Lead)) {
        field = {FieldState(there.mid(lead), note), note.Number};
    } else if (read && lead > 0) {
        read = ::lseek(handle, 0, SEEK_SET) == 0 && ReadMarkedFile(handle, page, kLargestOwnFile);
        for (qsizetype at = read ? page.indexOf(note.Lead) : -1; at >= 0; at = page.indexOf(note.Lead, at + 1)) {
            const TField state = FieldState(page.mid(at + lead, note.Bytes.size()), note);
            if (field.State == TField::Gone || state < field.State)
                field = {state, at + lead};
        }
    }
    const int error = errno;
    ::close(handle);
    errno = error;
    return read;
}

// The old bytes written over the field where it stands, never past the page's end.
bool PutFieldBack(int folder, const TJournalNote &note, qint64 at, bool &untaken) {
    const int handle = OpenMarkedFile(folder, note.Name, O_WRONLY, kLargestFile);
    if (handle < 0)
        return errno == ENOENT;
    struct stat status {};
    bool put = ::fstat(handle, &status) == 0;
    untaken = put && at + note.Bytes.size() > status.st_size;
    put = put && (untaken || ::pwrite(handle, note.Bytes.constData(), std::size_t(note.Bytes.size()), at) ==
                                 ssize_t(note.Bytes.size()));
    const int error = errno;
    ::close(handle);
    errno = error;
    return put;
}

// A field overwritten in place gets its old bytes back where it holds the change's; where a later writer put bytes
// of its own there (another program filing into a shared folder), they stay, and the page is told. A change that
// takes itself back (`own`), still holding its folder's lock, puts the old bytes over whatever its field holds (a
// write the disk cut short).
bool UndoBytes(int folder, const TJournalNote &note, bool own, bool &untaken) {
    TFieldAt field;
    if (!FieldNow(folder, note, field))
        return false;
    if (own && field.State == TField::Others)
        field.State = TField::Changed;
    untaken = field.State == TField::Others;
    return field.State != TField::Changed || PutFieldBack(folder, note, field.Offset, untaken);
}

// A page cut back to a length.
bool CutBack(int folder, const TJournalNote &note, qint64 length) {
    const int handle = OpenMarkedFile(folder, note.Name, O_WRONLY, kLargestFile);
    if (handle < 0)
        return errno == ENOENT;
    const bool cut = ::ftruncate(handle, length) == 0;
    const int error = errno;
    ::close(handle);
    errno = error;
    return cut;
}

// The shortest beginning of an append taken for the change's own with a later writer's bytes after it, unless it
// holds the entry's own anchor: every page's entry names its own anchor within it.
constexpr qint64 kShortestBeginning = 256;

// What of the bytes a change appended a page holds: `Length` of them (all, or a beginning its write was cut after:
// a kill or a power cut stops an append where a page of the file's cache ends) at `Offset`; or none, and then
// whether a part of them may stand all the same (`Doubtful`), which the start tells.
struct TOwnBytes {
    qint64 Offset = -1;
    qint64 Length = 0;
    bool Doubtful = false;
};

// Whether the bytes at `offset` of a page of `size` bytes (`bytes`: as many as it holds there, up to the count) are
// the change's, whole or a beginning. A beginning too short to be told from a later writer's bytes that happen to
// be the same stays, doubtful: one holding the entry's anchor, or ending the page, is the change's at any length.
TOwnBytes OwnBytesAt(const QByteArray &bytes, const TJournalNote &note, const QByteArray &anchor, qint64 offset,
                     qint64 size) {
    TOwnBytes own;
    if (bytes.size() == note.Count && HasJournalChecksum(bytes, note.Sum))
        return {offset, note.Count, false};
    for (const qint64 length : BeginningsWithSums(bytes, note.Beginnings)) {
        if (offset + length == size || length >= kShortestBeginning ||
            (!anchor.isEmpty() && bytes.left(length).contains(anchor)))
            own = {offset, length, false};
        else
            own.Doubtful = true;
    }
    return own;
}

// Whether bytes that are not the change's may still hold a part of it: the entry's anchor stands in the page; for
// a change that names none, the bytes at the offset agree with the change's first ones for as far as the shortest
// part a cut leaves reaches.
bool MayHoldPart(const QByteArray &page, const TJournalNote &note, const QByteArray &anchor, qint64 offset) {
    if (!anchor.isEmpty())
        return page.contains(anchor);
    if (note.Head.isEmpty() || offset >= page.size())
        return offset < page.size();
    const qint64 shortest = note.Beginnings.empty() ? note.Count : note.Beginnings.front().first;
    const qsizetype compared = qsizetype(std::min<qint64>({shortest, note.Head.size(), page.size() - offset}));
    return page.mid(offset, compared) == note.Head.left(compared);
}

// Where in a page the change's own protocol stands, as a field it filled there gives it: right after that field's
// lead, which holds the protocol's anchor. -1 where it filled none there, or its lead stands nowhere.
qsizetype OwnProtocolAt(const TJournalPart &part, const TJournalNote &note, const QByteArray &page) {
    for (const TJournalNote &field : part.Notes) {
        if (field.What != Kind::Bytes || field.Name != note.Name || field.Lead.isEmpty())
            continue;
        const qsizetype at = page.indexOf(field.Lead);
        if (at >= 0)
            return at + field.Lead.size();
    }
    return -1;
}

// Where the change's appended bytes stand in a page: at the offset they were written at, or earlier, where the
// play-back of another cut change took its bytes out from before them (two changes of one folder cut, their
// journals played in either order). There they are found by what they are: for an entry, at each place their head
// stands, from the offset back, their checksum is compared, and they hold the entry's anchor, which no other
// writer's bytes do. Bytes without it (a filing's closing lines) may stand the same in an earlier protocol of the
// page: they are looked for, whole, only at the first place after the field the same filing filled in the page.
TOwnBytes OwnBytesStanding(int handle, const TJournalPart &part, const TJournalNote &note, qint64 offset, qint64 size) {
    const QByteArray &anchor = part.Anchor;
    if (note.Count > kLargestOwnFile)
        return {};
    const qint64 there = std::min(std::max<qint64>(size - offset, 0), note.Count);
    QByteArray bytes(there, Qt::Uninitialized);
    if (::pread(handle, bytes.data(), std::size_t(there), offset) != ssize_t(there))
        return {};
    TOwnBytes own = there > 0 ? OwnBytesAt(bytes, note, anchor, offset, size) : TOwnBytes{};
    if (own.Length > 0)
        return own;
    QByteArray page;
    if (::lseek(handle, 0, SEEK_SET) != 0 || !ReadMarkedFile(handle, page, kLargestOwnFile)) {
        own.Doubtful = own.Doubtful || there > 0;
        return own;
    }
    const QByteArray head = note.Head.left(
        qsizetype(note.Beginnings.empty() ? note.Count : std::min(note.Beginnings.front().first, note.Count)));
    const qsizetype last = qsizetype(std::min<qint64>(offset, page.size())) - 1;
    if (!head.isEmpty() && !anchor.isEmpty() && last >= 0) {
        for (qsizetype at = page.lastIndexOf(head, last); at >= 0; at = at > 0 ? page.lastIndexOf(head, at - 1) : -1) {
            const TOwnBytes found = OwnBytesAt(page.mid(at, note.Count), note, anchor, at, page.size());
            if (found.Length > 0 && page.mid(at, found.Length).contains(anchor))
                return found;
            own.Doubtful = own.Doubtful || found.Doubtful;
        }
    }
    const qsizetype protocol = head.isEmpty() ? -1 : OwnProtocolAt(part, note, page);
    const qsizetype moved = protocol >= 0 ? page.indexOf(head, protocol) : -1;
    if (moved >= 0 && moved < offset) {
        const QByteArray bytes = page.mid(moved, note.Count);
        if (bytes.size() == note.Count && HasJournalChecksum(bytes, note.Sum))
            return {moved, note.Count, false};
    }
    own.Doubtful = own.Doubtful || MayHoldPart(page, note, anchor, offset);
    return own;
}

// Takes the change's bytes out of a page a later writer appended to after them: the page is written anew
// without them, as the program writes its own pages (replaced whole, never cut in place under another's
// bytes). One the program may not replace (another user's, a write-protected one) stays, told.
bool CutOut(int folder, const QString &path, const TJournalNote &note, qint64 offset, qint64 count, bool &untaken) {
    const int handle = OpenMarkedFile(folder, note.Name, O_RDONLY, kLargestOwnFile);
    QByteArray page;
    const bool read = handle >= 0 && ReadMarkedFile(handle, page, kLargestOwnFile);
    const int readError = errno;
    if (handle >= 0)
        ::close(handle);
    if (!read) {
        untaken = readError == EFBIG || readError == ENOTSUP;
        return untaken || readError == ENOENT;
    }
    int error = 0;
    if (WriteFileAtomically(path, page.left(offset) + page.mid(offset + count), &error, TAtomicFile::TNames::Durable,
                            TAtomicFile::Target::Own))
        return true;
    untaken = error == ENOTSUP || error == EPERM || error == EACCES || error == EROFS;
    errno = error;
    return untaken;
}

// A page appended to: the bytes the change appended are taken out, and only they, where they stand now
// (OwnBytesStanding). Where they end the page, it is cut back to where they begin (a page the change made goes);
// where a later writer appended after them, they are taken out from between; where they stand nowhere (another
// program's bytes there, the change's write never having reached the page, or a play-back having taken them out
// already) the page stays as it is, told only where a part of them may be left. A journal of an older program
// knows only the length before: the page is cut back to it, as that program did (UndoInPlace).
bool UndoAppended(const TJournalPart &part, const QString &path, const TJournalNote &note, bool &untaken) {
    const int folder = part.FolderHandle;
    const int handle = OpenMarkedFile(folder, note.Name, O_RDONLY, kLargestFile);
    if (handle < 0)
        return errno == ENOENT;
    struct stat status {};
    const bool looked = ::fstat(handle, &status) == 0;
    const qint64 size = status.st_size;
    const qint64 offset = std::max<qint64>(note.Number, 0);
    const TOwnBytes own = looked && size > 0 ? OwnBytesStanding(handle, part, note, offset, size) : TOwnBytes{};
    ::close(handle);
    if (!looked)
        return false;
    // A page another user made in its place is that user's.
    if (note.Number < 0 && OtherUsers(status))
        return true;
    if (own.Length == 0) {
        untaken = own.Doubtful;
        // The page the change made and its write never reached stays empty: it goes.
        return size > offset || note.Number >= 0 || Unlinked(folder, note.Name);
    }
    if (own.Offset + own.Length < size)
        return CutOut(folder, path, note, own.Offset, own.Length, untaken);
    // A page the change's bytes begin goes with them, as a page it made does: what stood before them was another cut
    // change's, whose play-back took it out, and a page of nobody's bytes leads nowhere.
    if (note.Number < 0 || (own.Offset == 0 && !OtherUsers(status)))
        return Unlinked(folder, note.Name);
    return CutBack(folder, note, own.Offset);
}

// Whether a page changed in place (a journal of an older program) holds its old length already: a change
// refused before it wrote, or put back already. Such a page is not opened for writing.
bool LengthBack(int folder, const TJournalNote &note) {
    const int handle = OpenMarkedFile(folder, note.Name, O_RDONLY, kLargestFile);
    if (handle < 0)
        return false;
    struct stat status {};
    const bool back = ::fstat(handle, &status) == 0 && status.st_size <= note.Number;
    ::close(handle);
    return back;
}

// `own`: the change takes itself back, still holding its folder's lock, so that whatever follows the page's length
// before, or stands in the field, is its own (a write the disk cut short anywhere, a file-size limit among them).
bool UndoInPlace(const TJournalPart &part, const QString &path, const TJournalNote &note, bool own, bool &untaken) {
    const int folder = part.FolderHandle;
    if (note.What == Kind::Bytes)
        return UndoBytes(folder, note, own, untaken);
    // What the change appended nothing to it left as it was; a page it made that leads to one a later writer's
    // work keeps standing (a frameset another program found and entered its protocol under) stays for that work.
    if (note.Count == 0 || LeadStands(part, note, own))
        return true;
    if (note.Count > 0 && !own)
        return UndoAppended(part, path, note, untaken);
    if (note.Number < 0) {
        struct stat now {};
        if (!Stat(folder, note.Name, now))
            return errno == ENOENT;
        return OtherUsers(now) || Unlinked(folder, note.Name);
    }
    return LengthBack(folder, note) || CutBack(folder, note, note.Number);
}

// The move was made when its source is gone and its new name stands; back without replacing, so that a
// second play-back, or a file that came to stand at the source meanwhile, is never overwritten. Where a
// power cut left both names to the one file (a file system whose rename is no single step), the source
// keeps it and the new name goes. A FAT-like file system gives each of the two names an inode number of its
// own, both sharing the file's clusters: removing either would free the clusters of both, so both stay until
// the drive's check parts them (README).
bool UndoMoved(int folder, int sourceFolder, const TJournalNote &note) {
    struct stat source {};
    struct stat moved {};
    const bool named = Stat(folder, note.Name, moved);
    if (!named && errno != ENOENT)
        return false;
    if (named && OtherUsers(moved))
        return true;
    if (Stat(sourceFolder, note.Other, source))
        return !named || !SameFile(source, moved) || Unlinked(folder, note.Name);
    if (errno != ENOENT)
        return false;
    return !named || RenameAt(folder, note.Name, sourceFolder, note.Other, false) == 0;
}

// Puts one name back as the note says; idempotent, so that a second play-back after a kill in the first
// finds nothing more to do. `untaken`: what the change wrote in a page stays there, as a later writer's work
// stands over or after it.
bool Undo(const std::vector<TJournalPart> &parts, const TJournalPart &part, const TJournalNote &note, bool reached,
          bool keptHere, bool &leftAlone, bool &untaken) {
    switch (note.What) {
    case Kind::Replaced:
        return UndoReplaced(part.FolderHandle, PathOf(part.Folder, note.Name), note, reached, keptHere, leftAlone,
                            untaken);
    case Kind::Created:
        return UndoCreated(part, note, reached, keptHere);
    case Kind::Length:
    case Kind::Bytes:
        return UndoInPlace(part, PathOf(part.Folder, note.Name), note, keptHere, untaken);
    case Kind::Moved:
        return UndoMoved(part.FolderHandle,
                         note.OtherPart < 0 ? part.FolderHandle : parts[std::size_t(note.OtherPart)].FolderHandle,
                         note);
    case Kind::RemovedWhenFinished:
        return true;
    }
    return true;
}

// What a committed change leaves to do: its kept copies go, and the files noted to go with them.
bool Complete(int folder, const TJournalNote &note, bool keptHere, bool &leftAlone) {
    struct stat kept {};
    bool done = true;
    if (note.What == Kind::Replaced)
        return OurKeptCopy(folder, note, keptHere, kept, leftAlone, done) ? Unlinked(folder, note.Other) : done;
    if (note.What == Kind::RemovedWhenFinished)
        return Unlinked(folder, note.Name);
    return true;
}

bool SyncFile(int folder, const QString &name) {
    const int handle = OpenMarkedFile(folder, name, O_RDONLY, kLargestFile);
    if (handle < 0)
        return errno == ENOENT;
    const bool synced = ::fsync(handle) == 0;
    const int error = errno;
    ::close(handle);
    errno = error;
    return synced;
}

} // namespace

void TJournalPart::Close() {
    if (FolderHandle >= 0)
        ::close(FolderHandle);
    FolderHandle = -1;
}

void TJournalFile::Close() {
    for (int *handle : {&Handle, &FolderHandle}) {
        if (*handle >= 0)
            ::close(*handle);
        *handle = -1;
    }
}

TJournalSteps StepsOf(const std::vector<TJournalPart> &parts) {
    TJournalSteps steps;
    for (std::size_t part = 0; part < parts.size(); ++part)
        for (std::size_t note = 0; note < parts[part].Notes.size(); ++note)
            steps.emplace_back(part, note);
    return steps;
}

QStringList ApplyNotes(const std::vector<TJournalPart> &parts, const TJournalSteps &steps, bool committed,
                       std::size_t reached, bool keptHere, std::vector<TLeftAlone> &leftAlone,
                       std::vector<TNoteFailure> *failures) {
    QStringList failed;
    const auto apply = [&](std::size_t step) {
        const auto [p, n] = steps[step];
        const TJournalPart &part = parts[p];
        const TJournalNote &note = part.Notes[n];
        bool left = false;
        bool untaken = false;
        errno = 0;
        if (!(committed ? Complete(part.FolderHandle, note, keptHere, left)
                        : Undo(parts, part, note, step < reached, keptHere, left, untaken))) {
            failed << PathOf(part.Folder, note.Name);
            if (failures)
                failures->push_back({p, n, errno ? errno : EIO});
        }
        if (left)
            leftAlone.push_back({p, note.Other});
        // Told here, where the entry the change wrote is known.
        if (untaken)
            ShowWriteLeftInFile(PathOf(part.Folder, note.Name), part.Label);
    };
    if (committed) {
        for (std::size_t step = 0; step < steps.size(); ++step)
            apply(step);
    } else {
        for (std::size_t step = steps.size(); step-- > 0;)
            apply(step);
    }
    return failed;
}

QStringList SyncTouched(const std::vector<TJournalPart> &parts, bool committed, int *error) {
    // The folders and the files changed in place that the notes touched. A committed change's own names were
    // synced before its mark: what finishing it changed counts then, the files it removes and its kept copies'
    // removals, lest a power cut leave a kept copy that no journal names. A journal of one folder stands beside
    // its kept copies: a journalling file system writes the changes of one folder in their order, so its
    // removal reaches the disk no sooner than theirs. A journal of several folders stands in the program
    // folder, and each folder it kept copies in is synced before it goes.
    const bool elsewhere = parts.size() > 1;
    std::vector<bool> folders(parts.size(), false);
    std::vector<std::pair<std::size_t, QString>> files;
    for (std::size_t p = 0; p < parts.size(); ++p) {
        for (const TJournalNote &note : parts[p].Notes) {
            const bool finished = note.What == Kind::RemovedWhenFinished ||
                                  (elsewhere && note.What == Kind::Replaced && !note.Other.isEmpty());
            if (committed && !finished)
                continue;
            folders[p] = true;
            if (note.What == Kind::Moved && note.OtherPart >= 0)
                folders[std::size_t(note.OtherPart)] = true;
            const std::pair<std::size_t, QString> file{p, note.Name};
            if ((note.What == Kind::Length || note.What == Kind::Bytes) &&
                std::find(files.begin(), files.end(), file) == files.end())
                files.push_back(file);
        }
    }
    QStringList failed;
    const auto synced = [&](bool done, const QString &path) {
        if (done)
            return;
        if (failed.isEmpty() && error)
            *error = errno;
        failed << path;
    };
    for (const auto &[p, name] : files) {
        errno = 0;
        synced(SyncFile(parts[p].FolderHandle, name), PathOf(parts[p].Folder, name));
    }
    for (std::size_t p = 0; p < parts.size(); ++p) {
        errno = 0;
        if (folders[p])
            synced(::fsync(parts[p].FolderHandle) == 0, parts[p].Folder);
    }
    return failed;
}

bool RemovesFiles(const std::vector<TJournalPart> &parts) {
    return std::any_of(parts.begin(), parts.end(), [](const TJournalPart &part) {
        return std::any_of(part.Notes.begin(), part.Notes.end(),
                           [](const TJournalNote &note) { return note.What == Kind::RemovedWhenFinished; });
    });
}

void TJournalFile::Remove(bool forGood) const {
    errno = 0;
    if (::unlinkat(FolderHandle, EncodedName(Name).constData(), 0) != 0) {
        ShowCannotRemove(PathOf(Folder, Name), errno);
        return;
    }
    errno = 0;
    if (forGood && ::fsync(FolderHandle) != 0)
        ShowCannotOpen(Folder, errno);
}
