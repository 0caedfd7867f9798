#include "DemoFixture.h"
#include "support/FileDialogUser.h"
#include "support/Screenshot.h"
#include "support/WaitUntil.h"

#include "engine/catalogue/ParamCatalogue.h"
#include "engine/catalogue/ParameterTable.h"
#include "protocols/Form_cmt.h"
#include "protocols/Form_scn.h"
#include "protocols/ProtocolState.h"
#include "shell/DataCommandServices.h"
#include "shell/ScenarioWindow.h"
#include "shell/WindowRegistries.h"
#include "state/DeviceSettingsWrite.h"
#include "state/MainGlobals.h"
#include "storage/recording/SaveRecordingAs.h"
#include "views/Fgraph.h"
#include "views/Form_parambase.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>

#include <array>
#include <functional>
#include <string>
#include <vector>

namespace {

// The program's save dialogs as Qt shows them, in demonstration mode with the program's own graph windows
// and result tables, a user typing the names.
class SaveDialogsDemoTest : public DemoWindowTest {
protected:
    void SetUp() override {
        DemoWindowTest::SetUp();
        WindowFactories.Graph = installed.Graph;
        WindowFactories.BasePar = installed.BasePar;
        BuildParamCatalogue();
    }
    void TearDown() override {
        DemoWindowTest::TearDown();
        WritableDeviceSettings() = DefaultDeviceSettings();
        BuildParamCatalogue();
    }

    // A SIN row drawn in a graph window that can be judged against a mask file: the graph whose picture,
    // table and mask are saved.
    static const ParamDescriptor *MaskedGraphRow() {
        const ParameterTable sin = ParameterTableOf(1);
        for (int32_t row = 0; row < sin.RowCount; ++row)
            if (sin.Rows[row].GraphKind >= 0 && sin.Rows[row].MaskSlot >= 0 && sin.Rows[row].Settings->Analyse &&
                sin.Rows[row].FileMask)
                return &sin.Rows[row];
        return nullptr;
    }
    // The extension of the row's mask files, "9sf" of "*.9sf".
    static QString MaskExtension(const ParamDescriptor &row) {
        return QString::fromUtf8(row.FileMask).section(u'\n', 0, 0).section(u';', 0, 0).mid(2);
    }

    // The graph window of the row, measuring SIN.
    TForm_Graphic *MeasureSin(TMainForm &form, const ParamDescriptor &row) {
        form.Button_Start->click();
        form.CurrentIndex = row.GraphKind;
        auto *graph = qobject_cast<TForm_Graphic *>(form.ShowGraphWindow());
        CountBlocks();
        RunBlocks(6);
        return graph;
    }

    // A save command of the program: its dialog, the type chosen there, the folder it starts in.
    struct SaveCommand {
        const char *dialog;
        QString type, folder;
        std::function<void()> save;
    };
    // Every save dialog of the program, each type of the graph's picture once; the recording's is offered at
    // Stop, after which the measurement starts again, the graph drawn, for the next dialogs.
    std::vector<SaveCommand> SaveCommands(TMainForm &form, TForm_Graphic &graph, TForm_BasePar &results,
                                          TForm_Scenario &scenario, const QString &mask) {
        return {
            {"the graph's picture", QStringLiteral("*.jpg"), QStringLiteral("Picture/"),
             [&] { graph.findChild<QAction *>(QStringLiteral("N_ChartSave"))->trigger(); }},
            {"the graph's picture", QStringLiteral("*.wmf"), QStringLiteral("Picture/"),
             [&] { graph.findChild<QAction *>(QStringLiteral("N_ChartSave"))->trigger(); }},
            {"the graph's table", QStringLiteral("*.html"), QStringLiteral("Report/Protocol/"),
             [&] { graph.N_TableSaveClick(); }},
            {"the graph saved as a mask", QStringLiteral("*.") + mask, QStringLiteral("Masks/"),
             [&] { graph.N_SaveToMaskClick(); }},
            {"the result table", QStringLiteral("*.txt"), QStringLiteral("Report/Protocol/"),
             [&] { results.N_TableSaveClick(); }},
            {"the configuration", QStringLiteral("*.cfg"), QStringLiteral("Config/"),
             [&] { form.N_SaveConfigClick(); }},
            {"the scenario", QStringLiteral("*.scn"), QStringLiteral("Config/"), [&] { scenario.Tlb_SaveAsClick(); }},
            {"the scenario's results", QStringLiteral("*.dat"), QStringLiteral("Config/"),
             [&] { scenario.Tlb_ImageSaveClick(); }},
            {"the recording", QStringLiteral("*.idx"), QStringLiteral("Data/"),
             [&] {
                 form.Button_SaveData->click();
                 ASSERT_TRUE(RecordingOn);
                 RunBlocks(3);
                 EXPECT_TRUE(form.StopMeasurement(QString(), false));
                 form.Button_Start->click();
                 CountBlocks();
                 RunBlocks(6);
             }},
        };
    }

