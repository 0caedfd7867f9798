/*
 * Shows, in one window per unit code, a line for each time series slot whose unit matches, and
 * keeps each line's look, the axis ranges, the span and both cursors in the ini file. The ini
 * section is the window title, so line styles written on add, remove and placement save all share
 * that section. The Lines array maps slots to chart series; after every add or remove,
 * RebuildLineItems and RebuildCursorMenus renumber the menus by chart order, and SlotOfLine maps
 * those numbers back to slots. AppendPoints refills lines from the time series between RetainStart
 * and Now. Scrolling and zooming redraw from stored points only while the display is frozen.
 */
#include "views/Form_timediagr.h"

#include "chart/Chart.h"
#include "chart/ChartlibChart.h"
#include "chart/ChartlibChartDialogs.h"
#include "chartlib/Chartlib.h"
#include "controls/PlacementDamage.h"
#include "controls/Placemnt.h"
#include "engine/EngineBuffers.h"
#include "engine/catalogue/ParameterTable.h"
#include "engine/catalogue/TimeDiagramAxes.h"
#include "platform/DateTime.h"
#include "platform/IniFile.h"
#include "platform/MessageService.h"
#include "platform/ProgramDir.h"
#include "platform/StringTable.h"
#include "storage/SettingsLayer.h"
#include "views/ChartPrintHeader.h"
#include "views/CursorKeysStore.h"
#include "views/GraphHost.h"
#include "views/Scalelabel.h"

#include <QAction>
#include <QKeyEvent>
#include <QCloseEvent>
#include <QCursor>
#include <QMenu>
#include <QPointer>
#include <QVBoxLayout>

#include <algorithm>

// Hooks the windows consult; Frozen() reads DisplayFrozen from here, and an unset hook counts as
// not frozen.
TTimeDiagramHost TimeDiagramHost;

namespace {

// Unit texts by unit code, as string-table numbers or literal texts; code 12 has none.
struct TUnitText {
    int StringNumber; // 0: the literal
    const char *Literal;
};
// Indexed by unit code, with one entry fewer than there are unit codes; TimeDiagramCaption checks
// the range before reading it.
constexpr TUnitText UnitTexts[TimeDiagramUnitCount - 1] = {
    {107, nullptr}, {424, nullptr}, {0, "%"},       {140, nullptr}, {415, nullptr}, {443, nullptr},
    {254, nullptr}, {200, nullptr}, {293, nullptr}, {0, "нФ"},      {0, "кбит/с"},  {0, "бит"}};

constexpr int CaptionNumber = 448;
constexpr int TooManyGraphs = 307;
constexpr int WarningCaption = 7;
// A line of a chart holds at most this many series, cursor lines included.
constexpr int MaxChartSeries = 30;
// A stored span shorter than this is a mistake of an earlier version: the global span replaces it.
constexpr double ShortestStoredSpan = 1.7361111111111112e-5;
// The width a newly added line takes when its title has no stored width; placement restore uses
// RestoredLineWidth instead.
constexpr int DefaultLineWidth = 3;
// A stored point style is clamped to 0..8 before it becomes a PointerStyle, so a stray ini value
// still maps into the enum.
constexpr int LastPointStyle = 8;
constexpr int RestoredLineWidth = 2;

// Every line key starts with the line's title, so a style follows the title: two lines with the
// same title read and write the same keys.
const QString SeriesColorKey = QStringLiteral("_Series_Color");
const QString LineWidthKey = QStringLiteral("_Line_Width");
const QString MarksStyleKey = QStringLiteral("_Marks_Style");
const QString MarksVisibleKey = QStringLiteral("_Marks_Visible");
const QString PointVisibleKey = QStringLiteral("_Point_Visible");
const QString PointStyleKey = QStringLiteral("_Point_Style");

// The Tag property tells fixed items (negative) from per-line items (index 0 and up), which
// RebuildLineItems removes and adds again.
QAction *AddFixedItem(QMenu *menu, const char *name, const QString &caption, int tag) {
    QAction *item = menu->addAction(caption);
    item->setObjectName(QLatin1String(name));
    item->setProperty("Tag", tag);
    return item;
}

// The points of a line carry markers of (width + 1) pixels when shown, a width of 0 counting as 2.
int MarkerSize(bool visible, int width) {
    // Shown with width 3 gives 4; shown with width 0 gives 3; hidden gives 1 whatever the width.
    return visible ? (width == 0 ? 2 : width) + 1 : 1;
}

} // namespace

