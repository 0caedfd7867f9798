/*
 * Wires the main window's record, playback, configuration and protocol commands to shared state
 * and to a table of optional service callbacks. BuildDataCommands adds the protocol button,
 * connects toolbar buttons and menu actions to shared click handlers, and fills the table. Callers
 * check each callback before use, so an unset one acts as absent. Starting playback checks the
 * recording's file set and version before the table's factory creates the playback window.
 * UpdatePlaybackControls then brings the record, start and scenario controls in line with
 * PlaybackOn. Protocol entries are made under a pause scope and ask for a comment unless batch
 * work supplies one.
 */
#include "shell/Main.h"

#include "chart/ChartlibChart.h"
#include "controls/FileDialogs.h"
#include "engine/EngineBuffers.h"
#include "engine/evaluation/ProtocolSnapshot.h"
#include "platform/Cp1251.h"
#include "platform/MessageService.h"
#include "platform/ModalQuestion.h"
#include "platform/StringTable.h"
#include "protocols/PackageWork.h"
#include "protocols/ProtocolEntry.h"
#include "protocols/ProtocolFiles.h"
#include "protocols/ProtocolState.h"
#include "protocols/ScenarioState.h"
#include "shell/DataCommandServices.h"
#include "shell/FileChoice.h"
#include "shell/WindowRegistries.h"
#include "state/DeviceSettings.h"
#include "state/MainGlobals.h"
#include "state/RecordChangeMask.h"
#include "storage/Configuration.h"
#include "storage/SettingsLayer.h"
#include "storage/recording/RecordingFormat.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMdiSubWindow>
#include <QToolBar>
#include <QToolButton>

#include <cstring>

// Function-local static: one table for the process, built on first call, whose slots stay empty
// until an Install function assigns them.
TDataCommandServices &DataCommandServices() {
    static TDataCommandServices services;
    return services;
}

// QPointer becomes null once the playback window is deleted; the playback toggle relies on this to
// tell whether a window is still open.
QPointer<QWidget> PlayForm;

namespace {

// All four must exist beside the index file for playback; the .set file also carries the version
// field read below.
const char *const RecordingExtensions[] = {".idx", ".set", ".rnd", ".adc"};

QString ConfigFilter() {
    return LoadStr(173) + QStringLiteral(" (*.cfg)");
}

// The folder of a chosen file, as the folder fields keep it: with a trailing separator.
QString FolderOf(const QString &file) {
    return QFileInfo(file).absolutePath() + QLatin1Char('/');
}

void WarnBox(const QString &text, int caption) {
    ShowMessage({text, LoadStr(caption), MsgIcon::Warning, MsgButtons::Ok});
}

void WarnMissing(const QString &name) {
    WarnBox(LoadStr(279) + QStringLiteral(" '") + name + QStringLiteral("' ") + LoadStr(280), 5);
}

// The recording's version text: the 20-byte field up to its first NUL, or all 20 bytes when it has none.
QByteArray VersionField(const char *bytes, qint64 size) {
    return QByteArray(bytes, qsizetype(strnlen(bytes, std::size_t(size))));
}

std::optional<QString> AskComment() {
    // Batch work writes its protocol without asking anybody, with the comment it last gave.
    if (PackageWork)
        return ProtocolComment;
    const auto &ask = DataCommandServices().AskProtocolComment;
    // With no asking service installed an empty comment is used; only a std::nullopt from the
    // dialog means the user cancelled.
    return ask ? ask() : std::optional<QString>(QString());
}

void AddEntry(int remote, const QString &comment) {
    if (const auto &add = DataCommandServices().AddProtocolEntry)
        add(remote, comment);
}

bool SaveKindSnapshot(int kind) {
    const auto &save = DataCommandServices().SaveKindProtocol;
    // False when no saving service is installed.
    return save && save(kind);
}

TProtocolSnapshot &ResultsOf(int remote) {
    // Any nonzero remote picks the remote snapshot.
    return remote ? RemoteProtocolSnapshot : LocalProtocolSnapshot;
}

// An entry the measurement makes of itself (the automatic protocol, what a running mode tells): one that
// ends takes none, and nobody asked to be told.
void AddMeasurementEntry(TProtocolSnapshot &snapshot) {
    if (!Stopping)
        AddProtocolEntry(0, snapshot, 0, QString());
}

// The protocol button, the automatic protocol and the filing reach the protocol writer and the main
// window through these.
void InstallProtocolServices() {
    TDataCommandServices &data = DataCommandServices();
    // Compared with exactly 1, so any other UnderRemoteControl value counts as not remote.
    data.ProtocolWrittenRemotely = [] { return UnderRemoteControl == 1; };
    data.LocalMasterDone = [] { return LocalProtocolSnapshot.MasterDone != 0; };
    data.SaveKindProtocol = [](int kind) { return SaveKindProtocol(kind); };
    data.AskProtocolComment = []() -> std::optional<QString> {
        if (!AskProtocolDialog(0))
            return std::nullopt;
        return ProtocolComment;
    };
    data.AddProtocolEntry = [](int remote, const QString &comment) {
        AddProtocolEntry(remote, ResultsOf(remote), 0, comment);
    };
    // Automatic entries are added only while AutoProtocolInForce holds, and AddMeasurementEntry
    // further drops them while Stopping.
    ProtocolSnapshotServices().AddAutoProtocolEntry = [](TProtocolSnapshot &snapshot) {
        if (AutoProtocolInForce())
            AddMeasurementEntry(snapshot);
    };
    ProtocolSnapshotServices().UserAsked = ModalQuestionOpen;
    // Returns null before the main form exists, so the protocol writer can be left without a
    // report folder.
    ProtocolHost().DirReport = []() -> QString * { return MainForm ? &MainForm->DirReport : nullptr; };
    ProtocolHost().MainWindow = []() -> QWidget * { return MainForm; };
}

} // namespace

