#include "DemoFixture.h"
#include "support/FileDialogUser.h"
#include "support/Screenshot.h"

#include "engine/catalogue/ParamCatalogue.h"
#include "engine/catalogue/ParameterTable.h"
#include "protocols/Form_cmt.h"
#include "protocols/Form_scn.h"
#include "protocols/ProtocolState.h"
#include "shell/ScenarioWindow.h"
#include "shell/WindowRegistries.h"
#include "state/MainGlobals.h"
#include "storage/recording/SaveRecordingAs.h"
#include "views/Fgraph.h"
#include "views/Form_parambase.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QToolButton>

#include <functional>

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
        *DeviceSettings = DefaultDeviceSettings();
        BuildParamCatalogue();
    }

    // A SIN row drawn in a graph window that can be judged against a mask file: the graph whose picture,
    // table and mask are saved.
    static const ParamDescriptor *MaskedGraphRow() {
        const ParameterTable sin = ParameterTableOf(1);
        for (int32_t row = 0; row < sin.RowCount; ++row)
            if (sin.Rows[row].GraphKind >= 0 && sin.Rows[row].MaskSlot >= 0 && sin.Rows[row].Settings.Analyse &&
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
    QDir().mkpath(dir.path(QStringLiteral("Report/Protocol")));
    const ParamDescriptor *row = MaskedGraphRow();
    ASSERT_NE(row, nullptr);
    TForm_Graphic *graph = MeasureSin(form, *row);
    ASSERT_NE(graph, nullptr);
    TForm_BasePar *results = ResultTable(form);
    ASSERT_NE(results, nullptr);
    form.N_ScenarClick();
    TForm_Scenario *scenario = ScenarioWindow();
    ASSERT_NE(scenario, nullptr);
    const QString mask = MaskExtension(*row);
    ASSERT_FALSE(mask.isEmpty());

    const struct {
        const char *dialog;
        QString type, folder;
        std::function<void()> save;
    } dialogs[] = {
        {"the graph's picture", QStringLiteral("*.jpg"), QStringLiteral("Picture/"),
         [&] { graph->findChild<QAction *>(QStringLiteral("N_ChartSave"))->trigger(); }},
        {"the graph's picture", QStringLiteral("*.wmf"), QStringLiteral("Picture/"),
         [&] { graph->findChild<QAction *>(QStringLiteral("N_ChartSave"))->trigger(); }},
        {"the graph's table", QStringLiteral("*.html"), QStringLiteral("Report/Protocol/"),
         [&] { graph->N_TableSaveClick(); }},
        {"the graph saved as a mask", QStringLiteral("*.") + mask, QStringLiteral("Masks/"),
         [&] { graph->N_SaveToMaskClick(); }},
        {"the result table", QStringLiteral("*.txt"), QStringLiteral("Report/Protocol/"),
         [&] { results->N_TableSaveClick(); }},
        {"the configuration", QStringLiteral("*.cfg"), QStringLiteral("Config/"), [&] { form.N_SaveConfigClick(); }},
        {"the scenario", QStringLiteral("*.scn"), QStringLiteral("Config/"), [&] { scenario->Tlb_SaveAsClick(); }},
        {"the scenario's results", QStringLiteral("*.dat"), QStringLiteral("Config/"),
         [&] { scenario->Tlb_ImageSaveClick(); }},
        // Offered at Stop; the measurement starts again, the graph drawn, for the next dialogs.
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
