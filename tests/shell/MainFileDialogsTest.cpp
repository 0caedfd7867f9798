#include "MainFixture.h"
#include "support/DiskNames.h"
#include "support/FileDialogUser.h"
#include "support/Screenshot.h"

#include "protocols/Form_scn.h"
#include "protocols/ScenarClass.h"
#include "protocols/ScenarioState.h"
#include "shell/ScenarioWindow.h"
#include "shell/WindowRegistries.h"
#include "state/FileNameList.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QLineEdit>

namespace {

// The main window's and the scenario window's commands through Qt's real file dialog, a user typing the
// names: a name typed without an extension takes the dialog's default extension, and the type column
// names the program's own files by the program's names.
class MainFileDialogsTest : public MainWindowTest {
protected:
    void SetUp() override {
        installed = WindowFactories;
        MainWindowTest::SetUp();
        Start().show();
        QDir().mkpath(dir.path(QStringLiteral("Config")));
        QDir().mkpath(dir.path(QStringLiteral("Data")));
        window->DirCfgFile = dir.path(QStringLiteral("Config/"));
        window->DirDataFile = dir.path(QStringLiteral("Data/"));
    }
    void TearDown() override {
        if (TForm_Scenario *scenario = ScenarioWindow())
            scenario->Modified = false;
        ScenarioRunning = 0;
        MainWindowTest::TearDown();
        WindowFactories = installed;
    }

    // Runs the command while the user types the names into its file dialogs; how many of them offered
    // their Open or Save button for the name.
    int Typing(const QStringList &typed, const std::function<void()> &command,
               std::function<void(QFileDialog &)> look = {}) {
        const FileDialogUser user(typed, std::move(look));
        command();
        return user.offered;
    }

    QString Config(const QString &name) const { return dir.path(QStringLiteral("Config/") + name); }

    TWindowFactories installed;
};

TEST_F(MainFileDialogsTest, ANameTypedWithoutExtensionTakesTheDialogsDefaultExtension) {
    // Configurations: saved and loaded as "sin40".
    EXPECT_EQ(1, Typing({QStringLiteral("sin40")}, [&] { window->N_SaveConfigClick(); }));
    ASSERT_TRUE(QFileInfo::exists(Config(QStringLiteral("sin40.cfg"))));
    window->ConfigFileName.clear();
    EXPECT_EQ(1, Typing({QStringLiteral("sin40")}, [&] { window->N_LoadConfigClick(); }));
    EXPECT_EQ(window->ConfigFileName, Config(QStringLiteral("sin40.cfg")));

    // Playback: "rec" is rec.idx, whose other files are missing.
    dir.write(QStringLiteral("Data/rec.idx"), "x");
    messages.clear();
    EXPECT_EQ(1, Typing({QStringLiteral("rec")}, [&] { window->Button_PlayDataClick(nullptr); }));
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text,
              QStringLiteral("Файл '") + dir.path(QStringLiteral("Data/rec.adc")) + QStringLiteral("' не найден!"));

    // The scenario window: a configuration added, the scenario saved, emptied and opened again.
    window->N_ScenarClick();
    TForm_Scenario *scenario = ScenarioWindow();
    ASSERT_NE(scenario, nullptr);
    EXPECT_EQ(1, Typing({QStringLiteral("sin40")}, [&] { scenario->Tlb_AddCfgClick(); }));
    ASSERT_EQ(CurrentScenario->RowCount(), 1);
    EXPECT_EQ(1, Typing({QStringLiteral("plan")}, [&] { scenario->Tlb_SaveAsClick(); }));
    ASSERT_TRUE(QFileInfo::exists(Config(QStringLiteral("plan.scn"))));
    scenario->Tlb_NewClick();
    ASSERT_EQ(CurrentScenario->RowCount(), 0);
    QMap<QString, QString> types;
    EXPECT_EQ(1, Typing(
                     {QStringLiteral("plan")}, [&] { scenario->Tlb_OpenClick(); },
                     [&](QFileDialog &dialog) {
                         types = FileListColumn(dialog, 2, 1);
                         SaveScreenshot(dialog, QStringLiteral("scenario_open_dialog"));
                     }));
    EXPECT_EQ(CurrentScenario->Name, Config(QStringLiteral("plan.scn")));
    EXPECT_EQ(CurrentScenario->RowCount(), 1);
    EXPECT_EQ(types, (QMap<QString, QString>{{QStringLiteral("plan.scn"), QStringLiteral("Сценарий")}}));

