#!/usr/bin/env python3
"""Whether the parts of what is in force that stand behind a door (the settings record, the program's options, the
masks, the mask names, the weighting, the parameter tables' settings) refuse a write from a unit that no rule lets
write them: each form of writing below is planted, one at a time, in a source beside the graph windows' (the flags of
the views library, the headers a views unit reads) and must fail to build, or, where the compiler cannot see it (a
cast that takes the const away, the writing side included), be found by check_settings_writes.py or, from the syntax
tree, by tests/clang/check_dropped_const.py, under the name of a views unit and of a graph-window unit that neither
lists. A read planted the same way must build, so that a failure is the write's.

Usage: check_settings_doors.py <source folder> <build folder>"""

import json
import re
import pathlib
import shlex
import subprocess
import sys
import tempfile

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
import check_settings_writes  # noqa: E402
sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent.parent / "clang"))
import check_dropped_const  # noqa: E402
from product_sources import without_comments  # noqa: E402

HEADERS = """#include "engine/EngineBuffers.h"
#include "engine/catalogue/MaskNameList.h"
#include "engine/catalogue/ParamCatalogue.h"
#include "engine/catalogue/ParameterTable.h"
#include "engine/masks/MaskArray.h"
#include "settings/GeneratorStates.h"
#include "settings/masters/MasterFreq.h"
#include "settings/masters/MasterRun.h"
#include "state/DeviceSettings.h"
#include "state/ProgramSettings.h"
#include "storage/SettingsLayer.h"
#include "storage/SettingsSnapshotApply.h"
#include "views/Fgraph.h"
#include "views/ParamGridCells.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <utility>
"""

# Each form stands alone in a function of its own, on one line, so that the compiler's errors tell which failed.
FUNCTION = ("void Planted{index}(TForm_Graphic &w, int slot, int side, TProgramSettings copy, int16_t value) {{ "
            "(void)w; (void)slot; (void)side; (void)copy; (void)value; {code} }}")

BUILD, CHECK, READ = "fails to build", "found by the check", "builds (a read)"

