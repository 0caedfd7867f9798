#include "views/Fgraph.h"

#include "chart/Chart.h"
#include "chart/ChartlibChart.h"
#include "chart/ChartlibChartDialogs.h"
#include "chart/GraphTableText.h"
#include "chartlib/Chartlib.h"
#include "engine/catalogue/GraphKindTable.h"
#include "engine/catalogue/MaskCodeRange.h"
#include "engine/catalogue/MaskNameListWrite.h"
#include "engine/catalogue/ParamDescriptor.h"
#include "engine/catalogue/ParamSettingsWrite.h"
#include "engine/catalogue/ParameterTable.h"
#include "engine/evaluation/PointVerdicts.h"
#include "engine/masks/MaskArrayWrite.h"
#include "engine/masks/MaskTransform.h"
#include "platform/OwnFile.h"
#include "platform/ProgramDir.h"
#include "settings/SettingsInterlocks.h"
#include "settings/WriteLeave.h"
#include "state/MainGlobals.h"
#include "state/RecordChangeMask.h"
#include "storage/FoldersLeftOut.h"
#include "storage/SettingsLayer.h"
#include "views/GraphHost.h"
#include "views/GraphSources.h"
#include "views/masks/MaskFileAsk.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTimer>

#include <memory>
#include <vector>

namespace {

constexpr int ShiftRepeatMs = 50;

// The row's mask file pattern, e.g. "*.9sf".
QString RowFileMask(const ParamDescriptor &row) {
    return CutAtSeparator(QString::fromUtf8(row.FileMask ? row.FileMask : ""), QStringLiteral("\n"), QString());
}

// The kind's caption as it names files: without blanks and line feeds.
QString CaptionWithoutBlanks(int kind) {
    return GraphText(GraphKindTable[kind].Caption).remove(QLatin1Char(' ')).remove(QLatin1Char('\n'));
}

bool RowHasSlot(const ParamDescriptor *row) {
    return row && row->MaskSlot >= 0;
}

// Where the window's mask files are: the last mask folder, the program's Masks folder before there is one.
QString MaskFilesFolder() {
    const QString *hostFolder = GraphHost.DirMaskFile ? GraphHost.DirMaskFile() : nullptr;
    return hostFolder && !hostFolder->isEmpty() ? *hostFolder : ProgramDir() + QStringLiteral("Masks/");
}

} // namespace

void TForm_Graphic::BuildMaskMenuItems() {
    PopupMenu_Chart->addSeparator();
    const auto add = [this](const char *name, const QString &caption, auto handler) {
        QAction *item = PopupMenu_Chart->addAction(caption);
        item->setObjectName(QLatin1String(name));
        connect(item, &QAction::triggered, this, handler);
        return item;
    };
    N_SaveToMask = add("N_SaveToMask", QStringLiteral("Сохранить график как маску"), [this] { N_SaveToMaskClick(); });
    N_SetAsMaskUp =
        add("N_SetAsMaskUp", QStringLiteral("Установить график как маску сверху"), [this] { N_SetAsMaskClick(0); });
    N_SetAsMaskDn =
        add("N_SetAsMaskDn", QStringLiteral("Установить график как маску снизу"), [this] { N_SetAsMaskClick(1); });
    N_ClearMaskUp = add("N_ClearMaskUp", QStringLiteral("Удалить маску сверху"), [this] { N_ClearMaskClick(0); });
    N_ClearMaskDn = add("N_ClearMaskDn", QStringLiteral("Удалить маску снизу"), [this] { N_ClearMaskClick(1); });
    connect(PopupMenu_Chart, &QMenu::aboutToShow, this, &TForm_Graphic::PopupMenu_ChartPopup);
}

