#include "views/Form_parammeter.h"

#include "engine/catalogue/MaskCodeRange.h"
#include "engine/catalogue/MaskNameListWrite.h"
#include "engine/catalogue/ParamDescriptor.h"
#include "engine/catalogue/ParamSettingsWrite.h"
#include "engine/evaluation/PointVerdicts.h"
#include "engine/masks/MaskArrayWrite.h"
#include "platform/ModalQuestion.h"
#include "platform/ProgramDir.h"
#include "settings/WriteLeave.h"
#include "state/MainGlobals.h"
#include "state/RecordChangeMask.h"
#include "state/SettingsLoadState.h"
#include "storage/FoldersLeftOut.h"
#include "storage/SettingsLayer.h"
#include "views/GraphHost.h"
#include "views/ParamGridCells.h"
#include "views/ParamGrids.h"
#include "views/ParamWindowHost.h"
#include "views/masks/Form_selectmask.h"

#include <QScopeGuard>
#include <QTableWidget>

#include <memory>

namespace {

// The mask takes what the evaluation and the remote link need of its row and slot.
void DescribeMask(TMASK &mask, const ParamDescriptor &row) {
    mask.Scale = 100;
    GetParamDefaultRange(mask.XMin, mask.XMax, row.MaskSlot);
    mask.YMin = row.MinValue;
    mask.YMax = row.MaxValue;
    mask.CodeSteps = row.CodeSteps;
    mask.WireBytes = row.WireBytes;
}

} // namespace

// Settings loading holds SettingsLoadState at 2 meanwhile, so the two never change the masks at once. The dialog's
// choice is written as it closes, by the owner's rule as it stands then: a pairing, a playback or a load that came
// while it was open asks again (or tells), and a choice that may not be written leaves what is in force as it was.
void TForm_MeasPar::EditMaskNorm(int column, int row) {
    if (row < 1 || row > RowCount)
        return;
    ParamDescriptor &param = RowOf(row);
    if (param.MaskSlot < 0 || param.MaskSlot >= MaskSlotCount || SettingsLoadState != 1)
        return;
    SettingsLoadState = 2;
    // The results that waited for the lock are processed once it is let go, however the edit ends.
    const auto unlock = qScopeGuard([] {
        SettingsLoadState = 1;
        if (ParamWindowHost.ReplaySstResults)
            ParamWindowHost.ReplaySstResults();
    });
    const int32_t slot = param.MaskSlot;
    const int side = column == ColUpperNorm ? MaskUpperSide : MaskLowerSide;
    // Given by the "..." button's question just before.
    TWriteLeave leave(LaysTables);
    leave.Ask();
    QString localFolder = ProgramDir() + QStringLiteral("Masks/");
    QString *folder = GraphHost.DirMaskFile ? GraphHost.DirMaskFile() : nullptr;
    const QString fileMask = QString::fromUtf8(param.FileMask).section(QLatin1Char('\n'), 0, 0);
    TForm_SetMask dialog(
        this, [slot, side] { return SlotMask(slot, side); },
        [this, &leave, column, row](const TMASK &choice, bool changed) {
            // A choice left as it was writes only in the hands it was opened in.
            if (changed ? leave.Ask() : leave.Holds())
                PutMaskNorm(column, row, changed ? &choice : nullptr);
        },
        fileMask, folder ? folder : &localFolder);
    {
        // A stand-in for the dialog asks as long as the dialog would.
        const TModalQuestion asking;
        RunMaskDialog(dialog);
    }
    dialog.WriteChoice();
    TellFoldersLeftOut();
}

void TForm_MeasPar::PutMaskNorm(int column, int row, const TMASK *choice) {
    ParamDescriptor &param = RowOf(row);
    const bool upper = column == ColUpperNorm;
    const int side = upper ? MaskUpperSide : MaskLowerSide;
    std::unique_ptr<TMASK> &entry = MaskArray[param.MaskSlot][side];
    if (!entry)
        entry = std::make_unique<TMASK>();
    entry->Upper = uint8_t(upper);
    if (choice) {
        entry->Names = choice->Names;
        entry->Paths = choice->Paths;
        entry->Points = choice->Points;
    }

    QTableWidgetItem *cell = SG->item(row, column);
    int16_t &name = upper ? WritableRowSettings(param).UpperMaskName : WritableRowSettings(param).LowerMaskName;
    if (entry->Paths.isEmpty()) {
        // No mask is no norm: the row neither names one nor applies one, so no view shows a norm that
        // nothing judges.
        entry.reset();
        if (name >= 0)
            StoreMaskName(name, QString());
        (upper ? WritableRowSettings(param).ApplyUpper : WritableRowSettings(param).ApplyLower) = 0;
        ShowRow(row);
    } else {
        DescribeMask(*entry, param);
        QString names;
        for (const QString &name : entry->Names)
            names += name + QLatin1Char(';');
        StoreMaskName(name, names);
        cell->setText(entry->Names.value(0) + (entry->Names.size() > 1 ? QStringLiteral("...") : QString()));
    }
    AllocPointVerdicts(param.MaskSlot);
    FitGridColumn(SG, column);

    const bool rebound = param.GraphKind >= 0 && ParamWindowHost.RebindGraphMasks &&
                         ParamWindowHost.RebindGraphMasks(param.GraphKind, side);
    if (!rebound && entry) {
        const ParamSettings &s = param.Settings;
        entry->Active = uint8_t(
            s.Analyse && (upper ? s.ApplyUpper && param.UpperNormAllowed : s.ApplyLower && param.LowerNormAllowed));
    }
    if (RecordingOn)
        RecordChangeMask |= 1;
}
