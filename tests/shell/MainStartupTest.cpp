#include "MainFixture.h"

#include "chartlib/Chartlib.h"
#include "platform/Cp1251.h"
#include "platform/IniFile.h"
#include "platform/InstanceLock.h"
#include "protocols/ProtocolState.h"
#include "shell/StatusBar2.h"
#include "shell/WinMain.h"
#include "shell/WindowRegistries.h"
#include "state/DeviceSettings.h"
#include "state/DeviceSettingsWrite.h"
#include "storage/Configuration.h"
#include "support/FileSizeLimit.h"
#include "support/KilledWrite.h"
#include "support/PackedValue.h"
#include "support/Screenshot.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QTimer>
#include <QToolButton>

#include <cerrno>

TEST_F(MainWindowTest, CommandLineSwitchesInAnyOrderAndCase) {
    dir.write(QStringLiteral("plan.lst"), "CONFIG_NAME=x\r\n");
    struct Case {
        QStringList arguments;
        int connectionKind;
        const char *programName;
        bool technology;
        int spectrumStep;
        bool batch;
    };
    const Case cases[] = {
        {{}, 1, "R9_307", false, 8, false},
        {{"/DEMO"}, 0, "R9 ДЕМО-режим", false, 8, false},
        {{"/Technology", "/demo"}, 0, "R9 ДЕМО-режим", true, 8, false},
        {{"/spectr_full"}, 1, "R9_307", false, 0, false},
        {{"PLAN.LST", "/Demo"}, 0, "R9 ДЕМО-режим", false, 8, true},
        {{"plan.lst"}, 1, "R9_307", false, 8, true},
        {{"missing.lst"}, 1, "R9_307", false, 8, false},
        {{"/demox", "demo"}, 1, "R9_307", false, 8, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        SetUp();
        TMainForm &form = Start(c.arguments);
        EXPECT_EQ(ConnectionKind, c.connectionKind);
        EXPECT_EQ(ProgramName, QString::fromUtf8(c.programName));
        EXPECT_EQ(TechnologyMode, c.technology);
        EXPECT_EQ(form.Memo1->isHidden(), !c.technology);
        EXPECT_EQ(SpectrumTableMinStep, c.spectrumStep);
        EXPECT_EQ(PackageWork != nullptr, c.batch);
        // The caption is set before the command line is read.
        EXPECT_EQ(form.CaptionText, QStringLiteral("R9_307"));
        TearDown();
    }
}

TEST_F(MainWindowTest, StartUpCreatesTheFoldersAndIssuesTheFirstCommands) {
    QDir().mkpath(dir.path(QStringLiteral("Config")));
    dir.write(QStringLiteral("Config/keep.cfg"), "x");
    TMainForm &form = Start();
    for (const char *folder : {"Picture", "Data", "Report", "Masks", "Config"})
        EXPECT_TRUE(QDir(dir.path(QLatin1String(folder))).exists()) << folder;
    EXPECT_EQ(dir.read(QStringLiteral("Config/keep.cfg")), QByteArray("x"));
    EXPECT_EQ(form.ConfigDir, dir.path(QStringLiteral("Config/")));
    EXPECT_EQ(form.IniFileName, dir.path(QStringLiteral("R9.ini")));
    EXPECT_EQ(ProgramVersionText, QStringLiteral("V6.11"));
    // 0x804 and, once the default sample rate was applied, 0x101: nothing can be issued without a connection.
    EXPECT_EQ(ValueOf(DeviceSettings->Mode), 0x905);
    EXPECT_EQ(form.StatusBar2->PanelText(1), QStringLiteral("256 кГц"));
    EXPECT_FLOAT_EQ(DeviceSettings->SampleRate, 640.0f);
    EXPECT_TRUE(messages.empty());
}

// A folder the start cannot make (a file stands in its place) is told with its cause, each one; the others are
// made all the same.
TEST_F(MainWindowTest, AStartUpFolderThatCannotBeMadeIsTold) {
    for (const char *name : {"Picture", "Report"})
        dir.write(QLatin1String(name), "a user's file");
    Start();
    for (const char *name : {"Data", "Masks", "Config"})
        EXPECT_TRUE(QDir(dir.path(QLatin1String(name))).exists()) << name;
    QStringList told;
    for (const MessageRequest &message : messages)
        told << message.text;
    EXPECT_EQ(told, (QStringList{QStringLiteral("Не могу открыть файл ") + dir.path(QStringLiteral("Picture")) +
                                     QStringLiteral("\nЭто не папка"),
                                 QStringLiteral("Не могу открыть файл ") + dir.path(QStringLiteral("Report")) +
                                     QStringLiteral("\nЭто не папка")}));
}

// A write killed before its rename leaves its temporary copy beside the file: such copies go at the next
// start from every folder the program writes (the program folder, Config, Masks, Picture, Data, Report with the
// kept comment, the work folder and the folders protocols are filed away into, the folders last saved into, the
// result folder of a batch run), also where the file was being written for the first time. Copies a person made of a
// file stay, whatever their names.
TEST_F(MainWindowTest, OnlyLeftoversOfWritesKilledBeforeTheirRenameGoAtStart) {
    const char *folders[] = {"Config", "Masks",   "Report/Temp1", "Report/UnsavedProtocol", "Report/Remote", "Picture",
                             "Data",   "Results", "Scenarios"};
    for (const char *folder : folders)
        QDir().mkpath(dir.path(QLatin1String(folder)));
    const char *users[] = {"R9.ini.OldOne",         "Config/notes.cfg.savedA",    "Config/line3.cfg.MyCopy",
                           "Masks/m.msk.ToKeep",    "Results/report.html.OldOne", "Results/photo.jpg.myCopy",
                           "Scenarios/a.scn.Backup"};
    for (const char *name : {"Config/notes.cfg", "Config/line3.cfg", "Masks/m.msk", "Results/report.html",
                             "Results/photo.jpg", "Scenarios/a.scn", "R9_307.mng"})
        dir.write(QLatin1String(name), "the user's file");
    for (const char *name : users)
        dir.write(QLatin1String(name), "the user's copy");
    dir.write(QStringLiteral("R9.ini"), ToCp1251(QStringLiteral("[R9_307]\r\nDirСfgFile=") +
                                                 dir.path(QStringLiteral("Scenarios")) + QStringLiteral("\r\n")));
    QStringList leftovers;
    for (const char *name : {"R9.ini", "R9_307.mng", "Config/notes.cfg", "Config/first.cfg", "Masks/m.msk",
                             "Report/Temp1/cnt0_1.html", "Report/Temp1.comment", "Report/UnsavedProtocol/cnt0_1.html",
                             "Report/Remote/cnt0_1.html", "Picture/graph.jpg", "Data/R9_WriteData1",
                             "Results/cnt0_1.html", "Results/cnt0_1_1.jpg", "Scenarios/a.scn"}) {
        const QString leftover = LeaveKilledWrite(dir.path(QLatin1String(name)));
        EXPECT_FALSE(leftover.isEmpty()) << name;
        if (!leftover.isEmpty())
            leftovers << QFileInfo(QLatin1String(name)).path() + u'/' + leftover;
    }
    dir.write(QStringLiteral("plan.lst"), ToCp1251(QStringLiteral("CONFIG_NAME=x\r\nRESULT_PATH=") +
                                                   dir.path(QStringLiteral("Results")) + QStringLiteral("\r\n")));
    TMainForm &form = Start({QStringLiteral("plan.lst")});
    ASSERT_NE(PackageWork, nullptr);
    form.show(); // the schedule, which names the result folder, is read as the window first shows
    for (const QString &leftover : leftovers)
        EXPECT_FALSE(QFile::exists(dir.path(leftover))) << leftover.toStdString();
    for (const char *name : users)
        EXPECT_EQ(dir.read(QLatin1String(name)), "the user's copy") << name;
}

// A batch run records its result folder as the protocol folder before it writes anything there: a run killed
// during a protocol write leaves its copy in that folder, and the next start removes it whatever folder its
// own schedule names.
TEST_F(MainWindowTest, ALaterStartRemovesWhatAKilledBatchRunLeftInItsResultFolder) {
    for (const char *folder : {"Results", "Other"})
        QDir().mkpath(dir.path(QLatin1String(folder)));
    const auto startBatch = [&](const char *results) {
        dir.write(QStringLiteral("plan.lst"), ToCp1251(QStringLiteral("CONFIG_NAME=x\r\nRESULT_PATH=") +
                                                       dir.path(QLatin1String(results)) + QStringLiteral("\r\n")));
        TMainForm &form = Start({QStringLiteral("plan.lst")});
        form.show();
    };
    startBatch("Results");
    EXPECT_EQ(
        TIniFile(dir.path(QStringLiteral("R9.ini"))).ReadString(ProgramName, QStringLiteral("DirReport"), QString()),
        dir.path(QStringLiteral("Results/")));
    const QString leftover = LeaveKilledWrite(dir.path(QStringLiteral("Results/cnt0_1.html")));
    ASSERT_FALSE(leftover.isEmpty());
    TearDown();
    SetUp();
    startBatch("Other");
    EXPECT_FALSE(QFile::exists(dir.path(QStringLiteral("Results/")) + leftover));
}

// R9.ini that cannot be written at the close (here a file-size limit, as a full disk) is told once, in the
// program's words and with the file's name, and keeps its old text.
TEST_F(MainWindowTest, AnR9IniThatCannotBeWrittenAtTheCloseIsToldOnce) {
    TMainForm &form = Start();
    form.show();
    const QByteArray before = dir.read(QStringLiteral("R9.ini"));
    messages.clear();
    {
        const FileSizeLimit limit(16);
        form.close();
    }
    QStringList told;
    for (const MessageRequest &message : messages)
        if (message.text.contains(QStringLiteral("R9.ini")))
            told << message.text;
    EXPECT_EQ(told, QStringList{QStringLiteral("Не могу открыть файл ") + form.IniFileName + u'\n' +
                                QStringLiteral("Файл слишком большой")});
    EXPECT_EQ(dir.read(QStringLiteral("R9.ini")), before);
}

// A batch run files it away too, but tells nobody: neither a box nor a line of the batch log.
TEST_F(MainWindowTest, AProtocolLeftOpenIsFiledAwayWithANotice) {
    for (const bool batch : {false, true}) {
        SCOPED_TRACE(batch);
        SetUp();
        messages.clear();
        for (const char *page : {"_Start_1.html", "cnt0_1.html", "cnt1_1.html"}) {
            QDir().mkpath(dir.path(QStringLiteral("Report/Temp1")));
            dir.write(QStringLiteral("Report/Temp1/") + QLatin1String(page), "<html/>");
        }
        dir.write(QStringLiteral("plan.lst"), "CONFIG_NAME=x\r\n");
        Start(batch ? QStringList{QStringLiteral("plan.lst")} : QStringList{});
        EXPECT_EQ(PackageWork != nullptr, batch);
        EXPECT_TRUE(QFile::exists(dir.path(QStringLiteral("Report/UnsavedProtocol/_Start_1.html"))));
        EXPECT_FALSE(QFile::exists(dir.path(QStringLiteral("Report/Temp1/_Start_1.html"))));
        EXPECT_FALSE(FromCp1251(dir.read(QStringLiteral("R9_307.msg"))).contains(QStringLiteral("несохраненные")));
        if (batch) {
            EXPECT_TRUE(messages.empty());
        } else {
            ASSERT_EQ(messages.size(), 1u);
            EXPECT_TRUE(messages[0].text.startsWith(QStringLiteral("Все несохраненные протоколы из каталога \n")));
            EXPECT_EQ(messages[0].caption, QStringLiteral("Внимание!"));
        }
        TearDown();
    }
}

// A recording a kill cut off (its files and the mark of the recording under way in Data/) is kept by the start under
// a name of its own and told, in a box or, under batch control, in the log; nothing of it stays under the names the
// next recording makes afresh.
TEST_F(MainWindowTest, ARecordingCutOffIsKeptAndToldByTheStart) {
    for (const bool batch : {false, true}) {
        SCOPED_TRACE(batch);
        SetUp();
        messages.clear();
        QDir(dir.path(QStringLiteral("Data"))).removeRecursively();
        QDir().mkpath(dir.path(QStringLiteral("Data")));
        for (const char *extension : {".idx", ".adc", ".set"})
            dir.write(QStringLiteral("Data/R9_WriteData1") + QLatin1String(extension), extension);
        dir.write(QStringLiteral("Data/R9_WriteData1.run"), {});
        dir.write(QStringLiteral("plan.lst"), "CONFIG_NAME=x\r\n");
        Start(batch ? QStringList{QStringLiteral("plan.lst")} : QStringList{});
        const QStringList kept = QDir(dir.path(QStringLiteral("Data"))).entryList({QStringLiteral("R9_WriteData1_*")});
        ASSERT_EQ(kept.size(), 3) << kept.join(' ').toStdString();
        EXPECT_EQ(dir.read(QStringLiteral("Data/") + kept.filter(QStringLiteral(".adc")).value(0)), ".adc");
        for (const char *name : {"R9_WriteData1.idx", "R9_WriteData1.adc", "R9_WriteData1.set", "R9_WriteData1.run"})
            EXPECT_FALSE(QFile::exists(dir.path(QStringLiteral("Data/") + QLatin1String(name)))) << name;
        const QString told =
            dir.path(QStringLiteral("Data/")) + QFileInfo(kept[0]).completeBaseName() + QStringLiteral(".*");
        if (batch) {
            EXPECT_TRUE(FromCp1251(dir.read(QStringLiteral("R9_307.msg"))).contains(told));
        } else {
            ASSERT_EQ(messages.size(), 1u);
            EXPECT_TRUE(messages[0].text.endsWith(told)) << messages[0].text.toStdString();
        }
        TearDown();
    }
}

// A protocol left open that cannot be filed away (a file stands where Report/UnsavedProtocol belongs) stays
// open in the work folder, and the start-up says it was not filed rather than that it was moved; under
// batch control no box opens for it.
TEST_F(MainWindowTest, AProtocolLeftOpenThatCannotBeFiledAwayStaysWithoutTheNotice) {
    for (const bool batch : {false, true}) {
        SCOPED_TRACE(batch);
        SetUp();
        messages.clear();
        QDir().mkpath(dir.path(QStringLiteral("Report/Temp1")));
        for (const char *page : {"_Start_1.html", "cnt0_1.html", "cnt1_1.html"})
            dir.write(QStringLiteral("Report/Temp1/") + QLatin1String(page), "<html/>");
        dir.write(QStringLiteral("Report/UnsavedProtocol"), "not a folder");
        dir.write(QStringLiteral("plan.lst"), "CONFIG_NAME=x\r\n");
        Start(batch ? QStringList{QStringLiteral("plan.lst")} : QStringList{});
        EXPECT_EQ(ProtocolState, 1);
        for (const char *page : {"_Start_1.html", "cnt0_1.html", "cnt1_1.html"})
            EXPECT_EQ(dir.read(QStringLiteral("Report/Temp1/") + QLatin1String(page)), "<html/>") << page;
        if (batch) {
            EXPECT_TRUE(messages.empty());
        } else {
            ASSERT_EQ(messages.size(), 2u);
            EXPECT_TRUE(messages[0].text.startsWith(QStringLiteral("Не могу открыть файл ") +
                                                    dir.path(QStringLiteral("Report/UnsavedProtocol/"))));
            EXPECT_EQ(messages[1].text, QStringLiteral("Сохранение протокола в каталог ") +
                                            dir.path(QStringLiteral("Report/UnsavedProtocol/")) +
                                            QStringLiteral(" не произведено!"));
        }
        TearDown();
    }
}

// A protocol filed away earlier holds the same page names: the new pages are appended to the old ones
// (the old frameset stays, it shows them all), nothing goes to a folder of its own, and nothing is lost.
TEST_F(MainWindowTest, AProtocolFiledAwayTwiceIsAppended) {
    QDir().mkpath(dir.path(QStringLiteral("Report/UnsavedProtocol")));
    dir.write(QStringLiteral("Report/UnsavedProtocol/_Start_1.html"), "old");
    dir.write(QStringLiteral("Report/UnsavedProtocol/cnt0_1.html"), "old list\n");
    QDir().mkpath(dir.path(QStringLiteral("Report/Temp1")));
    for (const char *page : {"_Start_1.html", "cnt0_1.html", "cnt1_1.html"})
        dir.write(QStringLiteral("Report/Temp1/") + QLatin1String(page), "new\n");
    Start();
    EXPECT_EQ(dir.read(QStringLiteral("Report/UnsavedProtocol/_Start_1.html")), QByteArray("old"));
    EXPECT_EQ(dir.read(QStringLiteral("Report/UnsavedProtocol/cnt0_1.html")), QByteArray("old list\nnew\n"));
    EXPECT_TRUE(
        dir.read(QStringLiteral("Report/UnsavedProtocol/cnt1_1.html")).endsWith("</HEAD>\n<BODY>\nnew\n</table>\n"));
    EXPECT_TRUE(QDir(dir.path(QStringLiteral("Report/Temp1"))).entryList(QDir::Files).isEmpty());
    EXPECT_TRUE(QDir(dir.path(QStringLiteral("Report/UnsavedProtocol")))
                    .entryList(QDir::Dirs | QDir::NoDotAndDotDot)
                    .isEmpty());
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_TRUE(messages[0].text.endsWith(QStringLiteral("перемещены в каталог \n") +
                                          dir.path(QStringLiteral("Report/UnsavedProtocol/"))));
}

TEST(DefaultConfig, FallbackOrder) {
    TempProgramDir dir;
    const QString config = dir.path(QStringLiteral("Config/"));
    QDir().mkpath(config);
    struct Case {
        std::vector<const char *> present;
        int instance;
        const char *expected;
    };
    const Case cases[] = {
        {{}, 1, ""},
        {{"default2.cfg"}, 1, "default2.cfg"},
        {{"default.cfg", "default2.cfg"}, 3, "default2.cfg"},
        {{"default1.cfg", "default3.cfg"}, 3, "default3.cfg"},
        {{"default1.cfg", "default2.cfg"}, 2, "default2.cfg"},
        {{"default.cfg"}, 2, "default.cfg"},
        {{"Default1.CFG.bak"}, 1, ""},
    };
    for (const Case &c : cases) {
        for (const QString &name : QDir(config).entryList(QDir::Files))
            QFile::remove(config + name);
        for (const char *name : c.present)
            dir.write(QStringLiteral("Config/") + QLatin1String(name), "x");
        const QString expected = *c.expected ? config + QLatin1String(c.expected) : QString();
        EXPECT_EQ(FindDefaultConfig(config, c.instance), expected) << c.instance << " " << c.expected;
    }
}

TEST_F(MainWindowTest, AnExistingDefaultConfigurationIsTriedWithoutAnError) {
    QDir().mkpath(dir.path(QStringLiteral("Config")));
    dir.write(QStringLiteral("Config/default2.cfg"),
              ToCp1251(QStringLiteral("[Общие R9]\r\nМаксимальная частота,кГц=256\r\nТип подключения=3\r\n")));
    TMainForm &form = Start();
    form.FormStorage1RestorePlacement();
    EXPECT_TRUE(messages.empty()) << (messages.empty() ? std::string() : messages[0].text.toStdString());
}

// A master that ran when the measurement stopped is not restored as running by the next start: the
// default configuration holds it stopped, while the session that saved it keeps its run.
TEST_F(MainWindowTest, AMasterIsNeverRestoredAsRunningAfterARestart) {
    TMainForm &form = Start();
    WritableDeviceSettings().ConnectionType = 3;
    WritableDeviceSettings().MasterF.State = 2;
    WritableDeviceSettings().MasterL.State = 0;
    form.SaveDefaultConfig();
    EXPECT_EQ(ValueOf(DeviceSettings->MasterF.State), 2) << "the running session keeps its master";
    window.reset();
    TMainForm &next = Start();
    next.FormStorage1RestorePlacement();
    EXPECT_EQ(ValueOf(DeviceSettings->MasterF.State), 0);
    EXPECT_EQ(ValueOf(DeviceSettings->MasterL.State), 0);
    EXPECT_TRUE(messages.empty()) << (messages.empty() ? std::string() : messages[0].text.toStdString());
}

// A default configuration that cannot be written (here under a file-size limit, as on a full disk) is told
// with its cause on a line of its own, and the caption keeps naming the configuration that is loaded: the
// file that was never written is none. Once written, the caption names it.
TEST_F(MainWindowTest, AFailedSaveOfTheDefaultConfigurationKeepsTheCaption) {
    TMainForm &form = Start();
    const QString loaded = form.ConfigDir + QStringLiteral("мой.cfg");
    ASSERT_TRUE(SaveConfiguration(loaded, false));
    ASSERT_TRUE(LoadConfiguration(loaded));
    for (const MessageRequest &message : messages)
        EXPECT_FALSE(message.text.contains(QStringLiteral("поврежден"))) << "a whole file, windows' sections and all";
    const QString caption = form.CaptionText;
    ASSERT_TRUE(caption.endsWith(QStringLiteral("мой.cfg")));
    const QString defaultConfig = form.ConfigDir + QStringLiteral("default1.cfg");
    messages.clear();
    {
        const FileSizeLimit limit(2048);
        form.SaveDefaultConfig();
    }
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text,
              QStringLiteral("Не могу открыть файл ") + defaultConfig + u'\n' + QStringLiteral("Файл слишком большой"));
    EXPECT_EQ(form.CaptionText, caption);
    EXPECT_FALSE(QFileInfo::exists(defaultConfig));

    form.SaveDefaultConfig();
    EXPECT_TRUE(form.CaptionText.endsWith(QStringLiteral("default1.cfg")));
}