// unitText is set only for codes that have an entry; for the last code it keeps what the caller
// passed, so the caption is that text, a space and the caption string.
QString TimeDiagramCaption(int32_t unitCode, QString &unitText) {
    if (unitCode >= 0 && unitCode < TimeDiagramUnitCount - 1) {
        const TUnitText &unit = UnitTexts[unitCode];
        unitText = unit.StringNumber ? LoadStr(unit.StringNumber) : QString::fromUtf8(unit.Literal);
    }
    return unitText + QLatin1Char(' ') + LoadStr(CaptionNumber);
}

// An out-of-range unit code falls back to 0; the last code is allowed here because UnitCode also
// indexes TimeDiagramAxes. CursorSet is filled before FormCreate, whose AddSeries calls detach and
// rebuild its menus.
TForm_TimeDiagram::TForm_TimeDiagram(int32_t unitCode, QWidget *parent)
    : QWidget(parent), UnitCode(unitCode >= 0 && unitCode < TimeDiagramUnitCount ? unitCode : 0) {
    setObjectName(QStringLiteral("Form_TimeDiagram"));
    // The widget is deleted after it closes; closeEvent has by then removed every line and written
    // its style.
    setAttribute(Qt::WA_DeleteOnClose);
    CursorSet.Window = this;
    CursorSet.Colours = CursorColours;
    CursorSet.DateTimeX = true;
    FormCreate();
}

TForm_TimeDiagram::~TForm_TimeDiagram() {
    FormStorage1->FormDestroy();
    DetachCursorMenus(CursorSet);
    RemoveCursors(CursorSet);
}

QWidget *CreateTimeDiagramWindow(int unitCode) {
    return new TForm_TimeDiagram(unitCode);
}

// Falls back to R9.ini in the program folder when the host hook is unset or gives an empty name.
QString TForm_TimeDiagram::IniFileName() const {
    const QString name = GraphHost.IniFileName ? GraphHost.IniFileName() : QString();
    return name.isEmpty() ? ProgramDir() + QStringLiteral("R9.ini") : name;
}

void TForm_TimeDiagram::FormCreate() {
    // The span starts at the full retained interval; restoring the placement can replace it later.
    Span = DTIME_SIGNAL;
    QString unitText;
    setWindowTitle(TimeDiagramCaption(UnitCode, unitText));

    Chart1 = new TChart(this);
    Chart1->setObjectName(QStringLiteral("Chart1"));
    Chart1->setFocusPolicy(Qt::ClickFocus);
    CursorSet.Chart = Chart1;
    Chart1->SetLegendVisible(true);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(Chart1);
    TChartAxis &left = Chart1->LeftAxis();
    left.SetTitle(unitText);
    left.SetAutomatic(false);
    left.SetValueFormat(QStringLiteral("#0.#####"));
    TChartAxis &bottom = Chart1->BottomAxis();
    bottom.SetAutomatic(false);
    bottom.SetValueFormat(QStringLiteral("hh:nn:ss"));
    // The right axis is pinned to 0..0, so only the left and bottom axes carry the scales.
    Chart1->RightAxis().SetMinMax(0, 0);

    PopupMenu_Chart = new QMenu(this);
    PopupMenu_Chart->setObjectName(QStringLiteral("PopupMenu_Chart"));
    // The fixed items carry Tags -1 to -4 and the separators -1, so RebuildLineItems never removes
    // them.
    connect(AddFixedItem(PopupMenu_Chart, "N_ColorBack", QStringLiteral("Цвет фона"), -1), &QAction::triggered, this,
            [this] { ChooseChartBackColor(this, *Chart1); });
    PopupMenu_Chart->addSeparator()->setProperty("Tag", -1);
    connect(AddFixedItem(PopupMenu_Chart, "N_ChartCopy", QStringLiteral("Сохранить график в буфер"), -2),
            &QAction::triggered, this, [this] { CopyChartToClipboard(*Chart1); });
    connect(AddFixedItem(PopupMenu_Chart, "N_ChartSave", QStringLiteral("Сохранить график в файл"), -3),
            &QAction::triggered, this, [this] {
                const TPauseScope pause;
                SaveChartPicture(this, *Chart1);
            });
    connect(AddFixedItem(PopupMenu_Chart, "N_ChartPrint", QStringLiteral("Печать графика"), -4), &QAction::triggered,
            this, &TForm_TimeDiagram::N_ChartPrintClick);
    PopupMenu_Chart->addSeparator()->setProperty("Tag", -1);
    Menu_Delete = new QMenu(this);
    Menu_Delete->setObjectName(QStringLiteral("Menu_Delete"));

    FormStorage1 = new TFormStorage(this);
    FormStorage1->setObjectName(QStringLiteral("FormStorage1"));
    FormStorage1->SetIniFileName(IniFileName());
    // The section is the window title, which is built from the unit's text, so each unit's diagram
    // keeps its own settings.
    FormStorage1->SetIniSection(windowTitle());
    FormStorage1->OnSavePlacement = [this] { FormStorage1SavePlacement(); };
    FormStorage1->OnRestorePlacement = [this] { FormStorage1RestorePlacement(); };

    // InitAxes must come first: RefillLine starts at RetainStart, and ColumnWidth reads the bottom
    // axis range that InitAxes sets.
    InitAxes();
    for (int32_t slot = 0; slot < TimeSeriesSlotCount; ++slot)
        if (const TimeSeries *series = TimeSeriesSlots[std::size_t(slot)].get(); series && series->UnitCode == UnitCode)
            AddSeries(slot);

    connect(Chart1, &TChart::OnZoom, this, &TForm_TimeDiagram::Chart1Scroll);
    connect(Chart1, &TChart::OnScroll, this, &TForm_TimeDiagram::Chart1Scroll);
    connect(Chart1, &TChart::OnUndoZoom, this, &TForm_TimeDiagram::Chart1UndoZoom);
    connect(Chart1, &TChart::OnClick, this, &TForm_TimeDiagram::Chart1Click);
    connect(Chart1, &TChart::OnDblClick, this, &TForm_TimeDiagram::Chart1DblClick);
    connect(Chart1, &TChart::OnClickLegend, this, &TForm_TimeDiagram::Chart1ClickLegend);
    connect(Chart1, &TChart::OnMouseWheel, this, &TForm_TimeDiagram::MouseWheel);
}

