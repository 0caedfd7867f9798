#include "shell/Main.h"

#include "chart/ChartlibChart.h"
#include "chartlib/FileNameCase.h"
#include "controls/Placemnt.h"
#include "engine/EngineBuffers.h"
#include "engine/TimeSeries.h"
#include "engine/WeightingCurveWrite.h"
#include "engine/catalogue/ParamCatalogue.h"
#include "link/Library.h"
#include "link/PowerReadings.h"
#include "link/connection/Tr9sendgetcommand.h"
#include "platform/CommandWait.h"
#include "platform/FileFailure.h"
#include "platform/FolderMake.h"
#include "platform/IniFile.h"
#include "platform/IniFileUpdate.h"
#include "platform/MessageService.h"
#include "platform/ModalQuestion.h"
#include "platform/NumberFormat.h"
#include "platform/ProgramDir.h"
#include "platform/RunTimer.h"
#include "platform/StartRecovery.h"
#include "platform/StringTable.h"
#include "protocols/BatchTargets.h"
#include "protocols/PackageWork.h"
#include "protocols/ProtocolEntry.h"
#include "protocols/ProtocolFiles.h"
#include "protocols/ProtocolState.h"
#include "selective/MirvakGraphSources.h"
#include "selective/MirvakPage.h"
#include "selective/MirvakRun.h"
#include "settings/SettingsInterlocks.h"
#include "settings/SettingsServices.h"
#include "settings/remote/RemoteLinkPeers.h"
#include "shell/DataCommandServices.h"
#include "shell/FileChoice.h"
#include "shell/Formhelp.h"
#include "shell/MainConnectionView.h"
#include "shell/SmallWindows.h"
#include "shell/StatusBar2.h"
#include "shell/WindowRegistries.h"
#include "state/DeviceSettings.h"
#include "state/DeviceSettingsWrite.h"
#include "state/MainGlobals.h"
#include "state/RemoteMessage.h"
#include "storage/Configuration.h"
#include "storage/RecordTick.h"
#include "storage/SettingsLayer.h"
#include "storage/recording/CutRecording.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMdiArea>
#include <QPlainTextEdit>
#include <QScreen>
#include <QSplitter>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include <cerrno>
#include <memory>
#include <utility>

TMainForm *MainForm = nullptr;
TWindowFactories WindowFactories;

QString FindDefaultConfig(const QString &configDir, int instance) {
    const QString candidates[] = {DefaultConfigName(instance), DefaultConfigName(1), DefaultConfigName(2),
                                  QStringLiteral("default.cfg")};
    for (const QString &name : candidates)
        if (QFileInfo::exists(configDir + name))
            return configDir + name;
    return {};
}

namespace {

// The file of that name in the program folder; a name written in another case also finds it, as the
// schedule names come from a system whose file names ignore case.
QString FindInProgramDir(const QString &name) {
    const QString exact = ProgramDir() + name;
    if (name.contains('/') || name.contains('\\'))
        return QFileInfo(exact).isFile() ? exact : QString();
    return FindFileIgnoringCase(exact);
}

// The batch controller of a close under way, taken out of PackageWork when the close has stopped the run:
// its end line is the log's last, so it is written once the close has saved R9.ini and told what failed.
std::unique_ptr<TPackageWork> EndingBatch;

// Ends the batch run of a close: its end line into the log. The messages of the windows that close after the
// main window go on into the log.
void EndBatchControl() {
    if (!EndingBatch)
        return;
    EndingBatch.reset();
    SetBatchMessageSink(LogBatchMessage);
}

} // namespace

