#include "platform/AtomicFile.h"

#include "platform/FileErrorText.h"
#include "platform/FileLock.h"
#include "platform/MarkedFile.h"

#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>

#include <array>
#include <cerrno>
#include <climits>
#include <limits>

#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The marker between the target's name and eight hexadecimal digits.
constexpr QLatin1String kTemporaryMarker(".~r9-write~");
constexpr qsizetype kTemporaryDigits = 8;
constexpr qint64 kCopyBufferSize = 64 * 1024;

bool IsLowerHexDigit(QChar c) {
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f');
}

// More links in a row than this are taken for a loop, as the kernel does.
constexpr int kMaxLinkHops = 40;

// A symbolic link is kept: the file at the end of its chain is replaced, or made where the chain ends in
// nothing. Empty for a chain that loops.
QString ResolvedTarget(const QString &path) {
    QString current = path;
    for (int hop = 0; hop <= kMaxLinkHops; ++hop) {
        const QByteArray name = QFile::encodeName(current);
        struct stat status {};
        if (::lstat(name.constData(), &status) != 0 || !S_ISLNK(status.st_mode))
            return current;
        std::array<char, PATH_MAX> text{};
        const ssize_t size = ::readlink(name.constData(), text.data(), text.size() - 1);
        if (size < 0)
            return current;
        const QString next = QFile::decodeName(QByteArray(text.data(), size));
        current = QDir::isAbsolutePath(next) ? next : QFileInfo(current).path() + QLatin1Char('/') + next;
    }
    return {};
}

bool Exists(const QString &path) {
    struct stat status {};
    return ::lstat(QFile::encodeName(path).constData(), &status) == 0;
}

// Whether the program's own name may be replaced: nothing stands there, or a regular file that WriteRefusal
// lets the program change (a link there is not followed). 0, or the error number (ENOTSUP for anything but a
// regular file).
int MayReplaceOwn(const QString &path) {
    struct stat status {};
    if (::lstat(QFile::encodeName(path).constData(), &status) != 0)
        return errno == ENOENT ? 0 : errno;
    return S_ISREG(status.st_mode) ? WriteRefusal(status) : ENOTSUP;
}

// Whether the file there may be replaced: 0, or the error number. A file that its permission bits keep
// from whoever runs the program is the user's write-protected file and stays as it is (WriteProtected).
int MayReplace(const QString &path);

// Whether the name itself may be replaced as MayReplace allows: a link there is refused (ENOTSUP), never
// replaced by a file, as the program reads it as the file it leads to (another program's, a user's document).
int MayReplaceName(const QString &path) {
    struct stat status {};
    if (::lstat(QFile::encodeName(path).constData(), &status) != 0)
        return errno == ENOENT ? 0 : errno;
    return S_ISLNK(status.st_mode) ? ENOTSUP : MayReplace(path);
}

int MayReplace(const QString &path) {
    const QByteArray name = QFile::encodeName(path);
    struct stat status {};
    if (::stat(name.constData(), &status) != 0)
        return errno == ENOENT ? 0 : errno;
    if (S_ISDIR(status.st_mode))
        return EISDIR;
    if (::geteuid() == 0)
        return WriteProtected(status) ? EACCES : 0;
    return ::faccessat(AT_FDCWD, name.constData(), W_OK, AT_EACCESS) == 0 ? 0 : errno;
}

// The lock that marks a temporary as being written: taken at its creation, held until its rename, and
// released by the kernel when the writer dies. True when it was taken, or where the file system gives no locks
// at all: there no copy of the program marks its temporaries, and a folder's work goes on unlocked, told where its
// lock is refused.
bool TakeLock(int handle) {
    return ::flock(handle, LOCK_EX | LOCK_NB) == 0 || NoLocksOnFileSystem(errno);
}

// Whether the name still stands for the open file (a clean-up may have removed it in between).
bool NameIsFile(const QString &name, int handle) {
    struct stat named {};
    struct stat open {};
    return ::lstat(QFile::encodeName(name).constData(), &named) == 0 && ::fstat(handle, &open) == 0 &&
           named.st_dev == open.st_dev && named.st_ino == open.st_ino;
}

} // namespace

// A new file is made under the name given, even where a link of that name points nowhere.
TAtomicFile::TAtomicFile(const QString &path, Target mode)
    : target_(mode == Target::Replace ? ResolvedTarget(path) : path), mode_(mode) {}

TAtomicFile::~TAtomicFile() {
    Discard();
}

