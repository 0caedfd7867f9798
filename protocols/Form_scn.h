#pragma once

#include "engine/evaluation/ProtocolSnapshot.h"
#include "platform/DesktopOpen.h"
#include "protocols/ScenarioRunState.h"
#include "settings/remote/RemoteLinkPeers.h"

#include <QStringList>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

class QAction;
class QCheckBox;
class QLabel;
class QLineEdit;
class QMenu;
class QSpinBox;
class QStatusBar;
class QTableWidget;
class QTableWidgetItem;
class QUrl;
class QToolBar;
class QToolButton;
class QTimer;
class TFormStorage;
struct ScenarioRow;
struct TSaveDialogRequest;

// What the scenario window takes from the main window, which fills it at start: the last configuration
// folder, whether a measurement runs (its Start button is disabled), and the file dialogs (empty: Qt's
// own; the chosen path, or an empty text on Cancel).
struct TScenarioWindowHost {
    std::function<QString *()> DirCfgFile;
    std::function<bool()> MeasurementRunning;
    std::function<QString(QWidget *owner, const TSaveDialogRequest &request)> AskOpenFile;
    std::function<QString(QWidget *owner, const TSaveDialogRequest &request)> AskSaveFile;
    // Opens a page in the desktop's browser (empty: OpenWithDesktop).
    DesktopOpener OpenUrl;
    // What a run drives in the main window: its Start button, the locks a run puts on its commands and on
    // the settings and parameter windows (running true while a run is in progress), reopening the
    // instrument (to leave the selective-mode firmware), and loading a row's configuration as the
    // current one (empty: LoadConfiguration).
    std::function<void()> StartMeasurement;
    std::function<void(bool running)> LockForRun;
    std::function<void()> ReopenInstrument;
    std::function<bool(const QString &fileName)> LoadConfiguration;
    // The technological port that a pause sends its commands on: its number when the instrument is on
    // USB and the technology switch is on, else 0.
    std::function<int()> PausePort;
};
TScenarioWindowHost &ScenarioWindowHost();

// The remote link as a run uses it: ending the link and asking the peer for its results with the
// scenario's information (empty: the remote link's BreakRemoteConnection and SendRemoteMessage with the
// codes 30 and 250). The link's states are DeviceSettings' ConnectState and PeerConnectState.
struct TScenarioRemoteLink {
    std::function<void()> BreakConnection;
    std::function<void()> RequestResults;
};
TScenarioRemoteLink &ScenarioRemoteLink();

// How long a run waits for the peer: for its results after the request, and for a link to go down.
inline constexpr uint32_t RemoteWaitMs = 45000;

// Grid columns.
enum ScenarioColumn : int {
    ColConfig = 0,
    ColDuration = 1,
    ColPrt = 2,
    ColRemotePrt = 3,
    ColPause = 4,
    ColState = 5,
    ColResult = 6,
    ColRemoteResult = 7,
    ScenarioColumnCount = 8,
};

// "Сценарий": the window in which the user builds a scenario, saves and opens it, and looks at a run's
// results. It owns the scenario (CurrentScenario) while it exists. The grid shows one row per scenario
// row and a last row with the summary "Итог"; flags are check boxes in their cells, and a row's results
// carry a ">>" button that shows the row's protocol pages. Start runs the rows one after another
// (StepScenario advances the current row, called by the main window's timer and after every evaluated
// block), Pause stops the run before the next step, Continue resumes at the selected row, and an
// auto-repeat series starts the scenario again after its interval.
class TForm_Scenario : public QWidget {
    Q_OBJECT
public:
    explicit TForm_Scenario(const QString &iniFileName, QWidget *parent = nullptr);
    ~TForm_Scenario() override;
    // Never below the window's default size, which the frame the main window opens it in takes as well.
    QSize sizeHint() const override;

    QToolBar *ToolBar1;
    QAction *Tlb_New;
    QAction *Tlb_Open;
    QAction *Tlb_Save;
    QAction *Tlb_SaveAs;
    QAction *Tlb_ImageOpen;
    QAction *Tlb_ImageSave;
    QAction *Tlb_InsCfg;
    QAction *Tlb_AddCfg;
    QAction *Tlb_DelCfg;
    QToolBar *ToolBar2;
    QAction *Tlb_Start;
    QAction *Tlb_Pause;
    QAction *Tlb_Continue;
    QToolBar *ToolBar3;
    QToolButton *Tlb_AutoRepeat;
    QMenu *PopupMenu1;
    QAction *N1;
    QAction *N2;
    QAction *N3;
    QLineEdit *MaskEdit1;
    QSpinBox *CSEdit_AutoRepeat;
    QLabel *Panel_ViewRepeat;
    QToolBar *ToolBar4;
    QLabel *Label1;
    QLineEdit *Edit1; // the scenario's comment
    // What a comment typed into Edit1 may hold; one read from a scenario shows whole however long.
    static constexpr int MaxTypedCommentLength = 100;
    QTableWidget *SG;
    QStatusBar *StatusBar1;
    TFormStorage *FormStorage1;

