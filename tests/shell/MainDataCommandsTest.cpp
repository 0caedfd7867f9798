/*
 * Tests the data commands of the main window: checking a recording's files and version before
 * playback, the playback and recording buttons with their menu items, saving and loading
 * configurations, and the protocol button. The fixture answers every file dialog from a queue of
 * names and records each request in choices, so a test fills answers before a command and reads
 * choices after it. When the queue is empty the answer is an empty name, which cancels.
 * DataCommandServices is emptied on set-up and teardown, so each test installs only the services
 * it records, and the recording and playback flags are cleared around every test.
 */
#include "MainFixture.h"
#include "support/Screenshot.h"

#include "engine/EngineBuffers.h"
#include "engine/evaluation/ProtocolSnapshot.h"
#include "platform/Cp1251.h"
#include "protocols/ScenarioState.h"
#include "shell/DataCommandServices.h"
#include "shell/FileChoice.h"
#include "shell/WindowRegistries.h"
#include "state/DeviceSettingsWrite.h"
#include "state/RecordChangeMask.h"
#include "storage/playback/Play_form.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QLabel>
#include <QToolBar>
#include <QToolButton>

#include <deque>
#include <functional>
#include <utility>
#include <vector>

namespace {

// The main window with the dialogs answered from a queue of file names (an empty name cancels) and the
// services of the subsystems still to come recorded.
class DataCommandsTest : public MainWindowTest {
protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        // Keeps each dialog request and pops the next answer. With none left it returns an empty
        // string, so a dialog the test did not plan for is cancelled.
        SetFileChoiceHandler([this](const TFileChoice &choice) {
            choices.push_back(choice);
            if (answers.empty())
                return QString();
            const QString next = answers.front();
            answers.pop_front();
            return next;
        });
        // Reset so that services installed by an earlier test are not called.
        DataCommandServices() = {};
        RecordingOn = PlaybackOn = false;
    }
    void TearDown() override {
        SetFileChoiceHandler({});
        DataCommandServices() = {};
        // Deletes a playback window a test left open. The QPointer reads null if the window has
        // already gone.
        if (PlayForm)
            delete PlayForm.data();
        RecordingOn = PlaybackOn = false;
        ScenarioRunning = 0;
        MainWindowTest::TearDown();
    }

    // Menu actions are found by object name, and a wrong name gives null.
    QAction *Item(const char *name) { return window->findChild<QAction *>(QLatin1String(name)); }

    // A recording's four files with the version field of its .set file.
    void WriteRecording(const QString &base, const QByteArray &version) {
        // The .idx, .rnd and .adc files only have to exist, so each holds one placeholder byte.
        for (const char *extension : {".idx", ".rnd", ".adc"})
            dir.write(base + QLatin1String(extension), "x");
        // The version field is the first 20 bytes of the .set file. A version is cut to 20 bytes
        // and padded with NULs, so V6.11 becomes five characters and fifteen zeros, and a
        // 20-character version has no NUL. The remaining bytes follow the field.
        QByteArray field = version.left(20);
        field.append(QByteArray(20 - field.size(), '\0'));
        dir.write(base + QStringLiteral(".set"), field + QByteArray("rest"));
    }

    void InstallPlayForm() {
        // Playback opens a plain label instead of a window. The label records caption|base in
        // created and deletes itself on close, and the tests read created to see which files
        // playback was opened with.
        DataCommandServices().CreatePlayForm = [this](const QString &caption, const QString &base) {
            created << caption + '|' + base;
            auto *playback = new QLabel;
            playback->setAttribute(Qt::WA_DeleteOnClose);
            playback->setWindowTitle(caption);
            return playback;
        };
    }

    std::vector<TFileChoice> choices;
    std::deque<QString> answers;
    QStringList created;
};

TEST_F(DataCommandsTest, MissingRecordingFilesAreNamed) {
    TMainForm &form = Start();
    // All four files are written with an accepted version and then .adc is removed, so the missing
    // file is the only fault.
    WriteRecording(QStringLiteral("data"), "V6.11");
    QFile::remove(dir.path(QStringLiteral("data.adc")));
    // The check is given the index file's path, and the other three names are formed from it by
    // extension.
    EXPECT_FALSE(form.CheckResultFiles(dir.path(QStringLiteral("data.idx"))));
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, "Файл '" + dir.path(QStringLiteral("data.adc")) + "' не найден!");
    EXPECT_EQ(messages[0].caption, "Ошибка!");
    // Of several missing files the message names the last in the order .idx, .set, .rnd, .adc.
    QFile::remove(dir.path(QStringLiteral("data.rnd")));
    EXPECT_FALSE(form.CheckResultFiles(dir.path(QStringLiteral("data.idx"))));
    EXPECT_EQ(messages.back().text, "Файл '" + dir.path(QStringLiteral("data.adc")) + "' не найден!");
}

