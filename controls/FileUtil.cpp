/*
 * Path helpers, a file copy that reports progress, a move that falls back to copy-and-delete,
 * wildcard deletion, recursive clearing of folders and fcntl record locks, all built on Qt's file
 * classes. Each entry point first turns backslashes into '/' through Native, so callers may pass
 * either separator. FolderPart and NormalDir split and join folder and name. CopyFileEx writes
 * through TAtomicFile and reports to an optional progress control through ProgressScale; MoveFile
 * tries MoveFileSafely first and uses CopyFile only when that fails. Read-only means the owner
 * lacks write permission, and the copy, move and clear paths add that permission before they
 * overwrite or delete.
 */
#include "controls/FileUtil.h"

#include "controls/FileDialogs.h"
#include "controls/LibraryErrors.h"
#include "controls/Rxprgrss.h"
#include "platform/AtomicFile.h"
#include "platform/FileMove.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <fcntl.h>

#include <cerrno>
#include <climits>
#include <vector>

namespace {

// Bytes read and written per pass in CopyFileEx; a pass that returns fewer ends the copy.
constexpr qint64 kCopyBufferSize = 8192;

bool IsSeparator(QChar c) {
    return c == QLatin1Char('/') || c == QLatin1Char('\\');
}

// Every backslash becomes '/', e.g. "a\b\c.txt" gives "a/b/c.txt"; the argument itself is left as
// it is and a changed copy is returned.
QString Native(const QString &path) {
    return QString(path).replace(QLatin1Char('\\'), QLatin1Char('/'));
}

// The part up to and including the last separator or ':'.
QString FolderPart(const QString &path) {
    // Scans from the end, so "dir/sub/f.txt" gives "dir/sub/" and "C:f.txt" gives "C:"; a bare
    // name gives an empty string, which ForceDirectories ignores and which leaves DeleteFiles the
    // whole mask as its pattern.
    for (qsizetype i = path.size() - 1; i >= 0; --i)
        if (IsSeparator(path[i]) || path[i] == QLatin1Char(':'))
            return path.left(i + 1);
    return {};
}

// The progress control counts in int32; a longer file is counted in steps of several bytes.
struct ProgressScale {
    // Null makes every call of this helper do nothing.
    QObject *control;
    // Bytes per progress unit, always a power of two.
    qint64 step = 1;

    ProgressScale(QObject *progressControl, qint64 total) : control(progressControl) {
        // Doubles until the scaled total fits: a 5368709120-byte file gives 2684354560 with step
        // 2, still above 2147483647, so step becomes 4 and the maximum 1342177280.
        while (total / step > INT32_MAX)
            step *= 2;
        if (control) {
            SetProgressMax(control, static_cast<int32_t>(total / step));
            SetProgressMin(control, 0);
            SetProgressValue(control, 0);
        }
    }
    // Resets the bar to 0 whenever CopyFileEx returns, also when a read or write error is thrown.
    ~ProgressScale() {
        if (control)
            SetProgressValue(control, 0);
    }
    // `done` is in bytes; dividing by the same step keeps it within the maximum set above.
    void Show(qint64 done) const {
        if (control)
            SetProgressValue(control, static_cast<int32_t>(done / step));
    }
};

// The read-only attribute: no write permission for the owner (whoever runs the program, root included).
bool ReadOnlyAttr(const QFileInfo &info) {
    // Only the owner bit is tested; write bits for group and others do not count.
    return !(info.permissions() & QFileDevice::WriteOwner);
}

// Turns a shell pattern such as "*.tmp" into an anchored regular expression, so the whole name
// must match.
bool WildMatch(const QString &pattern, const QString &name) {
    return QRegularExpression(QRegularExpression::wildcardToRegularExpression(pattern)).match(name).hasMatch();
}

} // namespace

// "tmp" gives "tmp/", while "tmp\" and "C:" are returned as they are; an empty path stays empty
// instead of becoming "/".
QString NormalDir(const QString &path) {
    if (path.isEmpty())
        return path;
    const QChar last = path.back();
    if (last == QLatin1Char(':') || IsSeparator(last))
        return path;
    return path + QLatin1Char('/');
}

// Drops a single trailing separator: "a/b/" gives "a/b" and "a//" gives "a/". A one-character path
// such as "/" and a drive root like "C:\" keep it, so the result still names the root.
QString RemoveBackSlash(const QString &path) {
    if (path.size() <= 1 || !IsSeparator(path.back()))
        return path;
    if (path.size() == 3 && path[0].isLetter() && path[1] == QLatin1Char(':'))
        return path; // a drive root
    return path.left(path.size() - 1);
}

bool DirExists(const QString &name) {
    // An empty name is never a directory; a file or a missing path gives false as well.
    return !name.isEmpty() && QFileInfo(Native(name)).isDir();
}

void ForceDirectories(const QString &path) {
    if (path.isEmpty())
        return;
    // mkpath creates every missing level and succeeds when the folder already exists; its result
    // is not checked, so a failure only shows when the folder is used.
    QDir().mkpath(Native(RemoveBackSlash(path)));
}

