/*
 * Builds and runs the graph window of one kind: a table of the curve's values and a chart in a
 * splitter, with a mask panel above them, context menus on both, and placement kept in an ini
 * file. FormCreate builds everything in a fixed order, because later steps read what earlier ones
 * set: SetupTable gives the window title that becomes both the ini section and the series title,
 * and CursorSet.Chart must be set before the series and their colour items exist. The global
 * GraphHost supplies optional callbacks (the ini name, folders, editors), and each one is checked
 * before it is called.
 */
#include "views/Fgraph.h"

#include "chart/Chart.h"
#include "chart/ChartlibChart.h"
#include "chartlib/Chartlib.h"
#include "controls/GridColumnsInSight.h"
#include "controls/Placemnt.h"
#include "engine/SyncMeasurement.h"
#include "engine/catalogue/GraphKindTable.h"
#include "platform/ProgramDir.h"
#include "platform/StringTable.h"
#include "state/DeviceSettings.h"
#include "views/ChartPrintHeader.h"
#include "views/CursorKeysStore.h"
#include "views/GraphHost.h"

#include <QAction>
#include <QColor>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QSplitter>
#include <QStyle>
#include <QTableView>
#include <QVBoxLayout>

TGraphHost GraphHost;

namespace {

// The header of a printed chart: the frequency range, the connection, the generator and the meter as the
// main window shows them, and what the kind's curve is measured against.
QStringList ChartPrintLines(const QWidget *window, int kind) {
    QStringList lines = MainWindowPrintLines(window);
    const TDeviceSettings &s = *DeviceSettings;
    // Kinds 5 and 20 state their reference from AfcRef: a negative value means the meter's
    // reference level, a positive one the attenuation at that frequency, and zero the minimum in
    // the analysed band. Kind 6 does the same with GvpRef, and kinds 16, 17, 37 and 38 always name
    // PhasogramRef.
    if (kind == 5 || kind == 20) {
        if (s.AfcRef < 0)
            lines << QStringLiteral("АЧХ определяется относительно опорного уровня измерителя.");
        else if (s.AfcRef != 0)
            lines << QStringLiteral("АЧХ определяется относительно затухания на частоте ") + FormatFrequency(s.AfcRef) +
                         QStringLiteral(" кГц.");
        else
            lines << QStringLiteral("АЧХ определяется относительно минимума в полосе анализа.");
    } else if (kind == 6) {
        lines << (s.GvpRef != 0 ? QStringLiteral("ГВП определяется относительно времени прохождения на частоте ") +
                                      FormatFrequency(s.GvpRef) + QStringLiteral(" кГц.")
                                : QStringLiteral("ГВП определяется относительно минимума в полосе анализа."));
    } else if (kind == 16 || kind == 17 || kind == 37 || kind == 38) {
        lines << QStringLiteral("Фазограмма определяется на частоте ") + FormatFrequency(s.PhasogramRef) +
                     QStringLiteral(" кГц.");
    }
    return lines;
}

// The object name lets the action be found by name, as the mask code may do with the menu entries.
QAction *AddItem(QMenu *menu, const char *name, const QString &caption) {
    QAction *item = menu->addAction(caption);
    item->setObjectName(QLatin1String(name));
    return item;
}

} // namespace

// Unpacks a colour stored as 0x00BBGGRR, red in the low byte. For example, 0x0000FF gives pure red
// and 0xC0CBFF gives red 0xFF, green 0xCB and blue 0xC0.
QColor WinColor(int colour) {
    return QColor(colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF);
}

// The exact inverse of WinColor: the alpha channel is dropped, so WinColorValue(WinColor(v))
// returns v for any v up to 0xFFFFFF.
int WinColorValue(const QColor &colour) {
    return colour.red() | (colour.green() << 8) | (colour.blue() << 16);
}

TForm_Graphic::TForm_Graphic(int kind, QWidget *parent)
    : QWidget(parent), kind_(kind >= 0 && kind < GraphKindCount ? kind : 0) {
    setObjectName(QStringLiteral("Form_Graphic"));
    setAttribute(Qt::WA_DeleteOnClose);
    // CursorSet gets its window and colours before FormCreate, which adds the chart and lists the
    // set's data series for the menu.
    CursorSet.Window = this;
    CursorSet.Colours = CursorColours;
    FormCreate();
    // The SYNC fragment is cut from the oscillogram between its measuring cursors, and only while this
    // window exists.
    if (kind_ == 0)
        OscillogramCursors = [this] {
            TOscillogramCursors marks;
            if (const TCursorOnGraph *first = CursorSet.Cursors[0]) {
                marks.FirstSet = true;
                marks.First = float(first->Ps_x);
            }
            if (const TCursorOnGraph *second = CursorSet.Cursors[1]) {
                marks.SecondSet = true;
                marks.Second = float(second->Ps_x);
            }
            return marks;
        };
}

TForm_Graphic::~TForm_Graphic() {
    if (kind_ == 0)
        OscillogramCursors = nullptr;
    // Placement is saved while the table and splitter still exist; the cursors' menu hooks and
    // cursors are then removed from the set.
    FormStorage1->FormDestroy();
    DetachCursorMenus(CursorSet);
    RemoveCursors(CursorSet);
}