    bool Modified = false;

    // Grid rows as the scenario counts them: 0 the header, 1 to RowCount the scenario's rows, then the
    // summary row. The texts as shown.
    QString Cell(int column, int gridRow) const;
    int GridRowCount() const;
    int SelectedGridRow() const;
    void SelectGridRow(int gridRow);
    QCheckBox *FlagBox(int column, int gridRow) const;
    QToolButton *ResultButton(int column, int gridRow) const;

    void UpdateButtons();
    void FillGrid(bool withResults);
    void FillRowsFrom(int row);
    void FillRow(int row);
    void ClearGrid();
    void DeleteCurrentRow();
    // Under batch control each state shown is also a line of the log, unless `logged` is false.
    void ShowRowState(int row, bool logged = true);
    // The summary row from the rows as they stand: its state is "Выполнен" when every row is done,
    // "Ошибка!" when the run has ended without them all, and empty while the run goes on.
    void ShowSummary(bool runEnded);
    void ResetSummary();
    void ClearSummaryRow();
    void ResetRowResults(int row);
    // The pages of the protocol whose data page is named were deleted unfiled: the rows that refer to them
    // refer to nothing, and their ">>" is disabled.
    void ForgetDroppedPages(const QString &dataPage);

    // File commands.
    void AddConfiguration(const QString &fileName, bool insert);
    void OpenScenarioFile(const QString &fileName);
    int AskSaveScenario();

    // The run.
    void StepScenario();
    // The main window's measurement has stopped: the run and its series end and their protocol is filed.
    void MeasurementStopped();
    void UpdateRunLocks();
    // 0 idle, 1 a step (or a start) is executing, 2 the window is closing and no step may start.
    int Busy = 0;
    // The first local and remote list references of the run ("<list page>#<anchor>").
    QString FirstLocalRef;
    QString FirstRemoteRef;
    QTimer *Timer1;
    // What the others read of a run: the automatic protocol's timing, the scenario information the peer
    // is sent (false without a current row).
    std::optional<TScenarioTiming> RunTiming() const;
    bool RunInfo(TRemoteLinkPeers::ScenarioInfo &info) const;
    // An event of the peer, as the remote link meets it: true when the link's own work on this analyser's
    // protocol goes on, false when a run or series held here keeps its protocol to itself or the row
    // under way takes the event.
    bool PeerEvent(ScenarioEvent event);

    // The combined verdicts of the summary as last shown (3 none), and whether any row contributed one.
    uint8_t LocalVerdict = 3;
    uint8_t RemoteVerdict = 3;
    bool LocalContributed = false;
    bool RemoteContributed = false;

public slots:
    void Tlb_NewClick();
    void Tlb_OpenClick();
    void Tlb_SaveClick();
    void Tlb_SaveAsClick();
    void Tlb_ImageSaveClick();
    void Tlb_ImageOpenClick();
    void Tlb_InsCfgClick();
    void Tlb_AddCfgClick();
    void Tlb_DelCfgClick();
    void N1Click();
    void N2Click();
    void N3Click();
    void MaskEdit1Change();
    void CSEdit_AutoRepeatChange();
    void Edit1Change();
    void Tlb_StartClick();
    // False when Pause does nothing (its button is disabled then).
    bool Tlb_PauseClick();
    void Tlb_ContinueClick();
    void Timer1Timer();

signals:
    // The window has agreed to close: what registered it lets go of it (it may be deleted later).
    void Closed();

protected:
    void closeEvent(QCloseEvent *event) override;
    // Enter on a result cell acts on its button; the mouse wheel does not scroll the grid.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Every event of the run: its move from the run's state (ScenarioRunState) is made here. False when
    // the event does nothing in that state, or when the run takes it in place of the event's own work (the
    // peer's). `row` is the data row a continue starts at.
    bool Apply(ScenarioEvent event, int row = -1);
    // The row under way measures again from its configuration's load, its pause not shown again.
    void RestartRow();
    void MarkRowRefused();
    // The one place the run's phase changes, with what follows from it: the program-wide running flag,
    // the repeat timer, the pause window, the window's controls and the main window's locks.
    void EnterPhase(ScenarioPhase phase);
    // One run of the scenario: run 1 of a series (nextOfSeries false) or its next run. False when it did
    // not begin.
    bool StartScenario(bool nextOfSeries);
    void ContinueFrom(int row, ScenarioPhase was);
    // The run has ended (after its last row, or where it stood): its summary, then `next`.
    void EndRun(ScenarioPhase next);
    // The summary of a run that has ended, on the screen and in its protocol.
    void SummariseRun();
    // Rows a run left behind it (ended, or continued elsewhere) take the state they ended in: no row shows
    // a countdown or another step of a run that no longer measures it.
    void SettleRowsLeft();
    bool SeriesGoesOn() const;
    bool BeginRun();
    void BeginRow();
    void LoadRowConfig();
    void StepStart();
    void StepWaitLink();
    void StepExecution();
    void StepTransfer();
    void StepDisconnect();
    void StepUnsupported();
    void FinishRow();
    void ScheduleRepeat();
    bool TakeResults(bool remote);
    // The run's entries and summary go under its own run's header: a protocol that an entry of the user's
    // own opened while the run was held (the main window's Protocol in a pause) is closed in the build
    // folder beside the run's pages, to be filed with them when the series ends.
    void SetOwnProtocolAside();
    void ShowRunWindow();
    void Beeps();
    // Ends a run or the series it belongs to: nothing runs or waits any more, the protocol the series kept
    // in the build folder is filed, and the next start begins a new series.
    void EndSeries(ScenarioPhase next);
    // Files the open protocol together with those the series' ended runs left in the build folder.
    void FileSeries();
    // Before the scenario is replaced: false while a run is in progress (nothing may replace it then);
    // otherwise a series waiting for its next run, or paused, is ended first.
    bool LeaveRun();
    // The window closed while a step ran below its close: it goes once that step has returned.
    void ReleaseAfterStep();
    bool releasePending_ = false;
    int shownSecondsLeft_ = -1;
    uint32_t requestTick_ = 0;
    bool peerRefused_ = false;
    // The header of the protocol the run's entries went into last.
    QString runHeader_;

