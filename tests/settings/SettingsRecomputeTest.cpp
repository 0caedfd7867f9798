/*
 * Checks RecomputeAfterSettings: outside playback it sets the peer's results of kinds 1 to 5 to
 * NoValue with no verdict, drops the frequency master's pending point and, with recording on,
 * raises bits 0x01, 0x08 and 0x10 of RecordChangeMask; during playback nothing changes. Set-up
 * fills every peer row of kinds 1 to 7 with 12.5, margin 1.5 and a failed verdict, so a cleared
 * row stands out, and zeroes the mask. Tear-down frees the master and switches recording and
 * playback off.
 */
#include "settings/SettingsRecompute.h"

#include "engine/MasterParam.h"
#include "engine/catalogue/ParamCatalogue.h"
#include "engine/catalogue/ParameterTable.h"
#include "platform/NoValue.h"
#include "state/MainGlobals.h"
#include "state/RecordChangeMask.h"

#include <gtest/gtest.h>

namespace {

class SettingsRecompute : public ::testing::Test {
protected:
    void SetUp() override {
        BuildParamCatalogue();
        for (int kind = 1; kind <= 7; ++kind) {
            const ParameterTable table = ParameterTableOf(kind);
            for (int32_t i = 0; i < table.RowCount; ++i)
                table.RemoteResults[i] = {12.5f, 1.5f, ParamFailed, {}};
        }
        RecordChangeMask = 0;
    }
    void TearDown() override {
        delete FreqMasterParam;
        FreqMasterParam = nullptr;
        RecordingOn = false;
        PlaybackOn = false;
    }
};

} // namespace

// A change of settings makes the peer's results of the generator kinds "not measured" (no verdict
// either), restarts the masters' averaging and tells the recorder.
TEST_F(SettingsRecompute, PeerResultsGoAndTheRecorderHears) {
    FreqMasterParam = new TMaster_Param;
    // The first point at X 10 is added and a second at the same X is averaged into it; the third
    // SetCurrent leaves a point pending, which the recompute must drop.
    FreqMasterParam->SetCurrent(10, -3);
    ASSERT_TRUE(FreqMasterParam->AddCurrentPoint(0, false, 10));
    FreqMasterParam->SetCurrent(10, -4);
    ASSERT_FALSE(FreqMasterParam->AddCurrentPoint(0, false, 10)); // averaged into the point
    FreqMasterParam->SetCurrent(10, -5);
    RecordingOn = true;
    RecomputeAfterSettings(1);
    for (int kind = 1; kind <= 5; ++kind) {
        const ParameterTable table = ParameterTableOf(kind);
        for (int32_t i = 0; i < table.RowCount; ++i) {
            EXPECT_EQ(table.RemoteResults[i].Value, NoValue) << kind << ' ' << i;
            EXPECT_EQ(table.RemoteResults[i].Margin, NoValue) << kind << ' ' << i;
            EXPECT_EQ(table.RemoteResults[i].Verdict, ParamNotJudged) << kind << ' ' << i;
        }
    }
    EXPECT_EQ(ParameterTableOf(6).RemoteResults[0].Value, 12.5f) << "the selective results are not the generator's";
    EXPECT_EQ(FreqMasterParam->CurrentX, NoValue) << "the pending point was dropped";
    EXPECT_EQ(RecordChangeMask, 0x08 | 0x10 | 0x01);
}

// During playback the recorded peer results stay.
TEST_F(SettingsRecompute, PlaybackKeepsThePeersResults) {
    // With playback on, the rows keep 12.5 and no record-change bit is raised.
    PlaybackOn = true;
    RecomputeAfterSettings(0);
    EXPECT_EQ(ParameterTableOf(1).RemoteResults[3].Value, 12.5f);
    EXPECT_EQ(RecordChangeMask, 0);
}
