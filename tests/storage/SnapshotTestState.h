/*
 * A gtest fixture that points the in-force device settings at its own record and, in SetUp, copies
 * the file and mask name lists, every parameter table's rows, the connection kind and the
 * weighting curve, then writes them all back in TearDown. Masks are not copied: both live and
 * pending masks are cleared at the start and at the end of each test. SetFixedState overwrites the
 * redirected state with the contents the golden fixture describes, and SetLivePattern fills the
 * record with a second byte pattern. Both are meant to be called only after SetUp has redirected
 * the record.
 */
#pragma once

// The live state a settings snapshot reads and writes, saved before each test and put back after it, and
// the fixed state that the golden snapshot fixtures (make_snapshot_fixtures.py) describe.

#include "engine/EngineBuffers.h"
#include "engine/WeightingCurveWrite.h"
#include "engine/catalogue/MaskNameListWrite.h"
#include "engine/catalogue/ParamSettingsWrite.h"
#include "engine/catalogue/ParameterTable.h"
#include "engine/masks/MaskArrayWrite.h"
#include "state/DeviceSettings.h"
#include "state/DeviceSettingsInForce.h"
#include "state/DeviceSettingsWrite.h"
#include "state/FileNameListWrite.h"
#include "state/MainGlobals.h"
#include "support/Fixtures.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QFile>

#include <array>
#include <cstring>
#include <vector>

// The mask folder the tests read snapshots against.
inline const QString SnapshotMaskFolder = QStringLiteral("/r9/Masks/");

inline QByteArray ReadFixture(const QString &name) {
    QFile file(FixturePath(QStringLiteral("storage/") + name));
    // A fixture that cannot be opened records a non-fatal failure naming it, and the test goes on
    // with whatever readAll returns.
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
    return file.readAll();
}

// The patterns both the fixtures' script and the tests compute.
inline uint8_t ImageByte(std::size_t i) {
    // The byte wraps modulo 256, so the pattern repeats: i = 0 gives 3, and i = 37 gives 262,
    // stored as 6.
    return uint8_t(i * 7 + 3);
}
inline uint8_t LiveByte(std::size_t i) {
    return uint8_t(i * 3 + 2);
}
inline uint8_t RowByte(int kind, int row, int j) {
    // For example, kind 1, row 27, j = 0 gives 37 + 297 = 334, stored as 78.
    return uint8_t(kind * 37 + row * 11 + j * 3);
}

// The rows the fixtures carry mask-file texts for, with their indexes into MaskNameList.
struct TTextRow {
    int Kind, Row;
    // -1 means the row names no mask, the same value SetUp and SetFixedState write to every other
    // row.
    int16_t Lower, Upper;
};
// Kind 1 row 27 takes MaskNameList[0] as its lower norm, and kind 5 row 8 takes MaskNameList[1] as
// its upper norm.
inline constexpr TTextRow FixtureTextRows[] = {{1, 27, 0, -1}, {5, 8, -1, 1}, {7, 6, -1, -1}};

class SnapshotTestState : public ::testing::Test {
protected:
    void SetUp() override {
        savedSettings_ = DeviceSettingsInForce();
        // The pointer is saved first, so writes during the test land in record_ and TearDown can
        // hand back the pointer that was in force before.
        DeviceSettingsInForce() = &record_;
        record_ = DefaultDeviceSettings();
        savedFileNames_ = FileNameList;
        savedMaskNames_ = MaskNameList;
        // Every test starts from rows without mask templates, whatever the tests before left.
        for (int kind = FirstTableKind; kind <= LastTableKind; ++kind) {
            const ParameterTable t = ParameterTableOf(kind);
            // Whole rows are copied before they are changed, because TearDown writes them back by
            // index. Slots below FirstTableKind stay empty vectors and are skipped on restore.
            savedTables_[std::size_t(kind)] = std::vector<ParamDescriptor>(t.Rows, t.Rows + t.RowCount);
            for (int r = 0; r < t.RowCount; ++r) {
                t.Rows[r].TextNorms = 0;
                WritableRowSettings(t.Rows[r]).LowerMaskName = -1;
                WritableRowSettings(t.Rows[r]).UpperMaskName = -1;
            }
        }
        savedKind_ = ConnectionKind;
        savedWeighting_.assign(WeightingCurve.Frequencies, WeightingCurve.Frequencies + WeightingCurve.Count);
        savedWeightingY_.assign(WeightingCurve.Attenuations, WeightingCurve.Attenuations + WeightingCurve.Count);
        // Any masks left by earlier code are discarded here rather than saved, so no test inherits
        // them.
        ClearMasks();
    }