// A default configuration cut in half loads at start as far as it goes, and a box says so, naming the file,
// before anything could be saved over it.
TEST_F(MainWindowTest, ADefaultConfigurationCutInHalfIsToldAtStart) {
    TMainForm &form = Start();
    const QString defaultConfig = form.ConfigDir + QStringLiteral("default1.cfg");
    ASSERT_TRUE(SaveConfiguration(defaultConfig, false));
    const QByteArray whole = dir.read(QStringLiteral("Config/default1.cfg"));
    dir.write(QStringLiteral("Config/default1.cfg"), whole.left(whole.size() / 2));
    window.reset();
    TMainForm &next = Start();
    SetMessageBoxHandler({});
    QString boxText;
    // The load pumps events before its box opens: the box is looked for until it is there.
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box)
            return;
        poll.stop();
        boxText = box->text();
        SaveScreenshot(*box, QStringLiteral("damaged_default_configuration"));
        // Any later message is recorded again rather than left waiting for a click.
        SetMessageBoxHandler([this](const MessageRequest &request) {
            messages.push_back(request);
            return answer;
        });
        box->button(QMessageBox::Ok)->click();
    });
    poll.start();
    next.FormStorage1RestorePlacement();
    poll.stop();
    EXPECT_EQ(boxText, QStringLiteral("Файл конфигурации поврежден:\n") + defaultConfig +
                           QStringLiteral("\nФайл обрывается: недостающие значения взяты по умолчанию.\n"
                                          "Конфигурация загружена; проверьте настройки, прежде чем сохранять ее."));
    EXPECT_EQ(dir.read(QStringLiteral("Config/default1.cfg")), whole.left(whole.size() / 2));
}