// Reads the unit's Y limits and current range from the shared TimeDiagramAxes table, then lays the
// bottom axis over the retained window [Now - Span, Now].
void TForm_TimeDiagram::InitAxes() {
    const TimeDiagramAxis &axis = TimeDiagramAxes[UnitCode];
    YLowest = axis.YLowest;
    YHighest = axis.YHighest;
    YIncrement = axis.YIncrement;
    YMin = axis.YMin;
    YMax = axis.YMax;
    Chart1->LeftAxis().SetIncrement(YIncrement);
    // A NowStamp of 0 means no time has been taken yet; otherwise the axes anchor on the stamp the
    // data was last appended at.
    if (NowStamp == 0)
        NowStamp = ::Now();
    Now = NowStamp;
    RetainStart = Now - Span;
    ViewEnd = Now;
    ViewStart = RetainStart;
    Chart1->LeftAxis().SetMinMax(YMin, YMax);
    Chart1->BottomAxis().SetMinMax(RetainStart, Now);
    Chart1->BottomAxis().SetIncrement(XIncrement);
}

// Any slot may be passed: out-of-range slots give null, so RemoveSeries simply returns for them.
TChartSeries *TForm_TimeDiagram::Line(int32_t slot) const {
    return slot >= 0 && slot < TimeSeriesSlotCount ? Lines[std::size_t(slot)] : nullptr;
}

// Newlines are dropped because the title is also the ini key prefix and the menu caption.
QString TForm_TimeDiagram::LineTitle(int32_t slot) const {
    const TimeSeries *series = TimeSeriesSlots[std::size_t(slot)].get();
    return series ? ReplaceAll(series->Caption, QStringLiteral("\n"), QString()) : QString();
}

