#include "platform/FileSet.h"

#include "platform/DiskSync.h"
#include "platform/FileMove.h"

#include <QFile>
#include <QFileInfo>

#include <QSet>

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QByteArray Encoded(const QString &path) {
    return QFile::encodeName(path);
}

bool Present(const QString &path) {
    struct stat status {};
    return ::lstat(Encoded(path).constData(), &status) == 0;
}

} // namespace

struct TFileSet::TStaged {
    QString Path;
    std::unique_ptr<TAtomicFile> File; // null for a removal or a move
    QString Kept;                      // the old self's second name, empty when there is none
    QString MovedFrom;                 // the file renamed to the name
    qint64 Size = -1;                  // the staged bytes' count and checksum, when the set wrote them itself
    QByteArray Sum{};
    QStringList Leads{}; // a new file: the pages it leads to
};

struct TFileSet::TInPlace {
    QString Path;
    qint64 Offset = -1; // -1: appended
    QByteArray Old;
    QByteArray Bytes;
    QByteArray Lead{};
};

TFileSet::TFileSet() = default;

TFileSet::~TFileSet() {
    TakeBack();
}

bool TFileSet::Refuse(const QString &path, int error) {
    failed_ = path;
    failedError_ = error;
    return false;
}

namespace {

// The cause of a failed step of a file: what the replacing writer recorded, else errno of the write the
// device refused (0: none known).
int CauseOf(const TAtomicFile &file, int writeError) {
    return file.Error() ? file.Error() : writeError;
}

// Writes the bytes into the file's temporary and hands them to the system: true, or false with the error
// number (0: none known).
bool WriteInto(TAtomicFile &file, const QByteArray &bytes, int &error) {
    errno = 0;
    if (file.Device().write(bytes) == bytes.size() && file.Device().flush())
        return true;
    error = errno;
    return false;
}

} // namespace

bool TFileSet::WriteNew(const QString &path, const QByteArray &bytes) {
    return Stage(path, bytes, TAtomicFile::Target::New);
}

// The folder recorded for the start's play-back, once per set: a filing stages hundreds of pictures into one
// folder.
bool TFileSet::Recorded(const QString &folder) {
    if (recorded_.contains(folder))
        return true;
    if (!RecordFolderForStart(folder))
        return false;
    recorded_ << folder;
    return true;
}

// The folder's file system and whether it may be written, looked up once per set; null, with errno, when the
// folder cannot be looked at.
const TFileSet::TFolder *TFileSet::Folder(const QString &folder) {
    if (const auto known = folders_.find(folder); known != folders_.end())
        return &known->second;
    struct stat status {};
    const QByteArray name = Encoded(folder);
    if (::stat(name.constData(), &status) != 0)
        return nullptr;
    const bool writable = ::faccessat(AT_FDCWD, name.constData(), W_OK, AT_EACCESS) == 0;
    return &folders_.emplace(folder, TFolder{status.st_dev, writable}).first->second;
}

bool TFileSet::Stage(const QString &path, const QByteArray &bytes, TAtomicFile::Target mode, const QStringList &leads) {
    auto file = std::make_unique<TAtomicFile>(path, mode);
    errno = 0;
    if (!Recorded(QFileInfo(file->TargetPath()).absolutePath()))
        return Refuse(path, errno);
    int writeError = 0;
    if (!file->Open() || !WriteInto(*file, bytes, writeError))
        return Refuse(path, CauseOf(*file, writeError));
    const QString target = file->TargetPath();
    staged_.push_back({target, std::move(file), QString(), QString(), bytes.size(), JournalChecksum(bytes), leads});
    return true;
}

bool TFileSet::StageCopy(const QString &path, const QString &source, TAtomicFile::Target mode) {
    auto file = std::make_unique<TAtomicFile>(path, mode);
    errno = 0;
    if (!Recorded(QFileInfo(file->TargetPath()).absolutePath()))
        return Refuse(path, errno);
    if (!file->Open() || !file->WriteCopyOf(source, false))
        return Refuse(path, CauseOf(*file, 0));
    const QString target = file->TargetPath();
    staged_.push_back({target, std::move(file), QString(), QString()});
    return true;
}

