/*
 * Runs the main window's status bar and the settings changes made from it. Panels 0 to 2 show the
 * instrument, the maximum frequency and the connection type; a click on one opens LB1, a list
 * whose chosen row, run later through ChooseLater and LB1Choose, rewrites the panel and the device
 * settings. A new maximum frequency goes through ApplySampleRate, which rescales the frequency
 * fields and then calls ApplyBlockSize to rebuild the block-size fields, the verdict arrays and
 * the graph ranges. Panel 3 is painted in a colour that Panel3Style picks from its text, and panel
 * 4 from the power state that the power timer updates. The file also fills the interlock-target
 * and remote-peer callbacks and applies the two command locks.
 */
#include "shell/Main.h"

#include "controls/FormHelpers.h"
#include "engine/EngineBuffers.h"
#include "engine/ImpedanceMeasurement.h"
#include "engine/MeterRange.h"
#include "engine/TimeSeries.h"
#include "engine/catalogue/ConnectionTypes.h"
#include "engine/evaluation/PointVerdicts.h"
#include "link/Library.h"
#include "link/PowerReadings.h"
#include "link/Sio9.h"
#include "link/connection/Tr9sendgetcommand.h"
#include "platform/Clock.h"
#include "platform/MessageService.h"
#include "platform/ModalQuestion.h"
#include "platform/NumberFormat.h"
#include "platform/StringTable.h"
#include "protocols/PackageWork.h"
#include "protocols/RemotePeers.h"
#include "protocols/ScenarioState.h"
#include "selective/MirvakImpedanceState.h"
#include "selective/MirvakRun.h"
#include "settings/GeneratorCommands.h"
#include "settings/ImpedanceRules.h"
#include "settings/InterlockTargets.h"
#include "settings/Masters.h"
#include "settings/RemoteParamChange.h"
#include "settings/SettingsInterlocks.h"
#include "settings/SettingsWindowButtons.h"
#include "settings/masters/MasterFreq.h"
#include "settings/masters/MasterLev.h"
#include "settings/masters/MasterTimers.h"
#include "settings/remote/RemoteLinkPeers.h"
#include "shell/DataCommandServices.h"
#include "shell/SmallWindows.h"
#include "shell/StatusBar2.h"
#include "shell/WindowRegistries.h"
#include "state/DeviceSettings.h"
#include "state/DeviceSettingsWrite.h"
#include "state/MainGlobals.h"
#include "state/RecordChangeMask.h"
#include "state/SettingsBounds.h"
#include "storage/SettingsLayer.h"
#include "storage/SettingsResets.h"
#include "views/Fgraph.h"
#include "views/Form_parambase.h"
#include "views/Form_parammeter.h"
#include "views/Setting.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QListWidget>
#include <QPainter>
#include <QTimer>
#include <QToolButton>
#include <QToolTip>

#include <cmath>

namespace {

// BuildStatusLists turns these into the panel 1 list in this order. The first six, from 4096 down
// to 128, also form the short list offered when the connection type is 6 or higher.
constexpr const char *FrequencyNumbers[] = {"4096", "2048", "1024", "512", "256", "128", "64", "32", "16", "8", "4"};

// Panel 0 shows this when no instrument is listed, both at start-up and when a click finds the
// list empty.
QString NoInstrumentText() {
    return LoadStr(460) + QStringLiteral(" Нет");
}

// The unit string 415 is appended here and stripped again by ApplySampleRate and LB1Choose before
// parsing, so all three must use the same string.
QString FrequencyText(double kHz) {
    return DoubleToText(kHz) + ' ' + LoadStr(415);
}

// The mask slots whose curves have a point per spectrum bin.
constexpr int32_t BlockSizeVerdictSlots[] = {0, 1, 2, 16, 17, 18, 19, 42, 43, 36};

// Empty slots whose window is gone, and widgets that are not graph windows, are skipped.
template <typename Visit> void ForEachGraphWindow(Visit visit) {
    for (QPointer<QWidget> &window : GraphWindows)
        if (auto *graph = qobject_cast<TForm_Graphic *>(window.data()))
            visit(*graph);
}

} // namespace

