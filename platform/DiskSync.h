#pragma once

#include <QString>

#include <vector>

// What one change wrote, brought to the disk and nothing more: the data of each file it wrote and the names
// of each folder it changed. The write-back of every file is started first and each is waited on after, so
// that the device writes them together; the whole file system is never synced, so the wait never grows with
// what other programs have left unwritten (a copy, a download).
class TDiskSync {
public:
    TDiskSync() = default;
    ~TDiskSync();
    TDiskSync(const TDiskSync &) = delete;
    TDiskSync &operator=(const TDiskSync &) = delete;

    // A file the caller holds open (and keeps open until Run is done), synced through that descriptor.
    void AddFile(int handle, const QString &path);
    // A file by its name, opened when synced.
    void AddFile(const QString &path);
    // The folder that holds the path: the names made, renamed or removed in it.
    void AddFolderOf(const QString &path);
    // Each file and folder once. False at the first that could not be opened or synced: FailedPath names it
    // and FailedError (also left in errno) gives the system's reason.
    bool Run();
    const QString &FailedPath() const { return failed_; }
    int FailedError() const { return error_; }

private:
    struct TItem {
        QString Path;
        int Handle = -1;
        bool Owned = false; // opened by Run, closed with the object
        bool Folder = false;
    };
    void Add(TItem item);
    bool Fail(const TItem &item, int error);
    std::vector<TItem> items_;
    QString failed_;
    int error_ = 0;
};

// Syncs the folder that holds the file, so that the names made or changed in it survive a power cut. False,
// with the error number in errno, when the folder could not be opened or synced.
bool SyncFolderOf(const QString &path);
