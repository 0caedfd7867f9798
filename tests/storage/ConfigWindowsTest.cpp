/*
 * Tests how window placement sections move between a configuration file and the program's R9.ini
 * through a FakeWindowHost. Saving makes each open window save into R9.ini, copies the sections of
 * open and once-open windows into the configuration with their visibility, and lists text windows;
 * restoring writes the sections back into R9.ini, opens, replaces or closes windows and recreates
 * text windows on their graph points. Failures to write R9.ini must be shown once while the rest
 * still happens. A derived fixture covers automatic graph window arrangement, and a last test
 * covers resetting the parameter tables after a load.
 */
#include "storage/ConfigWindows.h"
#include "FakeWindowHost.h"
#include "engine/catalogue/ParamSettingsWrite.h"
#include "storage/ParamTablesReset.h"
#include "storage/WindowArrangement.h"

#include "engine/EngineBuffers.h"
#include "engine/TimeSeries.h"
#include "engine/catalogue/ParamCatalogue.h"
#include "engine/catalogue/ParameterTable.h"
#include "platform/Cp1251.h"
#include "platform/FileErrorText.h"
#include "platform/IniFile.h"
#include "platform/MessageService.h"
#include "state/DeviceSettings.h"
#include "state/ProgramSettings.h"
#include "state/ProgramSettingsWrite.h"
#include "state/SettingsLoadState.h"
#include "support/FileSizeLimit.h"
#include "support/FileWrites.h"
#include "support/RecordInForce.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <map>
#include <set>
#include <vector>

namespace {

// Fixture with a temporary folder and a fake window host registered for every test and cleared
// after it.
class ConfigWindowsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        SetConfigWindowHost(&host);
    }
    void TearDown() override { SetConfigWindowHost(nullptr); }

    QString File(const char *name) const { return dir.path() + QLatin1Char('/') + QLatin1String(name); }
    void Write(const QString &file, const QString &text) const {
        QFile f(file);
        // A failing ASSERT here leaves only this helper; the test goes on.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(ToCp1251(text));
    }
    // Identifies the graph window of the given kind.
    static TConfigWindow Graph(int32_t kind) { return {ConfigWindowKind::Graph, kind}; }
    // Exact match against a whole line of the host's log.
    bool Logged(const QString &line) const {
        return std::find(host.log.begin(), host.log.end(), line) != host.log.end();
    }

    QTemporaryDir dir;
    // Declared after dir, so the folder exists by the time host builds its R9.ini path from it.
    FakeWindowHost host{dir.path() + QStringLiteral("/R9.ini")};
};

TEST_F(ConfigWindowsTest, SavingCopiesTheSectionsOfOpenAndKnownWindowsWithTheirVisibility) {
    // Graph window 7 is open, 8 was open once (its section is in R9.ini), 9 never was.
    Write(File("R9.ini"), QStringLiteral("[Окно Graph8]\r\nNormPos=5,6,70,80\r\nMarks_Style=2\r\nVisible=1\r\n"
                                         "[Окно Main0]\r\nActiveMDIChild_Tag=8\r\n"));
    host.open = {QStringLiteral("Graph7"), QStringLiteral("Main0")};
    TMemIniFile config(File("a.cfg"));
    WriteWindowSections(config);

    // Only open windows are asked to save; Graph8's section is copied from R9.ini without a save.
    EXPECT_TRUE(Logged(QStringLiteral("save Graph7")));
    EXPECT_FALSE(Logged(QStringLiteral("save Graph8")));
    // The fake host's save writes NormPos(1920x1080)=1,2,3,4 into R9.ini, and the copy carries it
    // over.
    EXPECT_EQ(config.ReadString(QStringLiteral("Окно Graph7"), QStringLiteral("Visible"), {}), QStringLiteral("1"));
    EXPECT_EQ(config.ReadString(QStringLiteral("Окно Graph7"), QStringLiteral("NormPos(1920x1080)"), {}),
              QStringLiteral("1,2,3,4"))
        << "the geometry keys go into the configuration with the rest";
    // R9.ini says Visible=1 for Graph8, yet a window not open is written as 0.
    EXPECT_EQ(config.ReadString(QStringLiteral("Окно Graph8"), QStringLiteral("Visible"), {}), QStringLiteral("0"));
    EXPECT_EQ(config.ReadString(QStringLiteral("Окно Graph8"), QStringLiteral("Marks_Style"), {}), QStringLiteral("2"));
    EXPECT_FALSE(config.SectionExists(QStringLiteral("Окно Graph9")));
    EXPECT_EQ(config.ReadInteger(QStringLiteral("Окно Main0"), QStringLiteral("ActiveMDIChild_Tag"), 0), 8);
    // With no text windows the count is still written, as 0.
    EXPECT_EQ(config.ReadInteger(QStringLiteral("Текстовые окна"), QStringLiteral("Всего окон"), -1), 0);
    // The order of the sections is the order of the window table.
    const QStringList sections = config.ReadSections();
    EXPECT_LT(sections.indexOf(QStringLiteral("Окно Graph7")), sections.indexOf(QStringLiteral("Текстовые окна")));
    EXPECT_EQ(sections.constLast(), QStringLiteral("Окно Main0"));
}