# (form, planted code, how it must be caught)
FORMS = [
    ("the options assigned whole", "ProgramSettings = copy;", BUILD),
    ("the options put to their defaults", "InitProgramSettings();", BUILD),
    ("memcpy over the options", "std::memcpy(&ProgramSettings, &copy, sizeof copy);", BUILD),
    ("memset over the options", "std::memset(&ProgramSettings, 0, sizeof copy);", BUILD),
    ("an option set", "ProgramSettings.AutoProtocol = 1;", BUILD),
    ("an option compounded", "ProgramSettings.AutoWindowChange ^= 1;", BUILD),
    ("an option stepped", "++ProgramSettings.AutoProtocol;", BUILD),
    ("std::exchange of an option", "value = std::exchange(ProgramSettings.AutoWindowChange, int16_t(1));", BUILD),
    ("std::swap of an option", "std::swap(value, ProgramSettings.AutoProtocol);", BUILD),
    ("an auto & binding of the options", "auto &o = ProgramSettings; o.AutoProtocol = 1;", BUILD),
    ("an auto * binding of the options", "auto *o = &ProgramSettings; o->Precision = 3;", BUILD),
    ("a TProgramSettings & binding", "TProgramSettings &o = ProgramSettings; (void)o;", BUILD),
    ("a lambda's init-capture of the options", "[&o = ProgramSettings] { o.AutoProtocol = 1; }();", BUILD),
    ("a pointer to member of the options",
     "int16_t TProgramSettings::*field = &TProgramSettings::AutoProtocol; ProgramSettings.*field = 1;", BUILD),
    ("the writing side's accessor without its header", "WritableProgramSettings().AutoProtocol = 1;", BUILD),
    ("a mask replaced", "MaskArray[slot][side] = nullptr;", BUILD),
    ("a waiting mask replaced", "PendingMaskArray[slot][side].reset();", BUILD),
    ("std::swap of masks", "std::swap(MaskArray[slot][0], MaskArray[slot][1]);", BUILD),
    ("every mask freed", "FreeAllMasks();", BUILD),
    ("a mask's switch through the slot's accessor", "SlotMask(slot, side)->Active = 0;", BUILD),
    ("a mask's points through the judging's accessor", "GetActiveMask(slot, side)->Points.clear();", BUILD),
    ("a mask through a window's accessor", "w.BoundMask(side)->Scale = 50;", BUILD),
    ("a mask's scale compounded", "SlotMask(slot, side)->Scale += 10;", BUILD),
    ("memset over a mask's field", "std::memset(&SlotMask(slot, side)->Active, 0, 1);", BUILD),
    ("std::exchange of a mask's switch", "value = std::exchange(SlotMask(slot, side)->Active, uint8_t(0));", BUILD),
    ("an auto * binding of a mask", "auto *m = SlotMask(slot, side); m->Active = 1;", BUILD),
    ("a TMASK & binding", "TMASK &m = *SlotMask(slot, side); (void)m;", BUILD),
    ("a TMASK * binding", "TMASK *m = GetActiveMask(slot, side); (void)m;", BUILD),
    ("a mask reset in a range-for",
     "for (int s : {0, 1}) if (auto *m = SlotMask(slot, s)) m->Active = 0;", BUILD),
    ("a range-for over the masks' storage", "for (auto &m : MaskArray[slot]) m.reset();", BUILD),
    ("a lambda's init-capture of a mask", "[m = SlotMask(slot, side)] { m->Active = 1; }();", BUILD),
    ("a pointer to member of a mask",
     "uint8_t TMASK::*field = &TMASK::Active; SlotMask(slot, side)->*field = 0;", BUILD),
    ("the writing side's accessor of a mask without its header", "WritableSlotMask(slot, side)->Active = 0;", BUILD),
    ("the mask names assigned whole", "MaskNameList = QStringList();", BUILD),
    ("the mask names cleared", "MaskNameList.clear();", BUILD),
    ("a mask name appended", "MaskNameList << QString();", BUILD),
    ("a mask name appended by its method", "MaskNameList.append(QString());", BUILD),
    ("a mask name's entry set", "MaskNameList[0] = QString();", BUILD),
    ("a mask name's entry emptied", "MaskNameList[0].clear();", BUILD),
    ("std::swap of the mask names", "QStringList other; std::swap(other, MaskNameList);", BUILD),
    ("a row's mask name stored without the writing header", "StoreMaskName(value, QString());", BUILD),
    ("the mask names' writing side without its header", "WritableMaskNameList().clear();", BUILD),
    ("a QStringList & binding of the mask names", "QStringList &n = MaskNameList; (void)n;", BUILD),
    ("an auto & binding of the mask names", "auto &n = MaskNameList; n.clear();", BUILD),
    ("a lambda's init-capture of the mask names", "[&n = MaskNameList] { n.clear(); }();", BUILD),
    ("the weighting's count set", "WeightingCurve.Count = 0;", BUILD),
    ("a weighting point overwritten", "WeightingCurve.Frequencies[0] = 1;", BUILD),
    ("memcpy into the weighting", "std::memcpy(WeightingCurve.Attenuations, &copy, 4);", BUILD),
    ("std::fill over the weighting",
     "std::fill(WeightingCurve.Attenuations, WeightingCurve.Attenuations + WeightingCurve.Count, 0.0f);", BUILD),
    ("an auto * binding of the weighting's points", "auto *f = WeightingCurve.AscendingFrequencies; f[0] = 1;", BUILD),
    ("the weighting's writing side's function without its header", "SetWeightingCurve(0, nullptr, nullptr);", BUILD),
    ("the record in force assigned whole", "*DeviceSettings = DefaultDeviceSettings();", BUILD),
    ("the record in force pointed elsewhere", "DeviceSettings = nullptr;", BUILD),
    ("memcpy over the record", "std::memcpy(DeviceSettings, &DefaultDeviceSettings(), 4);", BUILD),
    ("memset over a block of the record", "std::memset(&DeviceSettings->Sin, 0, sizeof(GenBlock));", BUILD),
    ("a user's field set", "DeviceSettings->AveragingInterval = 5;", BUILD),
    ("a field compounded", "DeviceSettings->Mode ^= 1;", BUILD),
    ("a field stepped", "++DeviceSettings->AveragingInterval;", BUILD),
    ("std::exchange of a field", "value = int16_t(std::exchange(DeviceSettings->AveragingInterval, 5));", BUILD),
    ("std::swap of two fields", "std::swap(DeviceSettings->BandF0, DeviceSettings->BandF1);", BUILD),
    ("an auto & binding of the record", "auto &d = *DeviceSettings; d.AveragingInterval = 5;", BUILD),
    ("an auto * binding of the record", "auto *d = DeviceSettings.get(); d->BandF0 = 1;", BUILD),
    ("a TDeviceSettings & binding", "TDeviceSettings &d = *DeviceSettings; (void)d;", BUILD),
    ("a block of the record bound", "MasterBlock &m = DeviceSettings->MasterF; (void)m;", BUILD),
    ("a lambda's init-capture of the record", "[&d = *DeviceSettings] { d.AveragingInterval = 5; }();", BUILD),
    ("a pointer to member of the record",
     "MasterBlock TDeviceSettings::*b = &TDeviceSettings::MasterF; ((*DeviceSettings).*b).Interval = 1;", BUILD),
    ("a preset row reset in a range-for", "for (auto &row : DeviceSettings->MasterF.Set) row.Value = 0;", BUILD),
    ("the record handed to a recompute", "RecomputeSampleRateFields(*DeviceSettings);", BUILD),
    ("the user's record through its accessor", "UsersDeviceSettings().AveragingInterval = 5;", BUILD),
    ("a generator's block through its accessor", "GeneratorBlock(0)->Level = 0;", BUILD),
    ("a master's block through its accessor", "BlockOf(MasterFreqKind).Interval = 1;", BUILD),
    ("the record's writing side without its header", "WritableDeviceSettings().BandF0 = 1;", BUILD),
    ("the user's record's writing side without its header", "WritableUsersDeviceSettings().BandF0 = 1;", BUILD),
    ("the record in force replaced without its header", "DeviceSettingsInForce() = nullptr;", BUILD),
    ("a row's norm set", "ParamTableSin[17].Settings->LowerNorm = 5;", BUILD),
    ("a row's norm compounded", "ParameterTableOf(1).Rows[slot].Settings->UpperNorm += 1;", BUILD),
    ("a row's switch stepped", "++ParamTableSin[3].Settings->Analyse;", BUILD),
    ("a row's switch flipped", "ParamTableMtts[2].Settings->ApplyLower ^= 1;", BUILD),
    ("one of two norms chosen and set",
     "(side ? ParamTableSin[3].Settings->LowerNorm : ParamTableSin[3].Settings->UpperNorm) = 1;", BUILD),
    ("a switch through the parameter window's cell accessor", "*ParamSwitch(ParamTableSin[3], ColAnalyse) = 1;", BUILD),
    ("a row's mask-name index set", "ParamTableSin[5].Settings->LowerMaskName = 0;", BUILD),
    ("a mask name stored into a row", "StoreMaskName(ParamTableSin[5].Settings->UpperMaskName, QString());", BUILD),
    ("a row's settings assigned whole", "ParamTableSin[3].Settings = ParamTableSin[4].Settings;", BUILD),
    ("a row's settings assigned from a record", "ParamTableSin[3].Settings = RowSettings(ParamSettings{});", BUILD),
    ("a row assigned whole", "ParamTableSin[3] = ParamTableSin[4];", BUILD),
    ("a row assigned whole through the table's accessor", "ParameterTableOf(1).Rows[slot] = ParamDescriptor{};",
     BUILD),
    ("memcpy over a row's settings",
     "std::memcpy(&ParamTableSin[3].Settings, &ParamTableSin[4].Settings, sizeof(ParamSettings));", BUILD),
    ("memset over a row's settings", "std::memset(&ParamTableSin[3].Settings, 0, sizeof(ParamSettings));", BUILD),
    ("std::swap of two rows", "std::swap(ParamTableSin[3], ParamTableSin[4]);", BUILD),
    ("std::swap of two rows' settings", "std::swap(ParamTableSin[3].Settings, ParamTableSin[4].Settings);", BUILD),
    ("std::swap of two norms",
     "std::swap(ParamTableSin[3].Settings->LowerNorm, ParamTableSin[3].Settings->UpperNorm);", BUILD),
    ("std::exchange of a mask-name index",
     "value = std::exchange(ParamTableSin[3].Settings->LowerMaskName, -1);", BUILD),
    ("std::exchange of a norm", "(void)std::exchange(ParamTableSin[3].Settings->UpperNorm, 1.0f);", BUILD),
    ("std::exchange of a row's settings",
     "(void)std::exchange(ParamTableSin[3].Settings, ParamTableSin[4].Settings);", BUILD),
    ("an auto & binding of a row's settings", "auto &s = ParamTableSin[3].Settings; s->Analyse = 1;", BUILD),
    ("an auto * binding of a row's settings", "auto *s = &ParamTableSin[3].Settings; s->Analyse = 1;", BUILD),
    ("an auto & binding of a row", "auto &row = ParamTableSin[3]; row.Settings->Protocol = 1;", BUILD),
    ("a ParamSettings & binding", "ParamSettings &s = ParamTableSin[3].Settings; (void)s;", BUILD),
    ("a ParamSettings & binding through get()", "ParamSettings &s = ParamTableSin[3].Settings.get(); (void)s;", BUILD),
    ("a ParamSettings * binding", "ParamSettings *s = &ParamTableSin[3].Settings; (void)s;", BUILD),
    ("a lambda's init-capture of a row's settings", "[&s = ParamTableSin[3].Settings] { s->Protocol = 1; }();", BUILD),
    ("a pointer to member of the settings",
     "uint8_t ParamSettings::*f = &ParamSettings::Analyse; ParamTableSin[3].Settings.get().*f = 1;", BUILD),
    ("a pointer to member of the row",
     "RowSettings ParamDescriptor::*f = &ParamDescriptor::Settings; ParamTableSin[3].*f = ParamTableSin[4].*f;", BUILD),
    ("a range-for reset over a table", "for (ParamDescriptor &row : ParamTableSin) row.Settings->LowerMaskName = -1;",
     BUILD),
    ("a reset over every table by kind, bound in the condition",
     "for (int32_t kind : {1, 3}) { const ParameterTable t = ParameterTableOf(kind); for (int32_t i = 0; "
     "i < t.RowCount; ++i) if (auto *s = &t.Rows[i].Settings; s && s->Analyse) s->Analyse = 0; }", BUILD),
    ("a write through GraphParamSettings", "GraphParamSettings[18][1]->Analyse = 1;", BUILD),
    ("a GraphParamSettings pointer bound writable", "ParamSettings *s = GraphParamSettings[18][1]; (void)s;", BUILD),
    ("a norm through EventNormPointers", "*EventNormPointers.Norm[EventSinTimer] = 900;", BUILD),
    ("a switch through EventNormPointers", "*EventNormPointers.Apply[EventSinTimer] ^= 1;", BUILD),
    ("the tables' writing side's accessor without its header", "WritableRowSettings(ParamTableSin[3]).Analyse = 1;",
     BUILD),
    ("the curve rows' writing side without its header", "WritableGraphParamSettings(18, 1)->Analyse = 1;", BUILD),
    ("the event norms' writing side without its header", "WritableEventNorm(EventSinTimer) = 1;", BUILD),
    ("a row overwritten whole by the writing side without its header",
     "WriteWholeRow(ParamTableSin[3], ParamTableSin[4]);", BUILD),
    ("the view's writer named without its header", "RowSettingsWriter::Of(ParamTableSin[3].Settings).Analyse = 1;",
     BUILD),
    ("const_cast of the options", "const_cast<TProgramSettings &>(ProgramSettings).AutoProtocol = 1;", CHECK),
    ("a C-style cast of the options", "((TProgramSettings &)ProgramSettings).AutoWindowChange = 1;", CHECK),
    ("memset through a C-style cast of the options", "std::memset((void *)&ProgramSettings, 0, 4);", CHECK),
    ("const_cast of a mask", "const_cast<TMASK *>(SlotMask(slot, side))->Active = 1;", CHECK),
    ("a C-style cast of a mask", "((TMASK *)w.BoundMask(side))->Scale = 50;", CHECK),
    ("const_cast of the mask names", "const_cast<QStringList &>(MaskNameList).clear();", CHECK),
    ("a C-style cast of the mask names", "((QStringList &)MaskNameList)[0] = QString();", CHECK),
    ("the mask names' writing side included", '#include "engine/catalogue/MaskNameListWrite.h"', CHECK),
    ("the options' writing side included", '#include "state/ProgramSettingsWrite.h"', CHECK),
    ("the masks' writing side included", '#include "engine/masks/MaskArrayWrite.h"', CHECK),
    ("const_cast of the weighting's points", "const_cast<float *>(WeightingCurve.Attenuations)[0] = 1;", CHECK),
    ("the weighting's writing side included", '#include "engine/WeightingCurveWrite.h"', CHECK),
    ("const_cast of the record", "const_cast<TDeviceSettings &>(*DeviceSettings).BandF0 = 1;", CHECK),
    ("a C-style cast of the record", "((TDeviceSettings *)DeviceSettings.get())->BandF0 = 1;", CHECK),
    ("memset through a C-style cast of the record", "std::memset((void *)DeviceSettings.get(), 0, 4);", CHECK),
    ("const_cast of a master's block", "const_cast<MasterBlock &>(BlockOf(MasterFreqKind)).Interval = 1;", CHECK),
    ("the record's writing side included", '#include "state/DeviceSettingsWrite.h"', CHECK),
    ("the user's record's writing side included", '#include "storage/UsersDeviceSettingsWrite.h"', CHECK),
    ("the header that points the record in force elsewhere included", '#include "state/DeviceSettingsInForce.h"',
     CHECK),
    ("memset over a whole row", "std::memset(&ParamTableSin[3], 0, sizeof(ParamDescriptor));", CHECK),
    ("memcpy over a whole row through the table's accessor",
     "std::memcpy(ParameterTableOf(1).Rows + slot, &ParamTableSin[4], sizeof(ParamDescriptor));", CHECK),
    ("memset over a row's settings by std::addressof",
     "std::memset(std::addressof(ParamTableSin[3].Settings), 0, sizeof(ParamSettings));", CHECK),
    ("a snapshot's rows applied over a table", "ApplyParamRows(ParamTableSin, ParamTableSin, 1, {}, {}, false);",
     CHECK),
    ("const_cast of a row's settings", "const_cast<ParamSettings &>(ParamTableSin[3].Settings.get()).Analyse = 1;",
     CHECK),
    ("a C-style cast of a row's settings", "((ParamSettings *)&ParamTableSin[3].Settings)->LowerNorm = 1;", CHECK),
    ("const_cast of a curve row's settings", "const_cast<ParamSettings *>(GraphParamSettings[18][1])->Analyse = 1;",
     CHECK),
    ("const_cast of an event norm", "*const_cast<float *>(EventNormPointers.Norm[EventSinTimer]) = 1;", CHECK),
    ("a C-style cast of an event switch", "*(uint8_t *)EventNormPointers.Apply[EventSinTimer] = 1;", CHECK),
    ("the tables' writing side included", '#include "engine/catalogue/ParamSettingsWrite.h"', CHECK),
    ("the record, the user's record and their blocks read", "value = int16_t(DeviceSettings->AveragingInterval + "
     "UsersDeviceSettings().BandF0 + GeneratorBlock(0)->Level + BlockOf(MasterFreqKind).Interval);", READ),
    ("the options and a mask read", "value = ProgramSettings.AutoProtocol; if (const TMASK *m = SlotMask(slot, "
     "side)) value = m->Active; value = w.BoundMask(side) ? 1 : 0; value = int16_t(WeightingCurve.Count);", READ),
    ("the mask names read", "value = int16_t(MaskNameList.size() + MaskNameList.value(0).size() + "
     "MaskNameAt(value).size()); for (const QString &n : MaskNameList) value = int16_t(n.size());", READ),
    ("a row's settings, the curve rows' and the event norms read, a row's result written",
     "const ParamSettings kept = ParamTableSin[3].Settings; const ParamSettings *p = &ParamTableSin[4].Settings; "
     "ParamDescriptor row = ParamTableSin[5]; value = int16_t(kept.Protocol + p->Protocol + row.Settings->Analyse + "
     "ParamTableSin[3].Settings.get().LowerMaskName + GraphParamSettings[18][1]->Protocol + "
     "*EventNormPointers.Apply[EventSinTimer] + *ParamSwitch(ParamTableSin[3], ColAnalyse)); "
     "ParamTableSin[3].Result.Value = *EventNormPointers.Norm[EventSinTimer];", READ),
]


