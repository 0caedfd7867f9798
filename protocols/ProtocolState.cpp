#include "protocols/ProtocolState.h"

#include "chart/HtmlText.h"
#include "chartlib/Chartlib.h"
#include "engine/catalogue/ParameterTable.h"
#include "engine/catalogue/ValueQuantizer.h"
#include "platform/AtomicFile.h"
#include "platform/Cp1251.h"
#include "platform/DiskPath.h"
#include "platform/DiskSync.h"
#include "platform/FileJournal.h"
#include "platform/FileLock.h"
#include "platform/FolderMake.h"
#include "platform/MarkedFile.h"
#include "platform/MessageService.h"
#include "platform/OwnFile.h"
#include "platform/StartRecovery.h"
#include "platform/StringTable.h"
#include "protocols/ProtocolEntry.h"
#include "protocols/ProtocolPictures.h"
#include "state/MainGlobals.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QImage>
#include <QSet>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include <fcntl.h>

int32_t ProtocolState = 0;
QString ProtocolComment;
QString ProtocolStampText;
QString ProtocolPageStamp;
QString ProtocolAnchorSuffix;
QString ProtocolKindName;
QString ProtocolConnName;
QString ProtocolRateName;
QString ProtocolEntryTitle;
QString ProtocolEntryLabel;
QString ProtocolHeaderText;
std::array<QString, ProtocolPageCount> ProtocolFileNames;
std::array<QString, ProtocolPageCount> ProtocolFilePaths;
int32_t UnderRemoteControl = 0;
bool ProtocolHoldsTornEntry = false;
TProtocolHeader ProtocolHeader;

QString ProtocolCommentField() {
    const QString marker = QStringLiteral("<NOBR/NOBR>");
    return marker + QString(ProtocolCommentFieldSize - marker.size(), QLatin1Char(' '));
}

namespace {

// The comment as a page holds it before the field's width applies: without control characters, escaped.
QString EscapedComment(const QString &comment) {
    QString kept;
    for (const QChar c : comment)
        if (c.unicode() >= 0x20)
            kept += c;
    return HtmlEscaped(kept);
}

} // namespace

QString ProtocolCommentText(const QString &comment) {
    return HtmlCut(EscapedComment(comment), ProtocolCommentFieldSize);
}

bool ProtocolCommentFits(const QString &comment) {
    return EscapedComment(comment).size() <= ProtocolCommentFieldSize;
}

namespace {

// Little-endian, whatever the host: the block comes from files and from the peer.
template <typename T> T Get(const std::vector<uint8_t> &block, int offset) {
    uint8_t bytes[sizeof(T)];
    std::memcpy(bytes, block.data() + offset, sizeof(T));
    if constexpr (std::endian::native == std::endian::big)
        std::reverse(std::begin(bytes), std::end(bytes));
    T value;
    std::memcpy(&value, bytes, sizeof(T));
    return value;
}

} // namespace

bool DecodeProtocolResults(const std::vector<uint8_t> &block, TProtocolHeader &header,
                           std::vector<ParamResult> &results) {
    using B = ProtocolResultsBlock;
    if (block.size() < std::size_t(B::Rows))
        return false;
    const int32_t kind = block[B::Kind];
    const int32_t count = block[B::RowCount];
    if (kind < FirstTableKind || kind > LastTableKind ||
        block.size() < std::size_t(B::Rows) + std::size_t(B::RowSize) * std::size_t(count))
        return false;
    TProtocolHeader h;
    h.Time = Get<double>(block, B::Time);
    h.Kind = kind;
    h.ConnectionType = block[B::ConnectionType];
    h.GeneratorKind = block[B::GeneratorKind];
    h.GenImpedance =
        float(DequantizeValue(ValueQuantizers[GeneratorImpedanceQuantizer], Get<uint16_t>(block, B::GenImpedance)));
    h.GenLowImpedance = block[B::GenLowImpedance];
    h.MeterImpedance =
        float(DequantizeValue(ValueQuantizers[MeterImpedanceQuantizer], Get<uint16_t>(block, B::MeterImpedance)));
    h.MeterHighImpedance = block[B::MeterHighImpedance];
    h.MaxLevelIndex = block[B::MaxLevelIndex];
    h.F0 = Get<float>(block, B::F0);
    h.F1 = Get<float>(block, B::F1);
    h.AdcIndex = block[B::AdcIndex];
    h.StepFactor = block[B::StepFactor];
    h.RowCount = count;
    const int32_t kept = std::min(count, ParameterTableOf(kind).RowCount);
    results.assign(std::size_t(kept), ParamResult{});
    for (int32_t i = 0; i < kept; ++i) {
        const int offset = B::Rows + i * B::RowSize;
        ParamResult &r = results[std::size_t(i)];
        r.Value = Get<float>(block, offset);
        r.Margin = Get<float>(block, offset + 4);
        r.Verdict = block[std::size_t(offset + 8)];
        std::memcpy(r.Reserved, block.data() + offset + 9, sizeof(r.Reserved));
    }
    header = h;
    return true;
}

