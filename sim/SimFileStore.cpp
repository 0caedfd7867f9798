/*
 * Simulates a file store that answers request packets. Take handles a few control packet types at
 * once, and collects the payload of any other type until a zero byte ends it; Request then
 * dispatches the finished text. Every answer is queued in outbox_ through Reply, or through
 * Result, whose body is only a little-endian 32-bit status code. Local maps server paths beginning
 * with "R9:" onto files under root_. Deletes move entries into trash_ under serial names and
 * record them in trashEntries_, where Restore, Find and EmptyTrash use them. A write needs a type
 * 4 packet giving the size before the path request, then type 6 data packets until that size is
 * reached.
 */
#include "sim/SimFileStore.h"

#include "platform/FileMove.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <cstring>

namespace {

constexpr std::int32_t CodeOk = 0;
constexpr std::int32_t CodeCancelled = 101;
constexpr std::int32_t CodeBadPath = 102;
constexpr std::int32_t CodeDirExists = 108;
constexpr std::int32_t CodeNotFound = 107;
constexpr std::int32_t CodeFileNotFound = 106;
constexpr std::int32_t CodeExists = 110;
constexpr std::int32_t CodeNotEmpty = 118;
constexpr std::int32_t CodeSearchDone = 127;
// Attribute bits sent in find entries; Find also tests AttrTrash in findMask_ to decide whether a
// search lists trashed entries.
constexpr std::int32_t AttrDirectory = 0x10;
constexpr std::int32_t AttrArchive = 0x20;
constexpr std::int32_t AttrTrash = 0x8000;

// Appends the value as four bytes, least significant first; e.g. 258 gives 02 01 00 00.
void PutInt(std::vector<std::uint8_t> &body, std::int32_t value) {
    for (int shift = 0; shift < 32; shift += 8)
        body.push_back(std::uint8_t(std::uint32_t(value) >> shift));
}

// Reads a little-endian 32-bit value at offset; a body too short to hold all four bytes gives 0
// instead.
std::int32_t IntAt(const std::vector<std::uint8_t> &body, std::size_t offset) {
    if (body.size() < offset + 4)
        return 0;
    // The top byte is widened to unsigned before its shift by 24, so a byte of 0x80 or more does
    // not shift into an int's sign bit.
    return std::int32_t(body[offset] | body[offset + 1] << 8 | body[offset + 2] << 16 | std::uint32_t(body[offset + 3]) << 24);
}

// The packed DOS form: bits 31-25 year - 1980, 24-21 month, 20-16 day, 15-11 hours, 10-5 minutes,
// 4-0 seconds / 2.
std::int32_t DosDateTime(const QDateTime &when) {
    const QDate d = when.date();
    const QTime t = when.time();
    // Years before 1980 clamp to 0 so the year field cannot go negative; seconds lose their lowest
    // bit, e.g. 10:30:45 packs 10 << 11 | 30 << 5 | 22.
    const int year = std::max(0, d.year() - 1980);
    return std::int32_t(std::uint32_t(year) << 25 | std::uint32_t(d.month()) << 21 | std::uint32_t(d.day()) << 16 |
                        std::uint32_t(t.hour()) << 11 | std::uint32_t(t.minute()) << 5 | std::uint32_t(t.second() / 2));
}

// Server texts are the system's code page; the disk's names here stay within Latin-1 and Cyrillic.
QString FromServerText(const QByteArray &text) {
    return QString::fromLatin1(text);
}

} // namespace

// Both folders are created up front, with any missing parents, so later moves into trash_ and
// lookups under root_ have a place to go.
SimFileStore::SimFileStore(const QString &rootFolder, const QString &trashFolder) : root_(rootFolder), trash_(trashFolder) {
    QDir().mkpath(root_);
    QDir().mkpath(trash_);
}

// Answers are appended, so outbox_ keeps them in the order the requests produced them.
void SimFileStore::Reply(int type, std::vector<std::uint8_t> body) {
    outbox_.push_back(SimPacket{type, std::move(body)});
}

void SimFileStore::Result(int type, std::int32_t code) {
    std::vector<std::uint8_t> body;
    PutInt(body, code);
    Reply(type, std::move(body));
}