// A configuration's save with many windows open: each open window saves its placement into R9.ini, and the
// configuration takes it from there; R9.ini is written once for them all. One that cannot be written is
// told once, in its own name, and the configuration still gets every window's keys.
TEST_F(ConfigWindowsTest, SavingWithWindowsOpenWritesTheProgramFileOnceOrTellsItOnce) {
    std::vector<MessageRequest> shown;
    SetMessageBoxHandler([&shown](const MessageRequest &request) {
        shown.push_back(request);
        return int(IdOk);
    });
    // A regular file named "file" makes "file/R9.ini" unopenable, with ENOTDIR.
    Write(File("file"), QStringLiteral("not a folder"));
    for (const QString &r9ini : {File("R9.ini"), File("file/R9.ini")}) {
        SCOPED_TRACE(r9ini.toStdString());
        shown.clear();
        // The readable R9.ini is reset each pass, so only its Graph3 key can be copied.
        Write(File("R9.ini"), QStringLiteral("[Окно Graph3]\r\nMarks_Style=2\r\n"));
        FakeWindowHost windows(r9ini);
        for (int kind = 0; kind < 12; ++kind)
            windows.open.insert(WindowName(Graph(kind)));
        SetConfigWindowHost(&windows);
        // Counts writes to the readable R9.ini; twelve saves must cause one.
        FileWriteCounter writes(File("R9.ini"));
        TMemIniFile config(File("a.cfg"));
        EXPECT_NO_THROW(WriteWindowSections(config));
        // The fixture's host is back before checks, so a failed expectation cannot leave the local
        // host registered.
        SetConfigWindowHost(&host);
        for (int kind = 0; kind < 12; ++kind)
            EXPECT_EQ(config.ReadString(windows.SectionName(Graph(kind)), QStringLiteral("NormPos"), {}),
                      QStringLiteral("1,2,3,4"))
                << kind;
        // Graph3's extra key comes only from the readable file; in the unwritable pass it is
        // absent.
        EXPECT_EQ(config.ReadString(QStringLiteral("Окно Graph3"), QStringLiteral("Marks_Style"), {}),
                  r9ini == File("R9.ini") ? QStringLiteral("2") : QString());
        if (r9ini == File("R9.ini")) {
            EXPECT_EQ(writes.Count(), 1);
            EXPECT_TRUE(shown.empty());
            // The last window's placement reached the file on disk.
            EXPECT_EQ(TIniFile(r9ini).ReadString(QStringLiteral("Окно Graph11"), QStringLiteral("NormPos"), {}),
                      QStringLiteral("1,2,3,4"));
        } else {
            ASSERT_EQ(shown.size(), 1u);
            // The message is a fixed text, the path, a newline and the error text for ENOTDIR.
            EXPECT_EQ(shown[0].text, QStringLiteral("Не могу открыть файл ") + r9ini + u'\n' + FileErrorText(ENOTDIR));
        }
    }
    // Clears the handler so later tests show no boxes through this vector.
    SetMessageBoxHandler({});
}

