#include "platform/StartRecovery.h"

#include "platform/AtomicFile.h"
#include "platform/FileFailure.h"
#include "platform/FileJournal.h"
#include "platform/FileLock.h"
#include "platform/OwnFile.h"
#include "platform/ProgramDir.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <limits>
#include <list>
#include <utility>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString PathIn(const QString &folder, const QString &name) {
    return folder + (folder.endsWith(u'/') ? QString() : QStringLiteral("/")) + name;
}

// The folder's names, listed once.
QStringList NamesOf(int folder) {
    QStringList names;
    const int handle = ::dup(folder);
    DIR *listing = handle < 0 ? nullptr : ::fdopendir(handle);
    if (!listing) {
        if (handle >= 0)
            ::close(handle);
        return names;
    }
    ::rewinddir(listing);
    while (const dirent *entry = ::readdir(listing))
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
            names << QFile::decodeName(entry->d_name);
    ::closedir(listing);
    names.sort();
    return names;
}

// A journal of the folder, opened and locked for its play-back, and read whole. The descriptor; -1 with errno
// ENOENT (nothing there), EPERM (another user's), EWOULDBLOCK (its writer runs), EBADMSG (it fails its check) or
// what stopped it.
int OpenJournal(int folder, const QString &name, TJournalText &text) {
    const int handle = OpenMarkedFile(folder, name, O_RDONLY, kLargestJournal);
    if (handle < 0)
        return -1;
    QByteArray bytes;
    int error = 0;
    // Another user's journal is never read: its notes would change this user's files, which that user may not
    // touch. Only a shared lock tells whether its writer still runs (then it is that writer's, and not told). A file
    // system that gives no locks holds no journal for anyone: its journals are played back unlocked, as their
    // folder is (told there).
    if (!IsOwnFile(handle))
        error = ::flock(handle, LOCK_SH | LOCK_NB) != 0 && !NoLocksOnFileSystem(errno) ? EWOULDBLOCK : EPERM;
    else if (::flock(handle, LOCK_EX | LOCK_NB) != 0 && !NoLocksOnFileSystem(errno))
        error = EWOULDBLOCK;
    else if (!NameIsOpenFile(folder, name, handle))
        error = ENOENT;
    else if (!ReadMarkedFile(handle, bytes) || !ReadJournalText(bytes, text))
        error = EBADMSG;
    if (error == 0)
        return handle;
    ::close(handle);
    errno = error;
    return -1;
}

// Whether the journal's change made a page that leads to others of its folder, as far as a look at it tells: one
// that cannot be read now (another user's, which is never read, among them) is played where it falls, and told
// there.
bool MadeLeadingPage(int folder, const QString &name) {
    const TOwnHandle handle(OpenMarkedFile(folder, name, O_RDONLY, kLargestJournal));
    QByteArray bytes;
    TJournalText text;
    if (handle.Get() < 0 || !IsOwnFile(handle.Get()) || !ReadMarkedFile(handle.Get(), bytes, kLargestJournal) ||
        !ReadJournalText(bytes, text))
        return false;
    return std::any_of(text.Parts.begin(), text.Parts.end(), [](const TJournalPart &part) {
        return std::any_of(part.Notes.begin(), part.Notes.end(),
                           [](const TJournalNote &note) { return !note.Leads.isEmpty(); });
    });
}

// Plays the parts' notes back and removes their journal; the names that could not be put back are told, and
// then the journal stays. The names left alone are the caller's to tell.
bool PlayParts(std::vector<TJournalPart> &parts, bool committed, const TJournalFile &journal,
               std::vector<TLeftAlone> &leftAlone) {
    QStringList failed = ApplyNotes(parts, StepsOf(parts), committed, std::size_t(-1), false, leftAlone);
    if (failed.isEmpty())
        failed = SyncTouched(parts, committed);
    if (failed.isEmpty())
        journal.Remove(true);
    for (const QString &path : failed)
        ShowCannotRestore(path);
    return failed.isEmpty();
}

// Whether a marked name holds a regular file of another user's: such a file stays, whatever it is.
bool OtherUsersFile(int folder, const QString &name) {
    const int handle = OpenMarkedFile(folder, name, O_PATH, std::numeric_limits<qint64>::max());
    if (handle < 0)
        return false;
    const bool others = !IsOwnFile(handle);
    ::close(handle);
    return others;
}

// The other users' files the starts told of, each once: a line of its identity each, in the program folder, under
// the first of these names where nothing else stands. Whatever stands in the memory's way under a name before it
// (a link, a folder, another user's file) stays as it is, told once and remembered as well; only when every name
// is taken so is it told at every start.
constexpr std::array<QLatin1String, 3> kToldOthersNames{
    QLatin1String(".r9-told~others"), QLatin1String(".r9-told~others~2"), QLatin1String(".r9-told~others~3")};
