#include "platform/FileSet.h"

#include "platform/FileMove.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>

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
    std::unique_ptr<TAtomicFile> File; // null for a removal
    QString Kept;                      // the old self's second name, empty when there is none
};

TFileSet::TFileSet() = default;

TFileSet::~TFileSet() {
    TakeBack();
}

bool TFileSet::Refuse(const QString &path) {
    failed_ = path;
    return false;
}

bool TFileSet::WriteNew(const QString &path, const QByteArray &bytes) {
    return Stage(path, bytes, TAtomicFile::Target::New);
}

bool TFileSet::Stage(const QString &path, const QByteArray &bytes, TAtomicFile::Target mode) {
    auto file = std::make_unique<TAtomicFile>(path, mode);
    if (!RecordFolderForStart(QFileInfo(file->TargetPath()).absolutePath()) || !file->Open() ||
        file->Device().write(bytes) != bytes.size() || !file->Sync())
        return Refuse(path);
    const QString target = file->TargetPath();
    staged_.push_back({target, std::move(file), QString()});
    return true;
}

bool TFileSet::StageCopy(const QString &path, const QString &source) {
    auto file = std::make_unique<TAtomicFile>(path);
    if (!RecordFolderForStart(QFileInfo(file->TargetPath()).absolutePath()) || !file->Open() ||
        !file->WriteCopyOf(source))
        return Refuse(path);
    const QString target = file->TargetPath();
    staged_.push_back({target, std::move(file), QString()});
    return true;
}

void TFileSet::StageRemoval(const QString &path) {
    staged_.push_back({path, nullptr, QString()});
}

void TFileSet::RemoveWhenCommitted(const QString &path) {
    removedWhenCommitted_ << path;
}

// The old file under its second name: a hard link, or on a file system without them (FAT) a copy.
bool TFileSet::Keep(TStaged &file) {
    if (file.Kept.isEmpty())
        return true;
    if (::link(Encoded(file.Path).constData(), Encoded(file.Kept).constData()) == 0)
        return true;
    return errno != ENOENT && CopyFileSafely(file.Path, file.Kept);
}

// Each folder of the set once, so that what was done in it survives a power cut.
bool TFileSet::SyncFolders() {
    QStringList folders;
    for (const TStaged &file : staged_) {
        const QString folder = QFileInfo(file.Path).absolutePath();
        if (folders.contains(folder))
            continue;
        folders << folder;
        if (!SyncFolderOf(file.Path))
            return Refuse(folder);
    }
    return true;
}

bool TFileSet::Commit() {
    if (staged_.empty()) {
        committed_ = true;
        return true;
    }
    journal_ = std::make_unique<TFileJournal>(QFileInfo(staged_.front().Path).absolutePath());
    for (TStaged &file : staged_) {
        if (Present(file.Path))
            file.Kept = KeptCopyName(file.Path);
        if (file.File && file.Kept.isEmpty())
            journal_->NoteCreated(file.Path);
        else
            journal_->NoteReplaced(file.Path, file.Kept);
    }
    for (const QString &path : removedWhenCommitted_)
        journal_->NoteRemovedWhenFinished(path);
    if (!journal_->Begin())
        return Refuse(journal_->Folder());
    for (TStaged &file : staged_)
        if (!Keep(file))
            return Refuse(file.Path);
    // The kept names stand on disk before the first name changes.
    if (!SyncFolders())
        return false;
    for (TStaged &file : staged_) {
        const bool done =
            file.File ? file.File->Rename() : ::unlink(Encoded(file.Path).constData()) == 0 || errno == ENOENT;
        if (!done)
            return Refuse(file.Path);
        ++reached_;
    }
    if (!SyncFolders())
        return false;
    if (!journal_->Commit())
        return Refuse(journal_->Folder());
    committed_ = true;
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
    reached_ = 0;
    return failed;
}