// A snapshot of its own: the local one may be waiting for the protocol button's comment.
void AddToldEntry(const QString &told) {
    TProtocolSnapshot snapshot;
    // Nothing is entered during playback, or when no snapshot of the current SignalKind can be
    // saved.
    if (PlaybackOn || !SaveKindProtocol(SignalKind, snapshot))
        return;
    snapshot.Note = told;
    AddMeasurementEntry(snapshot);
}

void AddToldEntries(const QStringList &told) {
    // Each text gets its own snapshot and entry, in list order; an empty list adds nothing.
    for (const QString &text : told)
        AddToldEntry(text);
}

void TMainForm::BuildDataCommands() {
    Button_Protocol = new QToolButton(ToolBar_Start);
    Button_Protocol->setObjectName(QStringLiteral("Button_Protocol"));
    Button_Protocol->setText(QStringLiteral("Протокол"));
    Button_Protocol->setToolTip(QStringLiteral("Сохранение в протокол"));
    Button_Protocol->setToolButtonStyle(Qt::ToolButtonTextOnly);
    // Inserted before the toolbar's last action, so that action stays after the new button.
    ToolBar_Start->insertWidget(ToolBar_Start->actions().constLast(), Button_Protocol);
    // Made after the menu band: Tab reaches it where the bar shows it, between Просмотр and Выход.
    setTabOrder(Button_PlayData, Button_Protocol);
    QAction *record = ItemByName(QStringLiteral("NSaveData"));
    QAction *play = ItemByName(QStringLiteral("NPlayData"));
    record->setCheckable(true);
    play->setCheckable(true);
    // The toolbar buttons and their menu actions call the same handlers, which keep both controls
    // in step.
    connect(Button_SaveData, &QToolButton::clicked, this, [this] { Button_SaveDataClick(Button_SaveData); });
    connect(record, &QAction::triggered, this, [this, record] { Button_SaveDataClick(record); });
    connect(Button_PlayData, &QToolButton::clicked, this, [this] { Button_PlayDataClick(Button_PlayData); });
    connect(play, &QAction::triggered, this, [this, play] { Button_PlayDataClick(play); });
    connect(Button_Protocol, &QToolButton::clicked, this, &TMainForm::Button_ProtocolClick);
    InstallRecordingServices();
    InstallProtocolServices();
    PlaceBands();
}

void TMainForm::Button_SaveDataClick(QObject *) {
    // Toggles instead of reading the sender's state, so each call flips recording once; bit 0x01
    // of RecordChangeMask is set only when recording turns on.
    RecordingOn = !RecordingOn;
    // The button and the menu item show the same state whichever was used.
    Button_SaveData->setDown(RecordingOn);
    ItemByName(QStringLiteral("NSaveData"))->setChecked(RecordingOn);
    if (RecordingOn)
        RecordChangeMask |= 0x01;
}