// A new TSio9 is asked on each call. Each non-empty CRLF line gives at most 16 characters, taken
// after "Trova " when that prefix appears in the line and from the line's start otherwise. For
// example, "1: Trova ABC" gives "ABC".
QStringList ListInstrumentNames() {
    TSio9 sio;
    QStringList names;
    const QString prefix = QStringLiteral("Trova ");
    for (const QString &line : sio.ListInstruments().split(QStringLiteral("\r\n"), Qt::SkipEmptyParts)) {
        const qsizetype at = line.indexOf(prefix);
        names << (at >= 0 ? line.mid(at + prefix.size(), 16) : line.left(16));
    }
    return names;
}

// The list is cleared first, so a second call does not double it. ConnectionTypeList6 holds the
// first six type names, offered when the maximum frequency is below 120.
void TMainForm::BuildStatusLists() {
    FrequencyList.clear();
    for (const char *number : FrequencyNumbers)
        FrequencyList << QString::fromLatin1(number) + ' ' + LoadStr(415);
    FrequencyListShort = FrequencyList.mid(0, 6);
    ConnectionTypeList = ConnectionTypeNames;
    ConnectionTypeList6 = ConnectionTypeNames.mid(0, 6);
    ConnectionTypeHintList = ConnectionTypeHints;
}

// Panel 0 keeps its text while that name is still listed; otherwise it takes the first instrument
// or the none text. Panel 1 starts with a fixed 256 until SetFrequencyPanel writes the real value.
void TMainForm::InitStatusPanels() {
    const QStringList instruments = ListInstrumentNames();
    const QString current = StatusBar2->PanelText(0);
    if (!instruments.contains(current))
        StatusBar2->SetPanelText(0, instruments.isEmpty() ? NoInstrumentText() : instruments.first());
    StatusBar2->SetPanelText(1, QStringLiteral("256 ") + LoadStr(415));
    StatusBar2->SetPanelText(2, ConnectionTypeNames.value(DeviceSettings->ConnectionType));
    for (int panel = 0; panel < 3; ++panel)
        StatusBar2->FitPanel(panel);
}

void TMainForm::SetFrequencyPanel(float maxFrequency) {
    StatusBar2->SetPanelText(1, FrequencyText(maxFrequency));
    StatusBar2->FitPanel(1);
}

// Panel 1's text, with the unit removed, is the new maximum frequency; unparsable text falls back
// to the current one. When CheckMaxFrequencyChange refuses, nothing is written and false is
// returned. Otherwise every frequency is scaled by the ratio of new to old: going from 256 to 512
// gives r = 2, so a Sin.F1 of 1000 becomes 2000 and SampleRate becomes 2.5 × 512 = 1280.
bool TMainForm::ApplySampleRate(bool recheck) {
    TDeviceSettings &s = WritableDeviceSettings();
    QString number = StatusBar2->PanelText(1);
    number.remove(LoadStr(415));
    const double F = TextToDouble(number.trimmed(), s.MaxFrequency);
    if (!CheckMaxFrequencyChange(float(F)))
        return false;
    // A record without a valid maximum frequency (a damaged file) has no ratio to rescale by.
    const double r = s.MaxFrequency > 0 ? F / s.MaxFrequency : 1.0;
    // Compared as float, as the value is stored, so a parse that differs only in double precision
    // does not count as a change.
    const bool changed = float(F) != s.MaxFrequency;
    s.MaxFrequency = float(F);
    s.SampleRate = float(2.5 * F);
    s.Sin.F1 = float(s.Sin.F1 * r);
    s.Sin2.F1 = float(s.Sin2.F1 * r);
    s.Sin2.F2 = float(s.Sin2.F2 * r);
    s.Mtts.F1 = float(s.Mtts.F1 * r);
    s.Mtts.Step = float(s.Mtts.Step * r);
    float controlF1 = float(s.ControlF1 * r);
    float controlFN = float(s.ControlFN * r);
    // The control band is scaled first and only then snapped, so it lands on the grid of the new
    // range.
    SnapBandLimits(controlF1, controlFN);
    s.ControlF1 = controlF1;
    s.ControlFN = controlFN;
    RecomputeSampleRateFields(s);
    if (recheck)
        ResetMeterBand();
    // A positive reference outside BandF0..BandF1, read after the recompute and the optional band
    // reset, moves to the band's middle; zero or negative stays. With a band of 0.1 to 200 and a
    // reference of 300, the result is 100.05.
    const auto intoBand = [&s](float reference) {
        return reference > 0 && (reference < s.BandF0 || reference > s.BandF1) ? (s.BandF0 + s.BandF1) / 2 : reference;
    };
    s.AfcRef = intoBand(s.AfcRef);
    s.GvpRef = intoBand(s.GvpRef);
    if (changed) {
        RescaleMasterFreq(r);
        RescaleMasterLev(r);
        // What the new range leaves outside its bounds (a phasogram reference above its share of the range, the
        // control multitone's band below the range's step) comes into them, as the pages show it and as a load of
        // what a save now writes would take it, the control band on its grid.
        BringSettingsIntoBounds(s);
        SnapControlBand(s);
        ResetMirvakOnRangeChange(s.MaxFrequency, s.SampleRate);
    }
    // These steps run even when the frequency did not change, so a recheck still refreshes block
    // sizes and pages.
    UpdateMttsLoopMode();
    ApplyBlockSize(changed, false);
    const TMirvakPlanHooks &selective = MirvakPlanHooks();
    selective.Call(selective.ShowMirvakCalibration);
    return true;
}