// Only an empty name and these five characters are rejected; separators, ':' and control
// characters pass.
bool ValidFileName(const QString &name) {
    static const QString forbidden = QStringLiteral("<>\"[]|");
    if (name.isEmpty())
        return false;
    for (const QChar c : name)
        if (forbidden.contains(c))
            return false;
    return true;
}

QString ShortToLongFileName(const QString &name) {
    const QFileInfo info(Native(name));
    // Only the last component, as QFileInfo names it; a path that does not exist gives an empty
    // string.
    return info.exists() ? info.fileName() : QString();
}

QString LongToShortFileName(const QString &name) {
    // Same result as ShortToLongFileName, since a name is its own short form.
    return ShortToLongFileName(name);
}

// Every component as the file system names it; a component that is not there contributes nothing.
QString ShortToLongPath(const QString &path) {
    QString copy = Native(path);
    QString result;
    qsizetype cut;
    // Peels one component per pass from the right; the loop stops at a separator in position 0.
    // For example, "/a/b" gives result "/b" and copy "/a", and returns "/a/b" when b exists and
    // "/a/" when it does not.
    while ((cut = copy.lastIndexOf(QLatin1Char('/'))) >= 0 && cut > 0) {
        result = QLatin1Char('/') + ShortToLongFileName(copy) + result;
        copy = copy.left(cut);
    }
    return copy + result;
}

QString LongToShortPath(const QString &path) {
    return ShortToLongPath(path);
}

QString GetTempDir() {
    // Qt's temporary path with a trailing '/', so a file name can be appended directly.
    return NormalDir(QDir::tempPath());
}

void CopyFile(const QString &source, const QString &destination, QObject *progress) {
    // Passing false means a read-only destination is never overwritten; EFCreateError is thrown
    // instead.
    CopyFileEx(source, destination, false, false, progress);
}

// The fourth parameter is not used.
void CopyFileEx(const QString &source, const QString &destination, bool overwriteReadOnly, bool, QObject *progress) {
    QString target = Native(destination);
    // Copying into an existing folder: "f.txt" to "out" becomes "out/f.txt".
    if (DirExists(target))
        target = NormalDir(target) + QFileInfo(Native(source)).fileName();

    QFile in(Native(source));
    if (!in.open(QIODevice::ReadOnly))
        throw EFOpenError(QStringLiteral("Cannot open file %1").arg(source));
    // Built from the source size before anything is written; from here on, every exit leaves the
    // bar at 0.
    const ProgressScale scale(progress, in.size());

    // The destination's folder is created before the atomic file, whose temporary file lives in
    // that folder.
    ForceDirectories(FolderPart(target));
    const QFileInfo existing(target);
    // A read-only destination either stops the copy or gets owner write permission added before it
    // is replaced.
    if (existing.exists() && ReadOnlyAttr(existing)) {
        if (!overwriteReadOnly)
            throw EFCreateError(QStringLiteral("Cannot create file %1").arg(target));
        QFile::setPermissions(target, existing.permissions() | QFileDevice::WriteOwner);
    }

    // Under the final name only once complete: a failed copy leaves no half file there.
    TAtomicFile out(target);
    if (!out.Open())
        throw EFCreateError(QStringLiteral("Cannot create file %1").arg(target));
    std::vector<char> buffer(kCopyBufferSize);
    qint64 copied = 0;
    for (;;) {
        // A full buffer means more may follow; a short read, including 0 at the end of the file,
        // is written and then ends the loop.
        const qint64 count = in.read(buffer.data(), kCopyBufferSize);
        if (count < 0)
            throw EReadError(QStringLiteral("Stream read error"));
        copied += count;
        // A read of zero bytes writes nothing; a partial write counts as a failure.
        if (count > 0 && out.Device().write(buffer.data(), count) != count)
            throw EWriteError(QStringLiteral("Stream write error"));
        scale.Show(copied);
        if (count < kCopyBufferSize)
            break;
    }
    // A failed commit is reported as a write error.
    if (!out.Commit())
        throw EWriteError(QStringLiteral("Stream write error"));
    // Set after Commit, on the file under its final name. ExistingOnly keeps the open from
    // creating a file, and if the open fails the copy keeps the time it was written at.
    QFile copy(target);
    if (copy.open(QIODevice::ReadWrite | QIODevice::ExistingOnly))
        copy.setFileTime(QFileInfo(in).lastModified(), QFileDevice::FileModificationTime);
}

bool MoveFile(const QString &source, const QString &destination) {
    const QString from = Native(source);
    // Made absolute against the current directory before the move.
    const QString to = QFileInfo(Native(destination)).absoluteFilePath();
    // A missing source returns false before anything is changed.
    if (!QFileInfo::exists(from))
        return false;
    if (MoveFileSafely(from, to))
        return true;
    // Fallback path: owner write permission is added so that the source can be removed after the
    // copy. If CopyFile throws, the source is left in place.
    QFile::setPermissions(from, QFile::permissions(from) | QFileDevice::WriteOwner);
    CopyFile(from, to);
    // False here means the copy is at the destination but the source could not be deleted.
    return QFile::remove(from);
}