    // A results file is opened as "run".
    ASSERT_TRUE(QFile::copy(Config(QStringLiteral("plan.scn")), Config(QStringLiteral("run.dat"))));
    scenario->Tlb_NewClick();
    EXPECT_EQ(1, Typing({QStringLiteral("run")}, [&] { scenario->Tlb_ImageOpenClick(); }));
    EXPECT_EQ(CurrentScenario->RowCount(), 1);

    // A row's configuration gone missing is replaced by one typed as "other" (with its folder: the name
    // the scenario stores has none).
    scenario->Tlb_NewClick();
    ASSERT_TRUE(QFile::rename(Config(QStringLiteral("sin40.cfg")), Config(QStringLiteral("other.cfg"))));
    messages.clear();
    answer = IdOk;
    EXPECT_EQ(2, Typing({QStringLiteral("plan"), Config(QStringLiteral("other"))}, [&] { scenario->Tlb_OpenClick(); }));
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_TRUE(messages[0].text.contains(QStringLiteral("не найден!"))) << messages[0].text.toStdString();
    ASSERT_EQ(CurrentScenario->RowCount(), 1);
    EXPECT_EQ(scenario->Cell(ColConfig, 1), QStringLiteral("other"));
}

// On Linux a quote is a character of a name, and a name that is an extension alone is the hidden file of that
// name. In the configuration's dialogs and the scenario window's (its scenario and its results), each name is
// saved as typed, though files named by parts of it are there, and opened again by the same text.
TEST_F(MainFileDialogsTest, AQuoteAndAnExtensionAloneNameTheFileAsTypedInEveryCommandsDialog) {
    for (const char *decoy : {"1.cfg", "А.scn", "А.dat", "1.scn"})
        dir.write(QStringLiteral("Config/") + QString::fromUtf8(decoy), "decoy");
    const auto typing = [&](const QString &typed, const std::function<void()> &command) {
        const FileDialogUser user({typed}, {}, {}, DialogEnd::Enter);
        command();
        return user.offered;
    };
    for (const auto &[typed, file] : {std::pair{QStringLiteral("Линия \"1\""), QStringLiteral("Линия \"1\".cfg")},
                                      std::pair{QStringLiteral(".cfg"), QStringLiteral(".cfg")},
                                      std::pair{QStringLiteral(".CFG"), QStringLiteral(".cfg")}}) {
        QFile::remove(Config(file));
        EXPECT_EQ(1, typing(typed, [&] { window->N_SaveConfigClick(); })) << typed.toStdString();
        EXPECT_TRUE(QFileInfo::exists(Config(file))) << typed.toStdString();
        window->ConfigFileName.clear();
        EXPECT_EQ(1, typing(typed, [&] { window->N_LoadConfigClick(); })) << typed.toStdString();
        EXPECT_EQ(window->ConfigFileName, Config(file)) << typed.toStdString();
    }
    EXPECT_FALSE(QFileInfo::exists(Config(QStringLiteral(".cfg.cfg"))));

    window->N_ScenarClick();
    TForm_Scenario *scenario = ScenarioWindow();
    ASSERT_NE(scenario, nullptr);
    EXPECT_EQ(1, typing(QStringLiteral("Линия \"1\""), [&] { scenario->Tlb_AddCfgClick(); }));
    ASSERT_EQ(CurrentScenario->RowCount(), 1);
    EXPECT_TRUE(scenario->Cell(ColConfig, 1).contains(QStringLiteral("Линия \"1\"")))
        << scenario->Cell(ColConfig, 1).toStdString();
    for (const auto &[typed, name] : {std::pair{QStringLiteral("План \"А\""), QStringLiteral("План \"А\"")},
                                      std::pair{QStringLiteral(".SCN"), QString()}}) {
        const QString file = Config(name + QStringLiteral(".scn"));
        EXPECT_EQ(1, typing(typed, [&] { scenario->Tlb_SaveAsClick(); })) << typed.toStdString();
        EXPECT_TRUE(QFileInfo::exists(file)) << typed.toStdString();
        scenario->Modified = false;
        scenario->Tlb_NewClick();
        EXPECT_EQ(1, typing(typed, [&] { scenario->Tlb_OpenClick(); })) << typed.toStdString();
        EXPECT_EQ(CurrentScenario->Name, file) << typed.toStdString();
        EXPECT_EQ(CurrentScenario->RowCount(), 1) << typed.toStdString();

        const QString results = Config(name + QStringLiteral(".dat"));
        EXPECT_EQ(1, typing(name.isEmpty() ? QStringLiteral(".dat") : typed, [&] { scenario->Tlb_ImageSaveClick(); }))
            << typed.toStdString();
        EXPECT_TRUE(QFileInfo::exists(results)) << results.toStdString();
        scenario->Modified = false;
        scenario->Tlb_NewClick();
        EXPECT_EQ(1, typing(name.isEmpty() ? QStringLiteral(".dat") : typed, [&] { scenario->Tlb_ImageOpenClick(); }))
            << typed.toStdString();
        EXPECT_EQ(CurrentScenario->RowCount(), 1) << typed.toStdString();
    }
    EXPECT_FALSE(QFileInfo::exists(Config(QStringLiteral(".scn.scn"))));
    EXPECT_FALSE(QFileInfo::exists(Config(QStringLiteral(".dat.dat"))));
    for (const char *decoy : {"1.cfg", "А.scn", "А.dat", "1.scn"})
        EXPECT_EQ(dir.read(QStringLiteral("Config/") + QString::fromUtf8(decoy)), "decoy") << decoy;
}

