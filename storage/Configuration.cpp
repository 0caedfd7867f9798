#include "storage/Configuration.h"

#include "storage/ConfigDamage.h"
#include "storage/ConfigExtras.h"
#include "storage/ConfigParamKeys.h"
#include "storage/ConfigWeighting.h"
#include "storage/ConfigWindows.h"
#include "storage/ConfigurationServices.h"
#include "storage/DeviceSettingsKeys.h"
#include "storage/FoldersLeftOut.h"
#include "storage/GeneratorRestart.h"
#include "storage/GeneratorStateChoice.h"
#include "storage/LegacyConfiguration.h"
#include "storage/LegacyLayout.h"
#include "storage/ParamTablesReset.h"
#include "storage/RunLoan.h"
#include "storage/ServiceCall.h"
#include "storage/SettingsLayer.h"
#include "storage/SettingsSnapshotApply.h"

#include "chartlib/Chartlib.h"
#include "controls/Vclutils.h"
#include "engine/TimeSeries.h"
#include "link/Dspio9.h"
#include "link/Library.h"
#include "link/connection/ConnectionServices.h"
#include "link/connection/Tr9sendgetcommand.h"
#include "platform/Clock.h"
#include "platform/Cp1251.h"
#include "platform/IniFile.h"
#include "platform/MessageService.h"
#include "platform/StringTable.h"
#include "state/DeviceSettingsWrite.h"
#include "state/FileNameListWrite.h"
#include "state/MainGlobals.h"
#include "state/SettingsLoadState.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>