// Restoring a configuration: visible sections open or replace windows, invisible ones close, open
// graph windows without a section close and the settings window is left open.
TEST_F(ConfigWindowsTest, LoadingReplacesNonGeometryKeysOpensClosesAndLeavesTheSettingsWindows) {
    Write(File("R9.ini"), QStringLiteral("[Окно Graph7]\r\nNormPos(800x600)=9,9,9,9\r\nPixelsPerInch=120\r\n"
                                         "NormPos=9,9,99,99\r\nOther=kept\r\n"
                                         "[Окно Graph12]\r\nNormPos=0,0,10,10\r\n"));
    Write(File("a.cfg"), QStringLiteral("[Окно Graph7]\r\nMinMaxPos(1280x1024)=1,1,1,1\r\nNormPos=10,20,300,400\r\n"
                                        "Visible=1\r\n"
                                        "[Окно Graph8]\r\nNormPos=1,1,2,2\r\nVisible=0\r\n"
                                        "[Окно Diagram1]\r\nVisible=1\r\n"));
    host.open = {QStringLiteral("Graph8"), QStringLiteral("Graph10"), QStringLiteral("Settings0")};
    TMemIniFile config(File("a.cfg"));
    RestoreWindowSections(config);

    // Graph7 was closed and is visible in the configuration, so it is created.
    EXPECT_TRUE(Logged(QStringLiteral("create Graph7")));
    EXPECT_TRUE(Logged(QStringLiteral("replace Graph8")));
    // Graph8 was open but is saved invisible: it gets its placement, then closes.
    EXPECT_TRUE(Logged(QStringLiteral("close Graph8")));
    EXPECT_TRUE(Logged(QStringLiteral("close Graph10"))) << "an open graph window without a section closes";
    EXPECT_FALSE(Logged(QStringLiteral("close Settings0"))) << "the settings window is left as it is";
    EXPECT_TRUE(Logged(QStringLiteral("create Diagram1")));
    EXPECT_EQ(host.open,
              (std::set<QString>{QStringLiteral("Graph7"), QStringLiteral("Settings0"), QStringLiteral("Diagram1")}));
    // The fake host records the NormPos text each window was replaced with.
    EXPECT_EQ(host.replacedWith[QStringLiteral("Graph8")], QStringLiteral("1,1,2,2"));

    TMemIniFile r9(File("R9.ini"));
    // In R9.ini Graph7 now has exactly NormPos, Other and Visible: the resolution-tagged keys and
    // PixelsPerInch from either file are gone, and Other stays.
    EXPECT_EQ(r9.ReadSection(QStringLiteral("Окно Graph7")),
              (QStringList{QStringLiteral("NormPos"), QStringLiteral("Other"), QStringLiteral("Visible")}));
    EXPECT_EQ(r9.ReadString(QStringLiteral("Окно Graph7"), QStringLiteral("NormPos"), {}),
              QStringLiteral("10,20,300,400"));
    EXPECT_EQ(r9.ReadString(QStringLiteral("Окно Graph7"), QStringLiteral("Other"), {}), QStringLiteral("kept"));
    EXPECT_EQ(r9.ReadString(QStringLiteral("Окно Graph12"), QStringLiteral("NormPos"), {}), QStringLiteral("0,0,10,10"))
        << "sections the configuration does not hold stay";
}