// A name that begins with ':' names a file of its folder like any other. Qt's dialog reads a name it proposes so
// for a path of Qt's resources and opens in their root ("Компьютер"), where the next save returns ":/<name>" and
// fails: each command's next dialog after such a name starts in its folder with the name proposed, the next name
// is saved into that folder, and the name opens again.
TEST_F(MainFileDialogsTest, ANameBeginningWithAColonKeepsEveryNextDialogInItsFolder) {
    struct Start {
        QString folder, proposed;
        bool operator==(const Start &) const = default;
    };
    std::vector<Start> seen;
    const auto look = [&seen](QFileDialog &dialog) {
        seen.push_back(
            {dialog.directory().absolutePath(), dialog.findChild<QLineEdit *>(QStringLiteral("fileNameEdit"))->text()});
    };
    const auto started = [&seen](const char *what) {
        EXPECT_EQ(seen.size(), 1u) << what;
        return seen.empty() ? Start{} : seen.back();
    };
    const QString configs = QFileInfo(Config(QStringLiteral("x"))).absolutePath();

    EXPECT_EQ(1, Typing({QStringLiteral(":res")}, [&] { window->N_SaveConfigClick(); }));
    ASSERT_TRUE(QFileInfo::exists(Config(QStringLiteral(":res.cfg"))));
    seen.clear();
    EXPECT_EQ(1, Typing(
                     {QStringLiteral(":res")}, [&] { window->N_LoadConfigClick(); }, look));
    EXPECT_EQ(started("load"), (Start{configs, QStringLiteral(":res.cfg")}));
    EXPECT_EQ(window->ConfigFileName, Config(QStringLiteral(":res.cfg")));
    seen.clear();
    EXPECT_EQ(1, Typing(
                     {QStringLiteral("second")}, [&] { window->N_SaveConfigClick(); }, look));
    EXPECT_EQ(started("save"), (Start{configs, QStringLiteral(":res.cfg")}));
    EXPECT_TRUE(QFileInfo::exists(Config(QStringLiteral("second.cfg"))));

    window->N_ScenarClick();
    TForm_Scenario *scenario = ScenarioWindow();
    ASSERT_NE(scenario, nullptr);
    seen.clear();
    EXPECT_EQ(1, Typing(
                     {QStringLiteral(":res")}, [&] { scenario->Tlb_AddCfgClick(); }, look));
    EXPECT_EQ(started("a row's configuration"), (Start{configs, QString()}));
    ASSERT_EQ(CurrentScenario->RowCount(), 1);
    EXPECT_EQ(1, Typing({QStringLiteral(":plan")}, [&] { scenario->Tlb_SaveAsClick(); }));
    ASSERT_TRUE(QFileInfo::exists(Config(QStringLiteral(":plan.scn"))));
    seen.clear();
    EXPECT_EQ(1, Typing(
                     {QStringLiteral(":run")}, [&] { scenario->Tlb_ImageSaveClick(); }, look));
    EXPECT_EQ(started("the results' save"), (Start{configs, QStringLiteral(":plan")}));
    ASSERT_TRUE(QFileInfo::exists(Config(QStringLiteral(":run.dat"))));
    seen.clear();
    EXPECT_EQ(1, Typing(
                     {QStringLiteral("plan2")}, [&] { scenario->Tlb_SaveAsClick(); }, look));
    EXPECT_EQ(started("the scenario's save"), (Start{configs, QStringLiteral("noname")}));
    EXPECT_TRUE(QFileInfo::exists(Config(QStringLiteral("plan2.scn"))));
    scenario->Modified = false;
    scenario->Tlb_NewClick();
    seen.clear();
    EXPECT_EQ(1, Typing(
                     {QStringLiteral(":plan")}, [&] { scenario->Tlb_OpenClick(); }, look));
    EXPECT_EQ(started("the scenario's open"), (Start{configs, QString()}));
    EXPECT_EQ(CurrentScenario->Name, Config(QStringLiteral(":plan.scn")));
    EXPECT_EQ(CurrentScenario->RowCount(), 1);
    EXPECT_EQ(FileNameList.value(CurrentScenario->Rows[0].ConfigIndex), Config(QStringLiteral(":res.cfg")));
    scenario->Tlb_NewClick();
    EXPECT_EQ(1, Typing({QStringLiteral(":run")}, [&] { scenario->Tlb_ImageOpenClick(); }));
    EXPECT_EQ(CurrentScenario->RowCount(), 1);
    for (const MessageRequest &message : messages)
        ADD_FAILURE() << "told: " << message.text.toStdString();
}