// Every packet is logged with its type and payload size before handling. Types 2, 4, 6, 18 and 20
// to 23 act at once; any other type is a text request that may arrive over several packets, e.g.
// "R9:\a" then "b\0" join into "R9:\ab" before Request sees it.
void SimFileStore::Take(const SimPacket &packet) {
    packetLog_.emplace_back(packet.type, int(packet.payload.size()));
    switch (packet.type) {
    case 2: // cancel of the running transfer
        ++cancels_;
        // A write in progress is abandoned with its collected data unsaved, and the write's answer
        // carries CodeCancelled.
        if (writing_) {
            writing_ = false;
            Result(8, CodeCancelled);
        } else {
            // A read still in the outbox stops where it is.
            bool reading = false;
            // StartRead queues a whole read at once, so removing every queued type 5 and type 6
            // answer drops the rest of it, final result included; one cancelled result replaces
            // them.
            for (auto it = outbox_.begin(); it != outbox_.end();) {
                if (it->type == 5) {
                    reading = true;
                    it = outbox_.erase(it);
                } else if (it->type == 6) {
                    reading = true;
                    it = outbox_.erase(it);
                } else {
                    ++it;
                }
            }
            // With no write running and no read queued, the cancel is only counted and gets no
            // answer.
            if (reading)
                Result(6, CodeCancelled);
        }
        return;
    case 4:
        findMask_ = 0;
        // The size of the next write sits at payload offset 8; findMask_ goes back to 0 here, so
        // only a later type 18 makes a search include the trash.
        writeSize_ = IntAt(packet.payload, 8);
        requestTypes_.push_back(4);
        return;
    case 6:
        WriteData(packet);
        return;
    case 18:
        findMask_ = IntAt(packet.payload, 0);
        requestTypes_.push_back(18);
        return;
    case 20:
    case 21:
    case 22:
    case 23:
        requestTypes_.push_back(packet.type);
        // Type 20 empties the trash, 21 reports how many entries it holds, 22 reports disk space
        // and 23 only sets goodbye_.
        if (packet.type == 20)
            EmptyTrash();
        else if (packet.type == 21) {
            std::vector<std::uint8_t> body;
            PutInt(body, CodeOk);
            PutInt(body, std::int32_t(trashEntries_.size()));
            Reply(24, std::move(body));
        } else if (packet.type == 22)
            DiskSpace();
        else
            goodbye_ = true;
        return;
    default:
        break;
    }
    // Text is buffered per packet type, so pieces of different requests arriving interleaved do
    // not mix.
    QByteArray &text = texts_[packet.type];
    text.append(reinterpret_cast<const char *>(packet.payload.data()), qsizetype(packet.payload.size()));
    const qsizetype end = text.indexOf('\0');
    // Without a zero byte the request waits for more pieces; once one is found, any bytes after it
    // are discarded along with the buffer.
    if (end < 0)
        return;
    const QByteArray whole = text.left(end);
    texts_.erase(packet.type);
    requestTypes_.push_back(packet.type);
    Request(packet.type, whole);
}

// Types 10 and 11 work as a pair: 10 stores the old name and the next 11 renames from it. An 11
// without a fresh 10 reuses the last stored name. Unknown types get no answer.
void SimFileStore::Request(int type, const QByteArray &text) {
    switch (type) {
    case 3:
        return StartRead(text);
    case 5:
        return StartWrite(text);
    case 7: {
        const QString local = Local(text);
        // Only a mappable path to an existing regular file gives CodeOk; a directory counts as not
        // found.
        return Result(9, !local.isEmpty() && QFileInfo(local).isFile() ? CodeOk : CodeFileNotFound);
    }
    case 8:
        return Delete(text, false);
    case 9:
        return Restore(text, false);
    case 10:
        renameOld_ = text;
        return;
    case 11:
        return Rename(renameOld_, text);
    case 13: {
        const QString local = Local(text);
        if (local.isEmpty())
            return Result(14, CodeBadPath);
        if (QFileInfo::exists(local))
            return Result(14, CodeDirExists);
        // mkdir makes only the last level, so a missing parent directory answers CodeBadPath.
        return Result(14, QDir().mkdir(local) ? CodeOk : CodeBadPath);
    }
    case 14:
        return Delete(text, true);
    case 15:
        return Restore(text, true);
    case 19:
        return Find(text);
    default:
        return;
    }
}

// Backslashes become slashes and empty parts are dropped, e.g. "r9:\docs\\a.txt" gives root_ +
// "/docs/a.txt" with relative "docs/a.txt". Any "." or ".." part rejects the whole path with an
// empty string and leaves relative untouched; "R9:" alone maps to root_ with an empty relative.
QString SimFileStore::Local(const QByteArray &path, QString *relative) const {
    const QString text = FromServerText(path);
    if (!text.startsWith("R9:", Qt::CaseInsensitive))
        return QString();
    QString rest = text.mid(3);
    rest.replace('\\', '/');
    QStringList parts;
    for (const QString &part : rest.split('/', Qt::SkipEmptyParts)) {
        if (part == "." || part == "..")
            return QString();
        parts << part;
    }
    if (relative)
        *relative = parts.join('/');
    return parts.isEmpty() ? root_ : root_ + "/" + parts.join('/');
}

