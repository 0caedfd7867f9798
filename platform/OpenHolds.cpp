#include "platform/OpenHolds.h"

#include "platform/FileLock.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstdint>
#include <map>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The byte of a name: a hash every copy of the program computes alike, on any computer (FNV-1a), within the first
// GiB, which every lock manager addresses.
off_t ByteOf(const QByteArray &name) {
    std::uint64_t hash = 0xcbf29ce484222325ULL;
    for (const char c : name) {
        hash ^= std::uint8_t(c);
        hash *= 0x100000001b3ULL;
    }
    return off_t(hash % (std::uint64_t(1) << 30));
}

// The lock file of each folder, open for the program's life: a POSIX lock belongs to the process and file, and
// closing any descriptor of that file would drop every byte the process holds on it. Made where missing only to hold
// a name: a test of a folder leaves no file behind (a step that fails leaves the folder as it was).
int HoldsFile(const QString &folder, bool make) {
    static std::map<QString, int> files;
    const QString key = QDir::cleanPath(QDir(folder).absolutePath());
    const auto found = files.find(key);
    if (found != files.end()) {
        // The file still under the name: a folder made anew (removed, a share mounted again) holds another, and what
        // was held on the old one is seen by nobody.
        struct stat open {};
        struct stat named {};
        const QByteArray path = QFile::encodeName(QDir(key).filePath(QLatin1String(kOpenHoldsName)));
        if (::fstat(found->second, &open) == 0 && ::lstat(path.constData(), &named) == 0 &&
            open.st_dev == named.st_dev && open.st_ino == named.st_ino)
            return found->second;
        ::close(found->second);
        files.erase(found);
    }
    const int handle = OpenSharedLockFile(key, QLatin1String(kOpenHoldsName), make);
    if (handle >= 0)
        files.emplace(key, handle);
    return handle;
}

int Locked(int result) {
    if (result == 0)
        return 0;
    return NoLocksOnFileSystem(errno) ? ENOLCK : errno ? errno : EIO;
}

struct flock ByteLock(short type, const QByteArray &name) {
    struct flock lock {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    lock.l_start = ByteOf(name);
    lock.l_len = 1;
    return lock;
}

} // namespace

int HoldOpen(const QString &folder, const QByteArray &name) {
    const int handle = HoldsFile(folder, true);
    if (handle < 0)
        return errno ? errno : EIO;
    // A read lock: two names of one byte (another program's too) are held side by side, and only a start's test for
    // a write lock meets them.
    struct flock lock = ByteLock(F_RDLCK, name);
    return Locked(::fcntl(handle, F_SETLK, &lock));
}

void ReleaseOpen(const QString &folder, const QByteArray &name) {
    const int handle = HoldsFile(folder, false);
    if (handle < 0)
        return;
    struct flock lock = ByteLock(F_UNLCK, name);
    ::fcntl(handle, F_SETLK, &lock);
}

int OpenHeldElsewhere(const QString &folder, const QByteArray &name, bool &held) {
    held = false;
    const int handle = HoldsFile(folder, false);
    // Where no program ever held a name, the file is not there.
    if (handle < 0)
        return errno == ENOENT ? 0 : errno ? errno : EIO;
    struct flock lock = ByteLock(F_WRLCK, name);
    if (const int error = Locked(::fcntl(handle, F_GETLK, &lock)))
        return error;
    held = lock.l_type != F_UNLCK;
    return 0;
}