bool TAtomicFile::Fail(int error) {
    error_ = error;
    Discard();
    return false;
}

QString TAtomicFile::ErrorString() const {
    return FileErrorText(error_);
}

bool TAtomicFile::Open() {
    Discard();
    if (target_.isEmpty())
        return Fail(ELOOP);
    if (mode_ == Target::New && Exists(target_))
        return Fail(EEXIST);
    if (const int refused = mode_ == Target::Own       ? MayReplaceOwn(target_)
                            : mode_ == Target::Name    ? MayReplaceName(target_)
                            : mode_ == Target::Replace ? MayReplace(target_)
                                                       : 0)
        return Fail(refused);
    for (int attempt = 0; attempt < 16; ++attempt) {
        temp_.setFileName(AtomicWriteTemporaryName(target_));
        errno = 0;
        if (temp_.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            // Another program's clean-up may have taken the fresh name before the lock: then another name.
            // A name still ours that could not be locked goes with it.
            if (!LockTemporary()) {
                if (NameIsFile(temp_.fileName(), temp_.handle()))
                    QFile::remove(temp_.fileName());
                temp_.close();
                continue;
            }
            const QFileInfo old(target_);
            if (mode_ != Target::New && old.isFile())
                temp_.setPermissions(old.permissions());
            return true;
        }
        const int error = errno ? errno : EIO;
        if (temp_.error() != QFileDevice::OpenError || !QFileInfo::exists(temp_.fileName())) {
            temp_.setFileName(QString());
            return Fail(error);
        }
    }
    temp_.setFileName(QString());
    return Fail(EEXIST);
}

bool TAtomicFile::Sync() {
    if (!temp_.isOpen())
        return false;
    errno = 0;
    if (temp_.flush() && temp_.error() == QFileDevice::NoError && ::fdatasync(temp_.handle()) == 0)
        return true;
    return Fail(errno ? errno : EIO);
}

bool TAtomicFile::WriteCopyOf(const QString &source, bool sync) {
    if (!temp_.isOpen())
        return Fail(EBADF);
    QFile in(source);
    errno = 0;
    if (!in.open(QIODevice::ReadOnly))
        return Fail(errno ? errno : EIO);
    QByteArray buffer(kCopyBufferSize, Qt::Uninitialized);
    for (;;) {
        errno = 0;
        const qint64 count = in.read(buffer.data(), buffer.size());
        if (count < 0)
            return Fail(errno ? errno : EIO);
        if (count == 0)
            break;
        if (temp_.write(buffer.constData(), count) != count)
            return Fail(errno ? errno : EIO);
    }
    // A write the system refused (a full disk, a file-size limit) shows only here, where the buffer goes out:
    // its own error is the cause the user reads.
    if (sync) {
        if (!Sync())
            return false;
    } else {
        errno = 0;
        if (!temp_.flush())
            return Fail(errno ? errno : EIO);
    }
    return temp_.size() == in.size() || Fail(EIO);
}

bool TAtomicFile::Commit(TNames names) {
    if (!Sync() || !Rename())
        return false;
    // A file replaced whole stands old or new after a power cut without more: its folder is synced only for a
    // caller that acts on the new name afterwards. A folder that cannot be synced holds the new file, but a
    // power cut may take the rename back: the write is not known to be durable, so it fails; undoing the
    // rename could lose the new file as well.
    if (names == TNames::Kept)
        return true;
    errno = 0;
    if (!SyncFolderOf(target_)) {
        error_ = errno ? errno : EIO;
        return false;
    }
    return true;
}

bool TAtomicFile::Rename() {
    if (!temp_.isOpen())
        return Fail(EBADF);
    // Closed before the rename, so that the file is written and closed under its temporary name only; the
    // lock holds on until the rename is done.
    temp_.close();
    if (temp_.error() != QFileDevice::NoError)
        return Fail(EIO);
    const QString temporary = temp_.fileName();
    int error = 0;
    if (mode_ == Target::New)
        error = RenameWithoutReplacing(temporary, target_);
    else if (::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(target_).constData()) != 0)
        error = errno;
    if (error != 0)
        return Fail(error);
    temp_.setFileName(QString());
    Unlock();
    return true;
}

