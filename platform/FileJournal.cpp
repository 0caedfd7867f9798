#include "platform/FileJournal.h"

#include "platform/AtomicFile.h"
#include "platform/DiskPath.h"
#include "platform/FileFailure.h"
#include "platform/FileLock.h"
#include "platform/FolderNames.h"
#include "platform/MarkedFile.h"
#include "platform/ProgramDir.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <system_error>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr QLatin1String kRecordPrefix(".r9-journals~");
constexpr qsizetype kRecordDigits = 16;

using Kind = TJournalNote::Kind;

bool WriteAll(int handle, const QByteArray &bytes) {
    for (qsizetype done = 0; done < bytes.size();) {
        const ssize_t put = ::write(handle, bytes.constData() + done, std::size_t(bytes.size() - done));
        if (put <= 0)
            return false;
        done += put;
    }
    return true;
}

QString AbsoluteFolder(const QString &folder) {
    return QDir::cleanPath(QDir(folder).absolutePath());
}

// Renames the journal, written whole under a write temporary's name (part.Name) and synced, in under a journal's
// name, its lock held from before, so that no start of another program ever sees it unlocked while this one
// runs. A name taken meanwhile is tried again. 0, or the error number.
int NameJournal(TJournalFile &part) {
    const QString temporary = part.Name;
    for (int attempt = 0; attempt < 16; ++attempt) {
        const QString name = FileJournalName();
        const int error = RenameAt(part.FolderHandle, temporary, part.FolderHandle, name, false);
        if (error == 0)
            part.Name = name;
        if (error != EEXIST)
            return error;
    }
    return EEXIST;
}

// Writes a journal whole beside itself under a write temporary's name of `name`, a journal's name, locked;
// `settle`: synced and renamed in under a journal's name (NameJournal), which `name` then holds. 0, or the
// error number; on failure nothing is left.
int WriteJournal(TJournalFile &part, const QByteArray &text, bool settle, QString &name) {
    for (int attempt = 0; attempt < 16; ++attempt) {
        name = FileJournalName();
        const QString temporary = AtomicWriteTemporaryName(name);
        const QByteArray encoded = EncodedName(temporary);
        const int handle =
            ::openat(part.FolderHandle, encoded.constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (handle < 0) {
            if (errno == EEXIST)
                continue;
            return errno;
        }
        part.Name = temporary;
        errno = 0;
        int error = 0;
        // On a file system that gives no locks the journal goes unheld, as the folder's lock there was refused (and
        // told) for every copy of the program alike.
        if ((::flock(handle, LOCK_EX | LOCK_NB) != 0 && !NoLocksOnFileSystem(errno)) || !WriteAll(handle, text) ||
            (settle && ::fdatasync(handle) != 0))
            error = errno ? errno : EIO;
        else if (settle && (error = NameJournal(part)) == 0)
            name = part.Name;
        if (error == 0) {
            part.Handle = handle;
            return 0;
        }
        ::unlinkat(part.FolderHandle, encoded.constData(), 0);
        ::close(handle);
        part.Name.clear();
        // A write or a sync the device refused fails the set.
        return error;
    }
    return EEXIST;
}

// What the play-back of a change found under its kept copies' names and left alone, told once each.
void TellLeftAlone(const std::vector<TJournalPart> &parts, const std::vector<TLeftAlone> &leftAlone) {
    for (const TLeftAlone &left : leftAlone)
        ShowFileLeftAlone(PathInFolder(parts[left.Part].Folder, left.Name));
}

// The old copies a finished change could not remove: the program's own files among the user's until the next
// start removes them, each told with its reason.
void TellKeptCopiesLeft(const std::vector<TJournalPart> &parts, const std::vector<TNoteFailure> &failures) {
    for (const TNoteFailure &failure : failures) {
        const TJournalNote &note = parts[failure.Part].Notes[failure.Note];
        if (note.What == TJournalNote::Kind::Replaced && !note.Other.isEmpty())
            ShowCannotRemove(PathInFolder(parts[failure.Part].Folder, note.Other), failure.Error);
    }
}

} // namespace

QString FolderRecordName(const QString &folder) {
    const QByteArray hash = QCryptographicHash::hash(EncodedName(AbsoluteFolder(folder)), QCryptographicHash::Sha1);
    return kRecordPrefix + QString::fromLatin1(hash.toHex().left(kRecordDigits));
}

QString FolderRecordPath(const QString &folder) {
    return ProgramDir() + FolderRecordName(folder);
}