std::vector<ParamDescriptor> ProtocolEntryRows(int32_t kind, const std::vector<ParamResult> &results) {
    const ParameterTable table = ParameterTableOf(kind);
    const std::size_t count = std::min(results.size(), std::size_t(std::max(table.RowCount, 0)));
    std::vector<ParamDescriptor> rows(table.Rows, table.Rows + count);
    for (std::size_t i = 0; i < count; ++i)
        rows[i].Result = results[i];
    return rows;
}

namespace {

// The entry being written, if any, and its journal: begun at its first write, it holds each page's length
// before the entry, what the entry appends there and the pictures the entry makes, so that a start after a kill
// mid-entry takes the entry back as its own failure would.
struct EntryWrite {
    std::unique_ptr<TFileJournal> journal;
    int32_t state = 0;
    bool failed = false;
    // What the entry writes, held until its end: no page is changed before the journal that can take it back
    // is on disk, and the journal's sync runs on a worker meanwhile, while the entry draws and encodes its
    // pictures. The pictures, new names noted in the journal before they are made, come first: their names
    // reach the disk with the journal's.
    std::map<QString, QByteArray> pages;                  // the lines for each page
    std::vector<std::pair<QString, QByteArray>> pictures; // each picture's path and JPEG
    std::map<QString, int> refused; // the pages whose name holds no page of the program's, and why
    std::vector<QString> missing;   // the pages that did not exist when the journal was begun
};
std::unique_ptr<EntryWrite> CurrentEntry;

// The protocol folder's record in the program folder, which the entry's journal holds, and the folder's lock, held
// from the choice of the entry's names to the entry's end. The record is held first: a start of another copy of
// this program folder holds it while it plays the folder back, and the entry waits for it without keeping another
// analyser out of the folder meanwhile.
struct TEntryFolder {
    TOwnHandle Record;
    std::optional<TFileLock> Lock;
};
std::optional<TEntryFolder> entryFolder;
// Why the names of the entry about to begin could not be chosen.
std::optional<std::pair<QString, int>> namesFailure;
// The lock file of a folder whose file system gives the entry about to begin no lock, told when the entry begins.
std::optional<QString> unlockedFolder;
// The lock files of the folders already told as giving no lock: each once while the program runs.
QSet<QString> toldUnlocked;

// Whether the file system's refusal of the folder's lock is still to be told: it is told once for the folder.
bool UntoldRefusal(const TFileLock &lock) {
    if (!lock.Refused() || toldUnlocked.contains(lock.Path()))
        return false;
    toldUnlocked.insert(lock.Path());
    return true;
}

// Work in a folder whose file system keeps no locks goes on unlocked, as every copy's there does: the user is
// told what that means and how to mend it, in words no failure of a file uses, as nothing failed.
void TellUnlocked(const QString &lockFile) {
    ShowProtocolFileFailure(
        QStringLiteral("Файловая система папки ") + QFileInfo(lockFile).absolutePath() +
        QStringLiteral(" не поддерживает блокировки: протоколы записываются в нее без блокировки, и если другой "
                       "анализатор будет записывать протоколы в эту папку в то же время, протоколы смешаются. "
                       "Подключите общую папку с поддержкой блокировок."));
}

// A failed write of the entry: failed before its message, which lets events in, so that an entry begun
// meanwhile joins this failed one and nothing run meanwhile takes the pages for whole.
bool FailEntryWrite(const QString &path, int error) {
    CurrentEntry->failed = true;
    ShowProtocolCannotOpen(path, error);
    return false;
}

// At the entry's first write: the journal, with the length of every page of the protocol (pages that do
// not exist yet go again), is written and its bytes synced on a worker; its name is synced at the entry's
// end. A name that holds no page of the program's (a link, a pipe, a folder, a huge file) gets no note: the
// entry's write refuses it before it changes anything, and a roll-back leaves it as it stands. The pages, all in
// the protocol's folder, are looked at within it, opened once: a folder that cannot be opened fails the entry,
// told, as none of its pages can be noted (nor a page not there told from one that cannot be read).
void StartEntryJournal() {
    if (CurrentEntry->journal)
        return;
    const QString folder = QFileInfo(ProtocolFilePaths[ContentsPage]).absolutePath();
    errno = 0;
    const TOwnHandle pages(OpenFolder(folder));
    if (pages.Get() < 0) {
        FailEntryWrite(folder, errno ? errno : EIO);
        return;
    }
    auto journal = std::make_unique<TFileJournal>(folder);
    journal->NoteEntry(ProtocolEntryLabel, ToCp1251(ProtocolPageStamp) + '"');
    // A frameset the entry makes leads to the list and the contents: another program's protocol entered there
    // meanwhile relies on it, and a roll-back that leaves them standing leaves it too.
    const QStringList frames{ProtocolFilePaths[ListPage], ProtocolFilePaths[ContentsPage]};
    for (const QString &path : ProtocolFilePaths) {
        if (path.isEmpty())
            continue;
        qint64 size = -1;
        const int found = LookAtOwnFileIn(pages.Get(), QFileInfo(path).fileName(), &size);
        if (found == 0 || found == ENOENT)
            journal->NoteLength(path, found == 0 ? size : -1,
                                path == ProtocolFilePaths[FramesetPage] ? frames : QStringList());
        if (found == ENOENT)
            CurrentEntry->missing.push_back(path);
        else if (found != 0)
            CurrentEntry->refused[path] = found;
    }
    journal->BeginOnWorker();
    CurrentEntry->journal = std::move(journal);
}

// The held pictures, each noted in the journal, with its size, before it is written under a temporary name
// of its own; they go into `made`, to be named once their notes are on disk (NameEntryPictures). A picture is a
// new file: a regular file under its name (another program's picture of the same second, one left when the
// clock was set back) keeps it, and the picture takes the first free name, which the entry's pages then link
// to; a link, a pipe or a folder there is refused, never written through. False, told, when one cannot be
// written.
bool WriteEntryPictures(std::vector<std::unique_ptr<TAtomicFile>> &made) {
    QHash<QByteArray, QByteArray> renamed;
    for (const auto &[wanted, jpeg] : CurrentEntry->pictures) {
        const QFileInfo info(wanted);
        const int found = LookAtOwnFile(wanted);
        if (found != 0 && found != ENOENT)
            return FailEntryWrite(wanted, found);
        const QString name = found == 0 ? FreeName(info.dir(), info.fileName()) : info.fileName();
        const QString path = PathInFolder(info.path(), name);
        auto file = std::make_unique<TAtomicFile>(path, TAtomicFile::Target::New);
        errno = 0;
        if (!CurrentEntry->journal->AddCreated(path, jpeg.size()) || !file->Open() ||
            file->Device().write(jpeg) != jpeg.size() || !file->Device().flush())
            return FailEntryWrite(path, file->Error() ? file->Error() : errno ? errno : EIO);
        made.push_back(std::move(file));
        if (name != info.fileName())
            renamed.insert(PictureSpelling(info.fileName()), PictureSpelling(name));
    }
    for (auto &[page, bytes] : CurrentEntry->pages)
        bytes = WithPictureNames(bytes, renamed);
    return true;
}

// What the entry appends to each page, noted in the journal before its name reaches the disk: a roll-back takes
// out those bytes only, never what another program filing into the same folder appended after them. False, told,
// when the journal cannot be written.
bool NoteEntryAppends() {
    TFileJournal &journal = *CurrentEntry->journal;
    for (const auto &[path, bytes] : CurrentEntry->pages) {
        errno = 0;
        if (!journal.AddAppended(path, bytes))
            return FailEntryWrite(journal.FailedFile(), errno ? errno : EIO);
    }
    return true;
}

// Opens a page of the protocol to append to, made where it is missing, as the program's own file: false with
// errno when the name holds anything else.
bool OpenPageForAppend(const QString &path, QFile &file) {
    return OpenOwnFileForWriting(path, O_WRONLY | O_APPEND | O_CREAT, file);
}

// A page opened for the entry, by its path (a file opened through its descriptor keeps no name).
using TOpenPages = std::vector<std::pair<QString, std::unique_ptr<QFile>>>;

// A page of the entry whose name held no page of the program's when the journal was begun refuses the entry
// before anything is written, while every file is as it was. False, told, then.
bool EntryPagesAllowed() {
    for (const auto &[path, bytes] : CurrentEntry->pages)
        if (const auto refused = CurrentEntry->refused.find(path); refused != CurrentEntry->refused.end())
            return FailEntryWrite(path, refused->second);
    return true;
}

// Whether every page the entry writes is one it makes (a first entry): no page that stands is changed, and the
// names of the journal and the pictures reach the disk with the pages' own, in their one sync.
bool EntryMakesEveryPage() {
    return std::all_of(CurrentEntry->pages.begin(), CurrentEntry->pages.end(), [](const auto &page) {
        return std::find(CurrentEntry->missing.begin(), CurrentEntry->missing.end(), page.first) !=
               CurrentEntry->missing.end();
    });
}

// The pictures' data and the journal's, the pictures' notes among it, brought to the disk in one sync; then the
// journal named, then the pictures, so that no picture's name stands on disk before its note; then their
// folder synced before a page that stands is touched (a first entry's pages, all new, sync it with theirs).
// False, told, when it fails.
bool NameEntryPictures(const std::vector<std::unique_ptr<TAtomicFile>> &made) {
    TFileJournal &journal = *CurrentEntry->journal;
    TDiskSync data;
    for (const auto &picture : made)
        data.AddFile(picture->Device().handle(), picture->TargetPath());
    errno = 0;
    if (!journal.SyncAndName(data))
        return data.FailedPath().isEmpty() ? FailEntryWrite(journal.FailedFile(), errno ? errno : EIO)
                                           : FailEntryWrite(data.FailedPath(), data.FailedError());
    for (const auto &picture : made)
        if (!picture->Rename())
            return FailEntryWrite(picture->TargetPath(), picture->Error());
    if (EntryMakesEveryPage())
        return true;
    TDiskSync names;
    names.AddFolderOf(journal.Path());
    for (const auto &picture : made)
        names.AddFolderOf(picture->TargetPath());
    return names.Run() || FailEntryWrite(names.FailedPath(), names.FailedError());
}

// Every page the entry appends to, opened (a missing one made) before any is written. False, told, when one
// cannot be opened.
bool OpenEntryPages(TOpenPages &opened) {
    for (const auto &[path, bytes] : CurrentEntry->pages) {
        auto file = std::make_unique<QFile>();
        errno = 0;
        if (!OpenPageForAppend(path, *file))
            return FailEntryWrite(path, errno ? errno : EIO);
        opened.emplace_back(path, std::move(file));
    }
    return true;
}

// The held lines, appended to their pages (opened by OpenEntryPages). The pages stay open
// in `opened` until the entry's sync: the file system keeps the room it reserved after a page's end only while
// the page is open, so a page closed before its bytes reach the disk ends up in one piece per entry, and a
// filing's removal of a work page of hundreds of pieces takes many times as long (each piece given back to the
// device on its own). False, told, when a page cannot be written.
bool WriteEntryPages(const TOpenPages &opened) {
    for (const auto &[path, file] : opened) {
        const QByteArray &bytes = CurrentEntry->pages.at(path);
        errno = 0;
        if (file->write(bytes) != bytes.size() || !file->flush())
            return FailEntryWrite(path, errno ? errno : EIO);
    }
    return true;
}

} // namespace

