#include "protocols/ProtocolState.h"

#include "chart/HtmlText.h"
#include "chartlib/Chartlib.h"
#include "engine/catalogue/ParameterTable.h"
#include "engine/catalogue/ValueQuantizer.h"
#include "platform/AtomicFile.h"
#include "platform/Cp1251.h"
#include "platform/DiskSync.h"
#include "platform/FileJournal.h"
#include "platform/MessageService.h"
#include "platform/StringTable.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImage>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>
#include <map>
#include <memory>

int32_t ProtocolState = 0;
QString ProtocolComment;
QString ProtocolStampText;
QString ProtocolPageStamp;
QString ProtocolAnchorSuffix;
QString ProtocolKindName;
QString ProtocolConnName;
QString ProtocolRateName;
QString ProtocolEntryTitle;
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

QString ProtocolCommentText(const QString &comment) {
    QString kept;
    for (const QChar c : comment)
        if (c.unicode() >= 0x20)
            kept += c;
    return HtmlCut(HtmlEscaped(kept), ProtocolCommentFieldSize);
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
// before the entry and the pictures the entry makes, so that a start after a kill mid-entry takes the entry
// back as its own failure would.
struct EntryWrite {
    std::unique_ptr<TFileJournal> journal;
    int32_t state = 0;
    bool failed = false;
    // The pages appended to, open until the entry's sync: the file system keeps the room it reserved after
    // a page's end only while the page is open, so a page closed before its bytes reach the disk ends up in
    // one piece per entry, and a filing's removal of a work page of hundreds of pieces takes many times as
    // long (each piece given back to the device on its own).
    std::map<QString, std::unique_ptr<QFile>> pages;
    QStringList pictures; // the pictures written, synced with the pages
};
std::unique_ptr<EntryWrite> CurrentEntry;

// Before the entry's first write: the journal, written and synced, with the length of every page of the
// protocol (pages that do not exist yet go again). False when it cannot be written: the entry then writes
// nothing.
bool EntryJournalled() {
    if (!CurrentEntry)
        return true;
    if (CurrentEntry->journal)
        return CurrentEntry->journal->Open();
    auto journal = std::make_unique<TFileJournal>(QFileInfo(ProtocolFilePaths[ContentsPage]).absolutePath());
    for (const QString &path : ProtocolFilePaths) {
        if (path.isEmpty())
            continue;
        const QFileInfo info(path);
        journal->NoteLength(path, info.exists() ? info.size() : -1);
    }
    const bool begun = journal->Begin();
    CurrentEntry->journal = std::move(journal);
    return begun;
}

} // namespace

bool AppendToProtocolPage(int page, const QStringList &lines) {
    if (page < 0 || page >= ProtocolPageCount || ProtocolFilePaths[std::size_t(page)].isEmpty())
        return false;
    if (CurrentEntry && CurrentEntry->failed)
        return false;
    const QString &path = ProtocolFilePaths[std::size_t(page)];
    // The message of a failed write lets events in: by then the entry must count as failed, so that
    // nothing run meanwhile takes its pages for whole.
    if (CurrentEntry)
        CurrentEntry->failed = true;
    errno = 0;
    if (!EntryJournalled()) {
        ShowCannotOpen(CurrentEntry->journal->FailedFile(), errno);
        return false;
    }
    bool written = false;
    if (CurrentEntry) {
        // No sync of its own: the entry's end syncs every page and picture at once, and its journal takes a
        // piece of a failed append back.
        std::unique_ptr<QFile> &file = CurrentEntry->pages[path];
        const QByteArray bytes = ToCp1251(lines.join(QString()));
        errno = 0;
        if (!file) {
            file = std::make_unique<QFile>(path);
            if (!file->open(QIODevice::WriteOnly | QIODevice::Append))
                file.reset();
        }
        written = file && file->write(bytes) == bytes.size() && file->flush();
        if (!written)
            ShowCannotOpen(path, errno ? errno : EIO);
    } else {
        std::unique_ptr<QFile> file;
        const FileOpenMode mode = QFileInfo::exists(path) ? FileOpenMode::OpenWrite : FileOpenMode::Create;
        written = OpenFileStream(file, path, mode, SeekOrigin::End) && WriteTextToFile(*file, lines.join(QString()));
    }
    if (CurrentEntry)
        CurrentEntry->failed = !written;
    return written;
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
    int error = 0;
    bool saved = buffer.open(QIODevice::WriteOnly) && image.save(&buffer, "JPG", quality);
    if (CurrentEntry) {
        // Noted before it is made; the entry's end syncs the picture, its name and the note at once.
        const bool noted = EntryJournalled() && (QFileInfo::exists(path) || CurrentEntry->journal->AddCreated(path));
        TAtomicFile file(path);
        errno = 0;
        saved = saved && noted && file.Open() && file.Device().write(bytes) == bytes.size() && file.Rename();
        if (!saved)
            error = file.Error() ? file.Error() : errno;
        else
            CurrentEntry->pictures << file.TargetPath();
        CurrentEntry->failed = !saved;
    } else {
        saved = saved && WriteFileAtomically(path, bytes, &error);
    }
    if (!saved)
        ShowCannotOpen(path, error);
    return saved;
}

// An entry begun while another one is written (a message box of the first one lets events in) joins it.
TProtocolEntryWrite::TProtocolEntryWrite() : owner_(CurrentEntry == nullptr) {
    if (owner_)
        CurrentEntry = std::make_unique<EntryWrite>(EntryWrite{nullptr, ProtocolState, false, {}});
}

TProtocolEntryWrite::~TProtocolEntryWrite() {
    if (!owner_)
        return;
    const std::unique_ptr<EntryWrite> entry = std::move(CurrentEntry);
    if (!entry->journal)
        return;
    // The entry's pages, pictures, their names and the journal's notes of the pictures reach the disk
    // together; a sync that fails fails the entry.
    if (!entry->failed) {
        TDiskSync sync;
        for (const auto &[path, page] : entry->pages) {
            if (page)
                sync.AddFile(page->handle(), path);
            sync.AddFolderOf(path);
        }
        for (const QString &picture : entry->pictures) {
            sync.AddFile(picture);
            sync.AddFolderOf(picture);
        }
        sync.AddFile(entry->journal->Path());
        if (!sync.Run()) {
            entry->failed = true;
            ShowCannotOpen(sync.FailedPath(), sync.FailedError());
        }
    }
    entry->pages.clear();
    if (!entry->failed) {
        errno = 0;
        if (entry->journal->Commit()) {
            entry->journal->Finish();
            return;
        }
        // The entry is whole on disk, but its journal cannot say so: it is taken back, and told by the journal's
        // name, the file that failed.
        ShowCannotOpen(entry->journal->FailedFile(), errno);
    }
    entry->failed = true;
    const QStringList kept = entry->journal->RollBack(); // files that still hold a piece of the entry
    if (kept.isEmpty()) {
        ProtocolState = entry->state;
        return;
    }
    // The pages are not as they were: the protocol stays as the entry left it, and takes no later entry.
    ProtocolHoldsTornEntry = true;
    for (const QString &path : kept)
        ShowProtocolFileFailure(QStringLiteral("Не могу восстановить файл ") + path +
                                QStringLiteral("\nПротокол не пополняется до его закрытия."));
}

bool TProtocolEntryWrite::Failed() const {
    return CurrentEntry->failed;
}