    void InitGrid();
    void SizeFirstColumn();
    void SetCurrentColumn(int column);
    // Makes a cell current and brings its row into sight, the grid's scroll across left as it is.
    void SetCurrentCell(int row, int column);
    // After the rows changed: the result column current, the names sized to fit and in sight.
    void ShowRowNames();
    QTableWidgetItem *Item(int column, int gridRow) const;
    void SetCell(int column, int gridRow, const QString &text);
    void SetCellColor(int column, int gridRow);
    void PaintRow(int gridRow);
    void CheckBoxInGrid(int column, int gridRow);
    void BtnInGrid(int column, int gridRow);
    void RemoveCellControl(int column, int gridRow);
    void BtnClick(QToolButton *button, int column);
    void ShowRowProtocol(int column, int gridRow);
    int ControlRow(int column, const QWidget *control) const;
    void RemoveAllGridControls();
    // The grid's check boxes and ">>" buttons stand only in the rows it shows: a large scenario's thousands
    // of them, all children of the grid, would have Qt clip every repaint against each of them. They are
    // made as rows come into view and show the rows' state; those of rows that leave it go.
    struct GridControl {
        int Column;
        int GridRow;
    };
    std::vector<GridControl> GridControls() const;
    // The first and last data rows in view (none when the last is below the first).
    std::pair<int, int> GridRowsInView() const;
    void ShowRowControls(int gridRow);
    void PlaceGridControls();
    void EnableFlagBoxes(bool enabled);
    void CheckBoxClick(int column, int gridRow, bool checked);
    bool ApplyFlagChange(int column, int gridRow);
    void ShowRowHints(int gridRow);
    void ShowRepeatControls(bool shown);
    void ShowRepeatPanel(const QString &text, int width);
    void SelectAutoRepeat(int16_t kind, QAction *item, const QString &hint);
    void InsertConfiguration(bool insert);
    void OpenScenario(bool withResults);
    // Empties the scenario and reads the file into it and the grid; a file not read whole leaves it empty.
    void LoadScenarioFile(const QString &file, bool withResults);
    QString AskOpenName(const TSaveDialogRequest &request);
    QString AskSaveName(TSaveDialogRequest request);
    bool WriteScenario(const QString &fileName);
    // A write refused or failed since the close or open question asked for a save, told to the user.
    bool writeFailed_ = false;
    bool LocateMissingConfiguration(QString &path);
    int DefaultColumnWidth(int column) const;
    QSize WholeGridSize() const;
    void ShowRepeatChoice(QAction *item, const QString &hint, bool repeatControls);
    void FormStorage1RestorePlacement();
    void FormStorage1SavePlacement();
    ScenarioRow *RowOf(int gridRow) const;

    QString iniFileName_;
    QStringList headerHints_;
};

// Batch control reaches the window while it is there: its Start, Pause and scenario opening, and the run's
// state that its command locks read.
void RegisterScenarioBatchTargets(TForm_Scenario *window);

// The repeat interval typed as "hh:mm:ss": a blank digit is 0 and the tens of minutes and seconds are at
// most 5. The text put right, and its seconds.
struct RepeatIntervalText {
    QString Text;
    int32_t Seconds = 0;
};
RepeatIntervalText CorrectRepeatInterval(const QString &typed);

// The hint that explains a row's estimated duration by what its configuration does.
QString DurationHint(const ScenarioRow &row);