// The lines kept: a start tells of a few such files, and a file told of long ago may be told again.
constexpr qsizetype kToldOthersKept = 256;
constexpr qint64 kLargestToldOthers = 64 * 1024;

// A file the starts left alone, as they remember it: its file system, inode, owner and change time, so that a
// new file under the name (or a changed one) is told of again.
QByteArray LeftAloneKey(const struct stat &status) {
    return QByteArray::number(quint64(status.st_dev)) + ' ' + QByteArray::number(quint64(status.st_ino)) + ' ' +
           QByteArray::number(status.st_uid) + ' ' + QByteArray::number(qint64(status.st_ctim.tv_sec)) + ' ' +
           QByteArray::number(qint64(status.st_ctim.tv_nsec));
}

QString OwnerName(uid_t owner) {
    std::vector<char> buffer(16384);
    struct passwd entry {};
    struct passwd *found = nullptr;
    if (::getpwuid_r(owner, &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_name)
        return QString::fromLocal8Bit(found->pw_name);
    return QString::number(owner);
}

// Another user's file under a marked name stays for good, as this user may not remove it from a shared folder:
// the user is told whose it is and who may remove it.
void ShowOtherUsersFileLeftAlone(const QString &fileName, uid_t owner) {
    ShowFileFailure(QStringLiteral("Файл пользователя %1 не принят и оставлен как есть; удалить его из этой папки "
                                   "может только его владелец или администратор:")
                        .arg(OwnerName(owner)),
                    fileName, 0);
}

// A journal a start left for later, its folder's lock kept past the wait: the folder it stands in, the folder whose
// lock it waits for, and that lock's file and why it was not had. Nothing of the program writes into that folder
// until the journal is played back (PlayBackBeforeWrite).
struct TWaitingJournal {
    QString JournalFolder;
    TFileIdentity Locked;
    QString LockPath;
    int Error = 0;
};
std::vector<TWaitingJournal> waitingJournals;
// A play-back tried again before a write: its lock's wait was told when the start first left it.
bool playingAgain = false;
void NoteWaiting(const QString &journalFolder, int lockedFolder, const TFileLock &lock) {
    const TWaitingJournal waiting{journalFolder, IdentityOf(lockedFolder), lock.Path(), lock.Error()};
    const auto same = [&](const TWaitingJournal &w) {
        return w.JournalFolder == waiting.JournalFolder && w.Locked == waiting.Locked;
    };
    if (const auto known = std::find_if(waitingJournals.begin(), waitingJournals.end(), same);
        known != waitingJournals.end())
        *known = waiting;
    else
        waitingJournals.push_back(waiting);
}

// The folders a journal changes that copies of the program share (a lock file stands there: every entry and
// filing into a folder but a copy's own work folder takes that lock before it writes), locked for its play-back,
// so that it takes back its change's bytes while no other copy appends, and never between another copy's note
// and its write. A folder whose lock cannot be had (another copy keeps it past the wait, or something that is no
// lock stands under its name) keeps the journal for a later start, told. False then.
bool LockParts(const QString &journalFolder, const std::vector<TJournalPart> &parts, std::list<TFileLock> &locks) {
    for (const TJournalPart &part : parts) {
        struct stat status {};
        if (::fstatat(part.FolderHandle, kFolderLockName, &status, AT_SYMLINK_NOFOLLOW) != 0 && errno == ENOENT)
            continue;
        const TFileLock &lock = locks.emplace_back(part.Folder, TFileLock::Kind::Folder);
        // A file system that gives no lock at all gives it to no copy: the change there was written unlocked, and
        // is taken back so, told, or it would wait for a lock no start ever gets.
        if (lock.Refused()) {
            ShowPlayedBackUnlocked(lock.Path());
            continue;
        }
        if (!lock.Held()) {
            if (!playingAgain)
                ShowPlayBackPostponed(lock.Path(), lock.Error());
            NoteWaiting(journalFolder, part.FolderHandle, lock);
            return false;
        }
    }
    return true;
}

} // namespace