// A block change is also detected here by comparing AdcSize before and after the recompute, so a
// caller passing false still gets the full rebind when the size moved.
void TMainForm::ApplyBlockSize(bool changed, bool force) {
    TDeviceSettings &s = WritableDeviceSettings();
    const int32_t oldSize = s.AdcSize;
    RecomputeBlockSizeFields(s);
    changed = changed || s.AdcSize != oldSize;
    // The curves of these slots have as many points as the spectrum; their verdicts start afresh.
    for (int32_t slot : BlockSizeVerdictSlots)
        AllocPointVerdicts(slot);
    FillStepTimeTable(s.MaxFrequency);
    RebindGraphWindows(changed);
    // The curves change length: the value windows and the time series of their points go.
    if (changed || force) {
        ClosePointValueWindows();
        ReleaseCurvePointTimeSeries();
    }
    RefreshAllPages();
}

// Forced makes every open graph take the new X range; Default lets each follow its own rule.
void TMainForm::RebindGraphWindows(bool newXRange) {
    using Range = TForm_Graphic::TXRangeFollow;
    ForEachGraphWindow(
        [newXRange](TForm_Graphic &graph) { graph.FollowState(newXRange ? Range::Forced : Range::Default); });
}

// A value window whose "Pinned" property is true stays open.
void TMainForm::ClosePointValueWindows() {
    for (QPointer<QWidget> &window : ScaleLabelWindows)
        if (window && !window->property("Pinned").toBool())
            CloseWindowFrame(window);
}

void TMainForm::RegisterInterlockTargets() {
    InterlockTargets().ShowMaxFrequency = [this](float maxFrequency) { SetFrequencyPanel(maxFrequency); };
    InterlockTargets().ResetGraphXRanges = [] {
        ForEachGraphWindow([](TForm_Graphic &graph) { graph.FollowState(TForm_Graphic::TXRangeFollow::Default); });
    };
    // Only graph kind 2 is redrawn, and only when its window is open.
    InterlockTargets().ClearWeightedGraph = [] {
        if (TForm_Graphic *graph = OpenGraphWindow(2))
            graph->RedrawGraph();
    };
}