// A configuration that cannot write its window sections into R9.ini (a file in place of its folder, a full
// disk) says so once, whatever it transferred and whichever windows saved on their way out; the file keeps
// its old text.
TEST_F(ConfigWindowsTest, LoadingThatCannotWriteTheProgramFileTellsItOnce) {
    std::vector<MessageRequest> shown;
    SetMessageBoxHandler([&shown](const MessageRequest &request) {
        shown.push_back(request);
        return int(IdOk);
    });
    Write(File("a.cfg"), QStringLiteral("[Окно Graph7]\r\nNormPos=10,20,300,400\r\nVisible=1\r\n"
                                        "[Окно Graph8]\r\nNormPos=1,1,2,2\r\nVisible=0\r\n"
                                        "[Окно Diagram1]\r\nVisible=1\r\n"));
    Write(File("file"), QStringLiteral("not a folder"));
    const QByteArray old = "[Окно Graph12]\r\nNormPos=0,0,10,10\r\n";
    // One way to make R9.ini unwritable, with the error that must be shown.
    struct Case {
        const char *what;
        QString r9ini;
        rlim_t limit;
        int error; // told on a line of its own
    };
    for (const Case &c : {Case{"a file in place of its folder", File("file/R9.ini"), RLIM_INFINITY, ENOTDIR},
                          Case{"a full disk", File("R9.ini"), rlim_t(old.size()), EFBIG}}) {
        SCOPED_TRACE(c.what);
        shown.clear();
        Write(File("R9.ini"), QString::fromUtf8(old));
        FakeWindowHost unwritable(c.r9ini);
        unwritable.open = {QStringLiteral("Graph8"), QStringLiteral("Graph10")};
        SetConfigWindowHost(&unwritable);
        TMemIniFile config(File("a.cfg"));
        {
            // Scoped so the size limit holds only for the restore and is lifted before the checks
            // read files.
            const FileSizeLimit limit(c.limit);
            EXPECT_NO_THROW(RestoreWindowSections(config));
        }
        SetConfigWindowHost(&host);
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].text, QStringLiteral("Не могу открыть файл ") + c.r9ini + u'\n' + FileErrorText(c.error));
        // Graph7 and Diagram1 open, Graph8 and Graph10 close, despite the failed write.
        EXPECT_EQ(unwritable.open, (std::set<QString>{QStringLiteral("Graph7"), QStringLiteral("Diagram1")}));
        QFile r9(File("R9.ini"));
        ASSERT_TRUE(r9.open(QIODevice::ReadOnly));
        EXPECT_EQ(r9.readAll(), ToCp1251(QString::fromUtf8(old)));
    }
    SetMessageBoxHandler({});
}

// Text windows on graph points are saved with their indices and come back bound to them; one of a
// parameter row (indices -1) is saved but not recreated.
TEST_F(ConfigWindowsTest, TextWindowsComeBackOnTheirGraphPointsOnly) {
    host.texts[2] = {QStringLiteral("АЧХ 5 - Текстовое окно"), 3, 5, 7, 12};
    // Indices of -1 mark a window of a parameter row, not of a graph point.
    host.texts[6] = {QStringLiteral("Сигнал,дБм0 - Текстовое окно"), -1, 0, -1, 0};
    {
        TMemIniFile config(File("a.cfg"));
        WriteWindowSections(config);
        // The count is 2, with entries numbered from №1 in key order of host.texts.
        EXPECT_EQ(config.ReadInteger(QStringLiteral("Текстовые окна"), QStringLiteral("Всего окон"), 0), 2);
        EXPECT_EQ(config.ReadString(QStringLiteral("Текстовые окна"), QStringLiteral("№1 Caption"), {}),
                  QStringLiteral("АЧХ 5 - Текстовое окно"));
        EXPECT_EQ(config.ReadInteger(QStringLiteral("Текстовые окна"), QStringLiteral("№1 IndexMask"), 0), 12);
        EXPECT_EQ(config.ReadInteger(QStringLiteral("Текстовые окна"), QStringLiteral("№2 FormIndexPar"), 0), -1);
        // Each text window gets its own section named by its caption.
        EXPECT_EQ(config.ReadString(QStringLiteral("АЧХ 5 - Текстовое окно"), QStringLiteral("Visible"), {}),
                  QStringLiteral("1"));
        config.UpdateFile();
    }
    // With no text windows left, any window after the restore was created by it.
    host.texts.clear();
    host.log.clear();
    TMemIniFile config(File("a.cfg"));
    RestoreWindowSections(config);
    // The window is recreated on its point with the four saved indices in order.
    EXPECT_TRUE(Logged(QStringLiteral("point АЧХ 5 - Текстовое окно 3 5 7 12")));
    EXPECT_TRUE(Logged(QStringLiteral("replace Text0")));
    // Only the point window is recreated, at the first free index 0.
    ASSERT_EQ(host.texts.size(), 1u) << "a parameter row's window is not opened bound to nothing";
    EXPECT_EQ(host.texts[0].IndexNorm, 3);
    EXPECT_EQ(host.texts[0].IndexMask, 12);
}

