#include "shell/Main.h"

#include "engine/SignalKindChange.h"
#include "protocols/ProtocolFiles.h"
#include "settings/GeneratorStates.h"
#include "settings/SettingsRecompute.h"
#include "settings/SettingsWindowButtons.h"
#include "settings/remote/RemoteResultsBlock.h"
#include "shell/DataCommandServices.h"
#include "shell/MainSst.h"
#include "shell/StatusBar2.h"
#include "shell/WindowRegistries.h"
#include "storage/SettingsLayer.h"
#include "storage/playback/Play_form.h"
#include "storage/playback/PlaybackServices.h"
#include "storage/recording/RecordingServices.h"
#include "views/Fgraph.h"
#include "views/Form_parammeter.h"

#include <QAction>

void TMainForm::InstallRecordingServices() {
    TRecordingServices &recording = RecordingServices();
    recording.ToggleRecording = [this] { Button_SaveDataClick(ItemByName(QStringLiteral("NSaveData"))); };
    recording.RememberDataFolder = [this](const QString &folder) {
        DirDataFile = folder;
        TellFoldersLeftOut();
    };
    recording.LastRemoteResultsBlock = LastRemoteResultsBlock;
    recording.Tell = [this](const QString &text) {
        ShowTransientText(text);
        AddToldEntry(text);
    };

    DataCommandServices().CreatePlayForm = [this](const QString &caption, const QString &base) -> QWidget * {
        auto *bar = new TPlayForm(caption, base, this);
        // Its bottom on the window's own status bar; asking the main window for Qt's status bar would
        // add an empty one below it. Placed once shown, when the window system's frame around it is known.
        bar->show();
        bar->PlaceAbove(geometry().adjusted(0, 0, 0, -StatusBar2->height()));
        return bar;
    };

    TPlaybackServices &playback = PlaybackServices();
    playback.InvalidateRemoteResults = InvalidateParamResults;
    playback.ShowRemoteResults = [this] {
        CurrentIndex = 1;
        ShowBaseParWindow();
    };
    // The clear-all command of the two master graphs, as their tool button gives it.
    playback.ClearMasterGraphs = [this] {
        for (int kind : {18, 19})
            if (TForm_Graphic *graph = OpenGraphWindow(kind))
                ScaleChart(12, *graph->Chart1, 1, graph);
    };
    playback.MarkRecordedGenerators = RefreshGenButtons;
    playback.MoveCursorsToSstFrequency = MoveCursorsToSstFrequency;
    playback.StoreSstTraces = StoreSstTraces;
    playback.RefreshControlStates = [] {
        UpdateControlStates();
        EnableEditorsOfAllWindows();
    };
    playback.PlaybackClosed = [this] {
        CloseProtocol(false);
        // What the recording laid goes, and so does a pairing, whose link states the close ended.
        EndSettingsLayer(SettingsLayerKind::Recording);
        EndSettingsLayer(SettingsLayerKind::Peer);
        BlockAllGenerators();
        RefreshGenButtons();
        UpdatePlaybackControls();
    };
}

void TMainForm::UninstallRecordingServices() {
    TRecordingServices &recording = RecordingServices();
    recording.ToggleRecording = {};
    recording.RememberDataFolder = {};
    recording.LastRemoteResultsBlock = {};
    recording.Tell = {};
    DataCommandServices().CreatePlayForm = {};
    PlaybackServices() = {};
}
