#pragma once

#include <QString>

#include <cstdint>
#include <functional>

// What the remote link asks of the subsystems above it (the main window, the protocol writer, the
// scenario runner, the masters) and of the settings window's frame. Each registers its entries when it
// comes into being; an empty entry is one this program run does not have, and the link goes on without
// it.
struct TRemoteLinkPeers {
    // The main window: status-bar panel 2 shows the connection type's name, panel 3 a transient text.
    std::function<void()> ShowConnectionType;
    std::function<void(const QString &text)> ShowStatusText;
    // The text-message window: opened (or raised) with the received text, or only refreshed when open.
    std::function<void()> ShowTextMessageWindow;
    std::function<void()> RefreshTextMessageWindow;
    // The peer's result table (the second result window) opened or raised.
    std::function<void()> ShowRemoteResultTable;
    // The program settings dialog, when open, shows ProgramSettings again.
    std::function<void()> RefreshProgramSettingsDialog;

    // The settings frame: a peer that takes this analyser over lays its settings (and the automatic window
    // change and protocol a pairing sets) over the user's, and
    // when it lets go, by whatever road, the user's are in force again as they stand; the masks received
    // from the peer put into use; the parameter windows' editors and result tables follow.
    std::function<void()> PeerTakesOver;
    std::function<void()> PeerLetsGo;
    std::function<void()> ResetGraphsAndMasks;
    std::function<void()> RefreshParamTables;
    // A row (of parameter table tableIndex + 1) that the peer's settings stopped analysing closes its value
    // windows, as every other switch that stops a row's analysis closes them.
    std::function<void(int32_t tableIndex, int32_t row)> RowAnalysisOff;

    // The masters: a running one stopped (both timers off, its state 0), and a run started.
    std::function<void()> StopMasterFreq;
    std::function<void()> StopMasterLev;
    std::function<void()> StartMasterFreq;
    std::function<void()> StartMasterLev;
    // Both master timers of the main window disabled (a master's settings arrived from the peer).
    std::function<void()> DisableMasterTimers;

    // The protocol writer: whether one is open and whether it is written under the peer's control; an
    // entry of the local (0) or the peer's (1) results added; the open protocol filed (flag 1: without a
    // dialog into the unsaved folder; 0: as at Stop, a protocol written under the peer's control into the
    // remote folder). The main window registers them over the protocol writer.
    std::function<bool()> ProtocolOpen;
    std::function<bool()> ProtocolIsRemote;
    std::function<void(int remote)> AddProtocolEntry;
    std::function<void(int flag)> CloseProtocol;

    // The scenario runner, while a scenario runs with its window: its number, its file name, the
    // configuration of its current row and whether that row is its last one that uses the peer
    // (RunningScenario, for ScenarioInfo_R; false while no row of a run is under way).
    struct ScenarioInfo {
        int Number = 0;
        QString FileName;
        QString RowConfigName;
        bool LastRemoteRow = false;
    };
    std::function<bool(ScenarioInfo &info)> RunningScenario;
    // The peer's events, which the scenario run (while its window exists) takes as events of its own: the
    // answer is true when the link's own work on this analyser's protocol goes on (an entry added, a
    // protocol filed, a message shown), false when a run or series held here keeps its protocol to itself
    // (it is filed once, whole, when the series ends) or the row under way takes the event (the peer's
    // results for it, the peer's refusal of its mode). RefusedUnpaired is this analyser's own refusal of a
    // request the peer sent while not paired with it: no refusal by the peer.
    enum class PeerEvent { Pairing, AsksResults, Results, RefusesMode, RefusedUnpaired };
    std::function<bool(PeerEvent event)> ScenarioPeerEvent;
    // The configuration last loaded or saved (the main window's ConfigFileName).
    std::function<QString()> ConfigFileName;
};

TRemoteLinkPeers &RemoteLinkPeers();

// The scenario run's answer to an event of the peer; true (the link's own work goes on) without a run.
bool PeerEventGoesOn(TRemoteLinkPeers::PeerEvent event);

// Calls an entry when it is registered.
template <typename Entry, typename... Args> void CallPeer(const Entry &entry, Args &&...args) {
    if (entry)
        entry(std::forward<Args>(args)...);
}