# A row's view through the owner, the weighting's name, and the casts of a local alias (the syntax tree's check,
# tests/clang/check_dropped_const.py). TREE forms must be found there, under the name of a views unit and of a
# graph-window unit that neither list names; a form of code beginning with "template" is planted outside a function.
TREE = "found by the syntax tree"
HEADERS += """#include "state/FileNameList.h"

#include <cstdio>
#include <type_traits>
"""
FORMS += [
    ("a row's norm through the row view's callback",
     "UserSetsRowView(ParamTableSin[3].Settings, [](ParamSettings &s) { s.LowerNorm = 5; });", BUILD),
    ("a row's analysis switch through the row view's callback",
     "UserSetsRowView(ParamTableSin[3].Settings, [](ParamSettings &s) { s.Analyse = 1; });", BUILD),
    ("a row's mask name through the row view's callback",
     "UserSetsRowView(ParamTableSin[3].Settings, [](ParamSettings &s) { s.LowerMaskName = 0; });", BUILD),
    ("a row's settings kept from the row view's callback and written later",
     "ParamSettings *kept = nullptr; UserSetsRowView(ParamTableSin[3].Settings, [&kept](ParamSettings &s) { "
     "kept = &s; }); kept->UpperNorm = 1;", BUILD),
    ("a row's norm through a view setter", "UserSetsRowSwitch(ParamTableSin[3].Settings, &ParamSettings::Analyse, 1);",
     BUILD),
    ("a row's view setter handing its settings on",
     "ParamSettings &s = UserSetsRowColour(ParamTableSin[3].Settings, 0); (void)s;", BUILD),
    ("the weighting's name renamed", "FileNameList[DeviceSettings->WeightingIndex] = QString();", BUILD),
    ("the weighting's name emptied", "FileNameList[DeviceSettings->WeightingIndex].clear();", BUILD),
    ("the file names assigned whole", "FileNameList = QStringList();", BUILD),
    ("a file name appended", "FileNameList << QString();", BUILD),
    ("an auto & binding of the file names", "auto &n = FileNameList; n[0] = QString();", BUILD),
    ("a QStringList & binding of the file names", "QStringList &n = FileNameList; (void)n;", BUILD),
    ("the file names' writing side without its header", "WritableFileNameList()[0] = QString();", BUILD),
    ("const_cast of the file names", "const_cast<QStringList &>(FileNameList)[0] = QString();", CHECK),
    ("the file names' writing side included", '#include "state/FileNameListWrite.h"', CHECK),
    ("a curve row's slot repointed", "GraphParamSettings[18][1] = &ParamTableSin[3].Settings;", BUILD),
    ("std::swap of two curve rows' slots", "std::swap(GraphParamSettings[18][1], GraphParamSettings[18][2]);", BUILD),
    ("an event norm's slot repointed", "EventNormPointers.Norm[EventSinTimer] = nullptr;", BUILD),
    ("an event switch's slot repointed",
     "EventNormPointers.Apply[EventSinTimer] = &ParamTableSin[3].Settings->Analyse;", BUILD),
    ("memset over the event slots", "std::memset(&EventNormPointers, 0, sizeof(void *));", BUILD),
    ("the catalogue's slot writer without its header", "PublishedGraphSettings(18, 1) = nullptr;", BUILD),
    ("const_cast of a local alias of an event norm",
     "const float *n = EventNormPointers.Norm[EventSinTimer]; *const_cast<float *>(n) = 900;", TREE),
    ("const_cast of a local alias of the weighting's attenuations",
     "const float *a = WeightingCurve.Attenuations; const_cast<float *>(a)[0] = 1;", TREE),
    ("const_cast of a local alias of a row's analysis switch",
     "const uint8_t *a = &ParamTableSin[3].Settings->Analyse; *const_cast<uint8_t *>(a) = 1;", TREE),
    ("a helper template returning const_cast<T &>(v)",
     "template <typename T> T &Unconst(const T &v) { return const_cast<T &>(v); } "
     "void PlantedUnconst() { Unconst(ParamTableSin[3].Settings.get()).Analyse = 1; }", TREE),
    ("a generic lambda returning a const_cast", "auto unconst = [](const auto &v) -> auto & { return "
     "const_cast<std::remove_cvref_t<decltype(v)> &>(v); }; unconst(*EventNormPointers.Norm[EventSinTimer]) = 1;",
     TREE),
    ("memcpy through a C-style cast of a local alias to void *",
     "const float *n = EventNormPointers.Norm[EventSinTimer]; std::memcpy((void *)n, &copy, 4);", TREE),
    ("fread through a C-style cast of a local alias to void *",
     "const float *a = WeightingCurve.Attenuations; (void)std::fread((void *)a, 4, 1, stdin);", TREE),
    ("a C-style cast of a local alias of a row's settings",
     "const ParamSettings *s = &ParamTableSin[3].Settings; ((ParamSettings *)s)->UpperNorm = 1;", TREE),
    ("memcpy over the rows through a local alias of the table's rows",
     "auto *rows = ParameterTableOf(1).Rows; std::memcpy(rows + slot, &ParamTableSin[4], sizeof(ParamDescriptor));",
     TREE),
    ("fread into a row through a local alias of a row",
     "ParamDescriptor &row = ParamTableSin[3]; (void)std::fread(&row, sizeof row, 1, stdin);", TREE),
    ("a row's view set through the owner's setters, the file names and the slots read",
     "UserSetsRowSwitch(ParamTableSin[3].Settings, RowViewSwitch::TextWindow, false); "
     "UserSetsRowYScale(ParamTableSin[3].Settings, 0, 1); UserSetsRowColour(ParamTableSin[3].Settings, 0); "
     "value = int16_t(FileNameList.size() + FileNameList.value(0).size()); const ParamSettings *g = "
     "GraphParamSettings[18][1]; const float *n = EventNormPointers.Norm[EventSinTimer]; value = int16_t(g ? *n : 0);",
     READ),
]
# The address a const view gives carried out of its type and back, a row rebuilt in place or written through its bytes,
# and a base class that hands its subclasses a writable block (planted outside a function): the syntax tree finds each.
HEADERS += """#include <QVariant>

#include <bit>
#include <cstdint>
#include <new>
#include <span>
"""
FORMS += [
    ("std::bit_cast of the record in force's pointer",
     "std::bit_cast<TDeviceSettings *>(DeviceSettings.get())->AveragingInterval = 5;", TREE),
    ("the record's address carried as std::uintptr_t", "const auto a = reinterpret_cast<std::uintptr_t>("
     "DeviceSettings.get()); reinterpret_cast<TDeviceSettings *>(a)->BandF0 = 1;", TREE),
    ("a mask's address carried as an alias of std::uintptr_t",
     "using Address = quintptr; reinterpret_cast<TMASK *>(Address(SlotMask(slot, side)))->Active = 0;", TREE),
    ("a row's settings' address carried in a QVariant", "QVariant v = QVariant::fromValue("
     "&ParamTableSin[3].Settings.get()); (*static_cast<ParamSettings **>(v.data()))->Analyse = 1;", TREE),
    ("a union of a const and a writable pointer to the options",
     "union { const TProgramSettings *in; TProgramSettings *out; } u{&ProgramSettings}; u.out->AutoProtocol = 1;",
     TREE),
    ("memcpy of a pointer's own bits", "const float *n = WeightingCurve.Attenuations; float *bits = nullptr; "
     "std::memcpy(&bits, &n, sizeof n); bits[0] = 1;", TREE),
    ("a row rebuilt by std::construct_at", "std::construct_at(&ParamTableSin[3], ParamTableSin[4]);", TREE),
    ("a row rebuilt by placement new", "new (&ParamTableSin[3]) ParamDescriptor(ParamTableSin[4]);", TREE),
    ("a row's bytes through std::as_writable_bytes",
     "std::ranges::fill(std::as_writable_bytes(std::span(&ParamTableSin[3], 1)), std::byte{0});", TREE),
    ("the record in force rebuilt by std::construct_at",
     "std::construct_at(DeviceSettings.get(), DefaultDeviceSettings());", TREE),
    ("a base class handing its subclasses a writable master block",
     "class PlantedPageBase { protected: MasterBlock &Block() const; };", TREE),
    ("a value's bits, the record's address and a const block read",
     "value = int16_t(std::bit_cast<uint32_t>(DeviceSettings->BandF0) & 1); const TDeviceSettings *r = "
     "std::bit_cast<const TDeviceSettings *>(DeviceSettings.get()); value = int16_t(r->AveragingInterval + "
     "(QVariant::fromValue(value).toInt() & 0));", READ),
]
# The units the check names a planted form by: a views unit and a graph-window unit, neither listed anywhere.
PLANTED_UNITS = ("views/PlantedUnit", "views/FgraphCursors")