TEST_F(DataCommandsTest, RecordingVersions) {
    TMainForm &form = Start();
    InstallPlayForm();
    const QString older =
        QStringLiteral("Для просмотра файла результатов воспользуйтесь предыдущей версией программы R9 ");
    const QString newer =
        QStringLiteral("Для просмотра файла результатов воспользуйтесь более новой версией программы R9");
    // V3.99 and V4.50 are refused with advice for an older program, naming V3.04 and V4.XX
    // respectively. V5.00 and V6.11 are accepted. V6.12 is refused with advice for a newer one.
    const struct {
        QByteArray version;
        bool accepted;
        QString advice;
    } cases[] = {
        {"V3.99", false, older + "(V3.04)"},
        {"V4.50", false, older + "(V4.XX)"},
        {"V5.00", true, {}},
        {"V6.11", true, {}},
        {"V6.12", false, newer},
        // A field without its NUL is read over its 20 bytes and no further.
        {"V6.11_______________", false, newer},
        {"", false, older + "(V3.04)"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.version.toStdString());
        messages.clear();
        // Each case rewrites the same four files, so only the version differs.
        WriteRecording(QStringLiteral("rec"), c.version);
        const QString index = dir.path(QStringLiteral("rec.idx"));
        EXPECT_EQ(form.CheckResultFiles(index), c.accepted);
        // An accepted recording opens playback with the index path as its caption and the path
        // without extension as its base. The window is deleted so that the next case starts
        // without one.
        if (c.accepted) {
            EXPECT_TRUE(messages.empty());
            EXPECT_EQ(created.back(), index + '|' + dir.path(QStringLiteral("rec")));
            delete PlayForm.data();
            continue;
        }
        ASSERT_EQ(messages.size(), 1u);
        // The refusal quotes the field as read, in brackets, against the program's own V6.11.
        EXPECT_EQ(messages[0].text, "Версия файла результатов: " + index + ":   [" + QString::fromLatin1(c.version) +
                                        "]\nне совпадает с версией программы R9:   [V6.11]\n" + c.advice);
        EXPECT_EQ(messages[0].caption, "Ошибка!");
    }
}

// Recording files are found whatever the case of their names; a name of exactly the asked case wins.
TEST_F(DataCommandsTest, RecordingFilesFoundWithoutRegardToCase) {
    TMainForm &form = Start();
    InstallPlayForm();
    WriteRecording(QStringLiteral("DATA"), "V6.11");
    // Only the index is in lower case, so .set, .rnd and .adc must be found under their upper-case
    // names.
    QFile::rename(dir.path(QStringLiteral("DATA.idx")), dir.path(QStringLiteral("data.idx")));
    EXPECT_TRUE(form.CheckResultFiles(dir.path(QStringLiteral("data.idx"))));
    delete PlayForm.data();
    // Lower-case files now stand beside the upper-case ones. data.set is rewritten with V6.11
    // padded to 20 bytes, and the check must accept the recording without a message.
    WriteRecording(QStringLiteral("data"), "V9.99");
    dir.write(QStringLiteral("data.set"), QByteArray("V6.11").leftJustified(20, '\0'));
    EXPECT_TRUE(form.CheckResultFiles(dir.path(QStringLiteral("data.idx"))));
    EXPECT_TRUE(messages.empty());
}