void TForm_Graphic::PopupMenu_ChartPopup() {
    const ParamDescriptor *param = FindKindParam();
    for (QAction *item : {N_SaveToMask, N_SetAsMaskUp, N_SetAsMaskDn, N_ClearMaskUp, N_ClearMaskDn})
        item->setEnabled(false);
    if (!RowHasSlot(param))
        return;
    const ParamDescriptor &row = *param;
    N_SaveToMask->setEnabled(true);
    // The masks in force are the parameter tables': locked where their editors are.
    const bool open = UserWriteOf(LaysTables) != UserWrite::Refused;
    N_SetAsMaskUp->setEnabled(open && row.UpperNormAllowed);
    N_SetAsMaskDn->setEnabled(open && row.LowerNormAllowed);
    N_ClearMaskUp->setEnabled(open && row.UpperNormAllowed && row.Settings->ApplyUpper && SlotMask(row.MaskSlot, 0));
    N_ClearMaskDn->setEnabled(open && row.LowerNormAllowed && row.Settings->ApplyLower && SlotMask(row.MaskSlot, 1));
}

void TForm_Graphic::N_SaveToMaskClick() {
    const TPauseScope pause;
    QString path;
    SaveGraphAsMask(path, true);
}

void TForm_Graphic::N_SetAsMaskClick(int side) {
    const TPauseScope pause;
    // The row the window shows now is the one the user sets the mask of: a playback that comes while the file is
    // asked for may recognise its blocks as another table's.
    const TTableRowKey chosen = TableRowKeyOf(FindKindParam());
    // Asked before the file is written: a mask refused leaves no file behind. A layer or a load that comes while the
    // file is asked for asks again as the mask is written.
    TWriteLeave leave(LaysTables);
    if (!leave.Ask())
        return;
    QString path;
    if (SaveGraphAsMask(path, true))
        SetMaskFromFile(side, path, leave, chosen);
}

void TForm_Graphic::N_ClearMaskClick(int side) {
    ClearMaskSide(side);
}

bool TForm_Graphic::SaveGraphAsMask(QString &path, bool ask) {
    const ParamDescriptor *param = FindKindParam();
    if (!RowHasSlot(param))
        return false;
    const QString ext = RowFileMask(*param);
    QString *hostMaskFolder = GraphHost.DirMaskFile ? GraphHost.DirMaskFile() : nullptr;
    QString *hostReportFolder = GraphHost.DirReport ? GraphHost.DirReport() : nullptr;
    QString &maskFolder = hostMaskFolder ? *hostMaskFolder : ownMaskFolder_;
    QString &reportFolder = hostReportFolder ? *hostReportFolder : ownReportFolder_;
    if (ask) {
        const QString filter = QStringLiteral("Маска ") + CaptionWithoutBlanks(kind_) + QStringLiteral(" (") + ext +
                               QStringLiteral(")|") + ext + QStringLiteral("|Текстовый файл (*.txt)|*.txt");
        if (!AskTableFileName(this, path, maskFolder, reportFolder, filter, TableFileKind::Filtered) && path.isEmpty())
            return true;
    }
    const auto curve = GraphCurve(kind_, true);
    if (!curve || curve->Count <= 0 || !curve->X || !curve->Y)
        return false;
    // A point without a value (a selective band not measured) is left out: a line of one number is no point to
    // the readers of masks, and the mask would be refused where it comes into force.
    std::vector<float> x, y;
    for (int32_t i = 0; i < curve->Count; ++i)
        if (CurvePointHasValue(kind_, curve->X[i], curve->Y[i])) {
            x.push_back(curve->X[i]);
            y.push_back(curve->Y[i]);
        }
    const bool reflectogram = kind_ == 3 || kind_ == 4;
    if (x.empty() || !SaveGraphTableText(path, int32_t(x.size()), kind_, x.data(), y.data(), 0, reflectogram ? 2 : 1))
        return false;
    if (ask) {
        KeepTableFolder(path, TableFileKind::Filtered, maskFolder, reportFolder);
        TellFoldersLeftOut();
    }
    return true;
}

void TForm_Graphic::SetMaskFromFile(int side, const QString &path) {
    TWriteLeave leave(LaysTables);
    SetMaskFromFile(side, path, leave, TableRowKeyOf(FindKindParam()));
}