void TForm_TimeDiagram::AddSeries(int32_t slot) {
    // A slot that already has a line is left alone, so a series is never drawn twice.
    if (slot < 0 || slot >= TimeSeriesSlotCount || Lines[std::size_t(slot)])
        return;
    const TimeSeries *series = TimeSeriesSlots[std::size_t(slot)].get();
    if (!series)
        return;
    // The count includes cursor lines; once it is 31 or more, the line is refused with a warning.
    if (Chart1->SeriesCount() > MaxChartSeries) {
        ShowMessage({LoadStr(TooManyGraphs), LoadStr(WarningCaption), MsgIcon::Warning, MsgButtons::Ok});
        return;
    }
    // Cursor menus are detached before the series list changes and rebuilt afterwards against the
    // new list.
    DetachCursorMenus(CursorSet);
    TChartSeries *line = Chart1->AddSeries(TChartSeries::Style::Line);
    Lines[std::size_t(slot)] = line;
    // Starts at width 2 until ReadLineStyle applies the stored style, where a missing width means
    // 3.
    line->SetLineWidth(RestoredLineWidth);
    line->SetPointer(false, TChartSeries::PointerStyle::Rectangle, 1);
    line->SetTitle(LineTitle(slot));
    line->SetColor(WinColor(series->Colour));
    line->SetXOrdered(true);
    line->SetActive(true);
    RebuildLineItems();
    RebuildCursorMenus();
    TIniFile ini(IniFileName());
    ReadLineStyle(ini, windowTitle(), slot, DefaultLineWidth);
    TellUnreadablePlacement(ini);
    RefillLine(slot, ColumnWidth());
}

// The stored colour defaults to the line's current colour. A width of 0 hides the pen, and the
// marker size follows the width through MarkerSize.
void TForm_TimeDiagram::ReadLineStyle(TCustomIniFile &ini, const QString &section, int32_t slot, int defaultWidth) {
    TChartSeries *line = Lines[std::size_t(slot)];
    const QString title = line->Title();
    line->SetColor(WinColor(ini.ReadInteger(section, title + SeriesColorKey, WinColorValue(line->Color()))));
    const int width = ini.ReadInteger(section, title + LineWidthKey, defaultWidth);
    line->SetLineWidth(width);
    line->SetPenVisible(width != 0);
    const int marksStyle = ini.ReadInteger(section, title + MarksStyleKey, 0);
    line->SetMarks(ini.ReadInteger(section, title + MarksVisibleKey, 0) != 0, marksStyle);
    const bool points = ini.ReadInteger(section, title + PointVisibleKey, 0) != 0;
    const int pointStyle = std::clamp(ini.ReadInteger(section, title + PointStyleKey, 0), 0, LastPointStyle);
    line->SetPointer(points, TChartSeries::PointerStyle(pointStyle), MarkerSize(points, width));
}

void TForm_TimeDiagram::WriteLineStyle(TCustomIniFile &ini, const QString &section, int32_t slot) const {
    const TChartSeries *line = Lines[std::size_t(slot)];
    const QString title = line->Title();
    ini.WriteInteger(section, title + SeriesColorKey, WinColorValue(line->Color()));
    // A hidden pen is stored as width 0, which ReadLineStyle turns back into a hidden pen.
    ini.WriteInteger(section, title + LineWidthKey, line->PenVisible() ? line->LineWidth() : 0);
    ini.WriteInteger(section, title + MarksStyleKey, line->MarksStyleNumber());
    ini.WriteInteger(section, title + MarksVisibleKey, line->MarksVisible() ? 1 : 0);
    ini.WriteInteger(section, title + PointVisibleKey, line->PointerVisible() ? 1 : 0);
    ini.WriteInteger(section, title + PointStyleKey, int(line->Pointer()));
}

// Gives bottom-axis units per plot pixel: a range of 600 over 300 pixels gives 2. It uses the
// widget width when the chart reports none, and gives 0 when both are zero.
double TForm_TimeDiagram::ColumnWidth() const {
    const int plotWidth = Chart1->ChartWidth() > 0 ? Chart1->ChartWidth() : width();
    const TChartAxis &bottom = Chart1->BottomAxis();
    return plotWidth > 0 ? (bottom.Maximum() - bottom.Minimum()) / plotWidth : 0;
}

void TForm_TimeDiagram::RemoveSeries(int32_t slot) {
    TChartSeries *line = Line(slot);
    if (!line)
        return;
    DetachCursorMenus(CursorSet);
    // Cursors bound to the line move back to the left axis, so none keeps a pointer to the removed
    // series.
    for (TCursorOnGraph *cursor : CursorSet.Cursors)
        if (cursor && cursor->BindSeries == line) {
            cursor->BindToSeries = 0;
            cursor->BindSeries = nullptr;
            cursor->VertAxis = &Chart1->LeftAxis();
            cursor->Line->SetVertAxis(*cursor->VertAxis);
        }
    // The style is written while the line still exists, because WriteLineStyle reads it from the
    // line.
    try {
        TIniFile ini(IniFileName());
        WriteLineStyle(ini, windowTitle(), slot);
    } catch (const EIniFileException &e) {
        ShowIniFailure(QString::fromUtf8(e.what()), e.Error()); // the line goes all the same, with its style unsaved
    }
    Chart1->RemoveSeries(line);
    // Clearing the slot lets AddSeries add the line again and makes Line return null for it.
    Lines[std::size_t(slot)] = nullptr;
    RebuildLineItems();
    RebuildCursorMenus();
    Chart1->Repaint();
}

