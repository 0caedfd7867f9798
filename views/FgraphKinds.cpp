/*
 * Finds the parameter-table row that supplies the graph window's Y limits, increment and stored Y
 * scale for the current kind, and keeps the chart axes in step with it. FindKindParam searches for
 * a row whose GraphKind matches kind_. It looks in the known signal kind's table or, failing that,
 * in a settling table derived from the kind. When no row matches, LoadYRange falls back to a fixed
 * table and caption. StoreYRange writes the axis the user left back into that row, and
 * SetDefaultXRange resets X, and optionally Y, from DefaultXRange. RestoreGraphWindow loads Y
 * before the saved placement and the bottom increment.
 */
#include "views/Fgraph.h"

#include "chart/Chart.h"
#include "controls/Placemnt.h"
#include "engine/EngineBuffers.h"
#include "engine/catalogue/ParamSettingsWrite.h"
#include "engine/catalogue/ParameterTable.h"
#include "state/DeviceSettings.h"
#include "storage/SettingsLayer.h"
#include "views/GraphXRange.h"

#include <cstring>

namespace {

// The table whose rows serve a kind while no signal kind is known (settling).
int SettlingTableKind(int kind) {
    // Order matters where sets overlap: 37 and 38 are caught by the 16/17/37/38 test before the
    // catch-all for 21 and above, so they give 5, not 6. Kinds 0 to 2, 18 and 19 reach the final
    // 0.
    if (kind == 3 || kind == 4 || kind == 20)
        return 4;
    if (kind >= 5 && kind <= 15)
        return 3;
    if (kind == 16 || kind == 17 || kind == 37 || kind == 38)
        return 5;
    if (kind >= 21)
        return 6;
    return 0;
}

// The row that lends its Y range to a kind without a parameter row of its own: table and caption.
struct TFixedRow {
    int table;
    const char *caption;
};

// The listed cases are tried first; the ranges then index their caption arrays by offset. For
// example, kind 7 gives table 3 with Mtts[2], and kind 25 gives table 6 with MirvakResponse[2].
// Any other kind returns a null caption, which LoadYRange takes as no fallback.
TFixedRow FixedRowOf(int kind) {
    static const char *const Mtts[] = {"АЧХ,дБ", "ГВП,мкс", "С/Ш,дБ", "Z,Ом", "Кнс,%", "Ф,град",
                                       "Анс,дБ", "бит",     "C,нФ",   "R,Ом", "X,Ом"};
    static const char *const MirvakResponse[] = {"АЧХ,дБ", "R,Ом",  "X,Ом", "Z,Ом",  "Ф,град",
                                                 "Анс,дБ", "Кнс,%", "C,нФ", "L,мкГн"};
    static const char *const MirvakCable[] = {"a(f),дБ/км", "b(f),рад/км", "v(f),м/мкс", "Zв(f),Ом", "Ф(f),град"};
    switch (kind) {
    case 0:
        return {5, "Осциллограмма"};
    case 1:
        return {5, "Сел.уровни,дБм0"};
    case 2:
        return {5, "Сел.взв.уровни,дБм0"};
    case 3:
        return {4, "Рефлектограмма,дБ"};
    case 4:
        return {4, "Рефлектограмма,%"};
    case 20:
        return {4, "АЧХ,дБ"};
    case 16:
        return {5, "Фазограмма(сел),дБм0"};
    case 17:
        return {5, "Фазограмма(взв),дБм0"};
    case 37:
        return {5, "Фазограмма(сел),В"};
    case 38:
        return {5, "Фазограмма(взв),В"};
    case 18:
        return {1, "АЧХ,дБ"};
    case 19:
        return {1, "АХ,дБ"};
    case 21:
        return {6, "Сел.уровни,дБм0"};
    case 22:
        return {6, "Сел.взв.уровни,дБм0"};
    default:
        break;
    }
    if (kind >= 5 && kind <= 15)
        return {3, Mtts[kind - 5]};
    if (kind >= 23 && kind <= 31)
        return {6, MirvakResponse[kind - 23]};
    if (kind >= 32 && kind <= 36)
        return {6, MirvakCable[kind - 32]};
    return {0, nullptr};
}

// Each row's caption is compared with its line feeds removed, so a caption split over lines in the
// table still matches the single-line text. The first match wins, and null means no row carries
// it.
ParamDescriptor *RowByCaption(int table, const char *caption) {
    const ParameterTable rows = ParameterTableOf(table);
    const QString wanted = QString::fromUtf8(caption);
    for (int32_t i = 0; i < rows.RowCount; ++i)
        if (QString::fromUtf8(rows.Rows[i].Caption).remove(QLatin1Char('\n')) == wanted)
            return &rows.Rows[i];
    return nullptr;
}

} // namespace