    // Every save command of the program, on SIN measured in the graph window of a row judged against a mask,
    // with its result table and the scenario window open; none where one of them did not open.
    std::vector<SaveCommand> EverySaveCommand(TMainForm &form) {
        QDir().mkpath(dir.path(QStringLiteral("Report/Protocol")));
        const ParamDescriptor *row = MaskedGraphRow();
        TForm_Graphic *graph = row ? MeasureSin(form, *row) : nullptr;
        TForm_BasePar *results = graph ? ResultTable(form) : nullptr;
        if (results)
            form.N_ScenarClick();
        TForm_Scenario *scenario = results ? ScenarioWindow() : nullptr;
        if (!scenario || MaskExtension(*row).isEmpty())
            return {};
        return SaveCommands(form, *graph, *results, *scenario, MaskExtension(*row));
    }

    TForm_BasePar *ResultTable(TMainForm &form) {
        form.Button_Result->click();
        return qobject_cast<TForm_BasePar *>(BaseParWindows[0].data());
    }
};

// A name typed with a dot of its own, "line 12.5" or "graph.png", has an extension that no type of the
// dialog has: every save dialog writes the chosen type under the name with that type's extension added; a
// name ended with a dot, "trail.", under the name before the dot with the extension once. The file is the
// same however the user ends the dialog: Enter in the name field (which keeps the keyboard), the Save
// button, or a double-click on that file in the dialog's list once it is there (answered Yes when asked
// whether to overwrite it).
TEST_F(SaveDialogsDemoTest, ANameIsSavedAsTheChosenTypeInEveryDialogHoweverTheDialogIsEnded) {
    TMainForm &form = StartSinDemo();
    const std::vector<SaveCommand> dialogs = EverySaveCommand(form);
    ASSERT_FALSE(dialogs.empty());
    const auto entries = [this](const QString &folder) {
        return QDir(dir.path(folder)).entryList(QDir::Files | QDir::Hidden | QDir::System);
    };
    const struct {
        DialogEnd end;
        const char *how;
    } ends[] = {
        {DialogEnd::Enter, "Enter"}, {DialogEnd::Button, "the button"}, {DialogEnd::DoubleClick, "a double-click"}};
    for (const auto &[typed, name] : {std::pair{QStringLiteral("line 12.5"), QStringLiteral("line 12.5")},
                                      std::pair{QStringLiteral("graph.png"), QStringLiteral("graph.png")},
                                      std::pair{QStringLiteral("trail."), QStringLiteral("trail")}})
        for (const auto &d : dialogs)
            for (const auto &e : ends) {
                const std::string what = std::string(d.dialog) + ", " + d.type.toStdString() + ", " +
                                         typed.toStdString() + ", ended with " + e.how;
                const QString file = name + d.type.mid(1);
                const QString path = dir.path(d.folder + file);
                // The recording is eight files under the index file's name.
                QStringList expected{file};
                if (d.type == QStringLiteral("*.idx")) {
                    expected.clear();
                    for (const QString &target : RecordingTargets(path))
                        expected << QFileInfo(target).fileName();
                }
                // The double-click finds the file the other ways wrote, emptied so that its writing shows.
                for (const QString &old : expected)
                    if (e.end != DialogEnd::DoubleClick)
                        QFile::remove(dir.path(d.folder + old));
                if (e.end == DialogEnd::DoubleClick)
                    QFile(path).resize(0);
                const QStringList before = entries(d.folder);
                messages.clear();
                FileDialogUser user({e.end == DialogEnd::DoubleClick ? file : typed}, {}, {d.type}, e.end);
                d.save();
                EXPECT_EQ(user.offered, 1) << what;
                EXPECT_GT(QFileInfo(path).size(), 0) << what << ": no " << path.toStdString();
                // No other new file under the typed name: what the dialog returned is the file written.
                QStringList added;
                for (const QString &entry : entries(d.folder))
                    if (!before.contains(entry) && entry.startsWith(typed.section(u'.', 0, 0)))
                        added << entry;
                added.sort();
                expected.sort();
                EXPECT_EQ(added, e.end == DialogEnd::DoubleClick ? QStringList() : expected) << what;
                // Only the question whether to overwrite the file double-clicked, which names it.
                for (const MessageRequest &message : messages)
                    EXPECT_TRUE(e.end == DialogEnd::DoubleClick && message.text.contains(file))
                        << what << ": " << message.text.toStdString();
            }
}

// A type's extension typed in capitals ("CAPS.CFG") is the type's own spelling in every save dialog, and the
// opens of the same typed name find that file; a name ended with a separator whose folder is not there
// ("nosuch/") is told in every save and open dialog, which stays open, and no file is written.
TEST_F(SaveDialogsDemoTest, ACapitalExtensionAndAMissingFoldersNameMeanTheSameInEverySaveAndOpen) {
    TMainForm &form = StartSinDemo();
    const std::vector<SaveCommand> dialogs = EverySaveCommand(form);
    ASSERT_FALSE(dialogs.empty());
    TForm_Scenario *scenario = ScenarioWindow();
    const auto entries = [this](const QString &folder) {
        return QDir(dir.path(folder)).entryList(QDir::Files | QDir::Hidden | QDir::System);
    };
    // A dialog that told a name stays open; the user then cancels it.
    QTimer cancel;
    cancel.setInterval(10);
    QObject::connect(&cancel, &QTimer::timeout, [this] {
        if (auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget()); dialog && !messages.empty())
            dialog->reject();
    });
    cancel.start();
    for (const SaveCommand &d : dialogs) {
        const std::string what = std::string(d.dialog) + ", " + d.type.toStdString();
        const QString extension = d.type.mid(2);
        const QString file = QStringLiteral("CAPS.") + extension;
        QStringList expected{file};
        if (extension == QLatin1String("idx")) {
            expected.clear();
            for (const QString &target : RecordingTargets(dir.path(d.folder + file)))
                expected << QFileInfo(target).fileName();
        }
        for (const QString &old : expected)
            QFile::remove(dir.path(d.folder + old));
        QStringList before = entries(d.folder);
        messages.clear();
        {
            FileDialogUser user({QStringLiteral("CAPS.") + extension.toUpper()}, {}, {d.type}, DialogEnd::Enter);
            d.save();
            EXPECT_EQ(user.offered, 1) << what;
        }
        QStringList added;
        for (const QString &entry : entries(d.folder))
            if (!before.contains(entry) && entry.startsWith(QLatin1String("CAPS")))
                added << entry;
        added.sort();
        expected.sort();
        EXPECT_EQ(added, expected) << what;
        EXPECT_GT(QFileInfo(dir.path(d.folder + file)).size(), 0) << what;
        EXPECT_TRUE(messages.empty()) << what << ": " << messages.front().text.toStdString();

        before = entries(d.folder);
        messages.clear();
        {
            FileDialogUser user({QStringLiteral("nosuch/")}, {}, {d.type}, DialogEnd::Enter);
            d.save();
            EXPECT_EQ(user.offered, 1) << what;
        }
        EXPECT_EQ(entries(d.folder), before) << what;
        EXPECT_FALSE(QFileInfo::exists(dir.path(d.folder + QStringLiteral("nosuch")))) << what;
        ASSERT_EQ(messages.size(), 1u) << what;
        EXPECT_TRUE(messages[0].text.startsWith(dir.path(d.folder + QStringLiteral("nosuch\nПапка не найдена."))))
            << what << ": " << messages[0].text.toStdString();
    }