void TStartRecovery::ReadToldOthers() {
    const QString programPath = ProgramDir();
    const int program = OpenFolder(programPath);
    if (program < 0)
        return;
    for (const QLatin1String name : kToldOthersNames) {
        struct stat status {};
        if (::fstatat(program, EncodedName(name).constData(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno == ENOENT) {
                toldOthersName_ = name;
                break;
            }
            continue;
        }
        // Only a file the program may replace as its own holds the memory: this user's, a regular file of one
        // name and a sane size.
        const int handle = S_ISREG(status.st_mode) && WriteRefusal(status) == 0
                               ? OpenMarkedFile(program, name, O_RDONLY, kLargestToldOthers)
                               : -1;
        if (handle < 0) {
            inTheWay_.push_back({PathIn(programPath, name), status});
            continue;
        }
        QByteArray bytes;
        if (ReadMarkedFile(handle, bytes, kLargestToldOthers))
            toldOthers_ = bytes.split('\n');
        toldOthers_.removeAll(QByteArray());
        toldOthersName_ = name;
        ::close(handle);
        break;
    }
    ::close(program);
}

bool TStartRecovery::ToldBefore(const QByteArray &key) {
    if (!toldOthersRead_) {
        toldOthersRead_ = true;
        ReadToldOthers();
    }
    if (toldOthers_.contains(key))
        return true;
    const auto remember = [this](const QByteArray &key) {
        toldOthers_.append(key);
        if (toldOthers_.size() > kToldOthersKept)
            toldOthers_.remove(0, toldOthers_.size() - kToldOthersKept);
    };
    remember(key);
    // What keeps the memory from its first name is told when the memory is first needed, once this start, and,
    // where the memory has a name left, for good.
    for (const auto &[path, status] : std::exchange(inTheWay_, {})) {
        const QByteArray inTheWay = LeftAloneKey(status);
        if (toldOthers_.contains(inTheWay))
            continue;
        remember(inTheWay);
        if (status.st_uid != ::geteuid())
            ShowOtherUsersFileLeftAlone(path, status.st_uid);
        else
            ShowFileLeftAlone(path);
    }
    if (toldOthersName_.isEmpty())
        return false;
    // A memory that cannot be written costs only a second telling at the next start. Written as the program's own
    // name: what stands there meanwhile, a link too, is refused, never followed.
    TAtomicFile memory(ProgramDir() + toldOthersName_, TAtomicFile::Target::Own);
    const QByteArray bytes = toldOthers_.join('\n') + '\n';
    if (memory.Open() && memory.Device().write(bytes) == bytes.size())
        memory.Commit(TAtomicFile::TNames::Kept);
    return false;
}

void TStartRecovery::Tell(int folder, const QString &path, const QString &name, bool othersFile) {
    struct stat status {};
    const bool found = ::fstatat(folder, EncodedName(name).constData(), &status, AT_SYMLINK_NOFOLLOW) == 0;
    if (found) {
        const TFileIdentity identity{status.st_dev, status.st_ino};
        if (std::find(told_.begin(), told_.end(), identity) != told_.end())
            return;
        told_.push_back(identity);
    }
    // Another user's file stays as it is until that user removes it: told once, not at every start.
    if (othersFile && found && ToldBefore(LeftAloneKey(status)))
        return;
    if (othersFile)
        ShowOtherUsersFileLeftAlone(PathIn(path, name), status.st_uid);
    else
        ShowFileLeftAlone(PathIn(path, name));
}

bool TStartRecovery::Folder(const QString &path) {
    if (path.isEmpty())
        return true;
    const int folder = OpenFolder(path);
    if (folder < 0)
        return false;
    const TFileIdentity identity = IdentityOf(folder);
    const auto done = std::find_if(folders_.begin(), folders_.end(), [&](const auto &f) { return f.first == identity; });
    bool whole = done != folders_.end() && done->second;
    if (done == folders_.end()) {
        whole = Recover(folder, path);
        folders_.emplace_back(identity, whole);
    }
    ::close(folder);
    return whole;
}

bool TStartRecovery::Recover(int folder, const QString &path) {
    QStringList names = NamesOf(folder);
    bool whole = true;
    QStringList journals = names;
    journals.removeIf([](const QString &name) { return !IsFileJournal(name); });
    // Taken back newest first, as the changes were made: a change that made a page leading to others (a frameset)
    // made them before any other change of the folder found them, and goes last.
    std::stable_partition(journals.begin(), journals.end(),
                          [&](const QString &name) { return !MadeLeadingPage(folder, name); });
    for (const QString &name : journals)
        whole = PlayBack(folder, path, name) && whole;
    // Another user's temporaries are that user's to remove.
    names.removeIf([&](const QString &name) {
        const bool others = IsAtomicWriteTemporary(name) && OtherUsersFile(folder, name);
        if (others)
            Tell(folder, path, name, true);
        return others;
    });
    for (const QString &name : RemoveAtomicWriteLeftovers(folder, names))
        Tell(folder, path, name);
    return whole;
}

bool TStartRecovery::PlayBack(int folder, const QString &path, const QString &name) {
    TJournalText text;
    TJournalFile journal{path, folder, name, OpenJournal(folder, name, text)};
    if (journal.Handle < 0) {
        if (errno == ENOENT)
            return true;
        // A journal its writer holds is that writer's: neither played nor told.
        if (errno != EWOULDBLOCK)
            Tell(folder, path, name, errno == EPERM);
        return false;
    }
    // A journal that names folders may stand only in the program folder, which only this program writes.
    bool fits = !text.Folders;
    if (text.Folders) {
        const int program = OpenFolder(ProgramDir());
        fits = program >= 0 && IdentityOf(program) == IdentityOf(folder);
        if (program >= 0)
            ::close(program);
    } else {
        text.Parts.front().Folder = path;
    }
    bool reached = true;
    for (TJournalPart &part : text.Parts) {
        if (!fits || !reached)
            break;
        part.FolderHandle = text.Folders ? OpenFolder(part.Folder) : ::dup(folder);
        // A folder out of reach (a stick pulled out): the change waits for the next start.
        if (part.FolderHandle < 0) {
            ShowCannotRestore(part.Folder, errno);
            reached = false;
        }
    }
    std::vector<TLeftAlone> leftAlone;
    std::list<TFileLock> locks;
    const bool whole = fits && reached && LockParts(path, text.Parts, locks) &&
                       PlayParts(text.Parts, text.Committed, journal, leftAlone);
    for (const TLeftAlone &left : leftAlone)
        Tell(text.Parts[left.Part].FolderHandle, text.Parts[left.Part].Folder, left.Name);
    if (!fits)
        Tell(folder, path, name);
    for (TJournalPart &part : text.Parts)
        part.Close();
    ::close(journal.Handle);
    return whole;
}

void TStartRecovery::RecordedFolders() {
    const QString programPath = ProgramDir();
    const int program = OpenFolder(programPath);
    if (program < 0)
        return;
    bool removed = false;
    for (const QString &name : NamesOf(program)) {
        if (!IsFolderRecord(name))
            continue;
        const int handle = OpenMarkedFile(program, name, O_RDONLY, kLargestFolderRecord);
        if (handle < 0) {
            if (errno != ENOENT)
                Tell(program, programPath, name);
            continue;
        }
        // A record held by a writer: its folder is being written, and the writer's journal is its own.
        QByteArray bytes;
        if (::flock(handle, LOCK_EX | LOCK_NB) != 0 || !NameIsOpenFile(program, name, handle) ||
            !ReadMarkedFile(handle, bytes)) {
            ::close(handle);
            continue;
        }
        const QString folder = QFile::decodeName(bytes);
        struct stat status {};
        const bool found = ::stat(bytes.constData(), &status) == 0;
        bool forget = false;
        if (!folder.startsWith(u'/') || bytes.contains('\0') || (found && !S_ISDIR(status.st_mode))) {
            // A record naming no folder helps no start: it goes, told.
            ShowCannotOpen(folder.startsWith(u'/') ? folder : PathIn(programPath, name), ENOTDIR);
            forget = true;
        } else if (found) {
            // A folder gone (a stick pulled out) is looked for again at the next start.
            forget = Folder(folder);
        }
        // A record that cannot go (a failing disk) is told: the next start looks at its folder once more.
        if (forget && ::unlinkat(program, EncodedName(name).constData(), 0) == 0)
            removed = true;
        else if (forget && errno != ENOENT)
            ShowCannotOpen(PathIn(programPath, name), errno ? errno : EIO);
        ::close(handle);
    }
    // A record that comes back after a power cut only has its folder looked at once more; a sync that fails
    // is told all the same, as a sign of the disk.
    if (removed && ::fsync(program) != 0)
        ShowCannotOpen(QDir::cleanPath(programPath), errno ? errno : EIO);
    ::close(program);
    Folder(programPath);
}

int PlayBackBeforeWrite(const QString &path, QString &failed) {
    failed = path;
    if (waitingJournals.empty())
        return 0;
    // A folder that cannot be opened holds no journal the write could meet: the write itself fails there, told.
    const int folder = OpenFolder(path);
    if (folder < 0)
        return 0;
    const TFileIdentity identity = IdentityOf(folder);
    ::close(folder);
    QStringList journalFolders;
    for (const TWaitingJournal &waiting : waitingJournals)
        if (waiting.Locked == identity && !journalFolders.contains(waiting.JournalFolder))
            journalFolders << waiting.JournalFolder;
    for (const QString &journalFolder : journalFolders) {
        // Looked at afresh, as a start looks: the journal may have been played back by another copy's start. What
        // else keeps the folder from being whole (another copy's journal while it writes, another user's) is no
        // reason to wait: only a journal left for this lock again is.
        const auto waits = [&](const TWaitingJournal &w) {
            return w.JournalFolder == journalFolder && w.Locked == identity;
        };
        std::erase_if(waitingJournals, waits);
        TStartRecovery again;
        playingAgain = true;
        again.Folder(journalFolder);
        playingAgain = false;
        const auto left = std::find_if(waitingJournals.begin(), waitingJournals.end(), waits);
        if (left != waitingJournals.end()) {
            failed = left->LockPath;
            return left->Error ? left->Error : EWOULDBLOCK;
        }
    }
    return 0;
}