TMainForm::TMainForm(const QStringList &arguments, QWidget *parent) : QMainWindow(parent), arguments_(arguments) {
    setObjectName(QStringLiteral("MainForm"));
    MainForm = this;
    // Every question from here on holds the runs' time.
    WatchQuestions();
    // The command line is read only in FormCreate, so the caption starts with the name of a normal run.
    CaptionText = ProgramName;
    setWindowTitle(CaptionText);
    BuildControls();
    BuildRunControls();
    BuildDataCommands();
    InstallSmallWindowFactories();
    InstallMainConnectionView(*this);
    // Items buffered during a settings load belong to the run that a reset of the selective results ends.
    MirvakPlanHooks().DiscardSstItems = [this] { FreeSstItems(); };
    MirvakPlanHooks().TellRunEnd = AddToldEntries;
    RegisterMirvakServices();
    RegisterMirvakPage();
    RegisterSettingsServices();
    RegisterInterlockTargets();
    RegisterConfigurationServices();
    RegisterRemoteLinkPeers();
    RegisterScenarioWindow();
    RegisterRecorder();
    RegisterProgramFileTypes();
    ShowMessageTransfer = [this](bool sending) { ShowMessageTransferState(sending); };
    SetPauseHandler([this](bool on) { SetPause(on); });
    SetLinkEventHooks({[this](TDspIo9 &link) { AssignLinkHandlers(&link, nullptr); },
                       [this](TEmulator &emulator) { AssignLinkHandlers(nullptr, &emulator); }});
    FormStorage1 = new TFormStorage(this);
    FormStorage1->setObjectName(QStringLiteral("FormStorage1"));
    FormStorage1->OnRestorePlacement = [this] { FormStorage1RestorePlacement(); };
    FormStorage1->OnCloseQuery = [this](bool &canClose) { FormCloseQuery(canClose); };
    FormCreate();
}

TMainForm::~TMainForm() {
    // A window destroyed during a measurement takes the link down with it: its handlers are bound to it.
    SetLinkEventHooks({});
    UninstallRecordingServices();
    RemoteLinkPeers() = {};
    ShowMessageTransfer = {};
    MirvakPlanHooks().DiscardSstItems = {};
    MirvakPlanHooks().TellRunEnd = {};
    SetPauseHandler({});
    CloseLinkObjects();
    FormStorage1->FormDestroy();
    qApp->removeEventFilter(this);
    // A window destroyed without closing still ends the batch run it started, while its timers exist.
    EndBatchControl();
    delete PackageWork;
    PackageWork = nullptr;
    BatchControlTargets() = {};
    SetBatchMessageSink({});
    SetRememberedFolders({});
    if (MainForm == this)
        MainForm = nullptr;
}

void TMainForm::ParseCommandLine() {
    for (const QString &argument : arguments_) {
        const QString lower = argument.toLower();
        if (lower == QStringLiteral("/demo")) {
            ConnectionKind = 0;
            ProgramName = QString::fromUtf8(DemoProgramName);
        } else if (lower == QStringLiteral("/technology")) {
            TechnologyMode = true;
        }
    }
}

void TMainForm::ParseBatchArguments() {
    for (const QString &argument : arguments_) {
        const QString upper = argument.toUpper();
        if (upper.endsWith(QStringLiteral(".LST"))) {
            const QString path = FindInProgramDir(argument);
            if (!path.isEmpty() && !PackageWork) {
                PackageWork = new TPackageWork(path);
                PackageWork->OnStartPolling = [this](int period) { PackWork_Timer->start(std::max(period, 1)); };
                PackageWork->OnStopPolling = [this] { PackWork_Timer->stop(); };
                PackageWork->OnCloseRequest = [this] {
                    QMetaObject::invokeMethod(this, &TMainForm::close, Qt::QueuedConnection);
                };
                RegisterBatchTargets();
            }
        } else if (upper == QStringLiteral("/SPECTR_FULL")) {
            SpectrumTableMinStep = 0;
        }
    }
}

void TMainForm::CreateFolders() {
    const QString dir = ProgramDir();
    // A folder that cannot be made or have its name brought to the disk (a file in its place, a full or failing
    // disk) is told: what the program would later write there fails, and the user should know why.
    for (const char *name : {"Picture", "Data", "Report", "Masks", "Config"}) {
        errno = 0;
        if (!MakeFolderPath(dir + QLatin1String(name)))
            ShowCannotOpen(dir + QLatin1String(name), errno ? errno : EIO);
    }
    MaskDir = dir + QStringLiteral("Masks/");
    ConfigDir = dir + QStringLiteral("Config/");
    // A change of several files killed part-way left its journal: every folder recorded as holding one is
    // played back first, before anything reads it. A write killed before its rename leaves its temporary
    // copy beside the file: such copies go then, from every folder the program writes names of its own into.
    StartRecovery().RecordedFolders();
    for (const QString &folder :
         QStringList{dir, ConfigDir, MaskDir, dir + QStringLiteral("Picture/"), dir + QStringLiteral("Data/")} +
             ProtocolStartFolders())
        StartRecovery().Folder(folder);
    // A recording a kill cut off would go with the next recording's start: it is kept under a name of its own, told.
    KeepCutRecording();
}