    // The opens of the names typed as they were saved.
    const struct {
        const char *dialog;
        QString typed;
        std::function<void()> open;
        std::function<QString()> opened;
    } opens[] = {
        {"the configuration", QStringLiteral("CAPS.CFG"), [&] { form.N_LoadConfigClick(); },
         [&] { return form.ConfigFileName; }},
        {"the scenario", QStringLiteral("CAPS.SCN"), [&] { scenario->Tlb_OpenClick(); },
         [&] { return CurrentScenario->Name; }},
        {"the recording", QStringLiteral("CAPS.IDX"), [&] { form.Button_PlayDataClick(nullptr); },
         [&] { return PlayForm ? PlayForm->windowTitle() : QString(); }},
    };
    EXPECT_TRUE(form.StopMeasurement(QString(), false));
    for (const auto &o : opens) {
        messages.clear();
        {
            FileDialogUser user({o.typed}, {}, {}, DialogEnd::Enter);
            o.open();
            EXPECT_EQ(user.offered, 1) << o.dialog;
        }
        EXPECT_TRUE(messages.empty()) << o.dialog << ": " << messages.front().text.toStdString();
        EXPECT_TRUE(o.opened().endsWith(QStringLiteral("/CAPS.") + o.typed.section(u'.', 1).toLower()))
            << o.dialog << ": " << o.opened().toStdString();
        if (PlaybackOn)
            form.Button_PlayDataClick(nullptr);
        ASSERT_TRUE(WaitUntil([] { return !PlayForm; })) << "the playback window closes";
        messages.clear();
        {
            FileDialogUser user({QStringLiteral("nosuch/")}, {}, {}, DialogEnd::Enter);
            o.open();
            EXPECT_EQ(user.offered, 1) << o.dialog;
        }
        ASSERT_EQ(messages.size(), 1u) << o.dialog;
        EXPECT_TRUE(messages[0].text.contains(QStringLiteral("nosuch\nПапка не найдена."))) << o.dialog;
    }
}