TEST_F(MainWindowTest, AnsweringNoToTheCloseQuestionLeavesR9IniUntouched) {
    TMainForm &form = Start();
    form.show();
    const QByteArray before = "[R9_307]\r\nClientTop=5\r\n[R-9]\r\nFormVersion=0\r\n";
    dir.write(QStringLiteral("R9.ini"), before);
    answer = IdNo;
    EXPECT_FALSE(form.close());
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages.back().text, QStringLiteral("Вы хотите завершить работу?"));
    EXPECT_EQ(dir.read(QStringLiteral("R9.ini")), before);
    EXPECT_TRUE(form.isVisible());

    answer = IdYes;
    EXPECT_TRUE(form.close());
    EXPECT_NE(dir.read(QStringLiteral("R9.ini")), before);
}

TEST_F(MainWindowTest, AFourthCopyIsToldAndGetsNoNumber) {
    TInstanceLock copies[3];
    for (TInstanceLock &copy : copies)
        ASSERT_EQ(copy.Acquire(3), TInstanceLock::Taken);
    TInstanceLock fourth;
    EXPECT_EQ(TakeInstanceNumber(fourth), 0);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, QStringLiteral("Больше 3-х копий задачи запускать нельзя!"));
    copies[1].Release();
    EXPECT_EQ(TakeInstanceNumber(fourth), 2);
    EXPECT_EQ(InstanceNumber, 2);
}