TStartRecovery &TMainForm::StartRecovery() {
    if (!startRecovery_)
        startRecovery_ = std::make_unique<TStartRecovery>();
    return *startRecovery_;
}

void TMainForm::FormCreate() {
    ParseCommandLine();
    // A button in a tool bar shows and hides through its action there; the bar's layout overrides the
    // button's own visibility.
    for (QAction *action : ToolBar_Error->actions())
        if (ToolBar_Error->widgetForAction(action) == TlB_Tech)
            action->setVisible(TechnologyMode);
    Memo1->setVisible(TechnologyMode);
    // Batch control first: what the start tells (a journal it could not play back, a protocol left open that
    // cannot be filed away) goes to its log, not into a box.
    ParseBatchArguments();
    CreateFolders();
    QDir::setCurrent(ProgramDir());
    IniFileName = ProgramDir() + QStringLiteral("R9.ini");
    for (QToolBar *page : {ToolBar_Start, ToolBar_FormView, ToolBar_Scale, ToolBar_Cursor})
        FitToolBarWidth(page);
    PlaceBands();
    BuildParamCatalogue();
    BuildStatusLists();
    ProgramVersionText = QStringLiteral("V") + DoubleToText(ProgramVersionWord * 0.01, 2);
    InitInstrumentIdent();
    EngineBuffers.OverloadFlag = 0;
    ConfigFileName.clear();
    spareList_ = std::make_unique<QStringList>();
    FormStorage1->SetIniFileName(IniFileName);
    FormStorage1->SetIniSection(QStringLiteral("R-9"));
    FormStorage1->SetStoredProps({
        QStringLiteral("Memo1.Width"),
        QStringLiteral("ToolBar_Menu.Visible"),
        QStringLiteral("ToolBar_Menu.Left"),
        QStringLiteral("ToolBar_Menu.Top"),
        QStringLiteral("ToolBar_SelfGen.Visible"),
        QStringLiteral("ToolBar_SelfGen.Left"),
        QStringLiteral("ToolBar_SelfGen.Top"),
        QStringLiteral("ToolBar_SelfMeter.Visible"),
        QStringLiteral("ToolBar_SelfMeter.Left"),
        QStringLiteral("ToolBar_SelfMeter.Top"),
        QStringLiteral("ToolBar_Error.Visible"),
        QStringLiteral("ToolBar_Error.Left"),
        QStringLiteral("ToolBar_Error.Top"),
        QStringLiteral("PageControl1.Visible"),
        QStringLiteral("PageControl1.Left"),
        QStringLiteral("PageControl1.Top"),
        QStringLiteral("PageControl1.ActivePage"),
        QStringLiteral("Menu_Result.Tag"),
        QStringLiteral("Menu_Spectr.Tag"),
        QStringLiteral("Menu_Rnd.Tag"),
        QStringLiteral("Menu_MTTS.Tag"),
        QStringLiteral("Menu_TimeDiag.Tag"),
    });
    InitDeviceSettings();
    StopRequest = false;
    InitProtocolFiles();
    CloseProtocol(true);
    InitPowerStates();
    PowerReadPhase = 1;
    // A protocol that could not be filed stays open in the work folder, and the filing has said so.
    if (!ProtocolFilePaths[FramesetPage].isEmpty() && ProtocolState != 1 && !PackageWork)
        ShowMessage({QStringLiteral("Все несохраненные протоколы из каталога \n") +
                         QFileInfo(ProtocolFilePaths[FramesetPage]).absolutePath() +
                         QStringLiteral("\nперемещены в каталог \n") + ProgramDir() +
                         QStringLiteral("Report/UnsavedProtocol/"),
                     LoadStr(7), MsgIcon::Warning, MsgButtons::Ok});
    qApp->installEventFilter(this);
}

void TMainForm::InitDeviceSettings() {
    WritableDeviceSettings().Mode = 0x804;
    SendCommand();
    ClearRemoteMessage(RemoteMessage);
    SetWeightingCurve(0, nullptr, nullptr);
    AllocAnalysisBuffers(ConnectionKind == 0);
    PreviousConnectionType = DeviceSettings->ConnectionType;
    if (ApplySampleRate(true)) {
        RefreshSettingsInterlocks();
        WritableDeviceSettings().Mode |= 0x101;
        SendCommand();
    }
}

