#include "platform/FileSet.h"

#include <QFile>

#include <cerrno>

#include <fcntl.h>
#include <sys/file.h>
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

// The old file under a second name while a commit may need it back: a hard link marked and locked as a
// write under way (so that no other program's start-up clean-up takes it meanwhile), or a copy in a
// replacing writer that is committed only to give it back.
struct TFileSet::TKeptFile {
    QString Name;
    int Lock = -1;
    std::unique_ptr<TAtomicFile> Copy;

    // False when the file there can be neither linked nor copied; true, keeping nothing, when there is none.
    bool Keep(const QString &path) {
        if (!Present(path))
            return errno == ENOENT;
        for (int attempt = 0; attempt < 16; ++attempt) {
            Name = AtomicWriteTemporaryName(path);
            if (::link(Encoded(path).constData(), Encoded(Name).constData()) != 0) {
                if (errno == EEXIST)
                    continue;
                break;
            }
            if (Locked())
                return true;
            Release();
        }
        Name.clear();
        // A file system without hard links (FAT): the old bytes are copied instead.
        Copy = std::make_unique<TAtomicFile>(path);
        if (Copy->Open() && Copy->WriteCopyOf(path))
            return true;
        Copy.reset();
        return false;
    }

    // A link to a link cannot be locked; the clean-up never takes a link either.
    bool Locked() {
        const QByteArray name = Encoded(Name);
        Lock = ::open(name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (Lock < 0)
            return errno == ELOOP;
        struct stat named {};
        struct stat locked {};
        return ::flock(Lock, LOCK_EX | LOCK_NB) == 0 && ::lstat(name.constData(), &named) == 0 &&
               ::fstat(Lock, &locked) == 0 && named.st_dev == locked.st_dev && named.st_ino == locked.st_ino;
    }

    // Puts the old file back under its name; with nothing kept, the name held nothing, and the new file goes.
    bool Restore(const QString &path) {
        if (!Name.isEmpty()) {
            if (::rename(Encoded(Name).constData(), Encoded(path).constData()) != 0)
                return false;
            Name.clear();
            return true;
        }
        if (Copy)
            return Copy->Commit();
        return ::unlink(Encoded(path).constData()) == 0 || errno == ENOENT;
    }

    // The second name goes while still locked, so no other program's clean-up mistakes it meanwhile.
    void Release() {
        if (!Name.isEmpty())
            ::unlink(Encoded(Name).constData());
        Name.clear();
        if (Lock >= 0)
            ::close(Lock);
        Lock = -1;
        Copy.reset();
    }
};

struct TFileSet::TStaged {
    QString Path;
    std::unique_ptr<TAtomicFile> File; // null for a removal
    TKeptFile Kept;
    bool Done = false;
};

TFileSet::TFileSet() = default;

TFileSet::~TFileSet() {
    TakeBack();
}

bool TFileSet::Refuse(const QString &path) {
    return Refuse(path, 0);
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

// Writes the bytes into the file's temporary: true, or false with the error number (0: none known).
bool WriteInto(TAtomicFile &file, const QByteArray &bytes, int &error) {
    errno = 0;
    if (file.Device().write(bytes) == bytes.size())
        return true;
    error = errno;
    return false;
}

} // namespace

bool TFileSet::WriteNew(const QString &path, const QByteArray &bytes) {
    TAtomicFile file(path, TAtomicFile::Target::New);
    int writeError = 0;
    if (!file.Open() || !WriteInto(file, bytes, writeError) || !file.Commit())
        return Refuse(path, CauseOf(file, writeError));
    written_.push_back(path);
    return true;
}

bool TFileSet::Stage(const QString &path, const QByteArray &bytes, TAtomicFile::Target mode) {
    auto file = std::make_unique<TAtomicFile>(path, mode);
    int writeError = 0;
    if (!file->Open() || !WriteInto(*file, bytes, writeError) || !file->Sync())
        return Refuse(path, CauseOf(*file, writeError));
    const QString target = file->TargetPath();
    staged_.push_back({target, std::move(file)});
    return true;
}

bool TFileSet::StageCopy(const QString &path, const QString &source) {
    auto file = std::make_unique<TAtomicFile>(path);
    if (!file->Open() || !file->WriteCopyOf(source))
        return Refuse(path, CauseOf(*file, 0));
    const QString target = file->TargetPath();
    staged_.push_back({target, std::move(file)});
    return true;
}

void TFileSet::StageRemoval(const QString &path) {
    staged_.push_back({path, nullptr});
}

bool TFileSet::Commit() {
    for (TStaged &file : staged_) {
        errno = 0;
        if (!file.Kept.Keep(file.Path))
            return Refuse(file.Path, errno);
        errno = 0;
        const bool done =
            file.File ? file.File->Commit() : ::unlink(Encoded(file.Path).constData()) == 0 || errno == ENOENT;
        if (!done)
            return Refuse(file.Path, file.File ? CauseOf(*file.File, 0) : errno);
        file.Done = true;
    }
    committed_ = true;
    for (TStaged &file : staged_)
        file.Kept.Release();
    return true;
}

QStringList TFileSet::TakeBack() {
    QStringList failed;
    if (committed_)
        return failed;
    // Newest first, so that no page ever links to a file that is gone already.
    for (auto file = staged_.rbegin(); file != staged_.rend(); ++file) {
        if (file->Done && !file->Kept.Restore(file->Path))
            failed << file->Path;
        file->Kept.Release();
    }
    staged_.clear();
    for (auto path = written_.rbegin(); path != written_.rend(); ++path)
        if (::unlink(Encoded(*path).constData()) != 0 && errno != ENOENT)
            failed << *path;
    written_.clear();
    return failed;
}
