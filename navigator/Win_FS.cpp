/*
 * Serves the navigator's local drives: it lists a folder into the view's items, deletes and
 * renames entries, copies files in and out through an exchange file, and searches folders by a
 * name mask. Navigator paths are turned into local ones by LocalPathOf, and every operation fails
 * at once when that gives an empty path. Files that replace another are written beside it and
 * renamed over it, so a failed write leaves the old one in place. The CancelAll flag, set by a
 * Cancel answer to the overwrite question, stops the recursive delete and search loops. A trash is
 * not supported: its operations only show a message.
 */
#include "navigator/Win_FS.h"

#include "chartlib/Chartlib.h"
#include "navigator/NavMask.h"
#include "navigator/NavMessages.h"
#include "platform/AtomicFile.h"
#include "platform/Clock.h"
#include "platform/Cp1251.h"
#include "platform/DriveTable.h"
#include "platform/FileMove.h"
#include "platform/MessageService.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString TrashText(const QString &current) {
    return "Работа с корзиной для диска " + DriveOfPath(current) + " не предусмотрена.";
}

// Read-only files go too: the write permission is given back first. A link goes as the link: the file
// it points to keeps its permissions.
bool RemoveFile(const QString &local) {
    if (!QFileInfo(local).isSymLink())
        QFile::setPermissions(local, QFile::permissions(local) | QFile::WriteOwner | QFile::ReadOwner);
    return QFile::remove(local);
}

} // namespace

// A missing or invalid time, or one before 1 Jan 1985, is shown as that floor. For example, a file
// stamped 1980 lists as "01.01.85 00:00".
QString ListingTime(const QDateTime &modified) {
    static const QDateTime floor(QDate(1985, 1, 1), QTime(0, 0));
    const QDateTime shown = !modified.isValid() || modified < floor ? floor : modified;
    return shown.toString("dd.MM.yy hh:mm");
}

int AskOverwrite(const QString &path) {
    // Returns the button pressed; StoreWith compares it with IdYes and IdCancel.
    return ShowMessage({"Файл " + path +
                            " уже существует!\n\nКнопка \"Да\"  - перезаписать\n\nКнопка \"Нет\" - не перезаписывать\n\n"
                            "Кнопка \"Отмена\" - отменить все действия.\n",
                        "Предупреждение!", MsgIcon::Warning, MsgButtons::YesNoCancel});
}

void TWin_FS::ParentPath(const QString &, QString &) {}

bool TWin_FS::ListInto(const QString &path) {
    const QString local = LocalPathOf(path);
    const QDir dir(local);
    // Empty, missing or unreadable folders report failure, and ReadDir then marks the listing
    // invalid.
    if (local.isEmpty() || !dir.exists() || !dir.isReadable())
        return false;
    // A drive's root ("C:") has no ".." entry; every folder below it has.
    QFileInfoList infos = dir.entryInfoList(QDir::AllEntries | QDir::NoDot | QDir::Hidden | QDir::System,
                                             QDir::Name | QDir::DirsFirst);
    // A navigator path with no backslash, such as "C:", is a drive's root, so its ".." entry is
    // skipped.
    const bool root = !path.contains('\\');
    for (const QFileInfo &info : infos) {
        const QString name = info.fileName();
        if (name == ".." && root)
            continue;
        NavigatorItem item;
        if (info.isDir()) {
            item.Caption = name;
            QString target;
            if (name == "..") {
                item.ImageIndex = 4;
                // The ".." entry's hidden last column holds the parent's navigator path; the base
                // class's ParentPath computes it.
                TFileSystem::ParentPath(path, target);
            } else {
                item.ImageIndex = 3;
                target = path + "\\" + name;
            }
            // Folder columns are "<DIR>", an empty size, the time and the target path. File rows
            // keep that order with the extension, the size and an empty target.
            item.SubItems << "<DIR>" << QString() << ListingTime(info.lastModified()) << target;
        } else {
            QString ext;
            ListingColumns(name, item.Caption, ext);
            item.ImageIndex = 2;
            item.SubItems << ext << QString::number(info.size()) << ListingTime(info.lastModified()) << QString();
        }
        FView->Items.push_back(item);
    }
    return true;
}