bool TFileSet::StageMove(const QString &path, const QString &source) {
    const QString folder = QFileInfo(path).absolutePath();
    struct stat from {};
    const TFolder *to = nullptr;
    const TFolder *sourceFolder = nullptr;
    errno = 0;
    if (!Recorded(folder) || ::stat(Encoded(source).constData(), &from) != 0 || !(to = Folder(folder)) ||
        !(sourceFolder = Folder(QFileInfo(source).absolutePath())))
        return Refuse(source, errno);
    // A source whose folder may not be written cannot be renamed away: it is copied and stays.
    const bool movable = from.st_dev == to->Device && sourceFolder->Writable;
    if (!movable) {
        auto file = std::make_unique<TAtomicFile>(path, TAtomicFile::Target::New);
        if (!file->Open() || !file->WriteCopyOf(source, false))
            return Refuse(path, CauseOf(*file, 0));
        staged_.push_back({path, std::move(file), QString(), QString()});
        return true;
    }
    staged_.push_back({path, nullptr, QString(), source});
    return true;
}

void TFileSet::StageRemoval(const QString &path) {
    staged_.push_back({path, nullptr, QString(), QString()});
}

void TFileSet::OverwriteInPlace(const QString &path, qint64 offset, const QByteArray &old, const QByteArray &bytes,
                                const QByteArray &lead) {
    inPlace_.push_back({path, offset, old, bytes.left(old.size()), lead});
}

void TFileSet::AppendInPlace(const QString &path, const QByteArray &bytes) {
    inPlace_.push_back({path, -1, QByteArray(), bytes});
}

// Each file changed in place, opened once before the journal notes its length: what stands under its name is
// no file the set may change unless it is a regular file of the program's size.
bool TFileSet::OpenInPlace() {
    for (const TInPlace &change : inPlace_) {
        if (inPlaceFiles_.count(change.Path))
            continue;
        TOwnHandle file(OpenOwnFile(change.Path, O_RDWR));
        if (file.Get() < 0)
            return Refuse(change.Path, errno);
        inPlaceFiles_.emplace(change.Path, std::move(file));
    }
    return true;
}

namespace {

bool WriteAllAt(int handle, const QByteArray &bytes, qint64 offset) {
    for (qsizetype done = 0; done < bytes.size();) {
        const ssize_t count =
            ::pwrite(handle, bytes.constData() + done, std::size_t(bytes.size() - done), offset + done);
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            return false;
        done += count;
    }
    return true;
}

qint64 SizeOf(int handle) {
    struct stat status {};
    return ::fstat(handle, &status) == 0 ? qint64(status.st_size) : -1;
}

} // namespace

// The changes in place, each file synced once they are all written.
bool TFileSet::WriteInPlace() {
    for (const TInPlace &change : inPlace_) {
        const int handle = inPlaceFiles_.at(change.Path).Get();
        errno = 0;
        const qint64 offset = change.Offset < 0 ? SizeOf(handle) : change.Offset;
        if (offset < 0 || !WriteAllAt(handle, change.Bytes, offset))
            return Refuse(change.Path, errno);
        ++reached_;
    }
    TDiskSync sync;
    for (const auto &[path, file] : inPlaceFiles_)
        sync.AddFile(file.Get(), path);
    return sync.Run() || Refuse(sync.FailedPath(), sync.FailedError());
}

void TFileSet::RemoveWhenCommitted(const QString &path) {
    removedWhenCommitted_ << path;
}

void TFileSet::NoteEntry(const QString &folder, const QString &label, const QByteArray &anchor) {
    entries_.push_back({folder, label, anchor});
}

// The old file under its second name: a hard link, or on a file system without them (FAT) a copy.
bool TFileSet::Keep(TStaged &file) {
    if (file.Kept.isEmpty())
        return true;
    if (::link(Encoded(file.Path).constData(), Encoded(file.Kept).constData()) == 0)
        return true;
    return errno != ENOENT && CopyFileSafely(file.Path, file.Kept);
}

// The staged files' bytes, and the folders that got a kept name, reach the disk together.
bool TFileSet::SyncStaged() {
    TDiskSync sync;
    for (const TStaged &file : staged_) {
        if (file.File)
            sync.AddFile(file.File->Device().handle(), file.Path);
        if (!file.Kept.isEmpty())
            sync.AddFolderOf(file.Kept);
    }
    return sync.Run() || Refuse(sync.FailedPath(), sync.FailedError());
}