// Fills the remote link's callbacks with the main window's panels, tables and master controls;
// RegisterProtocolPeers runs in the middle.
void TMainForm::RegisterRemoteLinkPeers() {
    TRemoteLinkPeers &peers = RemoteLinkPeers();
    // Saving the configuration is allowed only for a connection type other than 0, the same rule
    // RefreshSettingsInterlocks applies.
    peers.ShowConnectionType = [this] {
        StatusBar2->SetPanelText(2, ConnectionTypeNames.value(DeviceSettings->ConnectionType));
        StatusBar2->FitPanel(2);
        if (QAction *save = ItemByName(QStringLiteral("N_SaveConfig")))
            save->setEnabled(DeviceSettings->ConnectionType != 0);
    };
    peers.ShowStatusText = [this](const QString &text) { ShowTransientText(text); };
    peers.ShowTextMessageWindow = [this] { ShowTextMessageWindow(); };
    peers.RefreshTextMessageWindow = [] { RefreshTextWindow(); };
    peers.ShowRemoteResultTable = [this] {
        CurrentIndex = 1;
        if (auto *table = qobject_cast<TForm_BasePar *>(ShowBaseParWindow()))
            table->RefreshValues();
    };
    peers.RefreshProgramSettingsDialog = [] {
        if (auto *dialog = qobject_cast<TForm_Settings *>(Form_Settings.data()))
            dialog->ShowSettings();
    };
    peers.ConfigFileName = [this] { return ConfigFileName; };
    RegisterProtocolPeers();
    peers.PeerTakesOver = [] {
        BeginSettingsLayer(SettingsLayerKind::Peer);
        LayOver(LaysEverything);
    };
    // With the peer's settings go its automatic window change and protocol: the dialog shows the user's.
    peers.PeerLetsGo = [refresh = peers.RefreshProgramSettingsDialog] {
        EndSettingsLayer(SettingsLayerKind::Peer);
        refresh();
    };
    peers.ResetGraphsAndMasks = ResetGraphsAndMasks;
    peers.RefreshParamTables = RefreshParamTables;
    peers.RowAnalysisOff = [](int32_t tableIndex, int32_t row) { BindRowTextWindow(row, tableIndex); };
    peers.StopMasterFreq = StopMasterFreq;
    peers.StopMasterLev = StopMasterLev;
    peers.StartMasterFreq = StartMasterFreq;
    peers.StartMasterLev = StartMasterLev;
    peers.DisableMasterTimers = StopMasterTimers;
}

// The connection-type rules run before the meter band reset, and the pages are refreshed last so
// they show both.
void TMainForm::RefreshSettingsInterlocks() {
    if (QAction *save = ItemByName(QStringLiteral("N_SaveConfig")))
        save->setEnabled(DeviceSettings->ConnectionType != 0);
    ApplyConnectionTypeRules();
    ResetMeterBand();
    RefreshAllPages();
}

// messageLock_ disables the status bar and the measurement windows. Loading a configuration needs
// both messageLock_ and scenarioLock_ off.
void TMainForm::SetSettingsLocked(bool locked) {
    messageLock_ = locked;
    ApplyCommandLocks();
}

void TMainForm::ApplyCommandLocks() {
    StatusBar2->setEnabled(!messageLock_);
    if (QAction *load = ItemByName(QStringLiteral("N_LoadConfig")))
        load->setEnabled(!messageLock_ && !scenarioLock_);
    for (QPointer<QWidget> &window : MeasParWindows)
        if (window)
            window->setEnabled(!messageLock_);
    // The settings window's enabling table reads both locks for its pages.
    if (const auto &refresh = DataCommandServices().UpdateSettingsControlStates)
        refresh();
}

// Any open list is closed first, so a click always starts from no list. Panel 0 needs Start
// enabled and no playback, and with no instruments only rewrites the none text. Panels 3 and 4
// open nothing.
void TMainForm::StatusBar2Click(QPoint position) {
    CloseStatusList();
    const int panel = StatusBar2->PanelAt(position.x());
    if (panel == 0) {
        if (!Button_Start->isEnabled() || PlaybackOn)
            return;
        if (ListInstrumentNames().isEmpty()) {
            StatusBar2->SetPanelText(0, NoInstrumentText());
            StatusBar2->FitPanel(0);
            return;
        }
        OpenStatusList(0);
    } else if (panel == 1 || panel == 2) {
        // A list refused anyway does not ask to break the link first.
        if (PlaybackOn || scenarioLock_ || !UserMayWrite(LaysRecord))
            return;
        OpenStatusList(panel);
    }
}