void TForm_TimeDiagram::RebuildCursorMenus() {
    // Each of the two cursors has its menu rebuilt, and a bound cursor is bound again by its
    // line's title, since line positions may have shifted.
    for (int n = 0; n < 2; ++n)
        if (const TCursorOnGraph *cursor = CursorSet.Cursors[n]) {
            BuildCursorMenu(CursorSet, n);
            if (cursor->BindSeries)
                BindCursorToSeriesTitle(CursorSet, n, cursor->BindSeries->Title());
        }
}

// One item per line in chart order, in the chart menu after "Цвет фона" (the line's colour) and in the
// legend menu (delete the line); the fixed items carry negative Tags.
void TForm_TimeDiagram::RebuildLineItems() {
    // Only per-line items (Tag 0 and up) are taken out; deleteLater defers their deletion to the
    // event loop.
    for (QAction *item : PopupMenu_Chart->actions())
        if (item->property("Tag").toInt() >= 0) {
            PopupMenu_Chart->removeAction(item);
            item->deleteLater();
        }
    Menu_Delete->clear();
    // After the removal, index 1 is the separator that follows the background colour item, so the
    // line items go between the two.
    QAction *before = PopupMenu_Chart->actions().value(1);
    // Each item captures its position in the current line list; the list is rebuilt on every add
    // or remove, so the positions stay matched to it.
    const std::vector<TChartSeries *> lines = DataSeries(CursorSet);
    for (int index = 0; index < int(lines.size()); ++index) {
        const QString title = lines[std::size_t(index)]->Title();
        auto *colour = new QAction(title, PopupMenu_Chart);
        colour->setProperty("Tag", index);
        connect(colour, &QAction::triggered, this, [this, index] { ChooseLineColour(index); });
        PopupMenu_Chart->insertAction(before, colour);
        QAction *remove = Menu_Delete->addAction(title);
        remove->setProperty("Tag", index);
        connect(remove, &QAction::triggered, this, [this, index] { DeleteLine(index); });
    }
}

// Maps a menu position back to a slot by comparing series pointers; it gives -1 for a position out
// of range or a line held by no slot.
int32_t TForm_TimeDiagram::SlotOfLine(int lineIndex) const {
    const std::vector<TChartSeries *> lines = DataSeries(CursorSet);
    const TChartSeries *line = lineIndex >= 0 && lineIndex < int(lines.size()) ? lines[std::size_t(lineIndex)] : nullptr;
    for (int32_t slot = 0; line && slot < TimeSeriesSlotCount; ++slot)
        if (Lines[std::size_t(slot)] == line)
            return slot;
    return -1;
}

// BuildTimeLine fills the line_ buffer from RetainStart at one point per column. When it gives
// false, the line keeps its old points.
void TForm_TimeDiagram::RefillLine(int32_t slot, double columnWidth) {
    TChartSeries *line = Lines[std::size_t(slot)];
    const TimeSeries *series = TimeSeriesSlots[std::size_t(slot)].get();
    if (!line || !series || !BuildTimeLine(series->Points, RetainStart, columnWidth, line_))
        return;
    // The line is inactive while it is cleared and refilled; gap points become null points, which
    // break the drawn line.
    line->SetActive(false);
    line->Clear();
    for (const TTimeLinePoint &point : line_) {
        if (point.Gap)
            line->AddNull(point.X);
        else
            line->AddXY(point.X, point.Y);
    }
    line->SetActive(true);
}