// A file that cannot be opened is one line of the batch log, marked as a file message ("R9_307.mng: "),
// and the batch run goes on: no result code, no close of the program.
TEST_F(MainWindowTest, ABatchRunGoesOnPastAFileThatCannotBeOpened) {
    dir.write(QStringLiteral("plan.lst"), "CONFIG_NAME=x\r\n");
    TMainForm &form = Start({QStringLiteral("plan.lst")});
    ASSERT_NE(PackageWork, nullptr);
    bool closeAsked = false;
    PackageWork->OnCloseRequest = [&closeAsked] { closeAsked = true; };
    QFile::remove(dir.path(QStringLiteral("R9_307.msg")));
    std::unique_ptr<QFile> stream;
    EXPECT_FALSE(
        OpenFileStream(stream, dir.path(QStringLiteral("missing.cfg")), FileOpenMode::OpenRead, SeekOrigin::Begin));
    EXPECT_EQ(PackageWork->ResultCode, 0);
    EXPECT_FALSE(closeAsked);
    EXPECT_TRUE(messages.empty());
    const QString log = FromCp1251(dir.read(QStringLiteral("R9_307.msg")));
    EXPECT_TRUE(log.startsWith(QStringLiteral("R9_307.mng: "))) << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("Не могу открыть файл ") + dir.path(QStringLiteral("missing.cfg"))));
    EXPECT_TRUE(form.isEnabled());
}

// The service button is there only in service mode, also once the window and its tool bars are shown.
TEST_F(MainWindowTest, TheServiceButtonShowsOnlyWithTechnology) {
    for (const bool technology : {false, true}) {
        SCOPED_TRACE(technology);
        SetUp();
        TMainForm &form = Start(technology ? QStringList{QStringLiteral("/technology")} : QStringList{});
        form.show();
        QCoreApplication::processEvents();
        EXPECT_EQ(form.TlB_Tech->isVisible(), technology);
        TearDown();
    }
}