// The body is attr, date-time and size, then the name in Latin-1 cut to 107 bytes plus a closing
// zero: at most 120 bytes.
void SimFileStore::FindEntry(const QString &name, std::int32_t attr, std::int32_t dateTime, std::int32_t size) {
    std::vector<std::uint8_t> body;
    PutInt(body, attr);
    PutInt(body, dateTime);
    PutInt(body, size);
    const QByteArray bytes = name.toLatin1().left(107);
    body.insert(body.end(), bytes.begin(), bytes.end());
    body.push_back(0);
    Reply(20, std::move(body));
}

void SimFileStore::Find(const QByteArray &pattern) {
    // The pattern is the directory with "\*.*" behind it.
    const qsizetype cut = pattern.lastIndexOf('\\');
    // Only the part before the last backslash is used, so "R9:\docs\*.*" lists "R9:\docs"; with no
    // backslash the whole pattern is taken as the directory.
    const QByteArray directory = cut < 0 ? pattern : pattern.left(cut);
    QString relative;
    const QString local = Local(directory, &relative);
    if (local.isEmpty() || !QFileInfo(local).isDir())
        return Result(21, CodeNotFound);
    const QDir dir(local);
    const std::int32_t stamp = DosDateTime(QFileInfo(local).lastModified());
    // Below the root, a listing starts with "." and ".." entries, both stamped with the listed
    // directory's own time.
    if (!relative.isEmpty()) {
        FindEntry(".", AttrDirectory, stamp, 0);
        FindEntry("..", AttrDirectory, stamp, 0);
    }
    // A trash search lists only the real subdirectories, then the trashed entries whose original
    // parent is this directory, flagged with AttrTrash.
    const bool trashSearch = findMask_ & AttrTrash;
    for (const QFileInfo &info : dir.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name)) {
        if (trashSearch && !info.isDir())
            continue;
        FindEntry(info.fileName(), info.isDir() ? AttrDirectory : AttrArchive, DosDateTime(info.lastModified()),
                  info.isDir() ? 0 : std::int32_t(info.size()));
    }
    if (trashSearch) {
        for (const TrashEntry &entry : trashEntries_) {
            const qsizetype slash = entry.original.lastIndexOf('/');
            const QString parent = slash < 0 ? QString() : entry.original.left(slash);
            // E.g. an entry once at "docs/a.txt" shows as "a.txt" in a search of "R9:\docs"; a
            // top-level entry has an empty parent and matches a search of the root.
            if (parent != relative)
                continue;
            const QFileInfo info(entry.stored);
            FindEntry(entry.original.mid(slash + 1), AttrTrash | (entry.directory ? AttrDirectory : AttrArchive),
                      DosDateTime(info.lastModified()), entry.directory ? 0 : std::int32_t(info.size()));
        }
    }
    // Every completed listing ends with CodeSearchDone, not CodeOk.
    Result(21, CodeSearchDone);
}

// Queues the whole read at once: a type 4 result with the file's size, the data in type 5 pieces
// of up to 256 bytes, then a type 6 result. E.g. 600 bytes give pieces of 256, 256 and 88; an
// empty file sends no pieces.
void SimFileStore::StartRead(const QByteArray &path) {
    const QString local = Local(path);
    QFile file(local);
    if (local.isEmpty() || !QFileInfo(local).isFile() || !file.open(QIODevice::ReadOnly))
        return Result(6, CodeFileNotFound);
    const QByteArray data = file.readAll();
    Result(4, std::int32_t(data.size()));
    for (qsizetype offset = 0; offset < data.size(); offset += 256) {
        const QByteArray piece = data.mid(offset, 256);
        Reply(5, std::vector<std::uint8_t>(piece.begin(), piece.end()));
    }
    Result(6, CodeOk);
}

// The path is only checked here, and the file is opened once all the data has come. writeSize_
// comes from the last type 4 packet, and a size of 0 or less finishes at once with an empty file.
void SimFileStore::StartWrite(const QByteArray &path) {
    const QString local = Local(path);
    if (local.isEmpty() || QFileInfo(local).isDir())
        return Result(8, CodeBadPath);
    writePath_ = path;
    writeData_.clear();
    writing_ = true;
    Reply(7);
    if (writeSize_ <= 0)
        WriteData(SimPacket{6, {}});
}

// Data with no write in progress is ignored. The whole collection is written once it reaches
// writeSize_, even past it: 300 bytes against a size of 256 write all 300.
void SimFileStore::WriteData(const SimPacket &packet) {
    if (!writing_)
        return;
    writeData_.append(reinterpret_cast<const char *>(packet.payload.data()), qsizetype(packet.payload.size()));
    if (writeData_.size() < writeSize_)
        return;
    writing_ = false;
    QFile file(Local(writePath_));
    // Truncate replaces any existing file; a short write counts as failure.
    const bool ok = file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(writeData_) == writeData_.size();
    Result(8, ok ? CodeOk : CodeBadPath);
}