// Panel 1 offers the short list from connection type 6 up; panel 2 offers only six types below
// 120. The list is sized to fit its item 0, or item 3 for panel 2, plus 24 pixels.
void TMainForm::OpenStatusList(int panel) {
    QStringList items;
    int fitItem = 0;
    if (panel == 0)
        items = ListInstrumentNames();
    else if (panel == 1)
        items = DeviceSettings->ConnectionType < 6 ? FrequencyList : FrequencyListShort;
    else {
        items = DeviceSettings->MaxFrequency >= 120 ? ConnectionTypeList : ConnectionTypeList6;
        fitItem = 3;
    }
    if (items.isEmpty())
        return;
    ActiveListPanel = panel;
    LB1 = new QListWidget(centralWidget());
    LB1->setObjectName(QStringLiteral("LB1"));
    LB1->addItems(items);
    LB1->setMouseTracking(panel == 2);
    LB1->installEventFilter(this);
    LB1->viewport()->installEventFilter(this);
    const int itemHeight = LB1->sizeHintForRow(0) > 0 ? LB1->sizeHintForRow(0) : fontMetrics().height();
    // The height covers n + 0.3 rows: 11 rows of 16 pixels give 16 × 11.3 + 1 = 181.8, truncated
    // to 181, plus both frames.
    const int height = int(std::trunc(itemHeight * (items.size() + 0.3) + 1)) + 2 * LB1->frameWidth();
    const QRect cell = StatusBar2->PanelRect(panel);
    const int width = std::max(cell.width(), StatusBar2->FittedWidth(items.value(fitItem)) + 24);
    const QPoint bottomLeft = StatusBar2->mapTo(centralWidget(), cell.topLeft());
    // The list's bottom sits on the panel's top, so it grows upward over the central widget.
    LB1->setGeometry(bottomLeft.x(), bottomLeft.y() - height, width, height);
    // The row matching the panel's text is preselected, or row 0 when none matches.
    const int current = items.indexOf(StatusBar2->PanelText(panel));
    LB1->setCurrentRow(current >= 0 ? current : 0);
    connect(LB1, &QListWidget::itemClicked, this, [this](QListWidgetItem *item) { ChooseLater(LB1->row(item)); });
    LB1->show();
    LB1->raise();
    LB1->setFocus();
}

// The list is deleted later, not at once, because this may run from inside its own event handling;
// ActiveListPanel -1 marks that no list is open.
void TMainForm::CloseStatusList() {
    ListCloseTimer->stop();
    ListCloseCountdown = 0;
    if (!LB1)
        return;
    LB1->hide();
    LB1->deleteLater();
    LB1 = nullptr;
    ActiveListPanel = -1;
}

// The choice runs from the event loop, not inside the list's own click or key handling: it may open a
// modal box, and while that box is up a timer can close and delete the list, which must then not be
// on the call stack.
void TMainForm::ChooseLater(int index) {
    QMetaObject::invokeMethod(
        this,
        [this, index, list = QPointer<QListWidget>(LB1)] {
            // A list closed meanwhile, or replaced by another, takes no choice.
            if (list && list == LB1)
                LB1Choose(index);
        },
        Qt::QueuedConnection);
}

// The list is hidden at once but deleted only when ListCloseTick counts down from 2. With panel 1,
// a refused remote warning leaves the panel as it was. Only a real change of frequency that
// ApplySampleRate accepts sets the mode bits, sends the command and marks the recording.
void TMainForm::LB1Choose(int index) {
    if (!LB1 || index < 0 || index >= LB1->count())
        return;
    const int panel = ActiveListPanel;
    const QString chosen = LB1->item(index)->text();
    ListCloseCountdown = 2;
    if (!Timer1->isActive())
        ListCloseTimer->start();
    LB1->setToolTip(QString());
    LB1->hide();
    TDeviceSettings &s = WritableDeviceSettings();
    if (panel == 1) {
        if (!WarnRemoteParamChange())
            return;
        StatusBar2->SetPanelText(1, chosen);
        StatusBar2->FitPanel(1);
        const double F = TextToDouble(QString(chosen).remove(LoadStr(415)).trimmed(), s.MaxFrequency);
        if (float(F) != s.MaxFrequency && ApplySampleRate(true)) {
            s.Mode |= 0x101;
            SendCommand();
            if (RecordingOn)
                RecordChangeMask |= 0x01;
        }
    } else {
        StatusBar2->SetPanelText(panel, chosen);
        StatusBar2->FitPanel(panel);
        // The row index is used as the connection type, since the list holds ConnectionTypeNames
        // in order, either all of them or the first six.
        if (panel == 2 && index != s.ConnectionType) {
            GenCalibrationMode = 1;
            // The old type is saved before it is overwritten. The interlocks run before the
            // impedances are limited, so the limits follow the new type's rules.
            PreviousConnectionType = s.ConnectionType;
            s.ConnectionType = int16_t(index);
            RefreshSettingsInterlocks();
            s.GenImpedance = LimitImpedance(s.GenImpedance, s.GenImpedance, s.GenLowImpedance != 0, true);
            s.MeterImpedance = LimitImpedance(s.MeterImpedance, s.MeterImpedance, s.MeterHighImpedance != 0, false);
            s.Mode |= 0x101;
            BlockGenerator();
            if (RecordingOn)
                RecordChangeMask |= 0x01;
            ForEachGraphWindow([](TForm_Graphic &graph) { graph.FollowState(TForm_Graphic::TXRangeFollow::Forced); });
        }
    }
}