// With newOnly, the view slides to end at NowStamp and shows Span of it, while RetainStart stays
// the full interval back. Only series flagged with new points are refilled then; otherwise every
// line is refilled over the current axes.
void TForm_TimeDiagram::AppendPoints(bool newOnly) {
    if (newOnly) {
        Now = NowStamp;
        RetainStart = Now - DTIME_SIGNAL;
        ViewEnd = Now;
        ViewStart = Now - Span;
        Chart1->BottomAxis().SetMinMax(ViewStart, ViewEnd);
        Chart1->BottomAxis().SetIncrement(XIncrement);
    }
    // Without a plot width (a window never laid out) there are no columns to fill.
    const double columnWidth = ColumnWidth();
    // The negated test also catches NaN. Series skipped here keep HasNewPoints set, so a later
    // call still refills them.
    if (!(columnWidth > 0))
        return;
    for (int32_t slot = 0; slot < TimeSeriesSlotCount; ++slot) {
        TimeSeries *series = TimeSeriesSlots[std::size_t(slot)].get();
        if (!series || !Lines[std::size_t(slot)] || (newOnly && !series->HasNewPoints))
            continue;
        RefillLine(slot, columnWidth);
        series->HasNewPoints = 0;
    }
    RefreshCursors(CursorSet);
    // A frame's drawing waits for the end of the event loop's turn, to be painted with the other windows'
    // and flushed to the screen with them once, and not at all while the diagram is covered or minimised.
    if (newOnly)
        Chart1->RepaintLater();
    else
        Chart1->Repaint();
}

bool TForm_TimeDiagram::Frozen() const {
    return TimeDiagramHost.DisplayFrozen && TimeDiagramHost.DisplayFrozen();
}

// The axes are held inside the retained time window and the Y limits, and Span takes the visible
// width. While frozen, the lines are refilled at the new column width; otherwise only the cursors
// and chart are redrawn.
void TForm_TimeDiagram::Chart1Scroll() {
    ClampAxesToLimits(*Chart1, XIncrement, RetainStart, Now, 0, 0, YIncrement, YLowest, YHighest);
    LimitZoomSpan(*Chart1, XIncrement, 0, YIncrement);
    Span = Chart1->BottomAxis().Maximum() - Chart1->BottomAxis().Minimum();
    if (Frozen()) {
        AppendPoints(false);
    } else {
        RefreshCursors(CursorSet);
        Chart1->Repaint();
    }
}

// Resets Y to the stored range and the span to the full interval; while frozen, AppendPoints(true)
// also slides the view back to end at NowStamp.
void TForm_TimeDiagram::Chart1UndoZoom() {
    Chart1->LeftAxis().SetMinMax(YMin, YMax);
    Span = DTIME_SIGNAL;
    if (Frozen()) {
        AppendPoints(true);
    } else {
        RefreshCursors(CursorSet);
        Chart1->Repaint();
    }
}

void TForm_TimeDiagram::Chart1Click() {
    ActivateMdiChild(this);
    Chart1->SetAllowZoom(true);
}

void TForm_TimeDiagram::Chart1DblClick() {
    // Zoom is switched off before the menu opens; a single click or a colour choice switches it
    // back on.
    Chart1->SetAllowZoom(false);
    PopupMenu_Chart->popup(QCursor::pos());
}

void TForm_TimeDiagram::Chart1ClickLegend(QPoint globalPosition) {
    Menu_Delete->popup(globalPosition);
}

void TForm_TimeDiagram::MouseWheel(int delta) {
    if (ShiftLeftAxisByWheel(*Chart1, delta))
        Chart1Scroll();
}

// Writes the range into the shared TimeDiagramAxes table, so a later window of the same unit
// starts with it through InitAxes.
void TForm_TimeDiagram::StoreYRange() {
    YMax = Chart1->LeftAxis().Maximum();
    YMin = Chart1->LeftAxis().Minimum();
    TimeDiagramAxes[UnitCode].YMin = YMin;
    TimeDiagramAxes[UnitCode].YMax = YMax;
}

void TForm_TimeDiagram::RestoreYRange() {
    YMax = YHighest;
    YMin = YLowest;
    Chart1->LeftAxis().SetMinMax(YLowest, YHighest);
}

// Only the drawn points are cleared here; the stored series are cleared through the request posted
// with this unit's code.
void TForm_TimeDiagram::ClearLines() {
    for (TChartSeries *line : Lines)
        if (line)
            line->Clear();
    TimeSeriesClearRequest = {1, UnitCode};
    Chart1->Repaint();
}

void TForm_TimeDiagram::N_ChartPrintClick() {
    PrintChart(this, *Chart1, MainWindowPrintLines(this));
}

