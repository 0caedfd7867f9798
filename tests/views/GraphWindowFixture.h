/*
 * Fixture for graph window tests. SetUp builds the catalogue, saves the device settings, and sets
 * a 2048-point meter at 2560 Hz with a 1.25 Hz step and a 100 to 200 band. It then allocates the
 * engine's analysis arrays, zeroes SpectrumTableMinStep and records every pause request. TearDown
 * closes the window first, then clears the graph sources, host folders and handlers and restores
 * what was saved. Open creates one window of a kind, owned by the fixture so that it outlives the
 * call.
 */
#pragma once

#include "chart/ChartlibChart.h"
#include "engine/EngineBuffers.h"
#include "engine/catalogue/ParamCatalogue.h"
#include "engine/catalogue/ParamSettingsWrite.h"
#include "state/DeviceSettings.h"
#include "state/DeviceSettingsWrite.h"
#include "state/MainGlobals.h"
#include "views/Fgraph.h"
#include "views/GraphHost.h"
#include "views/GraphSources.h"

#include "support/TempProgramDir.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

// A program folder, the catalogue, the engine's arrays and one open graph window of a kind.
class GraphWindow : public ::testing::Test {
protected:
    void SetUp() override {
        BuildParamCatalogue();
        saved = WritableDeviceSettings();
        WritableDeviceSettings().SampleRate = 2560;
        WritableDeviceSettings().AdcSize = 2048;
        WritableDeviceSettings().SpectrumStep = 1.25f;
        WritableDeviceSettings().SpectrumStepIndex = 1;
        WritableDeviceSettings().PresentationStep = 1.25f;
        WritableDeviceSettings().BandF0 = 100;
        WritableDeviceSettings().BandF1 = 200;
        WritableDeviceSettings().SyncGenState = 0;
        WritableDeviceSettings().PeerConnectState = 0;
        ASSERT_GT(AllocAnalysisBuffers(false), 0);
        savedMinStep = SpectrumTableMinStep;
        SpectrumTableMinStep = 0;
        // Each pause on or off request is appended to pauses, so a test can check both their order
        // and their count.
        SetPauseHandler([this](bool on) { pauses.push_back(on); });
    }
    void TearDown() override {
        window.reset();
        GraphSources = {};
        GraphHost.DirMaskFile = {};
        GraphHost.DirReport = {};
        SetPauseHandler({});
        SetChartDialogs({});
        SpectrumTableMinStep = savedMinStep;
        WritableDeviceSettings() = saved;
        SignalKind = 0;
    }

    TForm_Graphic &Open(int kind) {
        window = std::make_unique<TForm_Graphic>(kind);
        // Without this, Qt would delete the window when it is closed while the unique_ptr still
        // owns it.
        window->setAttribute(Qt::WA_DeleteOnClose, false);
        window->resize(640, 480);
        window->show();
        return *window;
    }

    static void Analyse(int kind, int signalKind) {
        ASSERT_NE(GraphParamSettings[kind][signalKind], nullptr) << kind << " " << signalKind;
        WritableGraphParamSettings(kind, signalKind)->Analyse = 1;
    }

    // A spectrum of the display points 0..count-1: a tone of -10 dBm0 at point 120 on a -90 floor.
    static void FillSpectrum(int count) {
        EngineBuffers.DisplayPointCount = count;
        for (int i = 0; i < count; ++i) {
            EngineBuffers.FrequencyAxis[i] = 1.25f * float(i);
            // Only point 120 stands out; the floor steps from -90 to -84 by i % 7, so it is not
            // flat.
            EngineBuffers.PowerSpectrum[i] = i == 120 ? -10.0f : -90.0f + float(i % 7);
        }
    }

    TempProgramDir dir;
    TDeviceSettings saved{};
    int32_t savedMinStep = 8;
    std::vector<bool> pauses;
    std::unique_ptr<TForm_Graphic> window;
};