// Each folder of the set once, the folders moved from among them, so that what was done in it survives a
// power cut.
bool TFileSet::SyncFolders() {
    QStringList folders;
    for (const TStaged &file : staged_) {
        for (const QString &path : {file.Path, file.MovedFrom}) {
            const QString folder = QFileInfo(path).absolutePath();
            if (path.isEmpty() || folders.contains(folder))
                continue;
            folders << folder;
            errno = 0;
            if (!SyncFolderOf(path))
                return Refuse(folder, errno);
        }
    }
    return true;
}

bool TFileSet::Commit() {
    if (staged_.empty() && inPlace_.empty()) {
        committed_ = true;
        return true;
    }
    if (!OpenInPlace())
        return false;
    journal_ = std::make_unique<TFileJournal>(
        QFileInfo(staged_.empty() ? inPlace_.front().Path : staged_.front().Path).absolutePath());
    QSet<QString> moved;
    for (TStaged &file : staged_) {
        if (!file.MovedFrom.isEmpty())
            moved.insert(file.MovedFrom);
        else if (Present(file.Path))
            file.Kept = KeptCopyName(file.Path);
        if (!file.MovedFrom.isEmpty())
            journal_->NoteMoved(file.Path, file.MovedFrom);
        else if (file.File && file.Kept.isEmpty())
            journal_->NoteCreated(file.Path, file.File->Device().size(), file.Leads);
        else
            journal_->NoteReplaced(file.Path, file.Kept, file.Size, file.Sum);
    }
    // What each append puts after the file's end, all appends to one file as one, so that a roll-back takes out
    // those bytes only, whatever a later writer appended after them.
    std::map<QString, QByteArray> appended;
    for (const TInPlace &change : inPlace_) {
        if (change.Offset >= 0)
            journal_->NoteBytes(change.Path, change.Offset, change.Old, change.Bytes, change.Lead);
        else if (!appended.count(change.Path))
            journal_->NoteLength(change.Path, SizeOf(inPlaceFiles_.at(change.Path).Get()));
        if (change.Offset < 0)
            appended[change.Path] += change.Bytes;
    }
    for (const auto &[path, bytes] : appended)
        journal_->AddAppended(path, bytes);
    for (const TEntry &entry : entries_)
        journal_->NoteEntry(entry.Label, entry.Anchor, entry.Folder);
    // A file moved into the set is gone from its old name with the move.
    for (const QString &path : removedWhenCommitted_)
        if (!moved.contains(path))
            journal_->NoteRemovedWhenFinished(path);
    errno = 0;
    if (!journal_->Begin())
        return Refuse(journal_->FailedFile(), errno);
    for (TStaged &file : staged_) {
        errno = 0;
        if (!Keep(file))
            return Refuse(file.Path, errno);
    }
    // The new bytes and the kept names stand on disk before the first name changes.
    if (!SyncStaged())
        return false;
    for (TStaged &file : staged_) {
        bool done = false;
        errno = 0;
        if (file.File)
            done = file.File->Rename();
        else if (!file.MovedFrom.isEmpty())
            done = (errno = RenameWithoutReplacing(file.MovedFrom, file.Path)) == 0;
        else
            done = ::unlink(Encoded(file.Path).constData()) == 0 || errno == ENOENT;
        if (!done)
            return Refuse(file.Path, file.File ? CauseOf(*file.File, errno) : errno);
        ++reached_;
    }
    if (!SyncFolders() || !WriteInPlace())
        return false;
    errno = 0;
    if (!journal_->Commit())
        return Refuse(journal_->FailedFile(), errno);
    committed_ = true;
    inPlaceFiles_.clear();
    journal_->Finish();
    return true;
}

QStringList TFileSet::TakeBack() {
    if (committed_)
        return {};
    // Newest first, so that no page ever links to a file that is gone already.
    const QStringList failed = journal_ ? journal_->RollBack(reached_) : QStringList();
    journal_.reset();
    staged_.clear();
    inPlace_.clear();
    inPlaceFiles_.clear();
    reached_ = 0;
    return failed;
}