// With 2 set by LB1Choose, the second tick closes the list; 0 means nothing is pending.
void TMainForm::ListCloseTick() {
    if (ListCloseCountdown > 0 && --ListCloseCountdown == 0)
        CloseStatusList();
}

// Tests run in a fixed priority: the specific message texts first, then overload, then a peer
// connection (the remote look), then waiting or start texts, impedance state and overheating, and
// finally the button face. Tag 11 turns a waiting text magenta instead of yellow.
TMainForm::Panel3Look TMainForm::Panel3Style(const QString &text, int tag) {
    const QColor face = palette().button().color();
    if (text == LoadStr(160))
        return {Qt::green};
    if (text == LoadStr(159) || text == LoadStr(453))
        return {Qt::red};
    if (text == LoadStr(164) || text == LoadStr(455))
        return {Qt::yellow, true};
    if (text == LoadStr(456) || text == LoadStr(457) || text == LoadStr(458))
        return {Qt::yellow};
    if (EngineBuffers.OverloadFlag || (impedanceMeterTold_ == ImpedanceMeter::Selective && MirvakOverload))
        return {Qt::red};
    if (DeviceSettings->PeerConnectState > 0)
        return {Qt::cyan, false, true};
    if (text.contains(QStringLiteral("Ожидание")) || text.contains(QStringLiteral("старт")))
        return {tag == 11 ? Qt::magenta : Qt::yellow, true};
    if (text.contains(QStringLiteral("импеданс"))) {
        // The selective meter's state stays shown while its run lasts; the MTTS meter's calibration ends its
        // state once shown, and the meter is told calibrated or not as long as that lasts.
        const bool mtts = impedanceMeterTold_ == ImpedanceMeter::Mtts;
        // While recording, an MTTS calibration state of 0 or 1 marks a settings change on each
        // paint that reaches this branch.
        if (mtts && (ImpedanceCalState == 0 || ImpedanceCalState == 1) && RecordingOn)
            RecordChangeMask |= 0x01;
        switch (impedanceStateTold_) {
        case 0:
            // Shown once as done: the MTTS calibration state becomes -2, so the recording mark
            // above stops.
            if (mtts)
                ImpedanceCalState = -2;
            return {Qt::green};
        case 1:
        case 3:
        case 5:
        case ImpedanceWaitRanOut:
            return {Qt::yellow};
        case 2:
        case 4:
            return {Qt::magenta};
        case -1:
            return {Qt::red};
        default:
            return {face};
        }
    }
    if (text.contains(QStringLiteral("Перегрев")))
        return {Qt::red};
    return {face};
}