namespace {

constexpr uint32_t IdleSettingsWaitMs = 5000;
// The version text of the configuration being read is held in 20 bytes with their terminator.
constexpr int VersionTextLength = 19;

const QString IniMarkerSection = QStringLiteral("Общие R9");

// The timer rows ("Таймер,с") of the tables whose norms time a counting row of a scenario.
constexpr int32_t SinSignalKind = 1, SinTimerRow = 17;
constexpr int32_t MttsSignalKind = 3, MttsTimerRow = 10;
constexpr int32_t NoiseSignalKind = 5, NoiseTimerRow = 4;

// Set while a configuration is loaded. SettingsLoadState cannot guard the load: other handlers (a
// scenario step among them) set it back to idle while the load waits with the message queue running.
bool loadRunning = false;

// Version text of the configuration being read: "Версия" of an INI file, the header of a legacy file.
QString loadedConfigVersion;

ConfigFileNames FileNames() {
    const auto &maskDir = SnapshotServices().MaskDir;
    const auto &dirMaskFile = ConfigurationServices().DirMaskFile;
    return {maskDir ? maskDir() : QString(), &WritableFileNameList(), dirMaskFile ? dirMaskFile() : QString()};
}

// A batch run ends on it: it must not go on as if the configuration had been loaded.
void ReportMissingConfiguration(const QString &fileName) {
    if (BatchMessagesDiverted())
        ShowMessage({LoadStr(279) + QStringLiteral(" '") + fileName + QStringLiteral("' ") + LoadStr(280), LoadStr(5),
                     MsgIcon::Warning, MsgButtons::Ok, BatchCloseCode, 0});
    else
        ShowMessage({LoadStr(413) + u' ' + fileName, LoadStr(5), MsgIcon::Warning, MsgButtons::Ok});
}

// Writers of settings act only while the state is idle; a load waits for that a while, then goes on.
void WaitForIdleSettings() {
    const uint32_t start = GetTickCount();
    while (TicksSince(start) < IdleSettingsWaitMs && SettingsLoadState != 1)
        PumpMessages();
    SettingsLoadState = 2;
}

// The curves may change length with the settings read: what is bound to their points goes first.
void ReleaseGraphPointBindings() {
    CallService(ConfigurationServices().ClosePointValueWindows);
    ReleaseCurvePointTimeSeries();
}

// A legacy binary configuration: its version is checked before anything changes, then its snapshot is
// applied and the layout block after it read.
bool LoadLegacyConfiguration(const QString &fileName, const QByteArray &bytes) {
    QBuffer stream;
    stream.setData(bytes);
    stream.open(QIODevice::ReadOnly);
    QByteArray version;
    if (!ReadLegacyVersion(stream, fileName, version))
        return false;
    loadedConfigVersion =
        QString::fromLatin1(version.constData(), qsizetype(qstrnlen(version.constData(), version.size())));
    ReleaseGraphPointBindings();
    if (!ApplyLegacySnapshot(stream, fileName, version))
        return false;
    ReadLegacyLayout(stream, version);
    RefreshProgramSettingsViews();
    return true;
}

// The link to the peer is given up when the file asks for none or the peer controls this analyser; a
// scenario does not wait for it to drop.
void GiveUpRemoteLinkFor(const TDeviceSettings &copy) {
    const TDeviceSettings &live = *DeviceSettings;
    if (!DspIo || !((live.ConnectState > 0 && copy.ConnectState == 0) || live.PeerConnectState > 0))
        return;
    BreakRemoteLinkAndWait();
}

// The open graph windows take their default X range and bind their masks again.
void FinishGraphWindows() {
    CallService(ConfigurationServices().RefreshGraphWindows);
}

void ApplyDuringPlayback(const TDeviceSettings &copy) {
    const TSnapshotServices &services = SnapshotServices();
    TDeviceSettings &s = WritableDeviceSettings();
    CopyMeterView(s, copy);
    // The weighting characteristic was just put into force under the copy's index.
    s.WeightingIndex = copy.WeightingIndex;
    RefreshSettingsStatusKeepingMeter(s.MeterImpedance);
    CallService(services.ApplyBlockSize, 1);
    CallService(services.RefreshParamTables);
    CallService(services.ResetGraphsAndMasks);
    ResetParamTables();
    CallService(ConnectionServices().RecomputeAfterSettings, 0);
    FinishGraphWindows();
}

void ApplyToInstrument(const TDeviceSettings &copy) {
    const TSnapshotServices &common = SnapshotServices();
    const TConfigurationServices &services = ConfigurationServices();
    TDeviceSettings &s = WritableDeviceSettings();
    const bool changed = s.AdcSizeIndex != copy.AdcSizeIndex || s.SpectrumStepIndex != copy.SpectrumStepIndex ||
                         s.SampleRate != copy.SampleRate;
    GiveUpRemoteLinkFor(copy);
    DropUnsentRemoteMessage();
    s = copy;
    // The file's record is the user's: stopping a run below gives nothing back over it.
    ForgetRunLoans();
    // The selective run needs its own firmware: a run state that does not match it reopens the link.
    if (MeasurementRunning &&
        ((MirvakFirmware == 1 && copy.Mirvak.RunState == 0) || (MirvakFirmware == 0 && copy.Mirvak.RunState > 0))) {
        CallService(services.ReopenInstrument);
        s = copy;
    }
    s.Mode = 0;
    if (s.ConnectState < 0)
        s.ConnectState = 0;
    s.PeerConnectState = 0;
    RefreshSettingsStatusKeepingMeter(copy.MeterImpedance);
    // Stopping clears the running masters and run; the stored states survive for the restart.
    s.MasterF.Interval = copy.MasterF.Interval;
    s.MasterL.Interval = copy.MasterL.Interval;
    CallService(services.StopMasterFreq);
    s.MasterF.State = copy.MasterF.State;
    CallService(services.StopMasterLev);
    s.MasterL.State = copy.MasterL.State;
    CallService(services.ResetMirvakResults);
    s.Mirvak.RunState = copy.Mirvak.RunState;
    if (changed) {
        CallService(common.ApplyBlockSize, 0);
        // The new block size recomputes the band; the file's band stands.
        s.BandF0 = copy.BandF0;
        s.BandF1 = copy.BandF1;
    }
    CallService(common.RefreshAllPages);
    CallService(common.RefreshParamTables);
    CallService(common.ResetGraphsAndMasks);
    ResetParamTables();
    RestartGeneratorsAfterLoad();
    FinishGraphWindows();
}

// Clears the load flag on every way out of a load.
class LoadRun {
public:
    LoadRun() { loadRunning = true; }
    ~LoadRun() { loadRunning = false; }
    LoadRun(const LoadRun &) = delete;
    LoadRun &operator=(const LoadRun &) = delete;
};

bool LoadInWaitedState(const QString &fileName) {
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = file.readAll();
    TMemIniFile ini(fileName);
    if (!ini.SectionExists(IniMarkerSection))
        return LoadLegacyConfiguration(fileName, bytes);
    ConfigDamage damage;
    damage.EndedEarly = ConfigEndedEarly(bytes, ini);
    PrepareLoadOverUsersSettings();
    ReleaseGraphPointBindings();
    LoadConfigIni(ini, &damage.OutOfRange);
    ReadConfigExtras(ini);
    RefreshProgramSettingsViews();
    damage.Unreadable = UnreadableValues(ini);
    ReportConfigDamage(fileName, damage);
    return true;
}

} // namespace

bool LoadConfiguration(const QString &fileName) {
    if (loadRunning) {
        DebugLog(QStringLiteral("Configuration not loaded, another one is being loaded: ") + fileName);
        return false;
    }
    if (!QFileInfo(fileName).isFile()) {
        ReportMissingConfiguration(fileName);
        return false;
    }
    const LoadRun run;
    WaitForIdleSettings();
    const bool applied = LoadInWaitedState(fileName);
    if (applied)
        CallService(ConfigurationServices().SetMainCaption, fileName);
    SettingsLoadState = 1;
    return applied;
}

void LoadConfigIni(TCustomIniFile &ini, QStringList *outOfRange) {
    // Read over the user's record: what the file does not hold stays the user's, never a layer's.
    TDeviceSettings copy = UsersDeviceSettings();
    ReadConfigSettings(ini, copy, outOfRange);
    ApplyIniConfiguration(copy);
}