void TForm_Graphic::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    // Activation of the surrounding MDI frame switches this window's cursors onto the shared tool
    // bar and back.
    FollowMdiFrame(*this, [this](bool active) { active ? FormActivate() : FormDeactivate(); });
    RedrawGraph();
}

QWidget *CreateGraphWindow(int kind) {
    return new TForm_Graphic(kind);
}

void TForm_Graphic::FormCreate() {
    // The mask panel must exist before it is added to the layout below.
    BuildMaskPanel();

    Splitter1 = new QSplitter(this);
    Splitter1->setObjectName(QStringLiteral("Splitter1"));
    Table1 = new QTableView(Splitter1);
    Table1->setObjectName(QStringLiteral("Table1"));
    // The model is set before KeepColumnsFilled and SetupTableCells, which work on the view's
    // header and cells.
    Table1->setModel(&table_);
    Table1->verticalHeader()->hide();
    Table1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Table1->setMouseTracking(true);
    KeepColumnsFilled(Table1);
    SetupTableCells();
    Chart1 = new TChart(Splitter1);
    Chart1->setObjectName(QStringLiteral("Chart1"));
    Chart1->setFocusPolicy(Qt::ClickFocus);
    CursorSet.Chart = Chart1;
    // Index 1 is the chart, so it alone takes the space the window gains on resize.
    Splitter1->setStretchFactor(1, 1);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(Mask_Panel);
    layout->addWidget(Splitter1, 1);

    PopupMenu_Chart = new QMenu(this);
    PopupMenu_Chart->setObjectName(QStringLiteral("PopupMenu_Chart"));
    connect(AddItem(PopupMenu_Chart, "N_ColorBack", QStringLiteral("Цвет фона")), &QAction::triggered, this,
            [this] { ChooseChartBackColor(this, *Chart1); });
    PopupMenu_Chart->addSeparator();
    connect(AddItem(PopupMenu_Chart, "N_ChartCopy", QStringLiteral("Сохранить график в буфере")), &QAction::triggered,
            this, [this] { CopyChartToClipboard(*Chart1); });
    connect(AddItem(PopupMenu_Chart, "N_ChartSave", QStringLiteral("Сохранить график в файле")), &QAction::triggered,
            this, [this] {
                // The pause is held for as long as the save dialog stays open.
                const TPauseScope pause;
                SaveChartPicture(this, *Chart1);
            });
    connect(AddItem(PopupMenu_Chart, "N_ChartPrint", QStringLiteral("Печать графика")), &QAction::triggered, this,
            [this] { PrintChart(this, *Chart1, ChartPrintLines(this, kind_)); });
    // The mask items are added to PopupMenu_Chart, which must already hold its fixed entries.
    BuildMaskMenuItems();
    PopupMenu_Table = new QMenu(this);
    PopupMenu_Table->setObjectName(QStringLiteral("PopupMenu_Table"));
    PopupMenu_Table->addAction(QStringLiteral("Сохранить таблицу в файле"), this, &TForm_Graphic::N_TableSaveClick);
    Table1->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(Table1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &at) { PopupMenu_Table->popup(Table1->viewport()->mapToGlobal(at)); });
    // SetupCellViews adds its two actions to PopupMenu_Table, so the menu is created first.
    SetupCellViews();

    SetupTable();
    FormStorage1 = new TFormStorage(this);
    FormStorage1->setObjectName(QStringLiteral("FormStorage1"));
    // An empty or missing host ini name falls back to R9.ini in the program folder.
    const QString iniFileName = GraphHost.IniFileName ? GraphHost.IniFileName() : QString();
    FormStorage1->SetIniFileName(iniFileName.isEmpty() ? ProgramDir() + "R9.ini" : iniFileName);
    // The section is the window title that SetupTable has just set, so each kind keeps its own
    // placement.
    FormStorage1->SetIniSection(windowTitle());
    FormStorage1->SetStoredProps({QStringLiteral("Table1.Height"), QStringLiteral("Table1.Width")});
    FormStorage1->OnSavePlacement = [this] { FormStorage1SavePlacement(); };
    FormStorage1->OnRestorePlacement = [this] { FormStorage1RestorePlacement(); };

    const int k = kind_;
    // Kinds 1, 2, 16–19, 37 and 38 size their table rows to the curve before the axes and series
    // are built.
    if (k == 1 || k == 2 || k == 16 || k == 17 || k == 37 || k == 38 || k == 18 || k == 19)
        ResizeTable();
    SetupAxes();
    CreateDataSeries();
    // Runs after CreateDataSeries so that the new series gets its own colour item.
    AddSeriesColourItems();

    // Chart events are connected only now, so nothing fires while the axes and series are still
    // half built.
    Chart1->SetOnAfterDraw([this](QPainter &painter, const QRect &rect) { Chart1AfterDraw(painter, rect); });
    Chart1->SetOnUpdateSeries([this] { UpdateSeries(); });
    connect(Chart1, &TChart::OnZoom, this, &TForm_Graphic::Chart1Scroll);
    connect(Chart1, &TChart::OnScroll, this, &TForm_Graphic::Chart1Scroll);
    connect(Chart1, &TChart::OnUndoZoom, this, &TForm_Graphic::Chart1UndoZoom);
    connect(Chart1, &TChart::OnResize, this, &TForm_Graphic::Chart1Resize);
    connect(Chart1, &TChart::OnClick, this, &TForm_Graphic::Chart1Click);
    connect(Chart1, &TChart::OnDblClick, this, &TForm_Graphic::Chart1DblClick);
    connect(Chart1, &TChart::OnMouseWheel, this, &TForm_Graphic::MouseWheel);
    RebindMasks(2);
}