// A recording, eight files changed as one, saved under names of 238 to 255 bytes, up to the longest the folder
// takes, first and then over itself, the old files kept meanwhile under names 18 characters longer: each save
// writes the eight files, or tells the user's own file by its name and leaves the recording there whole.
TEST_F(SaveDialogsDemoTest, ARecordingUnderANameNearTheFoldersLimitIsWrittenOrToldByTheUsersName) {
    TMainForm &form = StartSinDemo();
    form.Button_Start->click();
    CountBlocks();
    RunBlocks(6);
    const QString folder = dir.path(QStringLiteral("Data/"));
    const auto record = [&](const QString &typed) {
        FileDialogUser user({typed}, {}, {QStringLiteral("*.idx")}, DialogEnd::Enter);
        form.Button_SaveData->click();
        ASSERT_TRUE(RecordingOn);
        RunBlocks(3);
        EXPECT_TRUE(form.StopMeasurement(QString(), false));
        EXPECT_EQ(user.offered, 1) << typed.toStdString();
        form.Button_Start->click();
        CountBlocks();
        RunBlocks(3);
    };
    QStringList recorded; // the recordings' own files, of every name saved so far
    for (const int bytes : {238, 246, 255}) {
        // Cyrillic letters of two bytes and Latin ones of one, the index's extension included.
        const int cyrillic = (bytes - 4) / 3;
        const QString name = QString(cyrillic, u'Ж') + QString(bytes - 4 - 2 * cyrillic, u'r') + QStringLiteral(".idx");
        ASSERT_EQ(name.toUtf8().size(), bytes);
        const std::string what = std::to_string(bytes) + " bytes";
        const std::array<QString, 8> targets = RecordingTargets(folder + name);
        for (const QString &target : targets)
            recorded << QFileInfo(target).fileName();
        for (const bool over : {false, true}) {
            messages.clear();
            record(name);
            int questions = 0;
            QStringList failures;
            for (const MessageRequest &message : messages) {
                if (message.text.contains(QStringLiteral("уже существует! Перезаписать?")))
                    ++questions;
                else
                    failures << message.text;
            }
            // The dialog asks whether to replace the recording there before anything else.
            EXPECT_EQ(questions, over ? 1 : 0) << what;
            for (const QString &failure : failures) {
                EXPECT_TRUE(over) << what << ": " << failure.toStdString();
                EXPECT_TRUE(failure.contains(name.left(20)) && failure.contains(name.right(8)))
                    << what << ": " << failure.toStdString();
                EXPECT_FALSE(failure.contains(QStringLiteral("~r9-"))) << what << ": " << failure.toStdString();
            }
            // The recording is there under the name, the new one or the one it was to replace.
            for (const QString &target : targets)
                EXPECT_TRUE(QFileInfo::exists(target)) << what << ": " << target.toStdString();
            EXPECT_GT(QFileInfo(targets[0]).size(), 0) << what;
            // Nothing besides the recordings' own files: no kept copy, no journal, no file half written.
            for (const QString &entry : QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System))
                EXPECT_TRUE(entry.startsWith(QStringLiteral("R9_WriteData")) || recorded.contains(entry))
                    << what << ": " << entry.toStdString();
        }
    }
}