bool MoveFileEx(const QString &source, const QString &destination, bool) {
    // The third parameter is not used.
    return MoveFile(source, destination);
}

int64_t GetFileSize(const QString &name) {
    const QFileInfo info(Native(name));
    // -1 tells a missing path or a directory apart from an empty file's 0.
    if (!info.exists() || info.isDir())
        return -1;
    return info.size();
}

TDateTime FileDateTime(const QString &name) {
    const QFileInfo info(Native(name));
    // NullDate for a missing path.
    if (!info.exists())
        return NullDate;
    return QDateTimeToDateTime(info.lastModified());
}

bool HasAttr(const QString &name, uint32_t attributes) {
    const QFileInfo info(Native(name));
    if (!info.exists())
        return false;
    // Collects the attributes the path has, then requires every requested bit: faReadOnly |
    // faHidden is true only for an entry that has both, and asking for 0 is true for any existing
    // path.
    uint32_t have = 0;
    if (ReadOnlyAttr(info))
        have |= faReadOnly;
    if (info.isHidden())
        have |= faHidden;
    if (info.isDir())
        have |= faDirectory;
    return (have & attributes) == attributes;
}

bool DeleteFiles(const QString &mask) {
    const QString native = Native(mask);
    const QString folder = FolderPart(native);
    const QString pattern = native.mid(folder.size());
    // A mask with no folder part searches the current directory.
    const QDir dir(QFileInfo(native).absolutePath());
    // Hidden and system entries are listed so that the pattern alone decides; sorting by name
    // makes the deletions run in name order.
    const QFileInfoList entries = dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                                    QDir::NoDotAndDotDot, QDir::Name);
    bool result = false;
    bool first = true;
    for (const QFileInfo &entry : entries) {
        if (!WildMatch(pattern, entry.fileName()))
            continue;
        if (first) {
            result = true;
            first = false;
        }
        if (entry.fileName().startsWith(QLatin1Char('.')) || entry.isDir())
            continue;
        result = QFile::remove(entry.absoluteFilePath());
        if (!result)
            break;
    }
    return result;
}

// Stops at the first mask that matches nothing or fails, and later masks are not tried; an empty
// list gives true.
bool DeleteFilesEx(const QStringList &masks) {
    for (const QString &mask : masks)
        if (!DeleteFiles(mask))
            return false;
    return true;
}

// Removes the files below `path`, recursing into subfolders; with deleteDir it also removes each
// emptied folder, `path` included. Names starting with '.' are left alone, so their folder cannot
// be removed. Symbolic links to folders are removed as links, not followed. A failure does not
// stop the walk: it is remembered and returned.
bool ClearDir(const QString &path, bool deleteDir) {
    const QString native = Native(path);
    if (!DirExists(native))
        return false;
    bool result = true;
    const QDir dir(native);
    for (const QFileInfo &entry :
         dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
        if (entry.fileName().startsWith(QLatin1Char('.')))
            continue;
        if (entry.isDir() && !entry.isSymLink()) {
            // The recursive call comes first in the &&, so an earlier failure does not skip this
            // subfolder.
            result = ClearDir(entry.absoluteFilePath(), deleteDir) && result;
            continue;
        }
        if (ReadOnlyAttr(entry))
            QFile::setPermissions(entry.absoluteFilePath(), entry.permissions() | QFileDevice::WriteOwner);
        result = QFile::remove(entry.absoluteFilePath()) && result;
    }
    // A bare drive like "C:" or a file-system root is emptied but never removed itself.
    const bool bareDrive = path.size() == 2 && path[1] == QLatin1Char(':');
    const bool root = QDir(native).isRoot();
    if (deleteDir && result && !bareDrive && !root)
        result = QDir().rmdir(native);
    return result;
}

namespace {

// F_SETLK does not wait: a range another process holds fails at once. Per POSIX, a size of 0 locks
// from offset to the end of the file and beyond.
int RecordLock(int handle, int64_t offset, int64_t size, short type) {
    struct flock lock {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    lock.l_start = offset;
    lock.l_len = size;
    // errno is read right after the failing call.
    return fcntl(handle, F_SETLK, &lock) == 0 ? 0 : errno;
}

} // namespace

// An exclusive lock; POSIX requires the descriptor to be open for writing.
int FileLock(int handle, int64_t offset, int64_t size) {
    return RecordLock(handle, offset, size, F_WRLCK);
}

int FileUnlock(int handle, int64_t offset, int64_t size) {
    return RecordLock(handle, offset, size, F_UNLCK);
}

// The help-context int is not used; an empty result from ChooseFolder leaves `folder` unchanged
// and returns false.
bool BrowseDirectory(QString &folder, const QString &dialogText, int, QWidget *parent) {
    const QString chosen = ChooseFolder(parent, dialogText, folder);
    if (chosen.isEmpty())
        return false;
    // Stored without a trailing separator.
    folder = RemoveBackSlash(chosen);
    return true;
}