void TMainForm::FormStorage1RestorePlacement() {
    const int screenWidth = screen() ? screen()->availableGeometry().width() : 1024;
    for (QToolBar *band : {ToolBar_Menu, ToolBar_SelfGen, ToolBar_SelfMeter, ToolBar_Error})
        if (band->x() > screenWidth)
            band->move(0, band->y());
    if (PageControl1->x() > screenWidth)
        PageControl1->move(screenWidth - 20, PageControl1->y());
    RestoreLayout();
    // The folders last saved into (configurations and scenarios, masks, protocols, recordings) may hold
    // copies of killed writes too.
    for (const QString &folder : {DirCfgFile, DirMaskFile, DirReport, DirDataFile})
        StartRecovery().Folder(folder);
    KeepBandsInBar();
    InitStatusPanels();
    if (PackageWork) {
        if (PackageWork->ResultCode == 0)
            PackageWork->Start();
        // The schedule, read by the start, names the folder the run's protocols are written into.
        const QString results = ProtocolWorkFolder();
        StartRecovery().Folder(results);
        CloseProtocolLeftIn(results);
        // A run killed while it writes a protocol leaves copies there, which the next start looks for in
        // DirReport whatever its schedule names: the folder is recorded before anything is written into it.
        if (!results.isEmpty()) {
            DirReport = results;
            TIniFileUpdate update(IniFileName);
            TIniFile(IniFileName).WriteString(ProgramName, QStringLiteral("DirReport"), DirReport);
            CommitIniUpdate(update);
            TellFoldersLeftOut();
        }
        return;
    }
    const QString config = FindDefaultConfig(ConfigDir, InstanceNumber);
    if (config.isEmpty())
        return;
    if (LoadConfiguration(config))
        ConfigFileName.clear();
    SetSettingsLocked(false);
}

void TMainForm::FormCloseQuery(bool &canClose) {
    if (LinkMessagesHeld()) {
        // A close that comes while an instrument command waits inside (the batch run's end, or the window
        // system's close during a register read) would take the link down under that command: it closes
        // once the command has ended.
        canClose = false;
        AfterLinkCommand([this] { close(); });
        return;
    }
    TIniFileUpdate update(IniFileName);
    QueryClose(canClose);
    // Saved here, within the one write; the store's own save once the window has closed then finds its
    // keys unchanged and writes nothing.
    if (canClose) {
        PutBandsAtTheirOwnPlaces();
        FormStorage1->SaveFormPlacement();
    }
    // A file that could not be written has been told of once; the store does not try it again.
    if (!CommitIniUpdate(update) && canClose)
        FormStorage1->SetActive(false);
    EndBatchControl();
}

void TMainForm::QueryClose(bool &canClose) {
    // A close asked for while a stop runs comes once the stop has ended, as a second stop cannot run inside it.
    if (Stopping) {
        closeAfterStop_ = true;
        canClose = false;
        return;
    }
    // A playback bar that refuses to close keeps the program open.
    if (PlaybackOn) {
        PlaybackOn = false;
        if (PlayForm && !PlayForm->close()) {
            PlaybackOn = true;
            canClose = false;
            return;
        }
    }
    if (!StopMeasurement(LoadStr(126), true)) {
        canClose = false;
        return;
    }
    if (PackageWork) {
        EndingBatch.reset(std::exchange(PackageWork, nullptr));
        SetBatchMessageSink(LogBatchMessage);
    }
    ReleaseAllTimeSeries();
    SaveLayout();
    NCloseClick();
    CloseStatusList();
    FreeAnalysisBuffers();
    FrequencyList.clear();
    FrequencyListShort.clear();
    ConnectionTypeList.clear();
    ConnectionTypeList6.clear();
    ConnectionTypeHintList.clear();
    spareList_.reset();
    if (Form_Help)
        Form_Help->close();
}

void TMainForm::SaveDefaultConfig() {
    // The next start loads this file. The configuration writer replaces the old file only once the new one is
    // complete, so the old default survives a failed save.
    SaveConfiguration(ConfigDir + DefaultConfigName(InstanceNumber), false, SavedRuns::Stopped);
}

void TMainForm::Button_ExitClick() {
    close();
}

void TMainForm::FormResize() {
    FitMainCaption();
}

void TMainForm::resizeEvent(QResizeEvent *event) {
    QMainWindow::resizeEvent(event);
    FormResize();
}