void TMainForm::Button_PlayDataClick(QObject *) {
    // The flag flips first; the branches below put it back when closing or choosing fails.
    const bool wasOn = PlaybackOn;
    PlaybackOn = !PlaybackOn;
    // Turning playback on while a playback window still exists leaves PlaybackOn true without
    // asking for a file.
    if (wasOn) {
        // A playback window that refuses to close keeps playing; one that closes frees itself.
        if (PlayForm && !PlayForm->close())
            PlaybackOn = true;
    } else if (!PlayForm) {
        TFileChoice choice;
        choice.Filter = LoadStr(276) + QStringLiteral(" (*.idx)");
        choice.DefaultExt = QStringLiteral("*.idx");
        choice.Folder = DirDataFile;
        const QString chosen = ChooseFile(this, choice);
        // Playback starts only when a file was chosen, is a regular file, and CheckResultFiles
        // created the playback window; only then is its folder remembered.
        if (!chosen.isEmpty() && QFileInfo(chosen).isFile() && CheckResultFiles(chosen)) {
            DirDataFile = FolderOf(chosen);
            TellFoldersLeftOut();
        } else
            PlaybackOn = false;
    }
    // Runs on every path, a cancelled choice included, so the controls always match PlaybackOn.
    UpdatePlaybackControls();
}

bool TMainForm::CheckResultFiles(const QString &indexFile) {
    const qsizetype dot = indexFile.lastIndexOf('.');
    // The extension is cut only when the last dot comes after the last slash: for /data/run.1/rec
    // the dot lies in a folder name, and base stays the whole path.
    const QString base = dot > indexFile.lastIndexOf('/') ? indexFile.left(dot) : indexFile;
    QString missing;
    QString setFile;
    // Every extension is looked up; when several are missing, only the last missing one is
    // reported.
    for (const char *extension : RecordingExtensions) {
        const QString found = RecordingFile(base, extension);
        if (found.isEmpty())
            missing = base + QLatin1String(extension);
        if (QLatin1String(extension) == QLatin1String(".set"))
            setFile = found;
    }
    if (!missing.isEmpty()) {
        WarnMissing(missing);
        return false;
    }
    QFile set(setFile);
    char field[VersionFieldSize] = {};
    // A short read still passes: the zeroed buffer ends the field where the file did.
    if (!set.open(QIODevice::ReadOnly) || set.read(field, VersionFieldSize) < 0) {
        WarnMissing(base + QStringLiteral(".set"));
        return false;
    }
    const QByteArray version = VersionField(field, VersionFieldSize);
    const QString prefix = QStringLiteral("Версия файла результатов: ") + indexFile + QStringLiteral(":   [") +
                           FromCp1251(version) + QStringLiteral("]\nне совпадает с версией программы R9:   [") +
                           ProgramVersionText + QStringLiteral("]\n");
    QString advice;
    // QByteArray compares bytewise. V3.04 is below V4.00 and points to V3.04, V4.50 points to
    // V4.XX, and a field above ProgramVersionText's Latin-1 bytes asks for a newer program.
    // Anything else, an equal version included, opens with no message.
    if (version < QByteArray("V4.00"))
        advice =
            QStringLiteral("Для просмотра файла результатов воспользуйтесь предыдущей версией программы R9 (V3.04)");
    else if (version < QByteArray("V5.00"))
        advice =
            QStringLiteral("Для просмотра файла результатов воспользуйтесь предыдущей версией программы R9 (V4.XX)");
    else if (version > ProgramVersionText.toLatin1())
        advice = QStringLiteral("Для просмотра файла результатов воспользуйтесь более новой версией программы R9");
    if (!advice.isEmpty()) {
        WarnBox(prefix + advice, 5);
        return false;
    }
    const auto &create = DataCommandServices().CreatePlayForm;
    // With no factory installed, PlayForm becomes null and the check fails without a message.
    PlayForm = create ? create(indexFile, base) : nullptr;
    return PlayForm != nullptr;
}

void TMainForm::UpdatePlaybackControls() {
    Button_PlayData->setDown(PlaybackOn);
    ItemByName(QStringLiteral("NPlayData"))->setChecked(PlaybackOn);
    // Start and scenario commands stay disabled while playing.
    Button_Start->setEnabled(!PlaybackOn);
    for (const char *name : {"N_Start", "N_Scenar"})
        ItemByName(QLatin1String(name))->setEnabled(!PlaybackOn);
    // Recording is always switched off and its controls reset, whichever way playback went.
    RecordingOn = false;
    Button_SaveData->setEnabled(!PlaybackOn);
    Button_SaveData->setDown(false);
    QAction *record = ItemByName(QStringLiteral("NSaveData"));
    record->setEnabled(!PlaybackOn);
    record->setChecked(false);
    const TDataCommandServices &services = DataCommandServices();
    // Each refresh runs only when installed.
    for (const auto &refresh : {services.UpdateSettingsControlStates, services.EnableParamEditors})
        if (refresh)
            refresh();
    // An open scenario window is closed on every call, through its MDI frame when it has one,
    // otherwise directly.
    if (Form_Scenario) {
        QMdiSubWindow *frame = SubWindowOf(Form_Scenario);
        if (frame)
            frame->close();
        else
            Form_Scenario->close();
    }
}