// A new colour of a parameter's line becomes the colour of its rows in every table, so the parameter
// window and the next binding show it too.
void TForm_TimeDiagram::ChooseLineColour(int lineIndex) {
    // With a host editor, the editor is given a getter that returns null once the window is gone,
    // and the QPointer checks that the window survived before anything else is touched. Without
    // one, a plain colour dialog recolours the line.
    const int32_t chosen = SlotOfLine(lineIndex);
    if (chosen < 0)
        return;
    TChartSeries &line = *Lines[std::size_t(chosen)];
    if (GraphHost.EditSeriesColour) {
        const QPointer<TForm_TimeDiagram> self(this);
        GraphHost.EditSeriesColour(this, UnitCode, [self, chosen]() -> TChartSeries * {
            return self && std::size_t(chosen) < self->Lines.size() ? self->Lines[std::size_t(chosen)] : nullptr;
        });
        if (!self)
            return;
    } else if (const QColor colour = AskColor(this, line.Color()); colour.isValid()) {
        line.SetColor(colour);
    }
    // Every line whose colour differs from its series' recorded colour is compared, not only the
    // chosen one, and the new colour is then recorded so the next pass skips it.
    for (int32_t slot = 0; slot < TimeSeriesSlotCount; ++slot) {
        TimeSeries *series = TimeSeriesSlots[std::size_t(slot)].get();
        if (!series || !Lines[std::size_t(slot)])
            continue;
        const int32_t value = WinColorValue(Lines[std::size_t(slot)]->Color());
        if (value == series->Colour)
            continue;
        // The selective-mode and SYNC tables keep their own colours.
        for (int32_t kind = FirstTableKind; kind <= 5; ++kind) {
            const ParameterTable table = ParameterTableOf(kind);
            for (int32_t row = 0; row < table.RowCount; ++row)
                if (table.Rows[row].ParamId == series->ParamId)
                    UserSetsRowColour(table.Rows[row].Settings, value);
        }
        series->Colour = value;
    }
    AppendPoints(false);
    Chart1->SetAllowZoom(true);
}

// Deleting a parameter's line switches its time diagram off in every table that has the parameter and
// frees the series however many bindings held it. A graph point's line is only released, and its curve row's
// analysis stays as the user set it: every curve whose points a diagram can take has a row identity of 100 and
// up, which is no parameter's (the echo curves, whose rows have none, export no points).
void TForm_TimeDiagram::DeleteLine(int lineIndex) {
    // Parameter ids 0 to 99 have their time diagram switched off in every table kind, SYNC and
    // selective ones included. RefCount is set to 1 so that the one release frees the series.
    const int32_t slot = SlotOfLine(lineIndex);
    if (slot < 0)
        return;
    TimeSeries &series = *TimeSeriesSlots[std::size_t(slot)];
    if (series.ParamId >= 0 && series.ParamId < 100) {
        for (int32_t kind = FirstTableKind; kind <= LastTableKind; ++kind) {
            const ParameterTable table = ParameterTableOf(kind);
            for (int32_t row = 0; row < table.RowCount; ++row)
                if (table.Rows[row].ParamId == series.ParamId)
                    UserSetsRowSwitch(table.Rows[row].Settings, RowViewSwitch::TimeDiagram, false);
        }
        // Scale labels are refreshed because the switches they show have just changed.
        if (ScaleLabelHost.ShowParams)
            ScaleLabelHost.ShowParams();
        series.RefCount = 1;
    }
    ReleaseTimeSeries(slot);
}

// Writes the background, the style of each line still present, the left axis range, the span, and
// both cursors' keys and colours.
void TForm_TimeDiagram::FormStorage1SavePlacement() {
    TCustomIniFile *ini = FormStorage1->GetIniFile();
    if (!ini)
        return;
    const QString section = FormStorage1->GetIniSection();
    ini->WriteInteger(section, QStringLiteral("Chart_BackColor"), WinColorValue(Chart1->BackColor()));
    for (int32_t slot = 0; slot < TimeSeriesSlotCount; ++slot)
        if (Lines[std::size_t(slot)])
            WriteLineStyle(*ini, section, slot);
    ini->WriteFloat(section, QStringLiteral("LeftAxis_Maximum"), Chart1->LeftAxis().Maximum());
    ini->WriteFloat(section, QStringLiteral("LeftAxis_Minimum"), Chart1->LeftAxis().Minimum());
    ini->WriteFloat(section, QStringLiteral("DTIME_SIGNAL"), Span);
    for (int j = 0; j < 2; ++j) {
        // Keys captured at close come first: by the time the placement is saved, the live cursors
        // may already be gone.
        std::optional<TCursorKeys> keys = closingCursors_[j];
        if (!keys && CursorSet.Cursors[j])
            keys = CursorKeysOf(*CursorSet.Cursors[j]);
        SaveTimeDiagramCursorKeys(*ini, section, j, keys ? &*keys : nullptr);
        ini->WriteInteger(section, QStringLiteral("FCursColor") + QString::number(j), CursorColours[j]);
    }
}