void TForm_Graphic::SetMaskFromFile(int side, const QString &path, TWriteLeave &leave, TTableRowKey chosen) {
    // The row the user chose it for, by its key: a pairing's end that the question may bring rebinds the window.
    if (!RowHasSlot(TableRowOf(chosen)) || path.isEmpty() || !QFileInfo::exists(path) || side < 0 || side > 1)
        return;
    ParamDescriptor &row = ParameterTableOf(chosen.TableKind).Rows[chosen.Row];
    const int32_t slot = row.MaskSlot;
    auto mask = std::make_unique<TMASK>();
    GetParamDefaultRange(mask->XMin, mask->XMax, slot);
    FindParamDescriptor(mask->YMin, mask->YMax, mask->CodeSteps, mask->WireBytes, slot);
    mask->Names << QFileInfo(path).fileName();
    mask->Paths << path;
    mask->Upper = side == 0 ? 1 : 0;
    mask->Scale = 100;
    TMaskFileAsk ask(this, MaskFilesFolder);
    mask->LoadFiles(ask);
    // Asked once the file's questions are answered: a pairing or a playback may have come meanwhile.
    if (mask->Names.isEmpty() || !leave.Ask())
        return;

    FreePointVerdicts(slot);
    MaskArray[slot][side] = std::move(mask);
    TMASK &installed = *MaskArray[slot][side];
    installed.Active = 0;
    AllocPointVerdicts(slot);

    ParamSettings &s = WritableRowSettings(row);
    if (side == 1) {
        if (row.LowerNormAllowed)
            s.ApplyLower = 1;
        installed.Active = s.Analyse && s.ApplyLower && row.LowerNormAllowed;
        StoreMaskName(s.LowerMaskName, installed.Names.first() + QLatin1Char(';'));
    } else {
        if (row.UpperNormAllowed)
            s.ApplyUpper = 1;
        installed.Active = s.Analyse && s.ApplyUpper && row.UpperNormAllowed;
        StoreMaskName(s.UpperMaskName, installed.Names.first() + QLatin1Char(';'));
    }
    RebindMasks(side);
    if (RecordingOn)
        RecordChangeMask |= 0x01;
    if (GraphHost.RefreshParamTables)
        GraphHost.RefreshParamTables();
}

void TForm_Graphic::ClearMaskSide(int side) {
    ParamDescriptor *chosen = FindKindParam();
    if (!RowHasSlot(chosen) || side < 0 || side > 1 || !TWriteLeave(LaysTables).Ask())
        return;
    ParamDescriptor &row = *chosen;
    (side == 1 ? WritableRowSettings(row).ApplyLower : WritableRowSettings(row).ApplyUpper) = 0;
    if (TMASK *mask = WritableSlotMask(row.MaskSlot, side))
        mask->Active = 0;
    RebindMasks(side);
    if (GraphHost.RefreshParamTables)
        GraphHost.RefreshParamTables();
}

namespace {

// The two trace files of a selective kind in the mask files' folder: "<caption>_след1<ext>" and "_след2".
QString TracePath(int kind, const ParamDescriptor &row, int trace) {
    const QString folder = MaskFilesFolder();
    const QString name = CaptionWithoutBlanks(kind).replace(QLatin1Char(':'), QLatin1Char('_'));
    const QString ext = RowFileMask(row).remove(QLatin1Char('*'));
    return folder + name + QStringLiteral("_след") + QString::number(trace) + ext;
}

} // namespace

void TForm_Graphic::SaveTraceAsMask(int side) {
    const ParamDescriptor *param = FindKindParam();
    if (!RowHasSlot(param))
        return;
    QString trace1 = TracePath(kind_, *param, 1);
    if (!SaveGraphAsMask(trace1, false))
        return;
    MaskIsLine[side] = 1;
    SetMaskFromFile(side, trace1);
}

void TForm_Graphic::ShiftTraceMask(int side) {
    const ParamDescriptor *param = FindKindParam();
    if (!RowHasSlot(param))
        return;
    const QString trace1 = TracePath(kind_, *param, 1);
    const QString trace2 = TracePath(kind_, *param, 2);
    // The older trace gives way only once the newer one stands whole under its name.
    // The trace is the program's own file in the mask folder, read as its own names are there: without following
    // a link, without blocking, bounded.
    QByteArray bytes;
    if (ReadOwnFile(trace1, bytes) != 0 || !ReplaceFileBytes(trace2, bytes))
        return;
    QFile::remove(trace1);
    MaskIsLine[side] = 1;
    SetMaskFromFile(side, trace2);
}