// The lock is held through a descriptor of its own, so that the file can be closed for writing before
// its rename while still marked as a write under way.
bool TAtomicFile::LockTemporary() {
    lock_ = ::open(QFile::encodeName(temp_.fileName()).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    struct stat locked {};
    struct stat written {};
    if (lock_ >= 0 && TakeLock(lock_) && ::fstat(lock_, &locked) == 0 && ::fstat(temp_.handle(), &written) == 0 &&
        locked.st_dev == written.st_dev && locked.st_ino == written.st_ino && NameIsFile(temp_.fileName(), lock_))
        return true;
    Unlock();
    return false;
}

void TAtomicFile::Unlock() {
    if (lock_ >= 0)
        ::close(lock_);
    lock_ = -1;
}

void TAtomicFile::Discard() {
    if (temp_.fileName().isEmpty())
        return;
    // Removed while its lock is still held, so no other program's clean-up takes it for a leftover.
    QFile::remove(temp_.fileName());
    temp_.close();
    temp_.setFileName(QString());
    Unlock();
}

bool WriteFileAtomically(const QString &path, const std::function<bool(QIODevice &)> &write, int *error,
                         TAtomicFile::TNames names, TAtomicFile::Target target) {
    TAtomicFile file(path, target);
    const auto failed = [error](int number) {
        if (error)
            *error = number;
        return false;
    };
    if (!file.Open())
        return failed(file.Error());
    // A write the device refused tells its cause only through errno.
    errno = 0;
    if (!write(file.Device()))
        return failed(errno);
    return file.Commit(names) || failed(file.Error());
}

bool WriteFileAtomically(const QString &path, const QByteArray &bytes, int *error, TAtomicFile::TNames names,
                         TAtomicFile::Target target) {
    return WriteFileAtomically(
        path, [&](QIODevice &file) { return file.write(bytes) == bytes.size(); }, error, names, target);
}

int RenameWithoutReplacing(const QString &from, const QString &to) {
    const QByteArray source = QFile::encodeName(from);
    const QByteArray target = QFile::encodeName(to);
    if (::renameat2(AT_FDCWD, source.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS)
        return errno;
    // A file system that cannot refuse by itself: the name is looked at first.
    if (Exists(to))
        return EEXIST;
    return ::rename(source.constData(), target.constData()) == 0 ? 0 : errno;
}

qsizetype LongestName(const QString &folder) {
    const long longest = ::pathconf(QFile::encodeName(folder).constData(), _PC_NAME_MAX);
    return longest > 0 ? qsizetype(longest) : qsizetype(NAME_MAX);
}

QString AtomicWriteTemporaryName(const QString &target) {
    const qsizetype nameStart = target.lastIndexOf(u'/') + 1;
    const QString folder = nameStart == 0 ? QStringLiteral(".") : target.left(nameStart);
    // The target's name is cut, at a character's end, where the marker and digits behind it would make the
    // temporary's name longer than the folder takes: a name the disk holds is never refused for its
    // temporary. The marker at its end still tells it for a temporary of ours (IsAtomicWriteTemporary).
    const qsizetype room = LongestName(folder) - kTemporaryMarker.size() - kTemporaryDigits;
    QString name = target.mid(nameStart);
    while (name.size() > 1 && QFile::encodeName(name).size() > room)
        name.chop(name.back().isLowSurrogate() && name.size() > 2 ? 2 : 1);
    return target.left(nameStart) + name + kTemporaryMarker +
           QStringLiteral("%1").arg(QRandomGenerator::global()->generate(), int(kTemporaryDigits), 16,
                                    QLatin1Char('0'));
}

bool IsAtomicWriteTemporary(const QString &fileName) {
    const qsizetype at = fileName.size() - kTemporaryDigits - kTemporaryMarker.size();
    if (at <= 0 || QStringView(fileName).mid(at, kTemporaryMarker.size()) != kTemporaryMarker)
        return false;
    for (qsizetype i = fileName.size() - kTemporaryDigits; i < fileName.size(); ++i)
        if (!IsLowerHexDigit(fileName[i]))
            return false;
    return true;
}

QStringList RemoveAtomicWriteLeftovers(int folder, const QStringList &names) {
    QStringList refused;
    for (const QString &name : names) {
        if (!IsAtomicWriteTemporary(name))
            continue;
        // Only a regular file of the program's own user is a temporary of ours; a temporary whose lock is held
        // is being written by a program that still runs.
        const int handle = OpenMarkedFile(folder, name, O_RDONLY, std::numeric_limits<qint64>::max());
        if (handle < 0) {
            if (errno != ENOENT)
                refused << name;
            continue;
        }
        if (IsOwnFile(handle) && TakeLock(handle) && NameIsOpenFile(folder, name, handle))
            ::unlinkat(folder, QFile::encodeName(name).constData(), 0);
        ::close(handle);
    }
    return refused;
}