bool AppendToProtocolPage(int page, const QStringList &lines) {
    // A page of no name within an entry (a protocol whose pages are not known) fails the entry: the rest of it
    // would lead to a section written nowhere.
    if (page < 0 || page >= ProtocolPageCount || ProtocolFilePaths[std::size_t(page)].isEmpty())
        return CurrentEntry ? FailProtocolEntry(ProtocolWorkFolder(), ENOENT) : false;
    const QString &path = ProtocolFilePaths[std::size_t(page)];
    if (CurrentEntry) {
        if (CurrentEntry->failed)
            return false;
        StartEntryJournal();
        if (CurrentEntry->failed)
            return false;
        CurrentEntry->pages[path] += ToCp1251(lines.join(QString()));
        return true;
    }
    QFile file;
    const QByteArray bytes = ToCp1251(lines.join(QString()));
    errno = 0;
    if (OpenPageForAppend(path, file) && file.write(bytes) == bytes.size() && file.flush())
        return true;
    ShowCannotOpen(path, errno ? errno : EIO);
    return false;
}

int LockProtocolFolder(const QString &folder, QString &failed) {
    failed = folder;
    if (entryFolder)
        return 0;
    // This copy's work folder is written by no other copy, which holds an instance number of its own: it is
    // only made, and gets no lock file that a filing away or a start's emptying would have to pass over.
    if (QDir::cleanPath(folder) == QDir::cleanPath(ReportTempFolder()))
        return MakeFolderPath(folder) ? 0 : errno ? errno : EIO;
    // A cut change of the program's own that a start left there for later is taken out first: nothing is written
    // among its bytes.
    if (const int error = PlayBackBeforeWrite(folder, failed))
        return error;
    // The record first, as a start takes it (TEntryFolder).
    errno = 0;
    TOwnHandle record(HoldFolderRecord(folder));
    if (record.Get() < 0) {
        failed = FolderRecordPath(folder);
        return errno ? errno : EIO;
    }
    failed = folder;
    // A folder not made yet is made here, not by the new protocol's pages: two copies making it at once would
    // otherwise both choose their names unlocked.
    entryFolder.emplace().Record = std::move(record);
    std::optional<TFileLock> &held = entryFolder->Lock;
    held.emplace(folder, TFileLock::Kind::Folder);
    if (held->Error() == ENOENT) {
        held.reset();
        if (!MakeFolderPath(folder)) {
            const int error = errno ? errno : EIO;
            entryFolder.reset();
            return error;
        }
        held.emplace(folder, TFileLock::Kind::Folder);
    }
    const TFileLock &lock = *held;
    // A file system that gives no lock (a share mounted without locks) is written into unlocked, but not silently.
    if (UntoldRefusal(lock))
        unlockedFolder = lock.Path();
    if (lock.Held() || lock.Refused())
        return 0;
    // Anything else in the lock's way is named by the lock file, which the user is to mend.
    const int error = lock.Error();
    if (error != EWOULDBLOCK && error != ENOENT)
        failed = lock.Path();
    entryFolder.reset();
    return error;
}