# The graph window's own units: a form planted in a member of the window (whose private members every unit defining
# one can reach), in a unit of it that no door lists, must fail to build or be found by the check naming that unit.
# Each is compiled alone: the planted members share one name.
GRAPH_WINDOW_UNIT = pathlib.Path("views/FgraphCursors.cpp")
MEMBER = "void TForm_Graphic::FormActivate() {{ {code} }}"
GRAPH_WINDOW_FORMS = [
    ("the bound mask written through a member of the window", "WritableBoundMask(0)->Scale = 50;", BUILD),
    ("the bound mask switched off through a member of the window", "WritableBoundMask(1)->Active = 0;", BUILD),
    ("the bound slot's mask through the masks' writing side",
     "WritableSlotMask(maskSlots_[0], 0)->Scale = 50;", BUILD),
    ("const_cast of the bound mask in a member", "const_cast<TMASK *>(BoundMask(0))->Scale = 50;", CHECK),
    ("a C-style cast of the bound mask in a member", "((TMASK *)BoundMask(1))->Active = 0;", CHECK),
    ("the masks' writing side included in a graph window's unit", '#include "engine/masks/MaskArrayWrite.h"', CHECK),
    ("the bound mask read in a member", "if (const TMASK *m = BoundMask(0)) SeenSignalKind = m->Scale;", READ),
]