// The program's own playback bar opens for an accepted recording, named by its index file, and ends
// playback when the user agrees to close it.
TEST_F(DataCommandsTest, PlaybackOpensThePlaybackBar) {
    TMainForm &form = Start();
    WriteRecording(QStringLiteral("rec"), "V6.11");
    // No CreatePlayForm service is installed, so the program's own TPlayForm is made.
    answers = {dir.path(QStringLiteral("rec.idx"))};
    form.Button_PlayData->click();
    EXPECT_TRUE(PlaybackOn);
    auto *bar = qobject_cast<TPlayForm *>(PlayForm.data());
    ASSERT_NE(bar, nullptr);
    // The caption is the index path and BaseName is the path without extension.
    EXPECT_EQ(bar->windowTitle(), dir.path(QStringLiteral("rec.idx")));
    EXPECT_EQ(bar->BaseName, dir.path(QStringLiteral("rec")));
    EXPECT_FALSE(form.Button_Start->isEnabled());
    EXPECT_TRUE(messages.empty());
    // The second press records the question about ending the session. Because playback ends, the
    // answer agreed, and Start is enabled again.
    form.Button_PlayData->click();
    EXPECT_FALSE(PlaybackOn);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, QStringLiteral("Вы хотите завершить сеанс работы?"));
    EXPECT_TRUE(form.Button_Start->isEnabled());
}

TEST_F(DataCommandsTest, PlaybackLocksStartScenarioAndRecording) {
    TMainForm &form = Start();
    InstallPlayForm();
    bool settingsRefreshed = false;
    DataCommandServices().UpdateSettingsControlStates = [&] { settingsRefreshed = true; };
    WriteRecording(QStringLiteral("sub/rec"), "V6.11");
    // The folder is made before the recording that is actually read is written.
    QDir(dir.path()).mkdir(QStringLiteral("sub"));
    WriteRecording(QStringLiteral("sub/rec"), "V6.11");
    // The dialog must start in this folder. After playback, the folder becomes that of the chosen
    // file, sub/.
    form.DirDataFile = dir.path(QStringLiteral("start/"));
    // Recording is switched on first, to show that playback switches it off.
    form.Button_SaveData->click();
    ASSERT_TRUE(RecordingOn);
    answers = {dir.path(QStringLiteral("sub/rec.idx"))};
    form.Button_PlayData->click();
    // Exactly one dialog, an open dialog (Save false), starting in DirDataFile.
    ASSERT_EQ(choices.size(), 1u);
    EXPECT_EQ(choices[0].Folder, dir.path(QStringLiteral("start/")));
    EXPECT_FALSE(choices[0].Save);
    EXPECT_TRUE(PlaybackOn);
    EXPECT_FALSE(PlayForm.isNull());
    EXPECT_EQ(form.DirDataFile, dir.path(QStringLiteral("sub/")));
    // While playback runs, its button stays down and its menu item checked. Start, the start and
    // scenario items and recording are disabled, recording is off with its button up, and the
    // settings controls were told to refresh.
    EXPECT_TRUE(form.Button_PlayData->isDown());
    EXPECT_TRUE(Item("NPlayData")->isChecked());
    EXPECT_FALSE(form.Button_Start->isEnabled());
    EXPECT_FALSE(Item("N_Start")->isEnabled());
    EXPECT_FALSE(Item("N_Scenar")->isEnabled());
    EXPECT_FALSE(form.Button_SaveData->isEnabled());
    EXPECT_FALSE(RecordingOn);
    EXPECT_FALSE(form.Button_SaveData->isDown());
    EXPECT_TRUE(settingsRefreshed);

    // Pressed again: the playback window closes and everything comes back.
    form.Button_PlayData->click();
    // The playback label deletes itself on close, so deferred deletions are sent before checking
    // that everything came back.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(PlaybackOn);
    EXPECT_TRUE(form.Button_Start->isEnabled());
    EXPECT_TRUE(form.Button_SaveData->isEnabled());
    EXPECT_FALSE(form.Button_PlayData->isDown());
}

TEST_F(DataCommandsTest, PlaybackThatWillNotCloseKeepsPlaying) {
    TMainForm &form = Start();
    // The playback window ignores its close event. The press asks it to close and it stays, so
    // playback must stay on and Start disabled.
    struct Stubborn : QLabel {
        void closeEvent(QCloseEvent *event) override { event->ignore(); }
    };
    auto *stubborn = new Stubborn;
    PlayForm = stubborn;
    PlaybackOn = true;
    form.Button_PlayData->click();
    EXPECT_TRUE(PlaybackOn);
    EXPECT_FALSE(form.Button_Start->isEnabled());
    // Deleted by the test because it never closes, so PlayForm reads null for teardown.
    delete stubborn;
}

