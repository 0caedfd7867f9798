#include "platform/DiskSync.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>

#include <fcntl.h>
#include <unistd.h>

namespace {

// Without blocking: a pipe put under a written file's name in a shared folder must fail the sync (it cannot
// be synced), not hold the program until some writer opens it.
int OpenForSync(const QString &path, bool folder) {
    return ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | (folder ? O_DIRECTORY : 0));
}

// Hands the file's dirty pages to the device without waiting for them. A file system that cannot start a
// write-back early (EINVAL, ESPIPE, ENOSYS, EOPNOTSUPP) only loses the overlap: the wait writes the file all the same.
int StartWriteBack(int handle) {
    if (::sync_file_range(handle, 0, 0, SYNC_FILE_RANGE_WRITE) == 0)
        return 0;
    return errno == EINVAL || errno == ESPIPE || errno == ENOSYS || errno == EOPNOTSUPP ? 0 : errno;
}

} // namespace

TDiskSync::~TDiskSync() {
    for (const TItem &item : items_)
        if (item.Owned && item.Handle >= 0)
            ::close(item.Handle);
}

void TDiskSync::Add(TItem item) {
    const auto same = [&item](const TItem &known) { return known.Folder == item.Folder && known.Path == item.Path; };
    if (std::none_of(items_.begin(), items_.end(), same))
        items_.push_back(std::move(item));
}

void TDiskSync::AddFile(int handle, const QString &path) {
    Add({path, handle, false, false});
}

void TDiskSync::AddFile(const QString &path) {
    Add({path, -1, true, false});
}

void TDiskSync::AddFolderOf(const QString &path) {
    // Cleaned, so that one folder named two ways is synced once.
    Add({QDir::cleanPath(QFileInfo(path).absolutePath()), -1, true, true});
}

bool TDiskSync::Fail(const TItem &item, int error) {
    failed_ = item.Path;
    error_ = error ? error : EIO;
    errno = error_;
    return false;
}

bool TDiskSync::Run() {
    for (TItem &item : items_) {
        if (item.Owned && item.Handle < 0 && (item.Handle = OpenForSync(item.Path, item.Folder)) < 0)
            return Fail(item, errno);
    }
    const auto files = std::count_if(items_.begin(), items_.end(), [](const TItem &item) { return !item.Folder; });
    // One file alone has nothing to overlap with: its wait starts its write-back.
    if (files > 1) {
        for (const TItem &item : items_)
            if (!item.Folder)
                if (const int error = StartWriteBack(item.Handle))
                    return Fail(item, error);
    }
    // Files first, folders after: on a journalling file system the files' waits commit the pending names as
    // well, so that the folders' waits find little left to do.
    for (const bool folders : {false, true}) {
        for (const TItem &item : items_) {
            errno = 0;
            if (item.Folder == folders && (folders ? ::fsync(item.Handle) : ::fdatasync(item.Handle)) != 0)
                return Fail(item, errno);
        }
    }
    return true;
}

bool SyncFolderOf(const QString &path) {
    TDiskSync folder;
    folder.AddFolderOf(path);
    return folder.Run();
}