def graph_window_faults(command, directory, record):
    """The forms of GRAPH_WINDOW_FORMS that are not caught as they must be."""
    faults = []
    for form, code, caught in GRAPH_WINDOW_FORMS:
        included = code.startswith("#include")
        built = None if included else not lines_refused(command, directory, [code], MEMBER)[0]
        text = without_comments(HEADERS + (code if included else MEMBER.format(code=code)) + "\n")
        unit_faults = check_settings_writes.unit_door_faults(GRAPH_WINDOW_UNIT, text)[0]
        # The check names the unit in every fault it tells of a source: a write found, or a door's fault.
        named = all(fault.startswith(GRAPH_WINDOW_UNIT.as_posix() + ":") for fault in unit_faults)
        found = bool(check_settings_writes.writes_in(text, record) or unit_faults) and named
        ok = {BUILD: built is False, CHECK: found, READ: built is True and not found}[caught]
        print(f"{'ok  ' if ok else 'FAIL'} {form} ({GRAPH_WINDOW_UNIT}): {caught} (builds: "
              f"{'-' if built is None else built}, found by the check: {found})")
        if not ok:
            faults.append(form)
    return faults


def views_command(build):
    """The compiler's arguments for a source of the views library, without its source and output."""
    entries = json.loads((build / "compile_commands.json").read_text())
    for entry in entries:
        args = shlex.split(entry["command"]) if "command" in entry else entry["arguments"]
        if "/views/CMakeFiles/r9_views.dir/" in " ".join(args):
            kept, skip = [], False
            for arg in args:
                if skip:
                    skip = False
                elif arg in ("-o", "-c"):
                    skip = True
                else:
                    kept.append(arg)
            return kept, entry["directory"]
    raise SystemExit("no compile command of the views library in compile_commands.json")