TEST_F(DataCommandsTest, RecordingButtonAndMenuItemFollowEachOther) {
    TMainForm &form = Start();
    // Cleared so that the 0x01 bit seen afterwards was set by the button.
    RecordChangeMask = 0;
    form.Button_SaveData->click();
    EXPECT_TRUE(RecordingOn);
    EXPECT_EQ(RecordChangeMask & 0x01, 0x01);
    EXPECT_TRUE(Item("NSaveData")->isChecked());
    EXPECT_TRUE(form.Button_SaveData->isDown());
    // Switched off through the menu action, because the button and the item must agree in both
    // directions.
    Item("NSaveData")->trigger();
    EXPECT_FALSE(RecordingOn);
    EXPECT_FALSE(Item("NSaveData")->isChecked());
    EXPECT_FALSE(form.Button_SaveData->isDown());
    // Every Stop ends the recording.
    Item("NSaveData")->trigger();
    ASSERT_TRUE(RecordingOn);
    form.StopMeasurement(QString(), false);
    EXPECT_FALSE(RecordingOn);
    EXPECT_FALSE(Item("NSaveData")->isChecked());
    EXPECT_FALSE(form.Button_SaveData->isDown());
}

TEST_F(DataCommandsTest, SaveConfigurationNamesAndOverwriteQuestion) {
    TMainForm &form = Start();
    const QString workingFolder = QDir::currentPath();
    QDir(dir.path()).mkdir(QStringLiteral("cfg"));
    dir.write(QStringLiteral("cfg/a.b.cfg"), "old");
    form.DirCfgFile = dir.path(QStringLiteral("Config/"));
    // With no configuration name, the dialog offers noname in DirCfgFile.
    form.ConfigFileName.clear();
    // No reopens the dialog; the second dialog is cancelled.
    answer = IdNo;
    // The configuration's extension typed in capitals is the configuration's own.
    answers = {dir.path(QStringLiteral("cfg/a.b.CFG"))};
    // The dialog returns a.b.CFG, and the capital extension counts as the configuration's, so the
    // name checked is a.b.cfg, which exists. No reopens the dialog in cfg/ with the name as typed,
    // and the empty answer then cancels.
    form.N_SaveConfigClick();
    ASSERT_EQ(choices.size(), 2u);
    EXPECT_TRUE(choices[0].Save);
    EXPECT_EQ(choices[0].Title, "Сохранить конфигурацию");
    EXPECT_EQ(choices[0].FileName, "noname");
    EXPECT_EQ(choices[0].Folder, dir.path(QStringLiteral("Config/")));
    EXPECT_EQ(choices[0].Filter, "Файл конфигурации (*.cfg)");
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, "Имя '" + dir.path(QStringLiteral("cfg/a.b.cfg")) + "' уже существует! Перезаписать?");
    EXPECT_EQ(messages[0].caption, "Внимание!");
    EXPECT_EQ(choices[1].Folder, dir.path(QStringLiteral("cfg/")));
    EXPECT_EQ(choices[1].FileName, "a.b.CFG");
    EXPECT_EQ(form.DirCfgFile, dir.path(QStringLiteral("Config/"))); // nothing was saved
    // Saving must leave the process's working folder unchanged.
    EXPECT_EQ(QDir::currentPath(), workingFolder);

    // Yes: the configuration replaces the old file once it has been written whole.
    messages.clear();
    choices.clear();
    answer = IdYes;
    dir.write(QStringLiteral("cfg/test.cfg"), "old");
    // Given without an extension, the name test gets .cfg and hits the existing file. Yes
    // overwrites it, ConfigFileName keeps the chosen name without .cfg, and DirCfgFile moves to
    // cfg/.
    answers = {dir.path(QStringLiteral("cfg/test"))};
    form.N_SaveConfigClick();
    EXPECT_EQ(choices.size(), 1u);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, "Имя '" + dir.path(QStringLiteral("cfg/test.cfg")) + "' уже существует! Перезаписать?");
    // The file now starts with the configuration's header in windows-1251, so the old content was
    // replaced.
    EXPECT_TRUE(dir.read(QStringLiteral("cfg/test.cfg")).startsWith(ToCp1251(QStringLiteral("[Общие]\r\nВерсия="))));
    EXPECT_EQ(form.ConfigFileName, dir.path(QStringLiteral("cfg/test")));
    EXPECT_EQ(form.DirCfgFile, dir.path(QStringLiteral("cfg/")));

    // The extension in capitals, a file standing so (from a system whose names ignore case): the dialog gave
    // that file, which an open of the name finds; the save replaces it and makes no second file beside it.
    messages.clear();
    choices.clear();
    dir.write(QStringLiteral("cfg/Upper.CFG"), "old");
    answers = {dir.path(QStringLiteral("cfg/Upper.CFG"))};
    form.N_SaveConfigClick();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text,
              "Имя '" + dir.path(QStringLiteral("cfg/Upper.CFG")) + "' уже существует! Перезаписать?");
    EXPECT_TRUE(dir.read(QStringLiteral("cfg/Upper.CFG")).startsWith(ToCp1251(QStringLiteral("[Общие]\r\nВерсия="))));
    // No lower-case twin appears, so the save wrote over the existing Upper.CFG.
    EXPECT_FALSE(QFileInfo::exists(dir.path(QStringLiteral("cfg/Upper.cfg"))));
}