void TellRefusedLock(const TFileLock &lock) {
    if (UntoldRefusal(lock))
        TellUnlocked(lock.Path());
}

void ShowProtocolCannotOpen(const QString &path, int error) {
    if (QFileInfo(path).fileName() != QLatin1String(kFolderLockName) || error == EWOULDBLOCK) {
        ShowCannotOpen(path, error);
        return;
    }
    MessageRequest request{LoadStr(413) + u' ' + path, LoadStr(5), MsgIcon::Warning, MsgButtons::Ok};
    request.batchLogSource = 1; // the files' source, as the file library's messages
    AddFileErrorCause(request, error);
    // Something under the lock file's name, or a lock file this user may not open, is for the user to move or
    // open up; any other cause (a full disk, a failing one) is mended as its line says.
    const bool inTheWay = error == ENOTSUP || error == ENXIO || error == EISDIR || error == ELOOP || error == EMLINK ||
                          error == EACCES || error == EPERM;
    request.lines << QStringLiteral("Без блокировки этого файла программа не пишет в папку, чтобы ее протоколы не "
                                    "смешались с протоколами другого анализатора. ") +
                         (inTheWay ? QStringLiteral("Уберите то, что стоит под этим именем, или дайте программе право "
                                                    "записи в этот файл и повторите запись.")
                                   : QStringLiteral("Устраните указанную причину и повторите запись."));
    ShowMessage(request);
}