void TWin_FS::ReadDir(const QString &path) {
    FView->Items.clear();
    if (!ListInto(path)) {
        SetListValid(false);
        // The message names the path up to its last separator. "C:\a\b" gives "C:\a\", and "C:"
        // alone gives "C:" because the colon is at index 1.
        const qsizetype cut = std::max(path.lastIndexOf('\\'), path.lastIndexOf(':'));
        NavError("Устройство по " + path.left(cut + 1) + " недоступно!");
        FConnected = false;
        return;
    }
    // Pending events are handled before the listing is declared valid and the current path moves.
    PumpMessages();
    SetListValid(true);
    SetCurrentPath(path);
    FConnected = true;
}

bool TWin_FS::ListEntries(const QString &dir, std::vector<Entry> &entries) {
    const QString local = LocalPathOf(dir);
    if (local.isEmpty() || !QFileInfo(local).isDir())
        return false;
    // A link to a folder is an entry of its own, never the folder it points to: a delete, a move or a
    // tree copy does not walk into another folder through it.
    for (const QFileInfo &info :
         QDir(local).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name))
        entries.push_back({info.fileName(), info.isDir() && !info.isSymLink()});
    return true;
}

bool TWin_FS::CreateDir(const QString &path) {
    const QString local = LocalPathOf(path);
    return !local.isEmpty() && QDir().mkdir(local);
}

bool TWin_FS::Delete(const QString &path, std::int32_t isDir) {
    // Folders are emptied depth first and then removed. A link to a folder is removed as a file,
    // without walking into its target.
    if (isDir && !IsLinkEntry(path)) {
        std::vector<Entry> entries;
        ListEntries(path, entries);
        for (const Entry &entry : entries) {
            if (CancelAll)
                break;
            // A file that cannot be deleted stops this folder's loop. A failed subfolder does not,
            // because a folder's Delete always returns true and only notes its own failure.
            if (!Delete(path + "\\" + entry.Name, entry.IsDir ? 1 : 0) && !entry.IsDir)
                break;
        }
        if (!RemoveEntry(path, true))
            NavNote("Не могу удалить каталог " + path);
        return true;
    }
    if (FView)
        FView->Progress("Удаление " + path, 0);
    PumpMessages();
    if (!RemoveEntry(path, false)) {
        NavNote("Не могу удалить файл " + path + " Err=" + QString::number(errno));
        return false;
    }
    if (FView)
        FView->Progress("Удаление " + path, 100);
    PumpMessages();
    return true;
}

void TWin_FS::LoadText(const QString &path, QStringList &target) {
    QByteArray bytes;
    if (!ReadBytes(path, bytes)) {
        NavNote("Не открыт " + path);
        return;
    }
    TakeText(bytes, target);
}

void TWin_FS::SaveText(const QString &path, const QStringList &source) {
    QString text;
    for (const QString &line : source)
        text += line + "\n";
    if (!WriteBytes(path, ToCp1251(text)))
        NavNote("Не создан " + path);
}

void TWin_FS::CreateEmptyFile(const QString &path) {
    // Only the name after the last backslash is kept and placed in the current folder; a name
    // without a backslash is kept whole. An existing entry of that name counts as a failure and is
    // never overwritten.
    const QString full = CurrentPath() + "\\" + path.mid(path.lastIndexOf('\\') + 1);
    if (EntryExists(full) || !WriteBytes(full, QByteArray()))
        NavError("Не могу создать файл по " + full + "\n\nВозможно длина пути превышает 256 символов.");
}