def planted(code, index=0, function=FUNCTION):
    """The line that plants `code`: in a function of its own, or as it is where it declares a template or a class."""
    return code if code.startswith(("#include", "template", "class ")) else function.format(index=index, code=code)


def lines_refused(command, directory, codes, function=FUNCTION):
    """The indexes of `codes` whose function the compiler refuses, all compiled as one source."""
    with tempfile.TemporaryDirectory() as folder:
        source = pathlib.Path(folder) / "planted.cpp"
        lines = [planted(code, i, function) for i, code in enumerate(codes)]
        source.write_text(HEADERS + "\n".join(lines) + "\n")
        first = HEADERS.count("\n") + 1
        done = subprocess.run(command + ["-fsyntax-only", "-ferror-limit=0", str(source)], cwd=directory,
                              capture_output=True, text=True)
    # An error inside a template the form instantiates names the form's line in a note that follows it.
    refused, open_error = set(), False
    for line in done.stderr.splitlines():
        if ": error:" in line:
            open_error = True
        m = re.match(re.escape(str(source)) + r":(\d+):\d+: (?:error|note):", line)
        if m and open_error:
            refused.add(int(m.group(1)) - first)
            open_error = False
    return refused, done.stderr


def found_by_check(code, record):
    """Whether check_settings_writes.py finds the planted code in each planted unit, which no door lists."""
    text = without_comments(HEADERS + planted(code) + "\n")
    return all(check_settings_writes.writes_in(text, record) or
               check_settings_writes.unit_door_faults(pathlib.Path(unit + ".cpp"), text)[0] for unit in PLANTED_UNITS)