ScenarioRowConfig ReadScenarioRowConfig(TCustomIniFile &ini) {
    // The user's settings stay in force while a row is added: the file's weighting path goes into a copy of
    // the file-name list, its characteristic is not loaded, and the timer norms are read beside the live
    // tables, whose norms stand where the file has none.
    QStringList fileNames = FileNameList;
    ConfigFileNames names = FileNames();
    names.FileNameList = &fileNames;
    ScenarioRowConfig read{*DeviceSettings};
    ReadDeviceSettingsKeys(ini, read.Settings, names);
    read.NoiseTimerNorm = ReadParamLowerNorm(ini, NoiseSignalKind, NoiseTimerRow);
    read.MttsTimerNorm = ReadParamLowerNorm(ini, MttsSignalKind, MttsTimerRow);
    read.SinTimerNorm = ReadParamLowerNorm(ini, SinSignalKind, SinTimerRow);
    return read;
}

QString ReadConfigSettings(TCustomIniFile &ini, TDeviceSettings &copy, QStringList *outOfRange) {
    const ConfigFileNames names = FileNames();
    loadedConfigVersion = ReadDeviceSettingsKeys(ini, copy, names, outOfRange).left(VersionTextLength);
    // The reader keeps the weighting path at the copy's index; it becomes the file actually found.
    // No index when the list had no room for the path: the weighting is read, but its name is not kept.
    QString unkept;
    const bool kept = copy.WeightingIndex >= 0 && copy.WeightingIndex < FileNameList.size();
    LoadWeightingFile(kept ? WritableFileNameList()[copy.WeightingIndex] : unkept, names);
    ReadParamTables(ini, names);
    return loadedConfigVersion;
}

void WriteConfigSettings(TCustomIniFile &ini, const TDeviceSettings &copy) {
    const ConfigFileNames names = FileNames();
    WriteDeviceSettingsKeys(ini, copy, names);
    WriteParamTables(ini, names);
}

void ApplyIniConfiguration(const TDeviceSettings &copy) {
    if (PlaybackOn)
        ApplyDuringPlayback(copy);
    else
        ApplyToInstrument(copy);
    UserConfigurationLoaded(copy);
}

bool SaveConfiguration(const QString &fileName, bool askState, SavedRuns runs) {
    const TWaitCursor busy;
    PumpMessages();
    bool written = false;
    try {
        // The new configuration is written whole from nothing, so no key of the old file (a window closed
        // since, a weighting no longer set) comes back at the next load, and the old file is not parsed
        // only to be emptied; it is replaced only once the new one is on disk.
        TMemIniFile ini(fileName, TMemIniFile::Start::Empty);
        ini.WriteString(QStringLiteral("Общие"), QStringLiteral("Версия"), ProgramVersionText);
        // The user's settings, never those a playback or a peer lays over them.
        TDeviceSettings copy = UsersSettingsToSave();
        if (runs == SavedRuns::Stopped) {
            copy.MasterF.State = 0;
            copy.MasterL.State = 0;
            // The Stop breaks the pairing this side leads: it asks for no link, and so for none of the peer's
            // generators, which run only over one (the peer's block stands, as after a break).
            copy.ConnectState = 0;
            for (std::size_t i = 0; i < sizeof copy.RemoteGenState / sizeof copy.RemoteGenState[0]; ++i)
                copy.RemoteGenState[i] = 0;
            copy.RemoteNoiseState = 0;
        }
        ComputeGeneratorStateChoice(copy);
        if (askState)
            CallService(ConfigurationServices().AskGeneratorStates);
        StoreGeneratorStateChoice(copy);
        WithUsersTablesInPlace([&ini, &copy] { WriteConfigSettings(ini, copy); });
        // What the windows' sections of R9.ini hold that the file cannot (a folder's name) stays in R9.ini, whose
        // is the value in force: the file is written without it, told once.
        const std::vector<TTextToStore> leftOut = WriteConfigExtras(ini);
        TellFoldersLeftOut();
        TellValuesLeftOut(leftOut);
        // A path or a text of the configuration's own that the file cannot hold would come back as another:
        // nothing is written, the old file stays, and the user is told what to mend.
        if (const QString unfit = Cp1251Refusal(QStringLiteral("файл конфигурации ") + fileName, ini.UnkeptTexts());
            !unfit.isEmpty()) {
            ShowMessage({unfit, LoadStr(5), MsgIcon::Warning, MsgButtons::Ok});
            return false;
        }
        ini.UpdateFile();
        written = true;
    } catch (const EIniFileException &e) {
        ShowCannotOpen(fileName, e.Error());
    } catch (const std::exception &) {
        ShowCannotOpen(fileName);
    }
    // The caption names the configuration in force: a file that was never written is none.
    if (written)
        CallService(ConfigurationServices().SetMainCaption, fileName);
    return written;
}