// An entry with IndexValue -1 opens nothing; it only applies its section to an open window with
// the same caption, which closes here since Visible=0.
TEST_F(ConfigWindowsTest, AnEntryWithoutAPointOnlyReplacesOrClosesTheOpenWindowOfItsCaption) {
    Write(File("a.cfg"), QStringLiteral("[Текстовые окна]\r\n№1 Caption=X - Текстовое окно\r\n№1 IndexValue=-1\r\n"
                                        "Всего окон=1\r\n[X - Текстовое окно]\r\nVisible=0\r\n"
                                        "[Окно Main0]\r\nActiveMDIChild_Tag=87\r\n"));
    host.texts[4] = {QStringLiteral("X - Текстовое окно"), -1, 0, -1, 0};
    TMemIniFile config(File("a.cfg"));
    RestoreWindowSections(config);
    EXPECT_TRUE(Logged(QStringLiteral("replace Text4")));
    EXPECT_TRUE(Logged(QStringLiteral("close Text4")));
    EXPECT_TRUE(host.texts.empty());
    // Bringing the active child, tag 87, to the front is the restore's last step.
    EXPECT_EQ(host.log.back(), QStringLiteral("front 87"));
}

// A count of two billion with twelve valid entries still opens only ten text windows.
TEST_F(ConfigWindowsTest, ADamagedWindowCountOpensNoMoreThanTenWindows) {
    QString text = QStringLiteral("[Текстовые окна]\r\nВсего окон=2000000000\r\n");
    QString sections;
    for (int k = 1; k <= 12; ++k) {
        text += QStringLiteral("№%1 Caption=W%1\r\n№%1 IndexValue=1\r\n№%1 FormIndexPar=1\r\n").arg(k);
        sections += QStringLiteral("[W%1]\r\nVisible=1\r\n").arg(k);
    }
    text += sections;
    Write(File("a.cfg"), text);
    TMemIniFile config(File("a.cfg"));
    ReadTextWindows(config);
    EXPECT_EQ(host.texts.size(), 10u);
}

// The automatic window change opens the graph windows of the analysed curves of the current kind.
class WindowArrangementTest : public ConfigWindowsTest {
protected:
    // Builds the catalogue, puts default device settings in force, turns the automatic change on
    // and picks signal kind 3.
    void SetUp() override {
        ConfigWindowsTest::SetUp();
        BuildParamCatalogue();
        settings = DefaultDeviceSettings();
        inForce.Put(settings);
        InitProgramSettings();
        WritableProgramSettings().AutoWindowChange = 1;
        SignalKind = 3;
        // Only the curves of graph kinds 5 and 6 are analysed.
        const ParameterTable table = ParameterTableOf(SignalKind);
        // Rows without a graph kind (below 0) stay analysed so only graph kinds are chosen.
        for (int32_t row = 0; row < table.RowCount; ++row)
            WritableRowSettings(table.Rows[row]).Analyse =
                table.Rows[row].GraphKind < 0 || table.Rows[row].GraphKind == 5 || table.Rows[row].GraphKind == 6;
        // Graph1 is open but not wanted; Graph6 is open and wanted.
        host.open = {QStringLiteral("Graph1"), QStringLiteral("Graph6")};
    }
    // Undoes SetUp: rebuilds the catalogue, resets program settings and kind, puts the previous
    // device record back, then unregisters the host.
    void TearDown() override {
        BuildParamCatalogue();
        InitProgramSettings();
        SignalKind = 0;
        inForce.PutBack();
        ConfigWindowsTest::TearDown();
    }
    TDeviceSettings settings{};
    // Keeps the record that was in force so TearDown can put it back.
    TRecordInForce inForce;
};

TEST_F(WindowArrangementTest, OpensTheKindsGraphWindowsAndArrangesOnlyUnderThePeer) {
    // Without a peer connection, windows are only opened and closed; Result0 opens too.
    ArrangeGraphWindows();
    EXPECT_EQ(host.open,
              (std::set<QString>{QStringLiteral("Result0"), QStringLiteral("Graph5"), QStringLiteral("Graph6")}));
    EXPECT_EQ(host.log.back(), QStringLiteral("messages")) << "no peer: opened and closed, not arranged";

    struct Case {
        std::set<int> kinds;
        QString arrangement;
    };
    // Two analysed kinds tile vertically, three tile horizontally, six cascade.
    const Case cases[] = {{{5, 6}, QStringLiteral("tile |")},
                          {{5, 6, 7}, QStringLiteral("tile -")},
                          {{5, 6, 7, 8, 9, 10}, QStringLiteral("cascade")}};
    // With a peer connected, the last log line is the arrangement.
    settings.PeerConnectState = 1;
    const ParameterTable table = ParameterTableOf(SignalKind);
    for (const Case &c : cases) {
        // Re-marks which rows are analysed for each case; rows without a graph kind stay on.
        for (int32_t row = 0; row < table.RowCount; ++row)
            WritableRowSettings(table.Rows[row]).Analyse =
                table.Rows[row].GraphKind < 0 || c.kinds.count(table.Rows[row].GraphKind);
        host.log.clear();
        ArrangeGraphWindows();
        // Logs are cleared per case, so the last line is this call's arrangement.
        EXPECT_EQ(host.log.back(), c.arrangement) << c.kinds.size();
    }
}