// Reads in a set order: Span before InitAxes so the bottom axis takes the restored span, and the
// left range after InitAxes, which would otherwise reset it. Cursors come last, once CursorLimits
// reflects the new window.
void TForm_TimeDiagram::FormStorage1RestorePlacement() {
    TCustomIniFile *ini = FormStorage1->GetIniFile();
    if (!ini)
        return;
    const QString section = FormStorage1->GetIniSection();
    Chart1->SetBackColor(WinColor(ini->ReadInteger(section, QStringLiteral("Chart_BackColor"), 0xFFFFFF)));
    for (int32_t slot = 0; slot < TimeSeriesSlotCount; ++slot)
        if (Lines[std::size_t(slot)])
            ReadLineStyle(*ini, section, slot, RestoredLineWidth);
    const double maximum = ini->ReadFloat(section, QStringLiteral("LeftAxis_Maximum"), YMax);
    const double minimum = ini->ReadFloat(section, QStringLiteral("LeftAxis_Minimum"), YMin);
    Span = ini->ReadFloat(section, QStringLiteral("DTIME_SIGNAL"), Span);
    // The negated test also replaces a NaN or missing value with the full interval.
    if (!(Span >= ShortestStoredSpan))
        Span = DTIME_SIGNAL;
    for (int j = 0; j < 2; ++j)
        CursorColours[j] =
            ini->ReadInteger(section, QStringLiteral("FCursColor") + QString::number(j), CursorColours[j]);
    InitAxes();
    Chart1->LeftAxis().SetMinMax(minimum, maximum);
    for (int j = 0; j < 2; ++j)
        if (CursorKeysVisible(*ini, section, j))
            RestoreCursor(CursorSet, *ini, section, j, CursorLimits());
    RefreshCursors(CursorSet);
}

// Cursor keys are captured before the lines go; RemoveSeries then writes each line's style to the
// ini file.
void TForm_TimeDiagram::closeEvent(QCloseEvent *event) {
    for (int j = 0; j < 2; ++j)
        if (const TCursorOnGraph *cursor = CursorSet.Cursors[j])
            closingCursors_[j] = CursorKeysOf(*cursor);
    for (int32_t slot = 0; slot < TimeSeriesSlotCount; ++slot)
        RemoveSeries(slot);
    QWidget::closeEvent(event);
}

void TForm_TimeDiagram::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    // A window shown again saves its live cursors rather than the keys taken at its last close.
    closingCursors_[0].reset();
    closingCursors_[1].reset();
    FollowMdiFrame(*this, [this](bool active) { active ? FormActivate() : FormDeactivate(); });
}

// Cursors move within the retained time window and the unit's Y limits.
TCursorLimits TForm_TimeDiagram::CursorLimits() const {
    return {RetainStart, Now, YLowest, YHighest, 0, 0};
}

void TForm_TimeDiagram::keyPressEvent(QKeyEvent *event) {
    const int key = CursorVirtualKey(event->key());
    QWidget *focus = focusWidget();
    // A key of 0 is no cursor key; cursor keys reach the cursors only while the chart or one of
    // its children has focus.
    if (key == 0 || !(focus == Chart1 || Chart1->isAncestorOf(focus))) {
        QWidget::keyPressEvent(event);
        return;
    }
    FormKeyDown(key, event->modifiers());
}

void TForm_TimeDiagram::FormKeyDown(int key, Qt::KeyboardModifiers shift) {
    CursorKey(CursorSet, key, shift, CursorLimits());
    Chart1->Repaint();
}

void TForm_TimeDiagram::FormActivate() {
    ActivateCursors(CursorSet);
}

void TForm_TimeDiagram::FormDeactivate() {
    RememberActiveCursor(CursorSet);
}