// In a fresh program folder a mask saved first, then a results table, then a protocol filed at Stop each
// land in the folder of their kind, though the table's and the protocol's folder is not there yet.
TEST_F(SaveDialogsDemoTest, AMaskThenATableThenAProtocolEachLandInTheirOwnFolder) {
    VirtualClock fast(200000, 0);
    TMainForm &form = StartSinDemo();
    ASSERT_EQ(form.DirReport, dir.path(QStringLiteral("Report/Protocol/")));
    ASSERT_FALSE(QFileInfo::exists(form.DirReport)) << "a fresh program folder";
    const ParamDescriptor *row = MaskedGraphRow();
    ASSERT_NE(row, nullptr);
    TForm_Graphic *graph = MeasureSin(form, *row);
    ASSERT_NE(graph, nullptr);
    const QString mask = QStringLiteral("m1.") + MaskExtension(*row);
    {
        FileDialogUser user({QStringLiteral("m1")});
        graph->N_SaveToMaskClick();
        EXPECT_EQ(user.offered, 1);
    }
    EXPECT_TRUE(QFileInfo(dir.path(QStringLiteral("Masks/") + mask)).isFile());

    TForm_BasePar *results = ResultTable(form);
    ASSERT_NE(results, nullptr);
    QString shownFolder;
    {
        FileDialogUser user({QStringLiteral("t1")},
                            [&](QFileDialog &dialog) { shownFolder = dialog.directory().absolutePath() + u'/'; });
        results->N_TableSaveClick();
        EXPECT_EQ(user.offered, 1);
    }
    EXPECT_EQ(shownFolder, dir.path(QStringLiteral("Report/Protocol/")));
    EXPECT_TRUE(QFileInfo(dir.path(QStringLiteral("Report/Protocol/t1.txt"))).isFile());
    EXPECT_EQ(form.DirReport, dir.path(QStringLiteral("Report/Protocol/")));

    CommentDialogAnswer = [](TForm_Cmt &dialog) { dialog.BitBtn1->click(); };
    form.Button_Protocol->click();
    ASSERT_EQ(ProtocolState, 1) << (messages.empty() ? "" : messages[0].text.toStdString());
    EXPECT_TRUE(form.StopMeasurement(QString(), false));
    EXPECT_EQ(ProtocolState, 0);
    EXPECT_FALSE(QDir(dir.path(QStringLiteral("Report/Protocol"))).entryList({QStringLiteral("*.html")}).isEmpty());
    EXPECT_EQ(QDir(dir.path(QStringLiteral("Masks"))).entryList(QDir::Files), QStringList{mask})
        << "the mask folder holds the mask alone";
}

} // namespace