ParamDescriptor *TForm_Graphic::FindKindParam() const {
    // SignalKind 1 to 7 names the table directly; any other value, as while settling, uses the
    // kind-derived table. The first row whose GraphKind equals kind_ is returned.
    const int table = SignalKind >= 1 && SignalKind <= 7 ? SignalKind : SettlingTableKind(kind_);
    const ParameterTable rows = ParameterTableOf(table);
    for (int32_t i = 0; i < rows.RowCount; ++i)
        if (rows.Rows[i].GraphKind == kind_)
            return &rows.Rows[i];
    return nullptr;
}

void TForm_Graphic::LoadYRange() {
    ParamDescriptor *row = FindKindParam();
    if (!row) {
        const TFixedRow fixed = FixedRowOf(kind_);
        if (fixed.caption)
            row = RowByCaption(fixed.table, fixed.caption);
    }
    // With no row at all, the Y fields and the axis keep whatever they held before.
    if (!row)
        return;
    YMin = row->MinValue;
    YMax = row->MaxValue;
    YIncrement = row->Increment;
    // The shown range comes from the row's stored scale rather than its limits, so a scale saved
    // by StoreYRange survives a reload. Only the increment is pushed to the axis here.
    YShownMax = row->Settings->YScaleMax;
    YShownMin = row->Settings->YScaleMin;
    Chart1->LeftAxis().SetIncrement(YIncrement);
}

void TForm_Graphic::RestoreYRange() {
    // Resets the shown range to the row's full limits, as read by the last LoadYRange.
    YShownMax = YMax;
    YShownMin = YMin;
    Chart1->LeftAxis().SetMinMax(YMin, YMax);
}

void TForm_Graphic::StoreYRange() {
    // Uses only FindKindParam, without the caption fallback, so a kind that borrows its range by
    // caption never stores a scale.
    const ParamDescriptor *param = FindKindParam();
    if (!param)
        return;
    YShownMax = Chart1->LeftAxis().Maximum();
    YShownMin = Chart1->LeftAxis().Minimum();
    UserSetsRowYScale(param->Settings, float(YShownMin), float(YShownMax));
}

void TForm_Graphic::SetDefaultXRange(bool force) {
    const TDefaultXRange range = DefaultXRange(kind_, *DeviceSettings);
    XMin = range.XMin;
    XMax = range.XMax;
    ZoomResolution = range.ZoomResolution;
    force = force || range.Force;
    if (range.ResizeTable)
        ResizeTable();
    if (range.SetsYRange) {
        YShownMax = range.YShownMax;
        YShownMin = range.YShownMin;
        if (ParamDescriptor *row = FindKindParam()) {
            // Mirrors the default Y range into the row's settings, so a later LoadYRange yields
            // the same scale.
            WritableRowSettings(*row).YScaleMax = float(YShownMax);
            WritableRowSettings(*row).YScaleMin = float(YShownMin);
        }
        Chart1->LeftAxis().SetMinMax(YShownMin, YShownMax);
    }
    FullXMax = XMax;
    FullXMin = XMin;
    TChartAxis &bottom = Chart1->BottomAxis();
    // Without force, the axis is reset only when the full range no longer covers it. With full
    // 0..100, an axis at 10..50 keeps its zoom, while one at 0..120 is pulled back to 0..100.
    if (force || FullXMax < bottom.Maximum() || FullXMin > bottom.Minimum())
        bottom.SetMinMax(FullXMin, FullXMax);
    SetBottomIncrement();
    RefreshCursors(CursorSet);
}

void TForm_Graphic::SetBottomIncrement() {
    TChartAxis &bottom = Chart1->BottomAxis();
    int width = Chart1->ChartWidth();
    // ChartWidth can be 0 before the chart is laid out; the widget width stands in so the
    // increment is still computed.
    if (width == 0)
        width = Chart1->width();
    bottom.SetIncrement(BottomIncrement(bottom.Maximum() - bottom.Minimum(), bottom.MaxLabelsWidth(), width));
}

void TForm_Graphic::RestoreGraphWindow() {
    // The Y range is loaded before the placement is restored, and the bottom increment is computed
    // after, from the restored size.
    LoadYRange();
    FormStorage1->RestoreFormPlacement();
    SetBottomIncrement();
    show();
}