// A configuration that could not be saved leaves the folder and the name of the last one saved: a folder
// where nothing could be written (a kernel folder, a folder gone) is neither offered again nor kept in
// R9.ini.
TEST_F(DataCommandsTest, AFailedSaveKeepsTheFolderAndNameOfTheLastOne) {
    {
        TMainForm &form = Start();
        form.DirCfgFile = dir.path(QStringLiteral("Config/"));
        form.ConfigFileName = dir.path(QStringLiteral("Config/last.cfg"));
        // Two targets that cannot be written: a path under /proc and a path in a folder that does
        // not exist.
        for (const QString &target : {QStringLiteral("/proc/r9-config.cfg"), dir.path(QStringLiteral("gone/x.cfg"))}) {
            messages.clear();
            choices.clear();
            answers = {target};
            form.N_SaveConfigClick();
            ASSERT_EQ(choices.size(), 1u) << target.toStdString();
            EXPECT_EQ(messages.size(), 1u) << target.toStdString(); // the failure is told
            EXPECT_FALSE(QFileInfo::exists(target)) << target.toStdString();
            EXPECT_EQ(form.DirCfgFile, dir.path(QStringLiteral("Config/"))) << target.toStdString();
            EXPECT_EQ(form.ConfigFileName, dir.path(QStringLiteral("Config/last.cfg"))) << target.toStdString();
        }
        // Closing writes R9.ini, and window.reset then destroys the closed form before the file is
        // read.
        ASSERT_TRUE(form.close());
    }
    window.reset();
    const QByteArray ini = dir.read(QStringLiteral("R9.ini"));
    // Compared in windows-1251, the file's encoding. The folder kept is Config/, and no /proc path
    // reached the file.
    EXPECT_TRUE(ini.contains(ToCp1251(QStringLiteral("DirСfgFile=") + dir.path(QStringLiteral("Config/")))));
    EXPECT_FALSE(ini.contains("/proc"));
}

TEST_F(DataCommandsTest, LoadConfigurationRemembersFileAndFolder) {
    TMainForm &form = Start();
    QDir(dir.path()).mkdir(QStringLiteral("cfg"));
    // A file holding only a section header is enough to load.
    dir.write(QStringLiteral("cfg/one.cfg"), ToCp1251(QStringLiteral("[Общие R9]\r\n")));
    // The dialog offers only this path's file name, last.cfg.
    form.ConfigFileName = QStringLiteral("/elsewhere/last.cfg");
    answers = {dir.path(QStringLiteral("cfg/one.cfg"))};
    // Loading sets ConfigFileName to the chosen path and DirCfgFile to its folder with a trailing
    // slash.
    form.N_LoadConfigClick();
    ASSERT_EQ(choices.size(), 1u);
    EXPECT_EQ(choices[0].Title, "Загрузить файл конфигурации");
    EXPECT_EQ(choices[0].FileName, "last.cfg");
    EXPECT_EQ(form.ConfigFileName, dir.path(QStringLiteral("cfg/one.cfg")));
    EXPECT_EQ(form.DirCfgFile, dir.path(QStringLiteral("cfg/")));
    // Cancelled: nothing changes.
    form.N_LoadConfigClick();
    EXPECT_EQ(form.ConfigFileName, dir.path(QStringLiteral("cfg/one.cfg")));
}