void TMainForm::N_SaveConfigClick() {
    TFileChoice choice;
    choice.Save = true;
    choice.Title = LoadStr(172);
    choice.Filter = ConfigFilter();
    choice.DefaultExt = QStringLiteral("*.cfg");
    choice.Folder = DirCfgFile;
    // noname is offered when no configuration has been named yet.
    choice.FileName = ConfigFileName.isEmpty() ? QStringLiteral("noname") : QFileInfo(ConfigFileName).fileName();
    QString chosen, target;
    // Repeats until the user picks a name that does not exist or agrees to replace it; cancelling
    // at any round leaves folders and names unchanged.
    for (;;) {
        chosen = ChooseFile(this, choice);
        if (chosen.isEmpty())
            return;
        // The target may differ from chosen in its extension: the existence check and the save use
        // target, while ConfigFileName keeps chosen.
        target = WithOwnExtension(chosen, QStringLiteral("cfg"));
        // After a No, the next dialog opens at the folder and name just picked.
        choice.Folder = FolderOf(chosen);
        choice.FileName = QFileInfo(chosen).fileName();
        if (!QFileInfo::exists(target))
            break;
        const int answer =
            ShowMessage({LoadStr(174) + QStringLiteral(" '") + target + QStringLiteral("' ") + LoadStr(175), LoadStr(7),
                         MsgIcon::Warning, MsgButtons::YesNo});
        // The old file is not deleted here: the new one replaces it only once it has been written whole.
        if (answer == IdYes)
            break;
    }
    // The folder and name are remembered for the next dialog once the configuration is there: a folder
    // where it could not be written is not offered again. The process's working folder stays as it is.
    if (!SaveConfiguration(target, 1))
        return;
    DirCfgFile = choice.Folder;
    ConfigFileName = chosen;
    TellFoldersLeftOut();
}

void TMainForm::N_LoadConfigClick() {
    TFileChoice choice;
    choice.Title = QStringLiteral("Загрузить файл конфигурации");
    choice.Filter = ConfigFilter();
    choice.DefaultExt = QStringLiteral("*.cfg");
    choice.Folder = DirCfgFile;
    choice.FileName = ConfigFileName.isEmpty() ? QString() : QFileInfo(ConfigFileName).fileName();
    const QString chosen = ChooseFile(this, choice);
    if (chosen.isEmpty() || !QFileInfo(chosen).isFile())
        return;
    // Folder and name are remembered before loading, so they stay even if LoadConfiguration fails.
    DirCfgFile = FolderOf(chosen);
    ConfigFileName = chosen;
    TellFoldersLeftOut();
    LoadConfiguration(chosen);
}

void TMainForm::Button_ProtocolClick() {
    const TDataCommandServices &services = DataCommandServices();
    // A protocol written under remote control is closed with CloseProtocol(false) before new
    // entries are added.
    if (services.ProtocolWrittenRemotely && services.ProtocolWrittenRemotely())
        CloseProtocol(false);
    // Message 451 appears only when no entry could be made.
    if (!AddProtocolEntriesPaused())
        WarnBox(LoadStr(451), 7);
}

bool TMainForm::AddProtocolEntriesPaused() {
    // The pause scope is held until return, covering the comment dialog and every entry.
    const TPauseScope pause;
    const TDataCommandServices &services = DataCommandServices();
    const int type = DeviceSettings->ConnectionType;
    // Connection types above 1, except 6, go through the comment path; 0, 1 and 6 can only add a
    // remote entry from playback results.
    if (type > 1 && type != 6) {
        // When the local master is done, its snapshot takes the comment. For a SignalKind other
        // than 1, a kind-specific snapshot takes the same comment too, and during playback a
        // remote entry without a comment follows.
        if (services.LocalMasterDone && services.LocalMasterDone()) {
            if (const std::optional<QString> comment = AskComment()) {
                AddEntry(0, *comment);
                if (SignalKind != 1 && SaveKindSnapshot(SignalKind))
                    AddEntry(0, *comment);
                if (PlaybackOn)
                    AddEntry(1, QString());
            }
            // True even when the user cancelled the comment, so no warning follows a cancel.
            return true;
        }
        // Otherwise an entry needs a saved snapshot of the current SignalKind; failing that, false
        // makes the caller warn.
        if (SaveKindSnapshot(SignalKind)) {
            if (const std::optional<QString> comment = AskComment()) {
                AddEntry(0, *comment);
                if (PlaybackOn)
                    AddEntry(1, QString());
            }
            return true;
        }
        return false;
    }
    // Only playback whose remote results hold data adds an entry here.
    if (PlaybackOn && ResultsOf(1).HasData != 0) {
        AddEntry(1, QString());
        return true;
    }
    return false;
}