// A file or an empty directory is moved into trash_ rather than removed, and its relative path is
// recorded for Restore and Find. The root itself, with an empty relative, and an entry of the
// other kind are answered as not found.
void SimFileStore::Delete(const QByteArray &path, bool directory) {
    const int reply = directory ? 15 : 10;
    QString relative;
    const QString local = Local(path, &relative);
    const QFileInfo info(local);
    if (local.isEmpty() || relative.isEmpty() || !info.exists() || info.isDir() != directory)
        return Result(reply, directory ? CodeNotFound : CodeFileNotFound);
    if (directory && !QDir(local).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden))
        return Result(reply, CodeNotEmpty);
    // Each delete takes a new serial as its stored name, so the same path deleted twice keeps two
    // separate copies.
    const QString stored = trash_ + "/" + QString::number(++trashSerial_);
    if (!MoveFileSafely(local, stored))
        return Result(reply, CodeBadPath);
    trashEntries_.push_back(TrashEntry{relative, stored, directory});
    Result(reply, CodeOk);
}

// The oldest entry that matches both the relative path and the kind is restored. If the original
// place is taken, the answer is CodeExists and the entry stays in the trash, as it does after a
// failed move.
void SimFileStore::Restore(const QByteArray &path, bool directory) {
    const int reply = directory ? 16 : 11;
    QString relative;
    const QString local = Local(path, &relative);
    for (auto it = trashEntries_.begin(); it != trashEntries_.end(); ++it) {
        if (it->original != relative || it->directory != directory)
            continue;
        if (QFileInfo::exists(local))
            return Result(reply, CodeExists);
        const bool ok = MoveFileSafely(it->stored, local);
        // The loop returns right after the erase, so the invalidated iterator is not used again.
        if (ok)
            trashEntries_.erase(it);
        return Result(reply, ok ? CodeOk : CodeBadPath);
    }
    Result(reply, directory ? CodeNotFound : CodeFileNotFound);
}

void SimFileStore::Rename(const QByteArray &oldPath, const QByteArray &newPath) {
    const QString from = Local(oldPath);
    const QString to = Local(newPath);
    // A missing or unmappable source answers CodeNotFound; an existing target answers CodeExists,
    // so nothing is overwritten.
    if (from.isEmpty() || to.isEmpty() || !QFileInfo::exists(from))
        return Result(12, CodeNotFound);
    if (QFileInfo::exists(to))
        return Result(12, CodeExists);
    Result(12, MoveFileSafely(from, to) ? CodeOk : CodeBadPath);
}

// One type 22 packet per entry carries the total and the count so far, e.g. 3 entries give (3,1),
// (3,2), (3,3). A type 23 with CodeOk and the total follows. Progress is sent whatever the removal
// returns, and the list is cleared after the loop.
void SimFileStore::EmptyTrash() {
    const std::int32_t count = std::int32_t(trashEntries_.size());
    std::int32_t done = 0;
    for (const TrashEntry &entry : trashEntries_) {
        if (entry.directory)
            QDir(entry.stored).removeRecursively();
        else
            QFile::remove(entry.stored);
        std::vector<std::uint8_t> body;
        PutInt(body, count);
        PutInt(body, ++done);
        Reply(22, std::move(body));
    }
    trashEntries_.clear();
    std::vector<std::uint8_t> body;
    PutInt(body, CodeOk);
    PutInt(body, count);
    Reply(23, std::move(body));
}

// Reports total, used, free and trashed sectors, with free being DiskSectors minus both counts.
// Each file rounds up to whole sectors: with SectorSize 512, a 1000-byte file counts (1000 + 511)
// / 512 = 2, while an empty file counts 0.
void SimFileStore::DiskSpace() {
    // Each file takes whole sectors.
    const auto sectors = [](const QString &folder) {
        std::int64_t count = 0;
        QDirIterator files(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (files.hasNext()) {
            files.next();
            count += (files.fileInfo().size() + SectorSize - 1) / SectorSize;
        }
        return std::int32_t(count);
    };
    const std::int32_t data = sectors(root_);
    const std::int32_t trash = sectors(trash_);
    std::vector<std::uint8_t> body;
    PutInt(body, CodeOk);
    PutInt(body, DiskSectors);
    PutInt(body, data);
    PutInt(body, DiskSectors - data - trash);
    PutInt(body, trash);
    Reply(25, std::move(body));
}
