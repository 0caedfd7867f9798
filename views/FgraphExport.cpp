#include "views/Fgraph.h"

#include "chart/ChartlibChart.h"
#include "chart/GraphTableText.h"
#include "chartlib/Chartlib.h"
#include "engine/catalogue/GraphKindTable.h"
#include "engine/evaluation/PointVerdicts.h"
#include "platform/MessageService.h"
#include "platform/StringTable.h"
#include "storage/FoldersLeftOut.h"
#include "views/GraphHost.h"
#include "views/GraphSources.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace {

constexpr int NoDataText = 149;
constexpr int WarningCaption = 7;

// The verdicts of a slot for n points; points the slot's array does not reach count as passed.
std::vector<uint8_t> SlotVerdicts(int32_t slot, int32_t n) {
    std::vector<uint8_t> verdicts(std::size_t(std::max(n, 0)), 1);
    for (int32_t i = 0; i < n; ++i)
        verdicts[std::size_t(i)] = PointVerdictAt(slot, i);
    return verdicts;
}

// The arrays a table export writes; no points when the window's data holder is missing or empty.
struct TTableData {
    int columns = 2;
    const float *x = nullptr, *second = nullptr, *y = nullptr;
    int32_t n = 0;
    bool HasPoints() const { return n > 0 && x && y; }
};

TTableData TableData(int kind) {
    TTableData data;
    if (kind == 3 || kind == 4) {
        const auto rows = GraphSources.Reflections ? GraphSources.Reflections() : std::nullopt;
        if (!rows)
            return data;
        data.columns = 3;
        data.x = rows->Delay;
        data.second = rows->Distance;
        data.y = kind == 3 ? rows->Level : rows->Percent;
        data.n = ReflectionRowCount;
    } else if (const auto curve = GraphCurve(kind, true)) {
        data.x = curve->X;
        data.y = curve->Y;
        data.n = curve->Count;
    }
    return data;
}

// A table the user asked for that has no points is told, not written as an empty file nor passed over
// in silence.
bool TellWhenEmpty(const TTableData &data) {
    if (data.HasPoints())
        return false;
    ShowMessage({LoadStr(NoDataText), LoadStr(WarningCaption), MsgIcon::Warning, MsgButtons::Ok});
    return true;
}

} // namespace

void TForm_Graphic::N_TableSaveClick() {
    ParamDescriptor *row = FindKindParam();
    if (!row)
        return;
    const TPauseScope pause;
    if (TellWhenEmpty(TableData(kind_)))
        return;
    QString fileName;
    QString *hostMaskFolder = GraphHost.DirMaskFile ? GraphHost.DirMaskFile() : nullptr;
    QString *hostReportFolder = GraphHost.DirReport ? GraphHost.DirReport() : nullptr;
    QString &maskFolder = hostMaskFolder ? *hostMaskFolder : ownMaskFolder_;
    QString &reportFolder = hostReportFolder ? *hostReportFolder : ownReportFolder_;
    if (!AskTableFileName(this, fileName, maskFolder, reportFolder, QString(), TableFileKind::TextOrHtml) &&
        fileName.isEmpty())
        return;

    // Read again: the holders may have changed while the dialog was open.
    const TTableData data = TableData(kind_);
    if (TellWhenEmpty(data))
        return;
    const auto [columns, x, second, y, n] = data;
    const std::vector<uint8_t> verdicts = SlotVerdicts(WindowMaskSlot, n);
    QStringList lines;
    if (!fileName.endsWith(QStringLiteral(".html"))) {
        WriteGraphTableText(lines, n, kind_, columns, x, second, y, verdicts.data(), kind_ >= 23 && kind_ <= 36);
    } else {
        lines = GraphTableHtmlHead();
        const QStringList names = GraphHost.MaskNames ? GraphHost.MaskNames() : QStringList();
        WriteMaskTablesHtml(lines, *row, names, n, kind_, columns, x, second, y, verdicts.data());
    }
    if (ReplaceTextFile(fileName, lines.join(QString()))) {
        KeepTableFolder(fileName, TableFileKind::TextOrHtml, maskFolder, reportFolder);
        TellFoldersLeftOut();
    }
}
