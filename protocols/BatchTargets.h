#pragma once

#include <QString>
#include <QStringList>

#include <functional>

// What batch control drives in the windows above it. The main window registers its part when it creates
// the controller; the scenario window registers its part when it opens and clears it when it closes. An
// empty entry means that the window is not there, and the command that needs it does nothing.
struct BatchTargets {
    // Main window.
    std::function<QStringList()> ListInstrumentNames; // connected instruments, as status panel 0 names them
    std::function<bool()> InstrumentOnUsb;            // false in demonstration mode
    std::function<void(const QString &name)> ShowInstrument;
    std::function<void()> StartMeasurement;                   // the Start button, when it is enabled
    std::function<void()> StopMeasurement;                    // the Stop button
    std::function<void(const QString &comment)> SaveProtocol; // the protocol button, with the comment to file
    std::function<bool(const QString &fileName)> LoadConfig;  // made the current configuration
    std::function<void()> ShowScenarioWindow;                 // the scenario menu item: creates or raises the window

    // Scenario window: registered while it is open (Start, Pause, opening a scenario file, the state of
    // its run); without it the scenario commands of a schedule and of the mailbox find no window.
    std::function<void()> StartScenario;
    std::function<bool()> PauseScenario; // false when Pause did nothing
    std::function<void(const QString &fileName)> OpenScenarioFile;
    // What batch control refuses, the windows lock; all three read the run's state.
    // A run is under way: START_SCN and NEW_SCN wait, as the window's Start, Open and New are disabled.
    std::function<bool()> ScenarioRunning;
    // A run under way or an auto-repeat series waiting for its next run: NEW_CFG and SAVE_PRT, which would
    // change what it runs with or join its protocol, wait, as the main window's controls for them are
    // locked.
    std::function<bool()> ScenarioRunInProgress;
    // A run or series is held (under way, paused or waiting): its measurement runs, so START_R9 waits, as
    // the main window's Start is disabled.
    std::function<bool()> ScenarioRunHeld;
    // A step of the run (or its start) is executing; it may be processing pending events as it waits.
    std::function<bool()> ScenarioStepUnderWay;
};

BatchTargets &BatchControlTargets();