// A folder chosen in the load dialog or the playback's, whose name the configurations (windows-1251) cannot hold: the
// user is told at once, in one box naming it, that configurations are saved without it; choosing it again tells
// nothing, another such folder is told, one they hold is not.
TEST_F(DataCommandsTest, AFolderConfigurationsCannotHoldIsToldWhenItIsChosen) {
    TMainForm &form = Start();
    form.show();
    // There are two routes to a folder. Loading a configuration sets DirCfgFile and playing a
    // recording sets DirDataFile, and each route's name is the label the box must show before the
    // folder.
    const struct {
        const char *name;
        QString TMainForm::*folder;
        std::function<void(const QString &folder)> choose;
    } routes[] = {{"Папка конфигураций", &TMainForm::DirCfgFile,
                   [&](const QString &folder) {
                       dir.write(folder + QStringLiteral("one.cfg"), ToCp1251(QStringLiteral("[Общие R9]\r\n")));
                       answers = {dir.path(folder + QStringLiteral("one.cfg"))};
                       form.N_LoadConfigClick();
                   }},
                  {"Папка записей", &TMainForm::DirDataFile, [&](const QString &folder) {
                       WriteRecording(folder + QStringLiteral("rec"), "V6.11");
                       answers = {dir.path(folder + QStringLiteral("rec.idx"))};
                       form.Button_PlayData->click();
                       form.Button_PlayData->click();
                       QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
                   }}};
    for (const auto &route : routes) {
        SCOPED_TRACE(route.name);
        // The sequence tests what the box remembers. The first folder windows-1251 cannot hold is
        // told and choosing it again is not; a different such folder is told, a Cyrillic folder
        // windows-1251 holds is not, and the first folder is told again after others were chosen.
        for (const auto &[name, told] :
             std::vector<std::pair<QString, bool>>{{QString::fromUtf8("Prüfung ✓/"), true},
                                                   {QString::fromUtf8("Prüfung ✓/"), false},
                                                   {QString::fromUtf8("Łódź 中文/"), true},
                                                   {QStringLiteral("Проверка/"), false},
                                                   {QString::fromUtf8("Prüfung ✓/"), true}}) {
            QDir().mkpath(dir.path(name));
            messages.clear();
            route.choose(name);
            // The folder is taken even when the configurations cannot hold its name.
            EXPECT_EQ(form.*route.folder, dir.path(name));
            int boxes = 0;
            // Counts only the boxes naming this route and folder, so other messages do not count.
            for (const MessageRequest &message : messages)
                if (BoxText(message).contains(QString::fromUtf8(route.name) + QStringLiteral(": ") + dir.path(name)))
                    ++boxes;
            EXPECT_EQ(boxes, told ? 1 : 0) << name.toStdString();
        }
    }
}

TEST_F(DataCommandsTest, ProtocolWithoutResultsSaysSo) {
    TMainForm &form = Start();
    form.show();
    SaveScreenshot(*form.ToolBar_Start, QStringLiteral("start-page"));
    // With connection type 0 the protocol is refused with the message that results are not ready.
    WritableDeviceSettings().ConnectionType = 0;
    form.Button_Protocol->click();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, "Сохранение в протокол не произведено!\nРезультаты не готовы.");
    EXPECT_EQ(messages[0].caption, "Внимание!");
    // Stop is not left pressed after the refusal.
    EXPECT_FALSE(form.Button_Stop->isChecked());

    // On a line but nothing to take a snapshot of: the same.
    messages.clear();
    WritableDeviceSettings().ConnectionType = 3;
    form.Button_Protocol->click();
    EXPECT_EQ(messages.size(), 1u);
}

// One path of the protocol button: the connection type, what the recorded services answer (remote
// protocol written, local master done, snapshot saved, comment confirmed), whether playback is on,
// the signal kind, the expected service calls in order, and whether the path ends without a
// message.
struct ProtocolCase {
    const char *name;
    int connectionType;
    bool remoteProtocol, masterDone, snapshot, playback, confirm;
    int signalKind;
    const char *calls;
    bool done;
    bool peerResults = true; // the peer's results of the recording are ready
};