void FailNextProtocolEntry(const QString &path, int error) {
    if (CurrentEntry)
        FailProtocolEntry(path, error);
    else
        namesFailure = {path, error};
}

bool NextProtocolEntryFails() {
    return namesFailure.has_value();
}

bool FailProtocolEntry(const QString &path, int error) {
    if (!CurrentEntry) {
        ShowProtocolCannotOpen(path, error);
        return false;
    }
    if (!CurrentEntry->failed)
        FailEntryWrite(path, error);
    return false;
}

void ShowProtocolFileFailure(const QString &text) {
    MessageRequest request{text, LoadStr(5), MsgIcon::Warning, MsgButtons::Ok};
    request.batchLogSource = 1; // the files' source, as the file library's messages
    ShowMessage(request);
}

bool SaveProtocolPicture(const QImage &image, const QString &path, int quality) {
    if (CurrentEntry && CurrentEntry->failed)
        return false;
    QByteArray bytes;
    QBuffer buffer(&bytes);
    const bool encoded = buffer.open(QIODevice::WriteOnly) && image.save(&buffer, "JPG", quality);
    if (CurrentEntry) {
        if (!encoded)
            return FailEntryWrite(path, 0);
        StartEntryJournal();
        if (CurrentEntry->failed)
            return false;
        CurrentEntry->pictures.emplace_back(path, bytes);
        return true;
    }
    int error = 0;
    const bool saved = encoded && WriteFileAtomically(path, bytes, &error);
    if (!saved)
        ShowCannotOpen(path, error);
    return saved;
}