// The shift and the scale move the masks in force, which are the parameter tables' (a configuration saves the
// scale): by the owner's rule for the tables, refused while a recording lays them and asked under a peer, whose
// end puts the user's masks in force to be moved.
void TForm_Graphic::SBtn_ShiftMouseDown(int direction, Qt::KeyboardModifiers modifiers) {
    // The question takes the press from the button, whose release never comes: a shift asked for is one step.
    const bool asked = UserWriteOf(LaysTables) == UserWrite::BreaksPairing;
    if (!UserMayWrite(LaysTables))
        return;
    ShiftState = modifiers;
    ShiftButton = direction;
    if (!asked) {
        if (!ShiftTimer) {
            ShiftTimer = new QTimer(this);
            ShiftTimer->setInterval(ShiftRepeatMs);
            connect(ShiftTimer, &QTimer::timeout, this, &TForm_Graphic::ShiftMasksStep);
        }
        ShiftTimer->start();
    }
    ShiftMasksStep();
}

void TForm_Graphic::SBtn_ShiftMouseUp() {
    delete ShiftTimer;
    ShiftTimer = nullptr;
}

void TForm_Graphic::ShiftMasksStep() {
    // A layer that came while the button is held (a pairing) stops the shift: its masks are not the user's.
    if (UserWriteOf(LaysTables) != UserWrite::Users) {
        SBtn_ShiftMouseUp();
        return;
    }
    const TChartAxis &bottom = Chart1->BottomAxis();
    const double step = MaskShiftStep(bottom.Maximum() - bottom.Minimum(), Chart1->ChartWidth(), width(),
                                      ShiftState.testFlag(Qt::ShiftModifier), ShiftState.testFlag(Qt::ControlModifier));
    bool moved = false;
    for (const int side : {0, 1})
        if (TMASK *mask = WritableSlotMask(maskSlots_[side], side); mask && mask->Active) {
            ShiftMaskX(*mask, ShiftButton * step);
            moved = true;
        }
    if (moved)
        Chart1->Repaint();
}

void TForm_Graphic::Edit_ScaleMaskChange(int percent) {
    bool changed = false;
    if (UserMayWrite(LaysTables))
        for (const int side : {0, 1})
            if (TMASK *mask = WritableSlotMask(maskSlots_[side], side); mask && mask->Active) {
                ScaleMask(*mask, percent);
                changed = true;
            }
    // The edit shows the scale that stands: the one refused gives way to it, and a pairing's end that the
    // question brought showed the user's before it was scaled.
    for (const int side : {0, 1})
        if (const TMASK *mask = BoundMask(side); mask && mask->Active) {
            const QSignalBlocker quiet(Edit_ScaleMask);
            Edit_ScaleMask->setValue(mask->Scale);
        }
    if (changed)
        Chart1->Repaint();
}

void TForm_Graphic::ShowMaskColourDialog(int side) {
    if (side < 0 || side > 1)
        return;
    bool confirmed = false;
    if (GraphHost.EditMaskStyle) {
        confirmed = GraphHost.EditMaskStyle(this, MaskColours[side], MaskWidths[side], MaskIsLine[side]);
    } else {
        const QColor colour = AskColor(this, WinColor(MaskColours[side]));
        confirmed = colour.isValid();
        if (confirmed)
            MaskColours[side] = WinColorValue(colour);
    }
    // The look is the window's, which every binding gives the mask again: no layer's part.
    if (TMASK *mask = confirmed ? WritableSlotMask(maskSlots_[side], side) : nullptr) {
        mask->Colour = MaskColours[side];
        mask->Width = uint8_t(MaskWidths[side]);
        mask->IsLine = uint8_t(MaskIsLine[side]);
    }
    RedrawGraph();
}
