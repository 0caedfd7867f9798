/*
 * Connects the scenario window to the main window and to the services that ask about a running
 * scenario. RegisterScenarioWindow fills in the window factory, the host's callbacks, the report
 * directory link, the dispatcher's step hook, the snapshot's timing hook and the remote peers'
 * run-info hook. Each callback looks up MainForm or the scenario window only when it is called,
 * and gives null, zero, false or nothing when that object is absent. The step, timing and run-info
 * hooks go through RunningScenarioWindow, so they act only while ScenarioRunning is set and the
 * window exists.
 */
#include "shell/ScenarioWindow.h"
#include "engine/evaluation/DispatchTargets.h"
#include "engine/evaluation/ProtocolSnapshot.h"
#include "protocols/Form_scn.h"
#include "protocols/RemotePeers.h"
#include "protocols/ScenarioFiles.h"
#include "protocols/ScenarioRunState.h"
#include "settings/remote/RemoteLinkPeers.h"
#include "shell/DataCommandServices.h"
#include "shell/Main.h"
#include "shell/MaximizeFit.h"
#include "shell/WindowRegistries.h"
#include "state/MainGlobals.h"
#include "storage/Configuration.h"
#include "views/Setting.h"

#include <QTimer>
#include <QToolButton>

namespace {

// Null both when no run is in progress and when there is no scenario window.
TForm_Scenario *RunningScenarioWindow() {
    return ScenarioRunning ? ScenarioWindow() : nullptr;
}

} // namespace

TForm_Scenario *ScenarioWindow() {
    // qobject_cast gives null when the held object is not a TForm_Scenario or when there is none.
    return qobject_cast<TForm_Scenario *>(Form_Scenario.data());
}

void StepRunningScenario() {
    if (TForm_Scenario *window = RunningScenarioWindow())
        window->StepScenario();
}

bool ScenarioCommandsLockedNow() {
    return ScenarioCommandsLocked(ScenarioRunState().Phase);
}

void TMainForm::LockForScenarioRun(bool running) {
    scenarioLock_ = running;
    // The Start button is disabled while a measurement runs, so it is read as the measuring flag
    // before any control changes.
    const bool measuring = !Button_Start->isEnabled();
    Button_Protocol->setEnabled(!running);
    // Playback cannot start while a measurement runs, run or no run.
    QAction *play = ItemByName(QStringLiteral("NPlayData"));
    play->setEnabled(!running && !measuring);
    // Both locking and unlocking uncheck and release the play controls, so no playback is left
    // shown as active across the change.
    play->setChecked(false);
    Button_PlayData->setEnabled(!running && !measuring);
    Button_PlayData->setDown(false);
    // Command locks, parameter editors and the settings window are refreshed after scenarioLock_
    // is set, so each of them sees the new lock state.
    ApplyCommandLocks();
    if (const auto &refresh = DataCommandServices().EnableParamEditors)
        refresh();
    if (auto *settings = qobject_cast<TForm_Settings *>(Form_Settings.data()))
        settings->ShowSettings();
}

void TMainForm::RegisterScenarioWindow() {
    // Like the small windows' factories, the scenario window's reaches the main window that exists when
    // it is called; a stand-in put in place before stays.
    if (!WindowFactories.Scenario)
        WindowFactories.Scenario = [](int) -> QWidget * {
            if (!MainForm)
                return nullptr;
            // Each call builds a fresh window from the current main window's ini file. The fit,
            // batch targets and peer events are attached before the window is handed back.
            auto *window = new TForm_Scenario(MainForm->IniFileName);
            FitOnMaximize(window);
            RegisterScenarioBatchTargets(window);
            RegisterScenarioPeerEvents(window);
            return window;
        };
    TScenarioWindowHost &host = ScenarioWindowHost();
    host.DirCfgFile = [] { return MainForm ? &MainForm->DirCfgFile : nullptr; };
    host.MeasurementRunning = [] { return MainForm && !MainForm->Button_Start->isEnabled(); };
    host.StartMeasurement = [] {
        if (MainForm)
            MainForm->Button_StartClick(nullptr);
    };
    host.LockForRun = [](bool running) {
        if (MainForm)
            MainForm->LockForScenarioRun(running);
    };
    host.ReopenInstrument = [] {
        if (MainForm)
            MainForm->ReopenInstrument();
    };
    host.LoadConfiguration = [](const QString &fileName) {
        if (!MainForm)
            return false;
        // The file name is recorded before loading, so it stays set even when LoadConfiguration
        // fails.
        MainForm->ConfigFileName = fileName;
        return LoadConfiguration(fileName);
    };
    host.PausePort = [] {
        // TechPort is given only when the connection kind is 1, technology mode is on and the port
        // is positive; every other case gives 0.
        return MainForm && ConnectionKind == 1 && TechnologyMode && MainForm->TechPort > 0 ? MainForm->TechPort : 0;
    };
    ScenarioProtocolLinks().DirReport = [] { return MainForm ? &MainForm->DirReport : nullptr; };

    // The dispatcher steps the run after every evaluated block; it skips the step when no kind is
    // measured, and the main window's timer steps it then.
    DispatchTargets().StepScenario = StepRunningScenario;
    ProtocolSnapshotServices().ScenarioTiming = []() -> std::optional<TScenarioTiming> {
        const TForm_Scenario *window = RunningScenarioWindow();
        return window ? window->RunTiming() : std::nullopt;
    };
    TRemoteLinkPeers &peers = RemoteLinkPeers();
    peers.RunningScenario = [](TRemoteLinkPeers::ScenarioInfo &info) {
        const TForm_Scenario *window = RunningScenarioWindow();
        return window && window->RunInfo(info);
    };
}
