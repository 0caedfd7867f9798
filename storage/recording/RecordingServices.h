#pragma once

#include "storage/recording/AstRecord.h"

#include <QByteArray>
#include <QString>

#include <functional>

// What the recorder and playback take from windows above this folder and from subsystems that are not
// built yet. Each fills its entries when it joins the program; an empty entry is one this program run
// does not have: the recorder then writes the neutral record (no level-master step, an empty selective
// work state, no peer results) and playback leaves that step out.
struct TRecordingServices {
    // The main window's recording switch (Button_SaveDataClick from the NSaveData menu item): inverts
    // RecordingOn and raises the settings record when it switches recording on.
    std::function<void()> ToggleRecording;
    // The folder of a saved recording becomes the main window's last recording folder (with a trailing '/').
    std::function<void(const QString &folder)> RememberDataFolder;
    // What a recording under way tells the user of itself: in the status bar and the protocol, never by a box
    // the measurement would wait on.
    std::function<void(const QString &text)> Tell;

    // The level master's current step level (NoValue when none), and its restoration in playback, which
    // also stamps the master's characteristic with the recorded time.
    std::function<float()> LevelMasterStepLevel;
    std::function<void(float level, double time)> RestoreLevelMasterStep;
    // A recorded master run begins anew in playback.
    std::function<void()> ResetMasterFreqRun;
    std::function<void()> ResetMasterLevRun;

    // The selective mode's work state for ".ast", written whole; the bin count of its work arrays, which
    // sizes the bin arrays of ".ast" from V6.10 on. In playback: a new start of the selective work when
    // the point count, the sub-mode or the position in the recording changed since the last record, and
    // the restoration of a record once the step's selective item has been processed.
    std::function<TAstRecord()> SelectiveWorkState;
    std::function<int32_t()> SelectiveBinCount;
    std::function<void()> RestartSelectiveReplay;
    // The recorded settings give the selective result holder other bins than it has: a new plan of the
    // same size, which starts the selective work again too.
    std::function<bool()> SelectivePlanChanged;
    std::function<void(const TAstRecord &record)> RestoreSelectiveWorkState;
    // In playback, a selective pass's end item, and an item after one: the next pass begins there as it
    // began in the live run, nothing the last pass measured reading as measured in it.
    std::function<void()> SelectivePassEnded;
    std::function<void()> BeginSelectivePass;
    // The selective work in force (its calibrations and curves) set aside as a playback begins to put its own in
    // force; what it returns puts the work set aside back, at the playback's end.
    std::function<std::function<void()>()> SetAsideSelectiveWork;

    // The last results block received from the peer analyser, byte for byte (empty: none received).
    std::function<QByteArray()> LastRemoteResultsBlock;
};

TRecordingServices &RecordingServices();
