#include "protocols/ProtocolState.h"

#include "chart/HtmlText.h"
#include "chartlib/Chartlib.h"
#include "engine/catalogue/ParameterTable.h"
#include "engine/catalogue/ValueQuantizer.h"
#include "platform/AtomicFile.h"
#include "platform/MessageService.h"
#include "platform/StringTable.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImage>

#include <algorithm>
#include <bit>
#include <cstring>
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

struct PageBefore {
    QString path;
    qint64 size = -1; // -1: the page did not exist
};

// The entry being written, if any.
struct EntryWrite {
    std::vector<PageBefore> pages;
    QStringList pictures; // written new by the entry
    int32_t state = 0;
    bool failed = false;
};
std::unique_ptr<EntryWrite> CurrentEntry;

void NotePage(const QString &path) {
    if (!CurrentEntry)
        return;
    for (const PageBefore &page : CurrentEntry->pages)
        if (page.path == path)
            return;
    const QFileInfo info(path);
    CurrentEntry->pages.push_back({path, info.exists() ? info.size() : -1});
}

} // namespace

bool AppendToProtocolPage(int page, const QStringList &lines) {
    if (page < 0 || page >= ProtocolPageCount || ProtocolFilePaths[std::size_t(page)].isEmpty())
        return false;
    if (CurrentEntry && CurrentEntry->failed)
        return false;
    const QString &path = ProtocolFilePaths[std::size_t(page)];
    NotePage(path);
    // The message of a failed write lets events in: by then the entry must count as failed, so that
    // nothing run meanwhile takes its pages for whole.
    if (CurrentEntry)
        CurrentEntry->failed = true;
    std::unique_ptr<QFile> file;
    const FileOpenMode mode = QFileInfo::exists(path) ? FileOpenMode::OpenWrite : FileOpenMode::Create;
    const bool written =
        OpenFileStream(file, path, mode, SeekOrigin::End) && WriteTextToFile(*file, lines.join(QString()));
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
    const bool existed = QFileInfo::exists(path);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    int error = 0;
    const bool saved = buffer.open(QIODevice::WriteOnly) && image.save(&buffer, "JPG", quality) &&
                       WriteFileAtomically(path, bytes, &error);
    if (CurrentEntry && !saved)
        CurrentEntry->failed = true;
    else if (CurrentEntry && !existed)
        CurrentEntry->pictures << path;
    if (!saved)
        ShowCannotOpen(path, error);
    return saved;
}

// An entry begun while another one is written (a message box of the first one lets events in) joins it.
TProtocolEntryWrite::TProtocolEntryWrite() : owner_(CurrentEntry == nullptr) {
    if (owner_)
        CurrentEntry = std::make_unique<EntryWrite>(EntryWrite{{}, {}, ProtocolState, false});
}

TProtocolEntryWrite::~TProtocolEntryWrite() {
    if (!owner_)
        return;
    const std::unique_ptr<EntryWrite> entry = std::move(CurrentEntry);
    if (!entry->failed)
        return;
    QStringList kept; // files that still hold a piece of the entry
    for (const PageBefore &page : entry->pages) {
        const bool back = page.size < 0 ? QFile::remove(page.path) || !QFileInfo::exists(page.path)
                                        : QFile::resize(page.path, page.size);
        if (!back)
            kept << page.path;
    }
    for (const QString &picture : entry->pictures)
        if (!QFile::remove(picture) && QFileInfo::exists(picture))
            kept << picture;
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
