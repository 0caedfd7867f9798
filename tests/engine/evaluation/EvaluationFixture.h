/*
 * Fixture for the evaluation tests. It puts its own Settings record in force, builds the catalogue
 * and analysis buffers, sets SignalKind to 1, and replaces every dispatch target with a recorder.
 * Redrawn collects the graph kinds passed to RedrawGraph, and Calls names the other targets in
 * call order for Called to search. TearDown undoes this state: targets, verdict arrays, masks,
 * buffers and signal kind, then the settings record that was in force before.
 */
#pragma once

#include "engine/EngineBuffers.h"
#include "engine/catalogue/ParamCatalogue.h"
#include "engine/catalogue/ParameterTable.h"
#include "engine/evaluation/DispatchTargets.h"
#include "engine/evaluation/PointVerdicts.h"
#include "engine/masks/MaskArrayWrite.h"
#include "state/DeviceSettings.h"
#include "state/DeviceSettingsInForce.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// A fresh catalogue, settings record (a meter connected, band 1..100 kHz) and engine buffers, with every
// dispatch target recording its calls.
class EvaluationTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Saved so TearDown can put back whatever record was in force before this test.
        Previous = DeviceSettingsInForce();
        Settings = DefaultDeviceSettings();
        Settings.ConnectionType = 2;
        Settings.AdcSize = 2048;
        Settings.BandF0 = 1;
        Settings.BandF1 = 100;
        Settings.AutoMaxLevel = 0;
        // From here on the engine reads this fixture's Settings member, so a test changes a
        // setting simply by assigning to it.
        DeviceSettingsInForce() = &Settings;
        // Built after the settings record is in place.
        BuildParamCatalogue();
        // A count of zero or less stops the test here, because every test needs the buffers.
        ASSERT_GT(AllocAnalysisBuffers(false), 0);
        SignalKind = 1;
        TDispatchTargets &t = DispatchTargets();
        // Reset first, so a target installed by another test cannot remain.
        t = TDispatchTargets();
        t.RedrawGraph = [this](int32_t kind) { Redrawn.push_back(kind); };
        t.RefreshResultTable = [this] { Calls.push_back("result table"); };
        t.AppendTimeSeries = [this](int32_t source) { Calls.push_back("time series " + std::to_string(source)); };
        t.StepScenario = [this] { Calls.push_back("scenario"); };
        t.SendCommand = [this] { Calls.push_back("send command"); };
    }
    void TearDown() override {
        DispatchTargets() = TDispatchTargets();
        FreeAllPointVerdicts();
        FreeAllMasks();
        FreeAnalysisBuffers();
        SignalKind = 0;
        DeviceSettingsInForce() = Previous;
    }

    // Installs an active template mask on a slot side and gives the slot its verdict array.
    TMASK *InstallMask(int32_t slot, int32_t side, std::vector<TMaskPoint> points) {
        // Replaces any mask already on that slot side. MaskArray owns the new mask, so the
        // returned pointer stays valid until that entry is replaced or freed.
        MaskArray[slot][side] = std::make_unique<TMASK>();
        TMASK *mask = MaskArray[slot][side].get();
        mask->Points = std::move(points);
        mask->Upper = side == MaskUpperSide;
        mask->Active = 1;
        // Gives the slot its point verdicts, which FreeAllPointVerdicts releases in TearDown.
        AllocPointVerdicts(slot);
        return mask;
    }

    // True when any recorded call matches the text exactly.
    bool Called(const std::string &call) const {
        for (const std::string &c : Calls)
            if (c == call)
                return true;
        return false;
    }

    TDeviceSettings Settings{};
    TDeviceSettings *Previous = nullptr;
    std::vector<int32_t> Redrawn;
    std::vector<std::string> Calls;
};