void TWin_FS::FetchFile(const QString &path) {
    const QString exchange = ExchangeFile();
    // A leftover exchange file is removed first, so a failed copy cannot leave stale content
    // behind.
    if (QFileInfo::exists(exchange))
        RemoveFile(exchange);
    FFetched = CopyToLocal(path, exchange);
    if (!FFetched)
        NavNote("Не могу прочитать файл " + path);
}

void TWin_FS::StoreWith(const QString &path, const std::function<bool()> &write) {
    // The question is asked only when the destination exists. Yes writes, No skips without
    // cancelling, and Cancel sets CancelAll for the operations that follow.
    int answer = IdYes;
    if (EntryExists(path))
        answer = AskOverwrite(path);
    // Reset before the answer is checked, so a No or Cancel leaves the flag false.
    FStoreWritten = false;
    if (answer == IdYes) {
        FStoreWritten = write();
        if (!FStoreWritten)
            NavNote("Не могу записать файл " + path);
    }
    if (answer == IdCancel)
        CancelAll = true;
}

void TWin_FS::StoreFile(const QString &path) {
    StoreWith(path, [&] { return CopyFromLocal(ExchangeFile(), path); });
    // The exchange file is removed whatever the answer was.
    RemoveFile(ExchangeFile());
}

void TWin_FS::StoreLink(const QString &path, const QString &text) {
    StoreWith(path, [&] {
        const QString local = LocalPathOf(path);
        return !local.isEmpty() && ReplaceWithLink(local, text);
    });
}

bool TWin_FS::CopyTo(const QString &src, const QString &dst, NavigatorListing *destView, std::int32_t isDir) {
    // Copy and convert share TransferTree. Conversion sets its flag and passes the tag, the
    // procedure and the list.
    return TransferTree(src, dst, destView, isDir, false, 0, nullptr, nullptr);
}

bool TWin_FS::ConvertTo(const QString &src, const QString &dst, NavigatorListing *destView, std::int32_t tag,
                        std::int32_t isDir, ConvertProc proc, QStringList *list) {
    return TransferTree(src, dst, destView, isDir, true, tag, proc, list);
}

bool TWin_FS::Rename(const QString &oldPath, const QString &newPath) {
    if (FView)
        FView->Progress("Переименование/Перемещение " + oldPath, 0);
    PumpMessages();
    // An existing destination is refused before any move is tried.
    const bool ok = !EntryExists(newPath) && RenameEntry(oldPath, newPath);
    if (!ok)
        NavError("Не могу переименовать " + oldPath + " в " + newPath);
    if (FView)
        FView->Progress("Переименование/Перемещение " + oldPath, 100);
    return ok;
}

bool TWin_FS::IsLinkEntry(const QString &path) {
    const QString local = LocalPathOf(path);
    return !local.isEmpty() && QFileInfo(local).isSymLink();
}

bool TWin_FS::ReadLinkEntry(const QString &path, QString &text) {
    const QString local = LocalPathOf(path);
    return !local.isEmpty() && ReadLinkText(local, text);
}

// A link that points nowhere is an entry too.
bool TWin_FS::EntryExists(const QString &path) {
    const QString local = LocalPathOf(path);
    // QFileInfo::exists follows links, so a link whose target is gone is caught by isSymLink.
    return !local.isEmpty() && (QFileInfo::exists(local) || QFileInfo(local).isSymLink());
}

bool TWin_FS::RemoveEntry(const QString &path, bool isDir) {
    const QString local = LocalPathOf(path);
    return !local.isEmpty() && (isDir ? QDir().rmdir(local) : RemoveFile(local));
}

bool TWin_FS::RenameEntry(const QString &from, const QString &to) {
    const QString source = LocalPathOf(from);
    const QString target = LocalPathOf(to);
    // Never over a file that is there, and across drives a file only: a folder is not copied by a rename.
    return !source.isEmpty() && !target.isEmpty() && MoveFileSafely(source, target);
}