// The protocol button's paths: what it asks of the protocol writer and the snapshots, in order.
TEST_F(DataCommandsTest, ProtocolPaths) {
    // For example, "snapshot in playback" on type 3 with signal kind 2 asks remote? and master?,
    // saves snapshot(2), asks for a comment and files entry(0,c) and entry(1,). In the master-done
    // cases the comment comes before the snapshot. When the remote protocol was written first,
    // close is recorded before master? and the case ends with a message. Type 6 in playback files
    // only entry(1,), or nothing without the peer's results, and type 1 live only asks remote?.
    const ProtocolCase cases[] = {
        {"snapshot", 3, false, false, true, false, true, 1, "remote? master? snapshot(1) comment entry(0,c)", true},
        {"snapshot in playback", 3, false, false, true, true, true, 2,
         "remote? master? snapshot(2) comment entry(0,c) entry(1,)", true},
        {"snapshot cancelled", 3, false, false, true, false, false, 1, "remote? master? snapshot(1) comment", true},
        {"master done", 3, false, true, true, false, true, 2,
         "remote? master? comment entry(0,c) snapshot(2) entry(0,c)", true},
        {"master done on SIN", 3, false, true, true, true, true, 1, "remote? master? comment entry(0,c) entry(1,)",
         true},
        {"remote protocol first", 3, true, false, false, false, true, 1, "remote? close master? snapshot(1)", false},
        {"type 6 in playback", 6, false, false, true, true, true, 1, "remote? entry(1,)", true},
        {"type 6 in playback without the peer's results", 6, false, false, true, true, true, 1, "remote?", false,
         false},
        {"type 1 live", 1, false, false, true, false, true, 1, "remote?", false},
    };
    TMainForm &form = Start();
    for (const ProtocolCase &c : cases) {
        SCOPED_TRACE(c.name);
        QStringList calls;
        bool pausedDuringComment = false;
        TDataCommandServices &services = DataCommandServices();
        // Each service appends its name to calls, so the joined list shows the order in which the
        // button used them.
        services.ProtocolWrittenRemotely = [&] {
            calls << "remote?";
            return c.remoteProtocol;
        };
        services.LocalMasterDone = [&] {
            // The protocol of the remote control was filed before anything else.
            if (c.remoteProtocol)
                calls << "close";
            calls << "master?";
            return c.masterDone;
        };
        services.SaveKindProtocol = [&](int kind) {
            calls << QStringLiteral("snapshot(%1)").arg(kind);
            return c.snapshot;
        };
        services.AskProtocolComment = [&]() -> std::optional<QString> {
            calls << "comment";
            // Notes whether Stop is pressed while the comment is asked, the pause the test expects
            // around the dialog.
            pausedDuringComment = form.Button_Stop->isChecked();
            return c.confirm ? std::optional<QString>(QStringLiteral("c")) : std::nullopt;
        };
        services.AddProtocolEntry = [&](int remote, const QString &comment) {
            calls << QStringLiteral("entry(%1,%2)").arg(remote).arg(comment);
        };
        WritableDeviceSettings().ConnectionType = int16_t(c.connectionType);
        PlaybackOn = c.playback;
        SignalKind = c.signalKind;
        // HasData of the remote snapshot takes the case's peer-results flag.
        RemoteProtocolSnapshot.HasData = c.peerResults ? 1 : 0;
        messages.clear();
        form.Button_ProtocolClick();
        EXPECT_EQ(calls.join(' '), QString::fromLatin1(c.calls));
        // A case ends without a message exactly when done is true.
        EXPECT_EQ(messages.empty(), c.done);
        if (calls.contains(QStringLiteral("comment"))) {
            EXPECT_TRUE(pausedDuringComment);
        }
        // Whatever the path, Stop is released afterwards.
        EXPECT_FALSE(form.Button_Stop->isChecked());
    }
    // The globals the cases set are put back for the tests that follow.
    PlaybackOn = false;
    RemoteProtocolSnapshot.HasData = 0;
}

// Batch work writes the protocol without the comment dialog.
TEST_F(DataCommandsTest, ProtocolInBatchModeAsksNothing) {
    TMainForm &form = Start();
    // A package-work object makes this a batch run. The list file it names is not written.
    PackageWork = new TPackageWork(dir.path(QStringLiteral("none.lst")));
    QStringList calls;
    DataCommandServices().SaveKindProtocol = [](int) { return true; };
    // If the comment service were called it would record comment. The expected calls hold only the
    // entry with remote 0, so the batch run saved the protocol without asking.
    DataCommandServices().AskProtocolComment = [&]() -> std::optional<QString> {
        calls << "comment";
        return std::nullopt;
    };
    DataCommandServices().AddProtocolEntry = [&](int remote, const QString &) { calls << QString::number(remote); };
    WritableDeviceSettings().ConnectionType = 3;
    form.Button_ProtocolClick();
    EXPECT_EQ(calls.join(' '), "0");
}

} // namespace