// A name whose first character a reader of paths may take for something else ('~' the home folder, '-' an
// option, '.' a hidden file, a space trimmed away), with capitals or 240 characters long, is a name of the folder
// like any other in the configuration's, the scenario's and the results' dialogs: saved there as typed, proposed
// there by the next dialog, and opened again by the same text.
TEST_F(MainFileDialogsTest, ANameOfAnyFirstCharacterKeepsEveryNextDialogInItsFolder) {
    const QString configs = QFileInfo(Config(QStringLiteral("x"))).absolutePath();
    FileDialogStart start;
    const auto look = start.Look();
    window->N_ScenarClick();
    TForm_Scenario *scenario = ScenarioWindow();
    ASSERT_NE(scenario, nullptr);
    for (const QString &name : StartNames()) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_EQ(1, Typing({name}, [&] { window->N_SaveConfigClick(); }));
        ASSERT_TRUE(QFileInfo::exists(Config(name + QStringLiteral(".cfg"))));
        EXPECT_EQ(1, Typing({name}, [&] { window->N_LoadConfigClick(); }, look));
        EXPECT_EQ(start.folder, configs);
        EXPECT_EQ(start.proposed, name + QStringLiteral(".cfg"));
        EXPECT_EQ(window->ConfigFileName, Config(name + QStringLiteral(".cfg")));

        scenario->Modified = false;
        scenario->Tlb_NewClick();
        EXPECT_EQ(1, Typing({name}, [&] { scenario->Tlb_AddCfgClick(); }));
        ASSERT_EQ(CurrentScenario->RowCount(), 1);
        EXPECT_EQ(1, Typing({name}, [&] { scenario->Tlb_SaveAsClick(); }));
        ASSERT_TRUE(QFileInfo::exists(Config(name + QStringLiteral(".scn"))));
        EXPECT_EQ(1, Typing({name}, [&] { scenario->Tlb_ImageSaveClick(); }, look));
        EXPECT_EQ(start.folder, configs);
        EXPECT_EQ(start.proposed, name);
        ASSERT_TRUE(QFileInfo::exists(Config(name + QStringLiteral(".dat"))));
        scenario->Modified = false;
        scenario->Tlb_NewClick();
        EXPECT_EQ(1, Typing({name}, [&] { scenario->Tlb_OpenClick(); }, look));
        EXPECT_EQ(start.folder, configs);
        EXPECT_EQ(CurrentScenario->Name, Config(name + QStringLiteral(".scn")));
        ASSERT_EQ(CurrentScenario->RowCount(), 1);
        EXPECT_EQ(FileNameList.value(CurrentScenario->Rows[0].ConfigIndex), Config(name + QStringLiteral(".cfg")));
        scenario->Modified = false;
        scenario->Tlb_NewClick();
        EXPECT_EQ(1, Typing({name}, [&] { scenario->Tlb_ImageOpenClick(); }, look));
        EXPECT_EQ(start.folder, configs);
        EXPECT_EQ(CurrentScenario->RowCount(), 1);
    }
    for (const MessageRequest &message : messages)
        ADD_FAILURE() << "told: " << message.text.toStdString();
}

} // namespace