def found_in_tree(root, build, codes):
    """For each of `codes`, all of which build, what check_dropped_const.py says of it under the name of each planted
    unit, none of which may let it pass (else nothing), and what clang said where it could not read them."""
    # The forms lie in a header that a source includes: what a header hands out is read there alone.
    with tempfile.TemporaryDirectory() as folder:
        header = pathlib.Path(folder) / "planted.h"
        header.write_text(HEADERS + "\n".join(planted(code, i) for i, code in enumerate(codes)) + "\n")
        source = pathlib.Path(folder) / "planted.cpp"
        source.write_text('#include "planted.h"\n')
        first = HEADERS.count("\n") + 1
        found, unread = check_dropped_const.hits_in_source(source, build, root)
    said = {i: set() for i in range(len(codes))}
    for tag, path, line, _ in found:
        if pathlib.Path(path) == header and line - first in said:
            allowed = check_dropped_const.allowed(tag)
            said[line - first] |= {(unit, tag) for unit in PLANTED_UNITS if unit not in allowed}
    return {i: sorted(f"{unit}: {check_dropped_const.WHAT[tag]}" for unit, tag in named)
            if {unit for unit, _ in named} == set(PLANTED_UNITS) else [] for i, named in said.items()}, unread


def main():
    root, build = pathlib.Path(sys.argv[1]).resolve(), pathlib.Path(sys.argv[2]).resolve()
    command, directory = views_command(build)
    record = check_settings_writes.Record(root)
    # An include is planted outside any function, where the check reads it; the compiler is not asked.
    compiled = [(i, code) for i, (_, code, caught) in enumerate(FORMS) if caught != CHECK or "#include" not in code]
    refused, errors = lines_refused(command, directory, [code for _, code in compiled])
    built = {i: n not in refused for n, (i, _) in enumerate(compiled)}
    # The forms the syntax tree must find, and the reads, which it must pass, in a source that builds.
    read = [i for i, (_, _, caught) in enumerate(FORMS) if caught in (TREE, READ) and built.get(i)]
    in_tree, unread = found_in_tree(root, build, [FORMS[i][1] for i in read])
    tree = {i: in_tree[n] for n, i in enumerate(read)}
    faults = []
    for i, (form, code, caught) in enumerate(FORMS):
        found = found_by_check(code, record) or bool(tree.get(i))
        ok = {BUILD: not built.get(i, True), CHECK: found, TREE: bool(tree.get(i)),
              READ: built.get(i, False) and not found}[caught]
        print(f"{'ok  ' if ok else 'FAIL'} {form}: {caught} (builds: {built.get(i, '-')}, found by the check: "
              f"{found})" + "".join(f"\n       {fault}" for fault in tree.get(i, [])))
        if not ok:
            faults.append(form)
    faults += graph_window_faults(command, directory, record)
    if faults:
        print(errors)
        print(unread or "")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
