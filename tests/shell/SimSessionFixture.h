#pragma once

// Sessions of the main window on the simulated instrument, one after another within a test, as the program starts
// them: the tables of what one session leaves to the next.
#include "DemoFixture.h"
#include "SelectiveSimWindow.h"
#include "SimulatedInstrument.h"

#include "engine/EngineBuffers.h"
#include "protocols/Form_scn.h"
#include "protocols/PackageWork.h"
#include "shell/ScenarioWindow.h"
#include "state/DeviceSettingsWrite.h"
#include "state/MainGlobals.h"

#include <QStringList>

class SimSessionTest : public DemoWindowTest {
protected:
    void SetUp() override {
        DemoWindowTest::SetUp();
        sim = &Instrument();
        WriteSimPrograms(dir);
    }
    void TearDown() override {
        ScenarioWindowHost().AskOpenFile = savedHost_.AskOpenFile;
        ScenarioWindowHost().AskSaveFile = savedHost_.AskSaveFile;
        DemoWindowTest::TearDown();
    }

    // The main window started with `arguments` as the program starts: the settings from nothing, no batch run left
    // of the session before, nothing told yet.
    TMainForm &StartSession(const QStringList &arguments) {
        window.reset();
        delete PackageWork;
        PackageWork = nullptr;
        WritableDeviceSettings() = DefaultDeviceSettings();
        FreeAnalysisBuffers();
        TMainForm &form = Start(arguments);
        messages.clear();
        return form;
    }

    SimInstrument *sim = nullptr;
    TScenarioWindowHost savedHost_ = ScenarioWindowHost();
};