// Panel 4 is filled red while a power fault is shown and prints the countdown 25 pixels right of
// the battery icon.
void TMainForm::StatusBar2DrawPanel(QPainter &painter, int panel, const QRect &rect) {
    if (panel == 4) {
        const bool fault = PowerWatch.PowerFaultShown;
        painter.fillRect(rect, fault ? QColor(Qt::red) : palette().button().color());
        const QPixmap icon = ImageLists.ImageList_Power.Image(PowerWatch.BatteryIcon);
        painter.drawPixmap(rect.left() + 2, rect.top() + (rect.height() - icon.height()) / 2, icon);
        painter.setPen(Qt::black);
        if (fault)
            painter.drawText(rect.adjusted(25, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, StatusBar2->PanelText(4));
        return;
    }
    // The tag is read and cleared on each paint, so a tag set by a caller affects only the next
    // paint; the remote look sets it to 2.
    const int tag = StatusBar2->Tag;
    StatusBar2->Tag = 0;
    QString text = StatusBar2->PanelText(3);
    const Panel3Look look = Panel3Style(text, tag);
    // The command, message and overload texts come first; only what is left gives way to the remote
    // control's text.
    if (look.remote) {
        text = LoadStr(452);
        StatusBar2->Tag = 2;
    }
    painter.fillRect(rect, look.background);
    painter.setPen(Qt::black);
    // These two texts are right-aligned before a 66-pixel progress image chosen by
    // TransferProgress.
    if (text == LoadStr(164) || text == LoadStr(455)) {
        const QRect progress(rect.right() - 66, rect.top(), 66, rect.height());
        painter.drawText(rect.adjusted(0, 0, -66, 0), Qt::AlignRight | Qt::AlignVCenter, text);
        const QPixmap image = ImageLists.ImageList_Progress.Image(TransferProgress);
        painter.drawPixmap(progress.left(), progress.top() + (progress.height() - image.height()) / 2, image);
        return;
    }
    painter.drawText(rect.adjusted(1, 0, 0, 0), (look.rightAligned ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter,
                     text);
}

QString TMainForm::PowerHint() const {
    return PowerText(PowerWatch, PowerState[0]);
}

// Hints follow the panel under the mouse; panel 3 and any other panel give none.
QString TMainForm::StatusBarHint(int x) const {
    switch (StatusBar2->PanelAt(x)) {
    case 0:
        return QStringLiteral("Выбор ") + LoadStr(460);
    case 1:
        return QStringLiteral("Максимальная частота\n(определяет частоту квантования)");
    case 2:
        return QStringLiteral("Тип подключения анализатора");
    case 4:
        return PowerHint();
    default:
        return {};
    }
}

void TMainForm::StatusBar2MouseMove(QPoint position) {
    StatusBar2->setToolTip(StatusBarHint(position.x()));
}

// Each tick alternates between the two status reads. The timer is stopped during the work and
// restarted unless PowerWatchStep asks it to stay off.
void TMainForm::Timer_PowerStatusTimer() {
    Timer_PowerStatus->stop();
    if (PowerReadPhase) {
        PowerReadPhase = 0;
        ReadC9A9Status();
    } else {
        PowerReadPhase = 1;
        ReadBCStatus();
    }
    RefreshPowerWindow();
    TPowerTick tick;
    tick.TechnologyMode = TechnologyMode;
    tick.BatchMode = PackageWork != nullptr;
    tick.StopRequested = StopRequest;
    tick.Now = GetTickCount();
    PowerWatchStep(PowerState, BcStatus, PowerWatch, tick);
    ApplyPowerTick(tick);
    if (!tick.TimerStaysOff)
        Timer_PowerStatus->start();
}

// Carries out what PowerWatchStep decided. Panel 4 widens to fit a "00:00" countdown plus 20
// pixels during a fault and shrinks back to the 25-pixel icon otherwise.
void TMainForm::ApplyPowerTick(const TPowerTick &tick) {
    if (!tick.Warning.isEmpty())
        PendingWarning = tick.Warning;
    // Only a batch run has these lines: each is a line of its log, and a power fault ends the run.
    for (const QString &line : tick.BatchLines)
        ShowMessage({line, LoadStr(7), MsgIcon::Error, MsgButtons::Ok, tick.FinishBatch ? BatchCloseCode : 0});
    if (tick.StopRequest)
        StopRequest = true;
    if (tick.ArmMessageTimer)
        Timer_Message->start();
    if (PowerWatch.PowerFaultShown) {
        StatusBar2->SetPanelText(4, tick.Countdown);
        StatusBar2->SetPanelWidth(4, StatusBar2->FittedWidth(QStringLiteral("00:00")) + 20);
    } else {
        StatusBar2->SetPanelText(4, QString());
        StatusBar2->SetPanelWidth(4, 25);
    }
    if (tick.Beep)
        QApplication::beep();
    // The button's image index is the battery icon shifted by 9 into the button's images.
    Button_Power->setProperty("ImageIndex", PowerWatch.BatteryIcon + 9);
    Button_Power->setToolTip(PowerHint());
    // Repaints only when the tick reports a change.
    if (tick.Changed)
        StatusBar2->update();
}

// Shows the pending power warning in its own box, then clears it.
void TMainForm::Timer_MessageTimer() {
    // The warning comes once the user has answered what is asked now; the timer looks again.
    if (ModalQuestionOpen())
        return;
    // The timer stops only once the warning is about to be shown, so it keeps retrying while a
    // modal question is open.
    Timer_Message->stop();
    ShowMessage({PendingWarning, QStringLiteral("Внимание!"), MsgIcon::Error, MsgButtons::Ok});
    PendingWarning.clear();
}