void TForm_Graphic::SetupTable() {
    const TGraphKindRecord &record = GraphKindTable[kind_];
    setWindowTitle(GraphText(record.Caption));
    Table1->setVisible(record.TableVisible);
    Splitter1->setOrientation(record.TableOnTop ? Qt::Vertical : Qt::Horizontal);
    const int perPoint = ColumnsPerPoint(kind_);
    QStringList header;
    columnHints_.clear();
    for (int c = 0; c < record.ColCount; ++c) {
        // The units and hints repeat for each point's columns; with perPoint 2 and ColCount 6,
        // columns 0..5 take units 0,1,0,1,0,1.
        header << GraphText(record.ColumnUnits[c % perPoint]);
        columnHints_ << GraphText(record.ColumnHints[c % perPoint]);
    }
    // Kinds 3 and 4 use the event layout, selective kinds the packed one, and all others one point
    // per column pair.
    const auto layout = kind_ == 3 || kind_ == 4 ? TGraphValueTable::TLayout::Events
                        : IsSelectiveKind(kind_) ? TGraphValueTable::TLayout::Packed
                                                 : TGraphValueTable::TLayout::Pairs;
    table_.Setup(layout, record.RowCount, record.ColCount, header);
    table_.SetColumnHints(columnHints_);
    // A table beside the chart starts with the room of all its columns; the chart takes what the window
    // gains, and a width the user gave the table is restored over this.
    if (record.TableVisible && !record.TableOnTop) {
        // The width covers every column's header plus both frames and a vertical scroll bar, so no
        // horizontal scrolling is needed at first.
        const int whole = Table1->horizontalHeader()->length() + 2 * Table1->frameWidth() +
                          Table1->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, Table1);
        // The chart gets the rest of the width but never less than the table: with whole 300, an
        // 800-wide window gives {300, 500} and a 400-wide one {300, 300}.
        Splitter1->setSizes({whole, std::max(width() - whole, whole)});
    }
}

void TForm_Graphic::SetupAxes() {
    const TGraphKindRecord &record = GraphKindTable[kind_];
    Chart1->RightAxis().SetMinMax(0, 0);
    TChartAxis &left = Chart1->LeftAxis();
    left.SetTitle(GraphText(record.YUnit));
    left.SetVisible(record.YVisible);
    // With automatic scaling off, the axes keep the ranges set here and by the zoom handlers.
    left.SetAutomatic(false);
    left.SetValueFormat(GraphText(record.YFormat));
    TChartAxis &bottom = Chart1->BottomAxis();
    bottom.SetTitle(GraphText(record.XUnit));
    bottom.SetVisible(record.XVisible);
    bottom.SetAutomatic(false);
    bottom.SetValueFormat(GraphText(record.XFormat));
    // LoadYRange fills YShownMin and YShownMax, which the next line applies, so the order matters.
    LoadYRange();
    left.SetMinMax(YShownMin, YShownMax);
    SetDefaultXRange(true);
}

void TForm_Graphic::CreateDataSeries() {
    // Spectral kinds draw filled stairs with no point markers; all other kinds draw an x-ordered
    // line with hidden markers of size 1.
    const bool area = IsSpectralKind(kind_);
    series_ = Chart1->AddSeries(area ? TChartSeries::Style::StairsArea : TChartSeries::Style::Line);
    const bool red = kind_ == 2 || kind_ == 17 || kind_ == 22;
    // In the 0x00BBGGRR form, 0x0000FF is red for kinds 2, 17 and 22; the others get 0xC0CBFF.
    series_->SetColor(WinColor(red ? 0x0000FF : 0xC0CBFF));
    if (!area) {
        series_->SetXOrdered(true);
        const bool diamond = kind_ == 18 || kind_ == 19 || (kind_ >= 23 && kind_ <= 36);
        series_->SetPointer(false,
                            diamond ? TChartSeries::PointerStyle::Diamond : TChartSeries::PointerStyle::Rectangle, 1);
    }
    series_->SetTitle(windowTitle());
    series_->SetActive(true);
    // Only selective-level kinds label their points, through Series1GetMarkText.
    if (IsSelectiveLevelKind(kind_))
        series_->OnGetMarkText = [this](const TChartSeries &series, int index, QString &text) {
            Series1GetMarkText(series, index, text);
        };
    // Band marks start red and tone marks blue in the same BGR form.
    BandColour = 0x0000FF;
    ToneColour = 0xFF0000;
}