// The copy takes the source's permissions, as a copy by the file manager does.
bool TWin_FS::CopyToLocal(const QString &path, const QString &local) {
    QFile source;
    if (OpenRegularFileForReading(source, LocalPathOf(path)) != 0)
        return false;
    QFile target(local);
    if (!target.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    bool copied = true;
    char buffer[65536];
    // Reads until a zero count. A negative count, or a short write, ends the loop as a failure.
    for (qint64 count; copied && (count = source.read(buffer, sizeof buffer)) != 0;)
        copied = count > 0 && target.write(buffer, count) == count;
    struct stat status {};
    // The target is flushed before fchmod copies the source's permission bits (mode & 07777) onto
    // it through its open descriptor.
    copied = copied && target.flush() && ::fstat(source.handle(), &status) == 0 &&
             ::fchmod(target.handle(), status.st_mode & 07777) == 0;
    if (!copied)
        target.remove();
    return copied;
}

// The copy is written beside the destination and renamed over it: a copy that fails leaves the file
// that was there, never neither of the two.
bool TWin_FS::CopyFromLocal(const QString &local, const QString &path) {
    const QString target = LocalPathOf(path);
    if (target.isEmpty())
        return false;
    TAtomicFile copy(target);
    if (!copy.Open())
        return false;
    // The permissions are set on the temporary file, so they arrive with the rename in Commit.
    copy.Device().setPermissions(QFile::permissions(local));
    return copy.WriteCopyOf(local) && copy.Commit();
}

bool TWin_FS::ReadBytes(const QString &path, QByteArray &bytes) {
    QFile file;
    if (OpenRegularFileForReading(file, LocalPathOf(path)) != 0)
        return false;
    bytes = file.readAll();
    // A read error after opening yields false even if some bytes were read.
    return file.error() == QFileDevice::NoError;
}

// The old file stays whole until the new text is on disk, and a write-protected one is not replaced.
bool TWin_FS::WriteBytes(const QString &path, const QByteArray &bytes) {
    const QString local = LocalPathOf(path);
    return !local.isEmpty() && WriteFileAtomically(local, bytes);
}

void TWin_FS::EmptyTrash() {
    // Only shows the unsupported-trash message through TrashCount.
    TrashCount();
}

std::int32_t TWin_FS::TrashCount() {
    NavError(TrashText(CurrentPath()));
    // -1 tells the caller that no trash count exists.
    return -1;
}

bool TWin_FS::Search(const QString &dir, const QString &mask, SearchResults &results, bool inTrash) {
    if (inTrash) {
        NavError(TrashText(CurrentPath()));
        return false;
    }
    QString nameMask, extMask;
    SplitMask(mask, nameMask, extMask);
    PumpMessages();
    std::vector<Entry> entries;
    ListEntries(dir, entries);
    for (const Entry &entry : entries) {
        if (CancelAll)
            break;
        if (NameMatches(nameMask, extMask, entry.Name))
            results << (entry.IsDir ? "<DIR> " : "") + dir + "\\" + entry.Name;
        if (entry.IsDir)
            Search(dir + "\\" + entry.Name, mask, results, false);
    }
    return true;
}

// The drive of the current directory is asked directly; the process's working directory stays.
DiskSpaceInfo TWin_FS::GetDiskSpace() {
    const QStorageInfo storage(LocalPathOf(CurrentPath()));
    // An invalid storage, such as an unreachable path, gives 0 total and 0 free, so the used space
    // is 0 too.
    FDiskSpace.TotalBytes = storage.isValid() ? storage.bytesTotal() : 0;
    FDiskSpace.FreeBytes = storage.isValid() ? storage.bytesAvailable() : 0;
    // -1 marks that this file system has no trash.
    FDiskSpace.TrashBytes = -1;
    FDiskSpace.UsedBytes = FDiskSpace.TotalBytes - FDiskSpace.FreeBytes;
    return FDiskSpace;
}