bool IsFolderRecord(const QString &fileName) {
    return fileName.size() == kRecordPrefix.size() + kRecordDigits && fileName.startsWith(kRecordPrefix) &&
           std::all_of(fileName.begin() + kRecordPrefix.size(), fileName.end(),
                       [](QChar c) { return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f'); });
}

bool RecordFolderForStart(const QString &path) {
    const QString folder = AbsoluteFolder(path);
    const QString record = FolderRecordPath(folder);
    struct stat status {};
    if (::lstat(EncodedName(record).constData(), &status) == 0)
        return true;
    // Made only where nothing stands: two writers of the folder at once (a journal begun on a worker beside
    // one of its caller's) both find no record, and the second must not replace the record the first already
    // holds, which would leave the first holding a file under no name and the record unheld. The record stays
    // through a power cut: the journal written next into the folder relies on it.
    int error = 0;
    if (WriteFileAtomically(record, EncodedName(folder), &error, TAtomicFile::TNames::Durable,
                            TAtomicFile::Target::New))
        return true;
    // The other writer's record, made meanwhile, is brought to the disk here too before it is relied on.
    if (error == EEXIST && ::lstat(EncodedName(record).constData(), &status) == 0 && SyncFolderOf(record))
        return true;
    // The caller names the cause: the write's own, not what its clean-up left in errno.
    errno = error ? error : EIO;
    return false;
}

int HoldFolderRecord(const QString &folder) {
    const QString name = FolderRecordName(folder);
    const int program = OpenFolder(ProgramDir());
    if (program < 0)
        return -1;
    int held = -1;
    int error = EAGAIN;
    // A start that plays the folder back holds the record meanwhile, and may remove it then: it is written
    // again. Removed between the look at the name and its open, and written again by another writer of the
    // folder meanwhile, the record opened is not the one looked at (ENOTSUP): it is looked at again too. What
    // stands there for good (a link, a pipe) is refused at each attempt, and so in the end. A start that keeps
    // the record past the wait (stopped, or hung on a share that no longer answers) fails the write (EWOULDBLOCK)
    // rather than holding the program with it.
    for (int attempt = 0; attempt < 8 && held < 0; ++attempt) {
        if (!RecordFolderForStart(folder)) {
            error = errno;
            break;
        }
        const int handle = OpenMarkedFile(program, name, O_RDONLY, kLargestFolderRecord);
        if (handle < 0 && errno != ENOENT && errno != ENOTSUP) {
            error = errno;
            break;
        }
        if (handle < 0) {
            error = errno == ENOTSUP ? ENOTSUP : error;
            continue;
        }
        const int locked = LockWithin(handle, kFileLockWaitMs, LOCK_SH);
        if (locked == 0 && NameIsOpenFile(program, name, handle)) {
            held = handle;
            continue;
        }
        ::close(handle);
        if (locked == EWOULDBLOCK) {
            error = locked;
            break;
        }
    }
    ::close(program);
    if (held < 0)
        errno = error;
    return held;
}

TFileJournal::TFileJournal(const QString &folder) : folder_(AbsoluteFolder(folder)) {}

TFileJournal::~TFileJournal() {
    if (begun_.valid())
        begun_.wait();
    Close();
}

void TFileJournal::Close() {
    // A journal never named changed nothing: it goes, as its write would have, had it failed.
    if (unnamed_ && file_.Handle >= 0)
        ::unlinkat(file_.FolderHandle, EncodedName(file_.Name).constData(), 0);
    unnamed_ = false;
    for (TJournalPart &part : parts_)
        part.Close();
    file_.Close();
    if (record_ >= 0)
        ::close(record_);
    record_ = -1;
    open_ = false;
}

std::size_t TFileJournal::PartOf(const QString &path) {
    return PartOfFolder(AbsoluteFolder(QFileInfo(path).absolutePath()));
}

std::size_t TFileJournal::PartOfFolder(const QString &folder) {
    const auto found =
        std::find_if(parts_.begin(), parts_.end(), [&](const TJournalPart &part) { return part.Folder == folder; });
    if (found != parts_.end())
        return std::size_t(found - parts_.begin());
    parts_.emplace_back();
    parts_.back().Folder = folder;
    return parts_.size() - 1;
}

void TFileJournal::Note(const QString &path, TJournalNote note) {
    const std::size_t part = PartOf(path);
    note.Name = QFileInfo(path).fileName();
    parts_[part].Notes.push_back(note);
    steps_.emplace_back(part, parts_[part].Notes.size() - 1);
}

void TFileJournal::NoteReplaced(const QString &path, const QString &kept, qint64 size, const QByteArray &sum) {
    TJournalNote note{Kind::Replaced, {}, kept.isEmpty() ? QString() : QFileInfo(kept).fileName(), -1, -1, {}};
    if (size >= 0 && !sum.isEmpty()) {
        note.Number = size;
        note.Sum = sum;
    }
    Note(path, note);
}

namespace {

QStringList PlainNames(const QStringList &paths) {
    QStringList names;
    for (const QString &path : paths)
        names << QFileInfo(path).fileName();
    return names;
}

} // namespace

void TFileJournal::NoteCreated(const QString &path, qint64 size, const QStringList &leads) {
    Note(path, {Kind::Created, {}, {}, -1, size, {}, 0, {}, {}, PlainNames(leads)});
}

void TFileJournal::NoteLength(const QString &path, qint64 length, const QStringList &leads) {
    Note(path, {Kind::Length, {}, {}, -1, length, {}, 0, {}, {}, length < 0 ? PlainNames(leads) : QStringList()});
}

void TFileJournal::NoteBytes(const QString &path, qint64 offset, const QByteArray &old, const QByteArray &written,
                             const QByteArray &lead) {
    TJournalNote note{Kind::Bytes, {}, {}, -1, offset, old, 0, JournalChecksum(written)};
    note.Lead = lead.right(kJournalLead);
    Note(path, note);
}

void TFileJournal::NoteEntry(const QString &label, const QByteArray &anchor, const QString &folder) {
    TJournalPart &part = parts_[PartOfFolder(folder.isEmpty() ? folder_ : AbsoluteFolder(folder))];
    part.Label = label;
    part.Anchor = anchor;
}

void TFileJournal::NoteRemovedWhenFinished(const QString &path) {
    Note(path, {Kind::RemovedWhenFinished, {}, {}, -1, -1, {}});
}

void TFileJournal::NoteMoved(const QString &path, const QString &from) {
    const std::size_t target = PartOf(path);
    const std::size_t source = PartOf(from);
    Note(path, {Kind::Moved, {}, QFileInfo(from).fileName(), source == target ? -1 : int(source), -1, {}});
}

bool TFileJournal::Begin() {
    return Start(true);
}

bool TFileJournal::Start(bool syncName) {
    if (parts_.empty())
        PartOf(folder_ + QStringLiteral("/."));
    const bool folders = parts_.size() > 1;
    // A journal of one folder stands in it, that folder's record held meanwhile; one of several folders in
    // the program folder, which every start recovers.
    file_.Folder = folders ? AbsoluteFolder(ProgramDir()) : parts_.front().Folder;
    // A failure names what could not be written or opened: the folder's record, a folder, the journal.
    failed_ = FolderRecordPath(file_.Folder);
    bool opened = folders || (record_ = HoldFolderRecord(file_.Folder)) >= 0;
    const auto openFolder = [&](const QString &folder, int &handle) {
        failed_ = folder;
        return (handle = OpenFolder(folder)) >= 0;
    };
    opened = opened && openFolder(file_.Folder, file_.FolderHandle);
    for (TJournalPart &part : parts_)
        opened = opened && openFolder(part.Folder, part.FolderHandle);
    const QByteArray text = JournalText(parts_, folders);
    int error = !opened                         ? (errno ? errno : EIO)
                : text.size() > kLargestJournal ? EFBIG
                                                : WriteJournal(file_, text, syncName, name_);
    if (opened)
        failed_ = name_.isEmpty() ? file_.Folder : file_.Folder + u'/' + name_;
    unnamed_ = error == 0 && !syncName;
    errno = 0;
    if (error == 0 && syncName && ::fsync(file_.FolderHandle) != 0) {
        // Nothing was changed under it yet: should it come back, its play-back finds nothing to undo.
        error = errno ? errno : EIO;
        ::unlinkat(file_.FolderHandle, EncodedName(file_.Name).constData(), 0);
    }
    if (error != 0) {
        Close();
        errno = error;
        return false;
    }
    open_ = true;
    return true;
}

void TFileJournal::BeginOnWorker() {
    const auto begin = [this] {
        errno = 0;
        return Start(false) ? 0 : errno ? errno : EIO;
    };
    try {
        begun_ = std::async(std::launch::async, begin);
    } catch (const std::system_error &) {
        begun_ = std::async(std::launch::deferred, begin); // no thread to be had: begun when waited for
    }
}

bool TFileJournal::Begun() {
    if (begun_.valid())
        errno = begun_.get();
    return open_;
}

bool TFileJournal::AddCreated(const QString &path, qint64 size) {
    const TJournalNote note{Kind::Created, QFileInfo(path).fileName(), {}, -1, size, {}};
    if (!open_ || parts_.size() != 1 || parts_.front().Folder != AbsoluteFolder(QFileInfo(path).absolutePath()) ||
        !WriteAll(file_.Handle, AppendedNoteLine(note)))
        return false;
    parts_.front().Notes.push_back(note);
    steps_.emplace_back(0, parts_.front().Notes.size() - 1);
    return true;
}

bool TFileJournal::AddAppended(const QString &path, const QByteArray &bytes) {
    if (bytes.isEmpty())
        return true;
    const QString folder = AbsoluteFolder(QFileInfo(path).absolutePath());
    const QString name = QFileInfo(path).fileName();
    for (TJournalPart &part : parts_) {
        if (part.Folder != folder)
            continue;
        const auto noted = std::find_if(part.Notes.rbegin(), part.Notes.rend(), [&](const TJournalNote &note) {
            return note.What == Kind::Length && note.Name == name && note.Count == 0;
        });
        if (noted == part.Notes.rend())
            return false;
        noted->Count = bytes.size();
        noted->Head = bytes.left(kJournalHead);
        noted->Beginnings.clear();
        // Where the file's cache pages end within the bytes (the places a cut write may have stopped at), the
        // sum carried along them: one pass over the bytes.
        const qint64 offset = std::max<qint64>(noted->Number, 0);
        TJournalSum sum;
        qint64 summed = 0;
        for (qint64 end = (offset / kJournalCachePage + 1) * kJournalCachePage - offset; end < bytes.size();
             end += kJournalCachePage) {
            sum.Add(bytes.constData() + summed, end - summed);
            summed = end;
            noted->Beginnings.emplace_back(end, sum.Text());
        }
        sum.Add(bytes.constData() + summed, bytes.size() - summed);
        noted->Sum = sum.Text();
        return !open_ || (parts_.size() == 1 && WriteAll(file_.Handle, AppendedBytesLine(*noted)));
    }
    return false;
}

bool TFileJournal::SyncAndName(TDiskSync &sync) {
    if (!open_ || !unnamed_)
        return false;
    sync.AddFile(file_.Handle, Path());
    if (!sync.Run())
        return false;
    failed_ = Path();
    errno = 0;
    if (const int error = NameJournal(file_)) {
        errno = error;
        return false;
    }
    unnamed_ = false;
    name_ = file_.Name;
    failed_ = Path();
    return true;
}

QString TFileJournal::Path() const {
    return file_.Name.isEmpty() ? QString() : file_.Folder + u'/' + name_;
}

bool TFileJournal::Commit() {
    failed_ = Path();
    return open_ && !unnamed_ && WriteAll(file_.Handle, CommitMark()) && ::fdatasync(file_.Handle) == 0;
}

void TFileJournal::Finish() {
    if (!open_)
        return;
    // The set stands; what it leaves undone (a kept copy, a file to go) the next start finishes. A file to go that
    // stays is its caller's to tell; a kept copy left, or a removal whose sync fails, is told here: no caller sees
    // it.
    std::vector<TLeftAlone> leftAlone;
    std::vector<TNoteFailure> failures;
    ApplyNotes(parts_, steps_, true, steps_.size(), true, leftAlone, &failures);
    TellLeftAlone(parts_, leftAlone);
    TellKeptCopiesLeft(parts_, failures);
    if (failures.empty()) {
        int error = 0;
        const QStringList unsynced = SyncTouched(parts_, true, &error);
        if (unsynced.isEmpty())
            file_.Remove(RemovesFiles(parts_));
        else
            ShowCannotOpen(unsynced.first(), error);
    }
    Close();
}

QStringList TFileJournal::RollBack(std::size_t reached) {
    if (!open_)
        return {};
    // A journal not yet named was synced with nothing the caller changed: nothing is to be put back.
    if (unnamed_) {
        Close();
        return {};
    }
    std::vector<TLeftAlone> leftAlone;
    QStringList failed = ApplyNotes(parts_, steps_, false, std::min(reached, steps_.size()), true, leftAlone);
    TellLeftAlone(parts_, leftAlone);
    if (failed.isEmpty())
        failed = SyncTouched(parts_, false);
    if (failed.isEmpty())
        file_.Remove(true);
    Close();
    return failed;
}

int WaitingEntryAnchors(const QString &folder, QList<QByteArray> &anchors) {
    QStringList names;
    if (const int error = ReadFolderNames(folder, names))
        return error == ENOENT ? 0 : error;
    if (std::none_of(names.begin(), names.end(), IsFileJournal))
        return 0;
    const int handle = OpenFolder(folder);
    if (handle < 0)
        return errno ? errno : EIO;
    for (const QString &name : names) {
        if (!IsFileJournal(name))
            continue;
        const int journal = OpenMarkedFile(handle, name, O_RDONLY, kLargestJournal);
        QByteArray bytes;
        TJournalText text;
        if (journal >= 0 && ReadMarkedFile(journal, bytes, kLargestJournal) && ReadJournalText(bytes, text))
            for (const TJournalPart &part : text.Parts)
                if (!part.Anchor.isEmpty())
                    anchors << part.Anchor;
        if (journal >= 0)
            ::close(journal);
    }
    ::close(handle);
    return 0;
}