// An entry begun while another one is written (a message box of the first one lets events in) joins it.
TProtocolEntryWrite::TProtocolEntryWrite() : owner_(CurrentEntry == nullptr) {
    if (owner_) {
        CurrentEntry = std::make_unique<EntryWrite>();
        CurrentEntry->state = ProtocolState;
    }
    if (const auto unlocked = std::exchange(unlockedFolder, std::nullopt))
        TellUnlocked(*unlocked);
    if (const auto failure = std::exchange(namesFailure, std::nullopt))
        FailProtocolEntry(failure->first, failure->second);
}

TProtocolEntryWrite::~TProtocolEntryWrite() {
    Write();
}

bool TProtocolEntryWrite::Write() {
    if (!owner_)
        return !CurrentEntry->failed;
    if (!ended_) {
        ended_ = true;
        stands_ = EndEntry();
        // What the entry wrote stands or has been taken back: the next copy may choose its names.
        entryFolder.reset();
    }
    return stands_;
}

bool TProtocolEntryWrite::EndEntry() {
    // Nothing written (an entry whose names could not be chosen fails before its first write).
    if (!CurrentEntry->journal) {
        const std::unique_ptr<EntryWrite> entry = std::move(CurrentEntry);
        if (entry->failed)
            ProtocolState = entry->state;
        return !entry->failed;
    }
    errno = 0;
    if (!CurrentEntry->journal->Begun() && !CurrentEntry->failed)
        FailEntryWrite(CurrentEntry->journal->FailedFile(), errno ? errno : EIO);
    // Written while the entry is still the current one, for a failure's message. The waits are the fewest the
    // journal's order allows: the journal's bytes with the pictures', the folder's names (the journal's and the
    // pictures'), the pages' bytes, the commit mark; a first entry, which makes every page, syncs the folder's
    // names once, with the pages'.
    std::vector<std::unique_ptr<TAtomicFile>> pictures;
    TOpenPages pages;
    const bool makesEveryPage = EntryMakesEveryPage();
    if (!CurrentEntry->failed && EntryPagesAllowed() && WriteEntryPictures(pictures) && NoteEntryAppends() &&
        NameEntryPictures(pictures) && OpenEntryPages(pages))
        WriteEntryPages(pages);
    const std::unique_ptr<EntryWrite> entry = std::move(CurrentEntry);
    // The pages' bytes reach the disk before the commit mark, and the names of the pages a first entry made
    // with them. A sync that fails fails the entry.
    if (!entry->failed) {
        TDiskSync sync;
        for (const auto &[path, page] : pages) {
            sync.AddFile(page->handle(), path);
            if (std::find(entry->missing.begin(), entry->missing.end(), path) != entry->missing.end())
                sync.AddFolderOf(path);
        }
        if (makesEveryPage) {
            sync.AddFolderOf(entry->journal->Path());
            for (const auto &picture : pictures)
                sync.AddFolderOf(picture->TargetPath());
        }
        if (!sync.Run()) {
            entry->failed = true;
            ShowCannotOpen(sync.FailedPath(), sync.FailedError());
        }
    }
    pages.clear();
    if (!entry->failed) {
        errno = 0;
        if (entry->journal->Commit()) {
            entry->journal->Finish();
            return true;
        }
        // The entry is whole on disk, but its journal cannot say so: it is taken back, and told by the journal's
        // name, the file that failed.
        ShowCannotOpen(entry->journal->FailedFile(), errno);
    }
    entry->failed = true;
    const QStringList kept = entry->journal->RollBack(); // files that still hold a piece of the entry
    if (kept.isEmpty()) {
        ProtocolState = entry->state;
        return false;
    }
    // The pages are not as they were: the protocol stays as the entry left it, and takes no later entry.
    ProtocolHoldsTornEntry = true;
    for (const QString &path : kept)
        ShowProtocolFileFailure(QStringLiteral("Не могу восстановить файл ") + path +
                                QStringLiteral("\nПротокол не пополняется до его закрытия."));
    return false;
}