TEST_F(WindowArrangementTest, NothingWithoutTheAutomaticChangeOrARecognisedKind) {
    // Each condition alone is enough: first the change is off, then the kind is 0 with the change
    // back on.
    WritableProgramSettings().AutoWindowChange = 0;
    ArrangeGraphWindows();
    SignalKind = 0;
    WritableProgramSettings().AutoWindowChange = 1;
    ArrangeGraphWindows();
    EXPECT_TRUE(host.log.empty());
}

// After a load the windows of graph points close, the series lose their bindings and the rows bind
// theirs anew, with the settings lock free for them and held again afterwards.
TEST_F(ConfigWindowsTest, ResettingTheTablesClosesPointWindowsAndLetsEveryRowBindAgain) {
    // A fresh catalogue so the result value and row counts are known.
    BuildParamCatalogue();
    // Set so the reset can be seen turning it into NoValue.
    ParamTableSin[3].Result.Value = 12.5f;
    // The sixth field sets these two windows apart: the false one closes on a reset after a load,
    // the true one stays.
    host.texts[1] = {QStringLiteral("АЧХ 5 - Текстовое окно"), 3, 5, 7, 12, false};
    host.texts[4] = {QStringLiteral("SIN Сигнал - Текстовое окно"), -1, 0, -1, 0, true};
    // Two series each held twice, so a reset must drop every binding.
    for (int32_t slot : {2, 8}) {
        auto series = std::make_unique<TimeSeries>();
        series->RefCount = 2;
        TimeSeriesSlots[std::size_t(slot)] = std::move(series);
    }
    // A value of 2 must come back after the reset; rows rebinding see 1.
    SettingsLoadState = 2;

    // A reset at start keeps text windows and series, but the series lose their bindings and the
    // result value is cleared.
    ResetParamTables(false);
    EXPECT_EQ(host.texts.size(), 2u) << "at Start the value windows stay";
    ASSERT_TRUE(TimeSeriesSlots[2] && TimeSeriesSlots[8]);
    EXPECT_EQ(TimeSeriesSlots[2]->RefCount, 0);
    EXPECT_EQ(ParamTableSin[3].Result.Value, NoValue);

    // Only the rebinds from the second reset are counted.
    host.reapplied.clear();
    // A reset after a load closes point windows and frees series that no row binds again.
    ResetParamTables(true);
    EXPECT_EQ(host.texts.size(), 1u);
    EXPECT_TRUE(host.texts.count(4)) << "a parameter row's window stays";
    EXPECT_FALSE(TimeSeriesSlots[2] || TimeSeriesSlots[8]) << "series no row binds again go";
    std::size_t rows = 0;
    // Every row of kinds 1 to 7 must rebind once.
    for (int32_t kind = 1; kind <= 7; ++kind)
        rows += std::size_t(ParamTableRowCounts[kind]);
    ASSERT_EQ(host.reapplied.size(), rows);
    // Rebinds run from table 0 to table 6, ending at row 10 of the last.
    EXPECT_EQ(host.reapplied.front().table, 0);
    EXPECT_EQ(host.reapplied.back().table, 6);
    EXPECT_EQ(host.reapplied.back().row, 10);
    for (const auto &r : host.reapplied)
        EXPECT_EQ(r.state, 1);
    EXPECT_EQ(SettingsLoadState, 2);
    // Leaves the load state and series as later tests expect them.
    SettingsLoadState = 1;
    ReleaseAllTimeSeries();
}

} // namespace
