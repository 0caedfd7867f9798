#include "platform/FileJournal.h"

#include "platform/AtomicFile.h"
#include "platform/FileFailure.h"
#include "platform/ProgramDir.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <algorithm>
#include <cerrno>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr QLatin1String kJournalPrefix(".r9-journal~");
constexpr QLatin1String kKeptMarker(".~r9-kept~");
constexpr QLatin1String kPointerPrefix(".r9-journals~");
constexpr qsizetype kDigits = 8;
const QByteArray kHeader = QByteArrayLiteral("r9-journal 1\n");
const QByteArray kCommitMark = QByteArrayLiteral("commit\n");

using TNote = TFileJournal::TNote;
using Kind = TNote::Kind;

QByteArray JournalBytes(const QString &path) {
    return QFile::encodeName(path);
}

QString RandomDigits() {
    return QStringLiteral("%1").arg(QRandomGenerator::global()->generate(), int(kDigits), 16, QLatin1Char('0'));
}

bool EndsWithDigits(const QString &name, QLatin1String marker, bool prefix) {
    const qsizetype at = prefix ? 0 : name.size() - kDigits - marker.size();
    if (at < 0 || (!prefix && at == 0) || (prefix && name.size() != marker.size() + kDigits) ||
        QStringView(name).mid(at, marker.size()) != marker)
        return false;
    return std::all_of(name.end() - kDigits, name.end(),
                       [](QChar c) { return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f'); });
}

bool WriteAll(int handle, const QByteArray &bytes) {
    for (qsizetype done = 0; done < bytes.size();) {
        const ssize_t put = ::write(handle, bytes.constData() + done, std::size_t(bytes.size() - done));
        if (put <= 0)
            return false;
        done += put;
    }
    return true;
}

bool SyncPath(const QString &path) {
    const int handle = ::open(JournalBytes(path).constData(), O_RDONLY | O_CLOEXEC);
    if (handle < 0)
        return errno == ENOENT;
    const bool synced = ::fsync(handle) == 0;
    ::close(handle);
    return synced;
}

QByteArray Field(const QString &path) {
    return JournalBytes(path).toPercentEncoding("/");
}

QString PathOf(const QByteArray &field) {
    return QFile::decodeName(QByteArray::fromPercentEncoding(field));
}

QByteArray Line(const TNote &note) {
    switch (note.What) {
    case Kind::Replaced:
        return "replaced " + Field(note.Path) + ' ' + Field(note.Kept) + '\n';
    case Kind::Created:
        return "created " + Field(note.Path) + '\n';
    case Kind::Length:
        return "length " + Field(note.Path) + ' ' + QByteArray::number(note.Number) + '\n';
    case Kind::Bytes:
        return "bytes " + Field(note.Path) + ' ' + QByteArray::number(note.Number) + ' ' + note.Bytes.toHex() + '\n';
    case Kind::RemovedWhenFinished:
        return "finished-removes " + Field(note.Path) + '\n';
    case Kind::Moved:
        return "moved " + Field(note.Path) + ' ' + Field(note.Kept) + '\n';
    }
    return {};
}

// The notes of a journal's whole lines (a line cut by a kill is no note), and whether its commit mark stands
// whole. False for a file that is no journal of ours.
bool ReadJournal(const QByteArray &text, std::vector<TNote> &notes, bool &committed) {
    if (!text.startsWith(kHeader))
        return false;
    committed = false;
    qsizetype from = kHeader.size();
    for (qsizetype end = text.indexOf('\n', from); end >= 0; from = end + 1, end = text.indexOf('\n', from)) {
        const QByteArray line = text.mid(from, end - from);
        if (line + '\n' == kCommitMark) {
            committed = true;
            continue;
        }
        const QList<QByteArray> parts = line.split(' ');
        TNote note;
        bool ok = parts.size() >= 2;
        if (ok && parts[0] == "replaced" && parts.size() == 3) {
            note = {Kind::Replaced, PathOf(parts[1]), PathOf(parts[2]), 0, {}};
        } else if (ok && parts[0] == "created" && parts.size() == 2) {
            note = {Kind::Created, PathOf(parts[1]), {}, 0, {}};
        } else if (ok && parts[0] == "length" && parts.size() == 3) {
            note = {Kind::Length, PathOf(parts[1]), {}, parts[2].toLongLong(&ok), {}};
        } else if (ok && parts[0] == "bytes" && parts.size() == 4) {
            note = {Kind::Bytes, PathOf(parts[1]), {}, parts[2].toLongLong(&ok), QByteArray::fromHex(parts[3])};
        } else if (ok && parts[0] == "moved" && parts.size() == 3) {
            note = {Kind::Moved, PathOf(parts[1]), PathOf(parts[2]), 0, {}};
        } else if (ok && parts[0] == "finished-removes" && parts.size() == 2) {
            note = {Kind::RemovedWhenFinished, PathOf(parts[1]), {}, 0, {}};
        } else {
            ok = false;
        }
        if (!ok)
            return false;
        notes.push_back(note);
    }
    return true;
}

bool Unlinked(const QString &path) {
    return ::unlink(JournalBytes(path).constData()) == 0 || errno == ENOENT;
}

// Puts one name back as the note says; idempotent, so that a second play-back after a kill in the first
// finds nothing more to do.
bool Undo(const TNote &note, bool reached) {
    const QByteArray path = JournalBytes(note.Path);
    switch (note.What) {
    case Kind::Replaced: {
        struct stat kept {};
        if (::lstat(JournalBytes(note.Kept).constData(), &kept) != 0)
            return errno == ENOENT; // never kept, or back already
        // A name that holds its old self still (the change had not reached it) only loses the second name:
        // a rename between two links of one file does nothing.
        struct stat now {};
        const bool same =
            ::lstat(path.constData(), &now) == 0 && now.st_dev == kept.st_dev && now.st_ino == kept.st_ino;
        if (!reached || same)
            return Unlinked(note.Kept);
        return ::rename(JournalBytes(note.Kept).constData(), path.constData()) == 0;
    }
    case Kind::Created:
        return !reached || Unlinked(note.Path);
    case Kind::Length: {
        if (note.Number < 0)
            return Unlinked(note.Path);
        struct stat status {};
        if (::stat(path.constData(), &status) != 0)
            return errno == ENOENT;
        return status.st_size <= note.Number || ::truncate(path.constData(), note.Number) == 0;
    }
    case Kind::Bytes: {
        const int handle = ::open(path.constData(), O_WRONLY | O_CLOEXEC);
        if (handle < 0)
            return errno == ENOENT;
        const bool put = ::pwrite(handle, note.Bytes.constData(), std::size_t(note.Bytes.size()), note.Number) ==
                         ssize_t(note.Bytes.size());
        ::close(handle);
        return put;
    }
    case Kind::Moved: {
        // The move was made when its source is gone and its new name stands; back without replacing, so
        // that a second play-back, or a file that came to stand at the source meanwhile, is never
        // overwritten.
        struct stat status {};
        if (::lstat(JournalBytes(note.Kept).constData(), &status) == 0)
            return true;
        if (::lstat(path.constData(), &status) != 0)
            return errno == ENOENT;
        return RenameWithoutReplacing(note.Path, note.Kept) == 0;
    }
    case Kind::RemovedWhenFinished:
        return true;
    }
    return true;
}

// What a committed change leaves to do: its kept copies go, and the files noted to go with them.
bool Complete(const TNote &note) {
    if (note.What == Kind::Replaced)
        return note.Kept.isEmpty() || Unlinked(note.Kept);
    if (note.What == Kind::RemovedWhenFinished)
        return Unlinked(note.Path);
    return true;
}

// The folders (and, for a change in place, the files) whose state the notes changed, to be synced before the
// journal that would change them again goes.
QStringList Touched(const std::vector<TNote> &notes, bool committed) {
    QStringList paths;
    for (const TNote &note : notes) {
        // A committed change's own names were synced before its mark; only the files it removes then count.
        if (committed && note.What != Kind::RemovedWhenFinished)
            continue;
        const QString folder = QFileInfo(note.Path).absolutePath();
        if (!paths.contains(folder))
            paths << folder;
        if ((note.What == Kind::Length || note.What == Kind::Bytes) && !paths.contains(note.Path))
            paths << note.Path;
        const QString source = QFileInfo(note.Kept).absolutePath();
        if (note.What == Kind::Moved && !paths.contains(source))
            paths << source;
    }
    return paths;
}

// Makes a journal's notes come true (rolled back, or finished when committed): the names that could not be.
QStringList Apply(const std::vector<TNote> &notes, bool committed, std::size_t reached) {
    QStringList failed;
    if (committed) {
        for (const TNote &note : notes)
            if (!Complete(note))
                failed << note.Path;
    } else {
        for (std::size_t i = notes.size(); i-- > 0;)
            if (!Undo(notes[i], i < reached))
                failed << notes[i].Path;
    }
    return failed;
}

// Syncs what the play-back changed: the folders and files that could not be, and in `error`, when asked
// for, the system's reason for the first of them.
QStringList SyncTouched(const std::vector<TNote> &notes, bool committed, int *error = nullptr) {
    QStringList failed;
    for (const QString &path : Touched(notes, committed)) {
        errno = 0;
        if (!SyncPath(path)) {
            if (failed.isEmpty() && error)
                *error = errno;
            failed << path;
        }
    }
    return failed;
}

// Plays back a journal's notes: the names that could not be put back or synced (the journal then stays).
QStringList PlayBack(const std::vector<TNote> &notes, bool committed, std::size_t reached) {
    const QStringList failed = Apply(notes, committed, reached);
    return failed.isEmpty() ? SyncTouched(notes, committed) : failed;
}

// The journal goes for good where playing it once more would undo later writes: a power cut must not bring
// it back. A committed journal that removes nothing more may come back: it finishes nothing twice. A removal
// that cannot be made to last is told (the folder named, with the system's reason): the next start may play
// the journal again.
void RemoveJournal(const QString &path, bool forGood = true) {
    errno = 0;
    if (::unlink(JournalBytes(path).constData()) != 0) {
        ShowCannotRemove(path, errno);
        return;
    }
    errno = 0;
    if (forGood && !SyncFolderOf(path))
        ShowCannotOpen(QFileInfo(path).absolutePath(), errno);
}

QString PointerPath(const QString &folder) {
    const QByteArray hash = QCryptographicHash::hash(JournalBytes(folder), QCryptographicHash::Sha1).toHex().left(16);
    return ProgramDir() + kPointerPrefix + QString::fromLatin1(hash);
}

QString AbsoluteFolder(const QString &folder) {
    return QDir::cleanPath(QDir(folder).absolutePath());
}

} // namespace

bool RecordFolderForStart(const QString &path) {
    const QString folder = AbsoluteFolder(path);
    const QString pointer = PointerPath(folder);
    struct stat status {};
    if (::lstat(JournalBytes(pointer).constData(), &status) == 0)
        return true;
    // The caller names the cause: the write's own, not what its clean-up left in errno.
    int error = 0;
    if (WriteFileAtomically(pointer, JournalBytes(folder), &error))
        return true;
    errno = error ? error : EIO;
    return false;
}

TFileJournal::TFileJournal(const QString &folder) : folder_(AbsoluteFolder(folder)) {}

TFileJournal::~TFileJournal() {
    Close();
}

void TFileJournal::Close() {
    if (handle_ >= 0)
        ::close(handle_);
    handle_ = -1;
}

void TFileJournal::NoteReplaced(const QString &path, const QString &kept) {
    notes_.push_back({Kind::Replaced, path, kept, 0, {}});
}

void TFileJournal::NoteCreated(const QString &path) {
    notes_.push_back({Kind::Created, path, {}, 0, {}});
}

void TFileJournal::NoteLength(const QString &path, qint64 length) {
    notes_.push_back({Kind::Length, path, {}, length, {}});
}

void TFileJournal::NoteBytes(const QString &path, qint64 offset, const QByteArray &old) {
    notes_.push_back({Kind::Bytes, path, {}, offset, old});
}

void TFileJournal::NoteRemovedWhenFinished(const QString &path) {
    notes_.push_back({Kind::RemovedWhenFinished, path, {}, 0, {}});
}

void TFileJournal::NoteMoved(const QString &path, const QString &from) {
    notes_.push_back({Kind::Moved, path, from, 0, {}});
}

bool TFileJournal::Begin() {
    failed_ = PointerPath(AbsoluteFolder(folder_));
    if (!RecordFolderForStart(folder_))
        return false;
    QByteArray text = kHeader;
    for (const TNote &note : notes_)
        text += Line(note);
    // Written beside itself under a write temporary's name and renamed in whole, its lock taken before the
    // rename, so that no start of another program ever sees it unlocked while this one runs.
    for (int attempt = 0; attempt < 16 && handle_ < 0; ++attempt) {
        const QString path = folder_ + u'/' + kJournalPrefix + RandomDigits();
        failed_ = path;
        const QString temporary = AtomicWriteTemporaryName(path);
        const int handle = ::open(JournalBytes(temporary).constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (handle < 0) {
            if (errno == EEXIST)
                continue;
            return false;
        }
        errno = 0;
        int error = 0;
        if (::flock(handle, LOCK_EX | LOCK_NB) != 0 || !WriteAll(handle, text) || ::fdatasync(handle) != 0)
            error = errno ? errno : EIO;
        else
            error = RenameWithoutReplacing(temporary, path);
        if (error != 0) {
            ::unlink(JournalBytes(temporary).constData());
            ::close(handle);
            // Only a name taken meanwhile is tried again: a write or a sync the device refused fails the set.
            errno = error;
            if (error == EEXIST)
                continue;
            return false;
        }
        handle_ = handle;
        path_ = path;
    }
    if (handle_ < 0)
        return false;
    if (!SyncFolderOf(path_)) {
        // Nothing was changed under it yet: should it come back, its play-back finds nothing to undo.
        const int error = errno;
        ::unlink(JournalBytes(path_).constData());
        Close();
        errno = error;
        return false;
    }
    return true;
}

bool TFileJournal::AddCreated(const QString &path) {
    const TNote note{Kind::Created, path, {}, 0, {}};
    if (handle_ < 0 || !WriteAll(handle_, Line(note)))
        return false;
    notes_.push_back(note);
    return true;
}

bool TFileJournal::Commit() {
    failed_ = path_;
    return handle_ >= 0 && WriteAll(handle_, kCommitMark) && ::fdatasync(handle_) == 0;
}

void TFileJournal::Finish() {
    if (handle_ < 0)
        return;
    const bool removes = std::any_of(notes_.begin(), notes_.end(),
                                     [](const TNote &note) { return note.What == Kind::RemovedWhenFinished; });
    // The set stands; what it leaves undone (a kept copy, a file to go: its caller tells that) the next start
    // finishes. A removal whose sync fails is told here: no caller sees it.
    if (Apply(notes_, true, notes_.size()).isEmpty()) {
        int error = 0;
        const QStringList unsynced = SyncTouched(notes_, true, &error);
        if (unsynced.isEmpty())
            RemoveJournal(path_, removes);
        else
            ShowCannotOpen(unsynced.first(), error);
    }
    Close();
}

QStringList TFileJournal::RollBack(std::size_t reached) {
    if (handle_ < 0)
        return {};
    const QStringList failed = PlayBack(notes_, false, std::min(reached, notes_.size()));
    if (failed.isEmpty())
        RemoveJournal(path_);
    Close();
    return failed;
}

QString KeptCopyName(const QString &path) {
    return path + kKeptMarker + RandomDigits();
}

bool IsKeptCopy(const QString &fileName) {
    return EndsWithDigits(fileName, kKeptMarker, false);
}

bool IsFileJournal(const QString &fileName) {
    return EndsWithDigits(fileName, kJournalPrefix, true);
}

bool PlayBackFileJournals(const QString &folder) {
    if (folder.isEmpty())
        return true;
    const QDir dir(folder);
    bool whole = true;
    for (const QString &name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name)) {
        if (!IsFileJournal(name))
            continue;
        const QString path = dir.filePath(name);
        const int handle = ::open(JournalBytes(path).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        if (handle < 0)
            continue;
        // A journal whose writer runs (another copy of the program) is that writer's.
        if (::flock(handle, LOCK_EX | LOCK_NB) != 0) {
            ::close(handle);
            whole = false;
            continue;
        }
        QFile file;
        std::vector<TNote> notes;
        bool committed = false;
        const bool read = file.open(handle, QIODevice::ReadOnly) && ReadJournal(file.readAll(), notes, committed);
        const QStringList failed = read ? PlayBack(notes, committed, notes.size()) : QStringList{path};
        if (failed.isEmpty())
            RemoveJournal(path);
        else
            whole = false;
        // The journal stays for the next start, and the user is told what it could not put right.
        for (const QString &path : failed)
            ShowCannotRestore(path);
        file.close();
        ::close(handle);
    }
    return whole;
}

void RecoverFolder(const QString &folder) {
    PlayBackFileJournals(folder);
    RemoveAtomicWriteLeftovers(folder);
}

void RecoverRecordedFolders() {
    const QDir program(ProgramDir());
    for (const QString &name : program.entryList({kPointerPrefix + u'*'}, QDir::Files | QDir::Hidden)) {
        if (IsAtomicWriteTemporary(name))
            continue;
        const QString pointer = program.filePath(name);
        QFile file(pointer);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QString folder = QFile::decodeName(file.readAll());
        file.close();
        const bool whole = PlayBackFileJournals(folder);
        RemoveAtomicWriteLeftovers(folder);
        // A folder gone (a stick pulled out) is looked for again at the next start.
        if (whole && QFileInfo(folder).isDir())
            RemoveJournal(pointer);
    }
    // A pointer whose write was killed.
    RemoveAtomicWriteLeftovers(program.path());
}