    void TearDown() override {
        ClearMasks();
        // The curve's point count comes from the saved vector's size.
        SetWeightingCurve(int32_t(savedWeighting_.size()), savedWeighting_.data(), savedWeightingY_.data());
        ConnectionKind = savedKind_;
        for (int kind = FirstTableKind; kind <= LastTableKind; ++kind)
            for (std::size_t r = 0; r < savedTables_[std::size_t(kind)].size(); ++r)
                WriteWholeRow(ParameterTableOf(kind).Rows[r], savedTables_[std::size_t(kind)][r]);
        WritableMaskNameList() = savedMaskNames_;
        WritableFileNameList() = savedFileNames_;
        // The pointer is restored last, after every write of the restore has gone into the test's
        // own state.
        DeviceSettingsInForce() = savedSettings_;
    }

    static void ClearMasks() {
        for (int slot = 0; slot < MaskSlotCount; ++slot)
            for (int side = 0; side < 2; ++side) {
                // Both the live and the pending slot are emptied, for side 0 and side 1.
                MaskArray[slot][side].reset();
                PendingMaskArray[slot][side].reset();
            }
    }

    // The state of snapshot_v611.bin: patterned record and rows, three text-norm rows (the flag cleared
    // on every other row), a three-point weighting characteristic and two masks.
    void SetFixedState() {
        auto *bytes = reinterpret_cast<uint8_t *>(&WritableDeviceSettings());
        // The whole record is filled with the pattern first, and the fields below then overwrite
        // their own bytes.
        for (std::size_t i = 0; i < sizeof(TDeviceSettings); ++i)
            bytes[i] = ImageByte(i);
        WritableDeviceSettings().Sin.State = -1; // a failed start is stored as off
        WritableDeviceSettings().WeightingIndex = 1;
        WritableFileNameList() = {QStringLiteral("x"), QStringLiteral("C:\\Masks\\Псоф.9wf")};
        WritableMaskNameList() = {QStringLiteral("a.9pf;b.9pf;"), QStringLiteral("/r9/Masks/Шум.9nf;")};
        for (int kind = FirstTableKind; kind <= LastTableKind; ++kind) {
            const ParameterTable t = ParameterTableOf(kind);
            for (int r = 0; r < t.RowCount; ++r) {
                auto *s = reinterpret_cast<uint8_t *>(&WritableRowSettings(t.Rows[r]));
                // Only the first 40 bytes of each row's settings take the pattern. The mask
                // indexes are reset afterwards, so the pattern leaves no stray name index behind.
                for (int j = 0; j < 40; ++j)
                    s[j] = RowByte(kind, r, j);
                WritableRowSettings(t.Rows[r]).LowerMaskName = -1;
                WritableRowSettings(t.Rows[r]).UpperMaskName = -1;
                t.Rows[r].TextNorms = 0;
            }
        }
        for (const TTextRow &row : FixtureTextRows) {
            ParamDescriptor &d = ParameterTableOf(row.Kind).Rows[row.Row];
            d.TextNorms = 1;
            WritableRowSettings(d).LowerMaskName = row.Lower;
            WritableRowSettings(d).UpperMaskName = row.Upper;
        }
        const float x[] = {0.3f, 1.0f, 3.4f}, y[] = {-1.5f, 0.0f, 2.25f};
        SetWeightingCurve(3, x, y);
        auto upper = std::make_unique<TMASK>();
        upper->Upper = 1;
        upper->Active = 1;
        upper->Scale = 80;
        upper->Points = {{0.3, -10.0}, {3.4, -20.5}};
        upper->Names = {QStringLiteral("a.9pf"), QStringLiteral("Б.9pf")};
        upper->IsLine = 0;
        upper->Width = 2;
        // Slot 3, side 0 holds the upper mask with two names. Slot 17, side 1 holds the lower
        // mask, which has no names.
        MaskArray[3][0] = std::move(upper);
        auto lower = std::make_unique<TMASK>();
        lower->Upper = 0;
        lower->Active = 0;
        lower->Scale = 100;
        lower->Points = {{1.0, -30.0}};
        lower->IsLine = 1;
        lower->Width = 3;
        MaskArray[17][1] = std::move(lower);
    }

    // A live record other than every fixture's: the pattern LiveByte.
    void SetLivePattern() {
        auto *bytes = reinterpret_cast<uint8_t *>(&WritableDeviceSettings());
        for (std::size_t i = 0; i < sizeof(TDeviceSettings); ++i)
            bytes[i] = LiveByte(i);
    }

    // This is the in-force record during every test, reset to the defaults in SetUp.
    TDeviceSettings record_{};

private:
    TDeviceSettings *savedSettings_ = nullptr;
    QStringList savedFileNames_, savedMaskNames_;
    std::array<std::vector<ParamDescriptor>, LastTableKind + 1> savedTables_;
    std::vector<float> savedWeighting_, savedWeightingY_;
    int16_t savedKind_ = 0;
};
