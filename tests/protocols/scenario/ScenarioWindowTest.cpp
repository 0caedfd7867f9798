#include "engine/catalogue/ParamSettingsWrite.h"
#include "protocols/Form_cmt.h"
#include "protocols/Form_scn.h"
#include "protocols/ScenarioRunState.h"

#include "ScenarioConfigFixture.h"
#include "chart/ChartlibChart.h"
#include "chartlib/Chartlib.h"
#include "controls/Zeltcspinedit.h"
#include "engine/EngineBuffers.h"
#include "engine/WeightingCurveWrite.h"
#include "platform/Cp1251.h"
#include "platform/IniFile.h"
#include "protocols/Form_scnmessage.h"
#include "protocols/PauseMessage.h"
#include "protocols/ScenarioFiles.h"
#include "protocols/ScenarioProtocolView.h"
#include "state/DeviceSettingsWrite.h"
#include "state/FileNameListWrite.h"
#include "storage/FoldersLeftOut.h"
#include "support/MaskedEntryPastes.h"
#include "support/MessageBoxUser.h"
#include "support/ScreenOfSize.h"
#include "support/ScreenSizes.h"
#include "support/Screenshot.h"
#include "support/TextClasses.h"
#include "support/WaitUntil.h"
#include "views/Form_parammeter.h"
#include "views/ParamGridCells.h"
#include "views/Scalelabel.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QStyle>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTextCursor>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include <cstdlib>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>

namespace {

class ScenarioWindow : public ScenarioConfigFixture {
protected:
    void SetUp() override {
        ScenarioConfigFixture::SetUp();
        savedHost_ = ScenarioWindowHost();
        ScenarioWindowHost().DirCfgFile = [this] { return &dirCfgFile; };
        ScenarioWindowHost().MeasurementRunning = [this] { return measuring; };
        ScenarioWindowHost().AskOpenFile = [this](QWidget *, const TSaveDialogRequest &request) {
            openRequests.push_back(request);
            return openAnswers.isEmpty() ? QString() : openAnswers.takeFirst();
        };
        ScenarioWindowHost().AskSaveFile = [this](QWidget *, const TSaveDialogRequest &request) {
            saveRequests.push_back(request);
            return saveAnswers.isEmpty() ? QString() : saveAnswers.takeFirst();
        };
        savedLinks_ = ScenarioProtocolLinks();
        ScenarioProtocolLinks().DirReport = [this] { return &dirReport; };
        savedPrecision_ = PrecisionZeros;
        SetPrecisionZeros(2);
        QDir().mkpath(program.path(QStringLiteral("Config")));
        form = std::make_unique<TForm_Scenario>(program.path(QStringLiteral("R9.ini")));
        form->show();
    }
    void TearDown() override {
        form.reset();
        PrecisionZeros = savedPrecision_;
        ScenarioProtocolLinks() = savedLinks_;
        ScenarioWindowHost() = savedHost_;
        ScenarioConfigFixture::TearDown();
    }

    // Two rows as the user adds them: a SIN frequency master and a counting MTTS configuration asking
    // for the remote link.
    void AddTwoRows() {
        openAnswers = {WriteIniConfig(MasterSettings(), QStringLiteral("sin master.cfg")),
                       WriteBinaryConfig("V6.11", CountingSettings(), QStringLiteral("mtts.cfg"))};
        form->Tlb_AddCfgClick();
        form->Tlb_AddCfgClick();
    }

    std::vector<QString> EnabledTools() const {
        std::vector<QString> names;
        for (QAction *a : {form->Tlb_New, form->Tlb_Open, form->Tlb_Save, form->Tlb_SaveAs, form->Tlb_ImageOpen,
                           form->Tlb_ImageSave, form->Tlb_InsCfg, form->Tlb_AddCfg, form->Tlb_DelCfg, form->Tlb_Start,
                           form->Tlb_Pause, form->Tlb_Continue})
            if (a->isEnabled())
                names.push_back(a->objectName());
        return names;
    }

    QColor Colour(int column, int gridRow) const { return form->SG->item(gridRow - 1, column)->background().color(); }

    std::unique_ptr<TForm_Scenario> form;
    QString dirCfgFile;
    QString dirReport;
    bool measuring = false;
    QStringList openAnswers, saveAnswers;
    std::vector<TSaveDialogRequest> openRequests, saveRequests;

private:
    TScenarioWindowHost savedHost_;
    TScenarioProtocolLinks savedLinks_;
    QString savedPrecision_;
};

const QColor Silver(0xC0, 0xC0, 0xC0);

TEST_F(ScenarioWindow, ANewWindowShowsTheHeaderAnEmptyRowAndTheSummary) {
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Сценарий"));
    ASSERT_EQ(form->GridRowCount(), 3);
    const QStringList captions{QStringLiteral("Конфигурация"), QStringLiteral("Tкнф"),
                               QStringLiteral("Прт"),          QStringLiteral("уд.Прт"),
                               QStringLiteral("Пауза"),        QStringLiteral("Состояние"),
                               QStringLiteral("Результат"),    QStringLiteral("уд.Результат")};
    for (int column = 0; column < ScenarioColumnCount; ++column)
        EXPECT_EQ(form->Cell(column, 0), captions[column]);
    EXPECT_EQ(form->Cell(ColConfig, 1), QString());
    EXPECT_EQ(form->Cell(ColConfig, 2), QStringLiteral("Итог"));
    EXPECT_EQ(EnabledTools(), (std::vector<QString>{QStringLiteral("Tlb_New"), QStringLiteral("Tlb_Open"),
                                                    QStringLiteral("Tlb_ImageOpen"), QStringLiteral("Tlb_InsCfg"),
                                                    QStringLiteral("Tlb_AddCfg")}));
    EXPECT_FALSE(form->Modified);
    EXPECT_EQ(CurrentScenario->RepeatKind, 1);
    EXPECT_EQ(form->Tlb_AutoRepeat->text(), QStringLiteral("Однократное исполнение "));
    EXPECT_FALSE(form->MaskEdit1->isVisible());
}

// The repeat button shows its choice whole inside its bar.
void ExpectRepeatChoiceWhole(TForm_Scenario &form) {
    const QToolButton &repeat = *form.Tlb_AutoRepeat;
    EXPECT_LE(repeat.fontMetrics().horizontalAdvance(repeat.text()), repeat.width()) << repeat.text().toStdString();
    EXPECT_TRUE(form.ToolBar3->rect().contains(QRect(repeat.mapTo(form.ToolBar3, QPoint(0, 0)), repeat.size())))
        << repeat.text().toStdString() << ": the repeat button sticks out of its bar";
}

// At its first size the window shows every column with its caption whole, bold as the current column's is, and
// the repeat button its choice whole, on the screens the program is made for.
void ExpectEveryCaptionWhole(TForm_Scenario &form, const QString &shot) {
    form.show();
    ASSERT_TRUE(WaitUntil([&form] { return form.isVisible() && form.SG->viewport()->width() > 0; }));
    QFont bold = form.SG->horizontalHeader()->font();
    bold.setBold(true);
    const QFontMetrics metrics(bold);
    const int margin = form.SG->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, form.SG->horizontalHeader());
    for (int column = 0; column < ScenarioColumnCount; ++column) {
        const QString caption = form.Cell(column, 0);
        EXPECT_LE(form.SG->columnViewportPosition(column) + form.SG->columnWidth(column), form.SG->viewport()->width())
            << caption.toStdString();
        EXPECT_LE(metrics.horizontalAdvance(caption) + 2 * margin, form.SG->columnWidth(column))
            << caption.toStdString();
    }
    ExpectRepeatChoiceWhole(form);
    SaveScreenshot(form, shot);
}

class ScenarioWindowOnScreen : public ScenarioWindow, public ::testing::WithParamInterface<QSize> {};

TEST_P(ScenarioWindowOnScreen, EveryCaptionShowsWholeAtTheFirstSize) {
    if (!OnScreenOfSize(GetParam()))
        return;
    ExpectEveryCaptionWhole(*form, ScreenShotName(QStringLiteral("scenario_first_size"), GetParam()));
    // Each choice of the repeat menu, one after the other, named whole on the shown window.
    for (QAction *choice : {form->N2, form->N3, form->N1}) {
        choice->trigger();
        QCoreApplication::processEvents();
        ExpectRepeatChoiceWhole(*form);
        SaveScreenshot(*form, ScreenShotName(QStringLiteral("scenario_repeat_") + choice->objectName(), GetParam()));
    }
}

INSTANTIATE_TEST_SUITE_P(Screens, ScenarioWindowOnScreen, ::testing::ValuesIn(ProgramScreens), ScreenCaseName);

TEST_F(ScenarioWindow, AddedConfigurationsShowTheirNamesDurationsAndFlags) {
    AddTwoRows();
    ASSERT_EQ(CurrentScenario->RowCount(), 2);
    ASSERT_EQ(form->GridRowCount(), 4);
    EXPECT_EQ(form->Cell(ColConfig, 1), QStringLiteral("sin master"));
    EXPECT_EQ(form->Cell(ColDuration, 1), QStringLiteral("00:00:35"));
    EXPECT_EQ(form->Cell(ColConfig, 2), QStringLiteral("mtts"));
    EXPECT_EQ(form->Cell(ColDuration, 2), QStringLiteral("00:01:06"));
    EXPECT_EQ(form->Cell(ColConfig, 3), QStringLiteral("Итог"));
    EXPECT_EQ(QDir(dirCfgFile).absolutePath(), QDir(program.path()).absolutePath());
    ASSERT_EQ(openRequests.size(), 2u);
    EXPECT_EQ(openRequests[0].filters, QStringList{QStringLiteral("*.cfg (*.cfg)")});
    // The master has no remote link: no "уд.Прт" box, silver remote cells.
    EXPECT_NE(form->FlagBox(ColPrt, 1), nullptr);
    EXPECT_EQ(form->FlagBox(ColRemotePrt, 1), nullptr);
    EXPECT_EQ(Colour(ColRemotePrt, 1), Silver);
    EXPECT_EQ(Colour(ColRemoteResult, 1), Silver);
    EXPECT_NE(form->FlagBox(ColRemotePrt, 2), nullptr);
    EXPECT_EQ(Colour(ColRemotePrt, 2), QColor(Qt::yellow));
    EXPECT_TRUE(form->FlagBox(ColPrt, 1)->isChecked());
    ASSERT_NE(form->ResultButton(ColResult, 1), nullptr);
    EXPECT_FALSE(form->ResultButton(ColResult, 1)->isEnabled());
    EXPECT_EQ(form->ResultButton(ColRemoteResult, 1), nullptr);
    EXPECT_EQ(Colour(ColPrt, 3), Silver);
    EXPECT_TRUE(form->Modified);
    EXPECT_TRUE(form->Tlb_Save->isEnabled());
    EXPECT_FALSE(form->Tlb_ImageSave->isEnabled());
    EXPECT_TRUE(form->SG->item(0, ColDuration)
                    ->toolTip()
                    .startsWith(QStringLiteral("В конфигурации задан режим мастера частоты.")));
    EXPECT_EQ(form->SG->item(0, ColConfig)->toolTip(), program.path(QStringLiteral("sin master.cfg")));
    SaveScreenshot(*form, QStringLiteral("scenario_window"));

    // Insert before the selected first row.
    form->SelectGridRow(1);
    openAnswers = {WriteBinaryConfig("V6.11", QuietSettings(), QStringLiteral("plain.cfg"))};
    form->Tlb_InsCfgClick();
    ASSERT_EQ(CurrentScenario->RowCount(), 3);
    EXPECT_EQ(form->Cell(ColConfig, 1), QStringLiteral("plain"));
    EXPECT_EQ(form->Cell(ColConfig, 2), QStringLiteral("sin master"));
    EXPECT_EQ(form->FlagBox(ColRemotePrt, 2), nullptr);
    EXPECT_NE(form->FlagBox(ColRemotePrt, 3), nullptr);

    // A refused binary configuration adds no row.
    openAnswers = {WriteBinaryConfig("V3.50", QuietSettings(), QStringLiteral("old.cfg"))};
    form->Tlb_AddCfgClick();
    EXPECT_EQ(CurrentScenario->RowCount(), 3);

    form->SelectGridRow(2);
    form->Tlb_DelCfgClick();
    ASSERT_EQ(CurrentScenario->RowCount(), 2);
    EXPECT_EQ(form->Cell(ColConfig, 1), QStringLiteral("plain"));
    EXPECT_EQ(form->Cell(ColConfig, 2), QStringLiteral("mtts"));
    EXPECT_EQ(form->Cell(ColConfig, 3), QStringLiteral("Итог"));
    EXPECT_EQ(form->FlagBox(ColPrt, 3), nullptr);
}

// Adding, inserting and refreshing a row read its configuration into the row alone. The settings the user
// made in the parameter window ("Текст. окно" and a lower norm of 30 on "Сигнал,дБм0"), the weighting in
// force and its name stay as they were: in the tables, in the window and in the configuration saved next,
// while each row takes the timer norms of its own file.
TEST_F(ScenarioWindow, ARowsConfigurationLeavesTheUsersSettingsAlone) {
    constexpr int LevelRow = 4; // "Сигнал,дБм0" in the SIN window's grid
    ParamDescriptor &level = ParamTableSin[LevelRow - 1];
    QDir().mkpath(program.path(QStringLiteral("Masks")));
    program.write(QStringLiteral("Masks/users.9wf"), "1.0  0.5\r\n2.0  1.5\r\n");
    program.write(QStringLiteral("Masks/files.9wf"), "0.3  -1\r\n1.0  0\r\n3.4  2\r\n");

    // The configuration the rows take: no value window and no lower norm on the level, other view flags,
    // its own weighting.
    TDeviceSettings file = CountingSettings();
    WritableFileNameList() << program.path(QStringLiteral("Masks/files.9wf"));
    file.WeightingIndex = int16_t(FileNameList.size() - 1);
    WritableRowSettings(level).Analyse = 0;
    WritableRowSettings(level).TextWindow = 0;
    WritableRowSettings(level).TimeDiagram = 1;
    WritableRowSettings(level).ApplyLower = 0;
    WritableRowSettings(level).LowerNorm = -10;
    const QString config = WriteIniConfig(file, QStringLiteral("other.cfg"));

    // The user's own settings.
    WritableFileNameList() << program.path(QStringLiteral("Masks/users.9wf"));
    WritableDeviceSettings().WeightingIndex = int16_t(FileNameList.size() - 1);
    const float x[] = {1.0f, 2.0f}, y[] = {0.5f, 1.5f};
    ASSERT_TRUE(SetWeightingCurve(2, x, y));
    WritableRowSettings(ParamTableSin[17]).LowerNorm = 5;
    WritableRowSettings(level).Analyse = 1;
    WritableRowSettings(level).TimeDiagram = 0;
    auto *params = new TForm_MeasPar(0);
    MeasParWindows[0] = params;
    const auto closeWindows = qScopeGuard([] {
        delete MeasParWindows[0].data();
        for (QPointer<QWidget> &window : ScaleLabelWindows)
            delete window.data();
    });
    params->resize(900, 500);
    params->show();
    params->CBoxClick(ColTextWindow, LevelRow);
    params->CBoxClick(ColApplyLower, LevelRow);
    ASSERT_TRUE(params->SGSelectCell(ColLowerNorm, LevelRow));
    ASSERT_NE(params->SpinEdit(), nullptr);
    params->SpinEdit()->SetValue(30);
    params->SpEdtExit();
    ASSERT_EQ(level.Settings->TextWindow, 1);
    ASSERT_EQ(level.Settings->ApplyLower, 1);
    ASSERT_EQ(level.Settings->LowerNorm, 30.0f);
    const QString shownNorm = params->SG->item(LevelRow, ColLowerNorm)->text();

    const TDeviceSettings live = *DeviceSettings;
    const QStringList fileNames = FileNameList;
    std::vector<ParamSettings> tables;
    for (int kind = FirstTableKind; kind <= LastTableKind; ++kind) {
        const ParameterTable t = ParameterTableOf(kind);
        for (int r = 0; r < t.RowCount; ++r)
            tables.push_back(t.Rows[r].Settings);
    }
    const auto expectTheUsersSettings = [&](const char *after) {
        SCOPED_TRACE(after);
        std::size_t at = 0;
        for (int kind = FirstTableKind; kind <= LastTableKind; ++kind) {
            const ParameterTable t = ParameterTableOf(kind);
            for (int r = 0; r < t.RowCount; ++r, ++at)
                EXPECT_EQ(std::memcmp(&t.Rows[r].Settings, &tables[at], sizeof(ParamSettings)), 0)
                    << "table " << kind << " row " << r;
        }
        EXPECT_EQ(std::memcmp(DeviceSettings, &live, sizeof live), 0);
        EXPECT_EQ(FileNameList.value(DeviceSettings->WeightingIndex), program.path(QStringLiteral("Masks/users.9wf")));
        ASSERT_EQ(WeightingCurve.Count, 2);
        EXPECT_EQ(WeightingCurve.Attenuations[1], 1.5f);
        EXPECT_TRUE(params->BoxChecked(ColTextWindow, LevelRow));
        EXPECT_TRUE(params->BoxChecked(ColApplyLower, LevelRow));
        EXPECT_EQ(params->SG->item(LevelRow, ColLowerNorm)->text(), shownNorm);
        for (const ScenarioRow &row : CurrentScenario->Rows) {
            EXPECT_EQ(row.SinTimerNorm, 60.9f) << "the row takes its own file's timer norm";
            EXPECT_EQ(row.Duration, 66);
        }
    };

    openAnswers = {config};
    form->Tlb_AddCfgClick();
    ASSERT_EQ(CurrentScenario->RowCount(), 1);
    expectTheUsersSettings("add");
    openAnswers = {config};
    form->SelectGridRow(1);
    form->Tlb_InsCfgClick();
    ASSERT_EQ(CurrentScenario->RowCount(), 2);
    expectTheUsersSettings("insert");
    saveAnswers = {program.path(QStringLiteral("rows"))};
    form->Tlb_SaveAsClick();
    const QString scenario = CurrentScenario->Name;
    form->OpenScenarioFile(scenario);
    ASSERT_EQ(CurrentScenario->RowCount(), 2);
    expectTheUsersSettings("refresh");
    EXPECT_EQ(FileNameList.mid(0, fileNames.size()), fileNames);

    // The configuration saved next holds the user's settings.
    const QString next = program.path(QStringLiteral("next.cfg"));
    ASSERT_TRUE(SaveConfiguration(next, false));
    TMemIniFile saved(next);
    const QString section = QStringLiteral("Настройка параметров SIN");
    EXPECT_EQ(saved.ReadInteger(section, QStringLiteral("Сигнал,дБм0 Текстовое окно"), -1), 1);
    EXPECT_EQ(saved.ReadInteger(section, QStringLiteral("Сигнал,дБм0 Временная диаграмма"), -1), 0);
    EXPECT_EQ(saved.ReadInteger(section, QStringLiteral("Сигнал,дБм0 Норма снизу"), -1), 1);
    EXPECT_EQ(saved.ReadFloat(section, QStringLiteral("Сигнал,дБм0 Значение нормы снизу"), 0), 30.0);
    EXPECT_TRUE(saved.ReadString(QStringLiteral("Измеритель"), QStringLiteral("Взвешивающая характеристика"), QString())
                    .endsWith(QStringLiteral("users.9wf")));
}

// Opening reads each configuration once for all its rows; every row still shows its own configuration,
// and the live tables stay as the user left them.
TEST_F(ScenarioWindow, AnOpenedScenarioShowsEachRowWithItsOwnConfiguration) {
    const QString counting = WriteIniConfig(CountingSettings(), QStringLiteral("counting.cfg"));
    WritableRowSettings(ParamTableSin[17]).LowerNorm = 12;
    const QString master = WriteIniConfig(MasterSettings(), QStringLiteral("master.cfg"));
    openAnswers = {counting, master, counting, master, counting};
    for (int i = 0; i < 5; ++i)
        form->Tlb_AddCfgClick();
    saveAnswers = {program.path(QStringLiteral("mixed"))};
    form->Tlb_SaveAsClick();
    const QString scenario = CurrentScenario->Name;
    WritableRowSettings(ParamTableSin[17]).LowerNorm = 0;

    form->OpenScenarioFile(scenario);
    ASSERT_EQ(CurrentScenario->RowCount(), 5);
    for (int gridRow = 1; gridRow <= 5; ++gridRow) {
        SCOPED_TRACE(gridRow);
        const bool isCounting = gridRow % 2 == 1;
        EXPECT_EQ(form->Cell(ColConfig, gridRow), isCounting ? QStringLiteral("counting") : QStringLiteral("master"));
        EXPECT_EQ(form->Cell(ColDuration, gridRow),
                  isCounting ? QStringLiteral("00:01:06") : QStringLiteral("00:00:35"));
        EXPECT_EQ(CurrentScenario->Rows[std::size_t(gridRow - 1)].SinTimerNorm, isCounting ? 60.9f : 12.0f);
    }
    EXPECT_EQ(ParamTableSin[17].Settings->LowerNorm, 0.0f);

    // Each grid control stands at the right edge of its cell, centred in its height.
    for (int column : {ColPrt, ColResult}) {
        SCOPED_TRACE(column);
        QWidget *control = column == ColPrt ? static_cast<QWidget *>(form->FlagBox(column, 1))
                                            : static_cast<QWidget *>(form->ResultButton(column, 1));
        ASSERT_NE(control, nullptr);
        const QWidget *cell = control->parentWidget();
        ASSERT_TRUE(WaitUntil([&] { return cell->isVisible() && cell->width() > control->width() + 3; }));
        EXPECT_EQ(cell->width() - control->geometry().right() - 1, 3);
        EXPECT_LE(std::abs(control->geometry().center().y() - cell->rect().center().y()), 1);
        EXPECT_EQ(control->size(), column == ColResult ? control->minimumSize() : control->sizeHint());
    }
}

// The grid shows its rows' names from its left edge whatever changed its rows: a scenario whose names are
// wider than the grid opens with them in sight (not scrolled to its results), and so do the rows added to it,
// a row deleted, a short scenario opened next (no blank right of its columns) and a new one, also after the
// user scrolled across; a click on a name makes the row's result current and leaves the names in sight.
TEST_F(ScenarioWindow, TheGridShowsItsRowsNamesAfterEveryChangeOfItsRows) {
    form->resize(700, 400);
    const QString longName =
        QStringLiteral("проверка амплитудно-частотной характеристики канала тональной частоты на дальнем конце");
    const QString longConfig = WriteIniConfig(MasterSettings(), longName + QStringLiteral(".cfg"));
    const QString shortConfig = WriteIniConfig(CountingSettings(), QStringLiteral("short.cfg"));
    openAnswers = {longConfig, longConfig};
    form->Tlb_AddCfgClick();
    form->Tlb_AddCfgClick();
    saveAnswers = {program.path(QStringLiteral("long"))};
    form->Tlb_SaveAsClick();
    form->Tlb_NewClick();
    openAnswers = {shortConfig};
    form->Tlb_AddCfgClick();
    saveAnswers = {program.path(QStringLiteral("short"))};
    form->Tlb_SaveAsClick();

    QScrollBar *across = form->SG->horizontalScrollBar();
    // Empty when the names column stands at the grid's left edge, the columns reach its right edge or all of
    // them are in sight, and the check boxes stand in their cells.
    const auto namesOutOfSight = [&]() -> std::string {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        const int left = form->SG->columnViewportPosition(ColConfig);
        const int right = form->SG->horizontalHeader()->length() - across->value();
        // The rows' check boxes stand in their own cells.
        for (int row = 0; row < form->SG->rowCount(); ++row)
            if (const QWidget *cell = form->SG->cellWidget(row, ColPrt);
                cell && cell->geometry() != form->SG->visualRect(form->SG->model()->index(row, ColPrt)))
                return "the box of row " + std::to_string(row + 1) + " at " + std::to_string(cell->x());
        if (left == 0 && (right >= form->SG->viewport()->width() || across->value() == 0))
            return {};
        return "names at " + std::to_string(left) + ", columns end at " + std::to_string(right) + " of " +
               std::to_string(form->SG->viewport()->width());
    };
    const auto scrollAcross = [&] {
        across->setValue(across->maximum());
        QCoreApplication::processEvents();
    };

    form->OpenScenarioFile(program.path(QStringLiteral("long.scn")));
    ASSERT_EQ(form->Cell(ColConfig, 1), longName);
    ASSERT_GT(form->SG->horizontalHeader()->length(), form->SG->viewport()->width()) << "the names fit the grid";
    EXPECT_EQ(namesOutOfSight(), "") << "opened";
    SaveScreenshot(*form, QStringLiteral("scenario_long_names"));
    EXPECT_EQ(form->SG->currentColumn(), ColResult);

    const std::pair<const char *, std::function<void()>> changes[] = {
        {"a name clicked", [&] { form->SG->setCurrentCell(0, ColConfig); }},
        {"added",
         [&] {
             openAnswers = {longConfig};
             form->Tlb_AddCfgClick();
         }},
        {"inserted",
         [&] {
             openAnswers = {longConfig};
             form->Tlb_InsCfgClick();
         }},
        {"deleted", [&] { form->Tlb_DelCfgClick(); }},
        {"a short one opened next",
         [&] {
             form->Modified = false;
             form->OpenScenarioFile(program.path(QStringLiteral("short.scn")));
         }},
        {"the long one again", [&] { form->OpenScenarioFile(program.path(QStringLiteral("long.scn"))); }},
        {"new", [&] { form->Tlb_NewClick(); }},
    };
    for (const auto &[change, make] : changes) {
        scrollAcross();
        make();
        EXPECT_EQ(namesOutOfSight(), "") << change;
        EXPECT_EQ(form->SG->currentColumn(), ColResult) << change;
    }
    form->OpenScenarioFile(program.path(QStringLiteral("short.scn")));
    SaveScreenshot(*form, QStringLiteral("scenario_short_after_long"));
}

// A long scenario's grid has its check boxes and ">>" buttons in the rows in view only. Rows scrolled into
// view get them as their rows have them (flags, a run's lock, results shown while they were out of view),
// rows that leave it lose them, and so do rows that deleting or inserting moves out of view.
TEST_F(ScenarioWindow, GridControlsStandOnlyInTheRowsInView) {
    AddTwoRows();
    constexpr int rows = 120;
    QString text =
        QStringLiteral("[Сценарий]\r\nКоличество конфигураций=") + QString::number(rows) + QStringLiteral("\r\n");
    for (int i = 1; i <= rows; ++i) {
        const QString key = QStringLiteral("Конфигурация №") + QString::number(i);
        text += key + (i % 2 ? QStringLiteral(" Имя=sin master.cfg\r\n") : QStringLiteral(" Имя=mtts.cfg\r\n")) + key +
                QStringLiteral(" Пауза=") + QString::number(i == rows ? 1 : 0) + QStringLiteral("\r\n");
    }
    program.write(QStringLiteral("long.scn"), ToCp1251(text));
    form->OpenScenarioFile(program.path(QStringLiteral("long.scn")));
    ASSERT_EQ(CurrentScenario->RowCount(), rows);
    QScrollBar *scroll = form->SG->verticalScrollBar();
    ASSERT_TRUE(WaitUntil([&] { return scroll->maximum() > 0; }));

    // Rows whose controls differ from what their rows have in view (or have any out of view).
    const auto wrongRows = [&] {
        const int height = form->SG->viewport()->height();
        const int first = form->SG->rowAt(0) + 1;
        const int last = form->SG->rowAt(height - 1) < 0 ? rows : form->SG->rowAt(height - 1) + 1;
        QList<int> wrong;
        for (int gridRow = 1; gridRow <= CurrentScenario->RowCount(); ++gridRow) {
            const ScenarioRow &row = CurrentScenario->Rows[std::size_t(gridRow - 1)];
            const bool shown = gridRow >= first && gridRow <= last;
            const auto box = [&](int column, int16_t flag, bool wanted) {
                const QCheckBox *control = form->FlagBox(column, gridRow);
                return control ? wanted && control->isChecked() == (flag != 0) &&
                                     control->isEnabled() == ScenarioEditable(ScenarioRunState().Phase)
                               : !wanted;
            };
            const bool right = box(ColPrt, row.Prt, shown) && box(ColPause, row.PauseBefore, shown) &&
                               box(ColRemotePrt, row.RemotePrt, shown && row.RemoteLink) &&
                               (form->ResultButton(ColResult, gridRow) != nullptr) == (shown && row.Prt) &&
                               (form->ResultButton(ColRemoteResult, gridRow) != nullptr) == (shown && row.RemotePrt);
            if (!right)
                wrong << gridRow;
        }
        return wrong;
    };
    EXPECT_EQ(wrongRows(), QList<int>{});
    EXPECT_NE(form->FlagBox(ColPrt, 1), nullptr);
    EXPECT_EQ(form->FlagBox(ColPrt, rows), nullptr);

    // The last row finishes with results while out of view, under a run's lock.
    ScenarioRow &last = CurrentScenario->Rows[rows - 1];
    last.State = 3;
    last.NormOk = 1;
    SetFixedText(last.M_Cnt0, QStringLiteral("cnt0_1.html#a"));
    SetFixedText(last.M_Data, QStringLiteral("data_1.html#a"));
    form->ShowRowState(rows - 1);
    ScenarioRunState().Phase = ScenarioPhase::RowRunning;
    form->UpdateButtons();
    scroll->setValue(scroll->maximum());
    EXPECT_EQ(wrongRows(), QList<int>{});
    ASSERT_NE(form->FlagBox(ColPause, rows), nullptr);
    EXPECT_TRUE(form->FlagBox(ColPause, rows)->isChecked());
    ASSERT_NE(form->ResultButton(ColResult, rows), nullptr);
    EXPECT_TRUE(form->ResultButton(ColResult, rows)->isEnabled());
    EXPECT_FALSE(form->ResultButton(ColResult, rows - 1)->isEnabled());
    EXPECT_EQ(form->FlagBox(ColPrt, 1), nullptr);
    ScenarioRunState().Phase = ScenarioPhase::Loaded;
    form->UpdateButtons();
    SaveScreenshot(*form, QStringLiteral("scenario_long_end"));

    // Enter on the last row's result opens its pages also once the row is scrolled out of view.
    QList<QUrl> opened;
    ScenarioWindowHost().OpenUrl = [&opened](const QUrl &url, const std::function<void()> &) { opened << url; };
    CurrentScenario->Name = program.path(QStringLiteral("long.scn"));
    form->SelectGridRow(rows);
    scroll->setValue(0);
    ASSERT_EQ(form->ResultButton(ColResult, rows), nullptr);
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QCoreApplication::sendEvent(form->SG, &enter);
    EXPECT_EQ(opened.size(), 1);

    // A box of a row scrolled into view acts on its own row.
    scroll->setValue(scroll->maximum() / 2);
    const int middle = form->SG->rowAt(0) + 2;
    const int remote = middle % 2 ? middle + 1 : middle;
    ASSERT_NE(form->FlagBox(ColRemotePrt, remote), nullptr);
    form->FlagBox(ColRemotePrt, remote)->click();
    EXPECT_EQ(CurrentScenario->Rows[std::size_t(remote - 1)].RemotePrt, 1);
    EXPECT_NE(form->ResultButton(ColRemoteResult, remote), nullptr);
    EXPECT_EQ(wrongRows(), QList<int>{});

    // Deleting and inserting move the rows below in and out of view.
    form->SelectGridRow(remote);
    form->Tlb_DelCfgClick();
    EXPECT_EQ(wrongRows(), QList<int>{});
    openAnswers = {program.path(QStringLiteral("mtts.cfg"))};
    form->SelectGridRow(2);
    form->Tlb_InsCfgClick();
    ASSERT_EQ(CurrentScenario->RowCount(), rows);
    EXPECT_EQ(wrongRows(), QList<int>{});
    scroll->setValue(scroll->maximum());
    EXPECT_EQ(wrongRows(), QList<int>{});
}

TEST_F(ScenarioWindow, BothProtocolFlagsCannotBeCleared) {
    AddTwoRows();
    form->FlagBox(ColPrt, 1)->click();
    EXPECT_EQ(messages, QStringList{QStringLiteral("Одновременное отсутствие флагов протоколирования недопустимо!")});
    EXPECT_TRUE(form->FlagBox(ColPrt, 1)->isChecked());
    EXPECT_EQ(CurrentScenario->Rows[0].Prt, 1);
    // With the remote results on, the local ones may go, and their result button with them.
    form->FlagBox(ColRemotePrt, 2)->click();
    form->FlagBox(ColPrt, 2)->click();
    EXPECT_EQ(messages.size(), 1);
    EXPECT_EQ(CurrentScenario->Rows[1].Prt, 0);
    EXPECT_EQ(CurrentScenario->Rows[1].RemotePrt, 1);
    EXPECT_EQ(form->ResultButton(ColResult, 2), nullptr);
    EXPECT_NE(form->ResultButton(ColRemoteResult, 2), nullptr);
    EXPECT_EQ(Colour(ColResult, 2), Silver);
    EXPECT_EQ(Colour(ColPrt, 2), QColor(Qt::yellow));
}

TEST_F(ScenarioWindow, TickingPauseOpensTheMessageEditor) {
    AddTwoRows();
    SetPauseMessage(CurrentScenario->Rows[0], {QStringLiteral("старое")});
    for (bool ok : {false, true}) {
        CurrentScenario->Rows[0].PauseBefore = 0;
        form->FlagBox(ColPause, 1)->setChecked(false);
        // Ends with this case: an editor that never came leaves no answer behind for a later one.
        QObject scope;
        QTimer::singleShot(0, &scope, [ok] {
            auto *editor = qobject_cast<TForm_ScnMsg *>(QApplication::activeModalWidget());
            ASSERT_NE(editor, nullptr);
            editor->Memo1->setPlainText(QStringLiteral("Подключите @k1 on@"));
            (ok ? editor->BitBtn1 : editor->BitBtn2)->click();
        });
        form->FlagBox(ColPause, 1)->click();
        EXPECT_EQ(CurrentScenario->Rows[0].PauseBefore, 1);
        EXPECT_EQ(PauseMessageLines(CurrentScenario->Rows[0]),
                  QStringList{ok ? QStringLiteral("Подключите @k1 on@") : QStringLiteral("старое")});
    }
    EXPECT_EQ(form->SG->item(0, ColPause)->toolTip(), QStringLiteral("Подключите @k1 on@ \n "));
}

TEST(RepeatInterval, BlankDigitsAreZeroAndTensOfMinutesAndSecondsAtMostFive) {
    struct Case {
        const char *Typed, *Text;
        int32_t Seconds;
    };
    for (const Case &c :
         {Case{"1_:7_:__", "10:50:00", 39000}, Case{"00:00:00", "00:00:00", 0}, Case{"23:59:59", "23:59:59", 86399},
          Case{"99:99:99", "99:59:59", 359999}, Case{"__:__:__", "00:00:00", 0}, Case{"", "00:00:00", 0}}) {
        const RepeatIntervalText r = CorrectRepeatInterval(QString::fromLatin1(c.Typed));
        EXPECT_EQ(r.Text, QString::fromLatin1(c.Text)) << c.Typed;
        EXPECT_EQ(r.Seconds, c.Seconds) << c.Typed;
    }
}

TEST_F(ScenarioWindow, TheRepeatControlsSetTheScenario) {
    AddTwoRows();
    form->N2->trigger();
    QCoreApplication::processEvents();
    EXPECT_EQ(CurrentScenario->RepeatKind, 2);
    EXPECT_TRUE(form->MaskEdit1->isVisible());
    form->MaskEdit1->setText(QStringLiteral("01:30:00"));
    form->MaskEdit1Change();
    EXPECT_EQ(CurrentScenario->RepeatInterval, 5400);
    form->CSEdit_AutoRepeat->setValue(4);
    EXPECT_EQ(CurrentScenario->RepeatCount, 4);
    SaveScreenshot(*form, QStringLiteral("scenario_repeat"));
    form->N3->trigger();
    EXPECT_EQ(CurrentScenario->RepeatKind, 3);
    form->N1->trigger();
    EXPECT_EQ(CurrentScenario->RepeatKind, 1);
    EXPECT_EQ(CurrentScenario->RepeatCount, 1);
    EXPECT_EQ(CurrentScenario->RepeatInterval, 0);
    QCoreApplication::processEvents();
    EXPECT_FALSE(form->MaskEdit1->isVisible());
    form->Edit1->setText(QStringLiteral("Линия 7"));
    form->Edit1Change();
    EXPECT_EQ(FileNameList.value(CurrentScenario->CommentIndex), QStringLiteral("Линия 7"));
}

// One typed in the window takes at most 100 characters; a comment read from a scenario that is longer shows
// whole, and an edit of it stores it whole with the edit.
TEST_F(ScenarioWindow, ACommentReadLongerThanTheFieldStaysWholeWhenEdited) {
    AddTwoRows();
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    form->Edit1->setFocus();
    QTest::keyClicks(form->Edit1, QString(120, u'z'));
    EXPECT_EQ(FileNameList.value(CurrentScenario->CommentIndex), QString(100, u'z'));
    const QString read = QString(80, u'д') + QString(80, u'е');
    program.write(QStringLiteral("commented.scn"),
                  ToCp1251(QStringLiteral("[Сценарий]\r\nКомментарий=") + read +
                           QStringLiteral("\r\nКоличество конфигураций=1\r\nКонфигурация №1 Имя=mtts.cfg\r\n")));
    form->Modified = false;
    form->OpenScenarioFile(program.path(QStringLiteral("commented.scn")));
    ASSERT_EQ(CurrentScenario->RowCount(), 1);
    EXPECT_EQ(form->Edit1->text(), read);
    form->Edit1->setFocus();
    QTest::keyClick(form->Edit1, Qt::Key_End);
    QTest::keyClick(form->Edit1, Qt::Key_Backspace);
    QTest::keyClicks(form->Edit1, QStringLiteral("xy"));
    EXPECT_EQ(FileNameList.value(CurrentScenario->CommentIndex), read.chopped(1) + u'x');
}

// Every field into which the user types a text the program keeps, with the room its file gives it: a key beyond is
// refused, a paste beyond keeps what fits at the caret and says so in one box, a paste holding characters the
// field's file (windows-1251) lacks is refused in one box naming them; what stood in the field stays whole. Each box
// opens once the field shows what it kept.
TEST_F(ScenarioWindow, EveryLimitedFieldKeepsWhatStoodAndTellsWhatAPasteLeftOut) {
    AddTwoRows(); // a scenario without rows takes no comment
    TForm_Cmt protocol(nullptr, 1);
    TForm_ScnMsg pause;
    struct LimitedField {
        QString name;
        QWidget *widget;
        int room;
        bool checked; // whether the field's file lacks characters
    };
    const LimitedField fields[] = {
        {QStringLiteral("Комментарий к протоколу"), protocol.Edit1, 55, true},
        {QStringLiteral("Каталог протокола"), protocol.Edit2, 250, false},
        {QStringLiteral("Комментарий сценария"), form->Edit1, 100, true},
        {QStringLiteral("Сообщение при паузе"), pause.Memo1, 300, false},
    };
    for (const LimitedField &f : fields) {
        auto *line = qobject_cast<QLineEdit *>(f.widget);
        auto *memo = qobject_cast<QPlainTextEdit *>(f.widget);
        ASSERT_TRUE(line || memo) << f.name.toStdString();
        const auto text = [&] { return line ? line->text() : memo->toPlainText(); };
        // The text as the program puts it in, the caret after its first character.
        const auto start = [&](const QString &shown) {
            if (line) {
                line->setText(shown);
                line->setCursorPosition(1);
                return;
            }
            memo->setPlainText(shown);
            QTextCursor cursor(memo->document());
            cursor.setPosition(1);
            memo->setTextCursor(cursor);
        };
        const auto paste = [&](const QString &given) {
            QGuiApplication::clipboard()->setText(given);
            QTest::keyClick(f.widget, Qt::Key_V, Qt::ControlModifier);
        };
        QStringList boxes;
        QStringList shownUnderBox; // what the field showed while its box stood
        SetMessageBoxHandler([&](const MessageRequest &r) {
            boxes << r.text;
            shownUnderBox << text();
            return int(IdOk);
        });
        const std::string name = f.name.toStdString();
        start(QString(f.room, u'z'));
        QTest::sendKeyEvent(QTest::Click, f.widget, Qt::Key_unknown, QStringLiteral("x"), Qt::NoModifier);
        EXPECT_EQ(text(), QString(f.room, u'z')) << name;
        EXPECT_EQ(boxes, QStringList()) << name;

        start(QStringLiteral("ab"));
        paste(QString(f.room + 9, u'ж'));
        EXPECT_EQ(text(), u'a' + QString(f.room - 2, u'ж') + u'b') << name;
        EXPECT_EQ(boxes, QStringList{QStringLiteral("%1 - не более %2 символов: из вставленных %3 принято %4.")
                                         .arg(f.name)
                                         .arg(f.room)
                                         .arg(f.room + 9)
                                         .arg(f.room - 2)})
            << name;
        EXPECT_EQ(shownUnderBox, QStringList{u'a' + QString(f.room - 2, u'ж') + u'b'})
            << name << ": what the field showed under the box about a cut paste";
        boxes.clear();
        shownUnderBox.clear();

        start(QStringLiteral("ab"));
        paste(QStringLiteral("Линия ✓ 1"));
        if (f.checked) {
            EXPECT_EQ(text(), QStringLiteral("ab")) << name;
            EXPECT_EQ(boxes.size(), 1) << name;
            EXPECT_TRUE(!boxes.isEmpty() &&
                        boxes[0].startsWith(f.name + QStringLiteral(": символы \"✓\" не сохраняются")))
                << name;
            EXPECT_EQ(shownUnderBox, QStringList{QStringLiteral("ab")})
                << name << ": what the field showed under the box about a refused paste";
        } else {
            EXPECT_EQ(text(), QStringLiteral("aЛиния ✓ 1b")) << name;
            EXPECT_EQ(boxes, QStringList()) << name;
        }
        SetMessageBoxHandler({});
    }
}

// The interval of a repeated scenario takes a paste of its format and refuses, told, one its mask would take only in
// part.
TEST_F(ScenarioWindow, TheRepeatIntervalTakesAPasteOnlyWhole) {
    AddTwoRows();
    form->N2->trigger();
    ExpectMaskedPastes(*form->MaskEdit1, QStringLiteral("Интервал повтора сценария"), QStringLiteral("чч:мм:сс"),
                       QStringLiteral("01:30:00"));
    EXPECT_EQ(CurrentScenario->RepeatInterval, 5400);
}

// What a scenario stores, of every class of characters: its comment, its own name, a row's configuration (beside
// it, stored relative, or elsewhere, stored whole) and the protocol folder. Saved, each reads back as given; where
// the file (windows-1251, as the analyser's other programs read it) cannot hold a character of a text the user gave
// the scenario, the save is refused by one box naming each such character, nothing is written and the window keeps
// all as it was: its name, the comment as typed, changed. The close question's save, refused so, keeps the window
// open. A protocol folder it cannot hold, which R9.ini keeps, costs the file that folder alone: the scenario is
// written without it, told once by one box naming the characters, and its results' load keeps the folder in force.
TEST_F(ScenarioWindow, EveryTextItStoresReadsBackOrTheSaveIsRefusedNamingItsCharacters) {
    // The main window's folders, as it registers them.
    SetRememberedFolders([this] {
        return std::vector<TRememberedFolder>{
            {QStringLiteral("Папка протоколов"), QStringLiteral("DirReport"), dirReport}};
    });
    AddTwoRows();
    saveAnswers = {program.path(QStringLiteral("base.scn"))};
    form->Tlb_SaveAsClick();
    const QString baseName = CurrentScenario->Name;
    const int16_t configIndex = CurrentScenario->Rows[0].ConfigIndex;
    const QString configPath = FileNameList.value(configIndex);
    QTemporaryDir elsewhere;
    enum Place { Comment, OwnName, RowBeside, RowElsewhere, ProtocolFolder };
    for (const Place place : {Comment, OwnName, RowBeside, RowElsewhere, ProtocolFolder}) {
        SCOPED_TRACE(int(place));
        // A stored path's backslash separates folders, as the original platform wrote them: no folder of a row
        // is named with one here.
        const QString excluded =
            place == RowBeside || place == RowElsewhere ? QStringLiteral("/\\") : QStringLiteral("/");
        const auto keptOrRefused = [&](TextClass, const QString &text) {
            CurrentScenario->Name = baseName;
            form->Edit1->setText(QStringLiteral("plain"));
            form->Edit1Change();
            dirReport = program.path(QStringLiteral("Report/"));
            WritableFileNameList()[configIndex] = configPath;
            QString target = program.path(QStringLiteral("t.scn"));
            const QString folder =
                (place == RowElsewhere ? elsewhere.path() + u'/' : program.path()) + QStringLiteral("d ") + text + u'/';
            QDir().mkpath(folder);
            const QString config = folder + QStringLiteral("c.cfg");
            const QString comment = QStringLiteral("к ") + text;
            if (place == Comment) {
                form->Edit1->setText(comment);
                form->Edit1Change();
            } else if (place == OwnName) {
                target = folder + QStringLiteral("t.scn");
            } else if (place == ProtocolFolder) {
                dirReport = folder;
            } else {
                QFile::copy(configPath, config);
                WritableFileNameList()[configIndex] = config;
            }
            QFile::remove(target);
            messages.clear();
            form->Modified = true;
            saveAnswers = {target};
            form->Tlb_SaveAsClick();
            QString lacking;
            for (const char32_t c : text.toUcs4())
                if (!InCp1251(c))
                    lacking += QString::fromUcs4(&c, 1);
            if (lacking.isEmpty()) {
                TMemIniFile ini(target);
                const QString section = QStringLiteral("Сценарий");
                TScenarClass opened;
                opened.Name = target;
                bool same = messages.isEmpty() && !form->Modified && LoadScenarioIni(opened, false, target);
                if (place == Comment)
                    same = same && ini.ReadString(section, QStringLiteral("Комментарий"), {}) == comment;
                if (place == OwnName)
                    same = same && ini.ReadString(section, QStringLiteral("Имя сценария"), {}) == target;
                if (place == ProtocolFolder)
                    same = same && ini.ReadString(section, QStringLiteral("DirReport"), {}) == folder;
                if (place == RowBeside || place == RowElsewhere)
                    same = same && opened.RowCount() == 2 &&
                           QFileInfo(FileNameList.value(opened.Rows[0].ConfigIndex)) == QFileInfo(config);
                return same;
            }
            bool named = messages.size() == 1;
            for (const char32_t c : lacking.toUcs4())
                named = named && BoxNamesCharacter(messages[0], c);
            if (place == ProtocolFolder) {
                TScenarClass opened;
                opened.Name = target;
                dirReport = program.path(QStringLiteral("Report/"));
                const bool read = LoadScenarioIni(opened, true, target);
                return named && read && !form->Modified && opened.RowCount() == 2 &&
                       !TMemIniFile(target).ValueExists(QStringLiteral("Сценарий"), QStringLiteral("DirReport")) &&
                       dirReport == program.path(QStringLiteral("Report/"));
            }
            return named && !QFileInfo::exists(target) && CurrentScenario->Name == baseName && form->Modified &&
                   (place != Comment || form->Edit1->text() == comment);
        };
        for (const QString &text : LineBreakTexts())
            EXPECT_TRUE(keptOrRefused(TextClass::Cp1251, text)) << DescribedText(text);
        ForEachGeneratedText(130 + place, 8, 10, excluded, keptOrRefused);
    }
    form->Edit1->setText(QString::fromUtf8("Prüfung ✓"));
    form->Edit1Change();
    form->Modified = true;
    CurrentScenario->Name = baseName;
    messages.clear();
    answers = {IdYes};
    EXPECT_FALSE(form->close());
    ASSERT_EQ(messages.size(), 2); // the question, then the one refusal
    EXPECT_TRUE(messages[1].contains(QString::fromUtf8("ü✓")));
    EXPECT_EQ(form->Edit1->text(), QString::fromUtf8("Prüfung ✓"));
    EXPECT_TRUE(form->Modified);
    SetRememberedFolders({});
}

// A scenario whose values lie outside the window's controls opens with the values the controls show in
// force: the series runs as often as the counter says, and every ticked box is a set flag.
TEST_F(ScenarioWindow, AnOpenedScenarioRunsWhatItsControlsShow) {
    AddTwoRows();
    program.write(QStringLiteral("outside.scn"),
                  ToCp1251(QStringLiteral("[Сценарий]\r\nТип автоповтора сценария=2\r\n"
                                          "Интервал автоповтора, сек=400000\r\nКоличество автоповторов=70000\r\n"
                                          "Количество конфигураций=2\r\nКонфигурация №1 Имя=sin master.cfg\r\n"
                                          "Конфигурация №1 Прт=-1\r\nКонфигурация №1 Пауза=65536\r\n"
                                          "Конфигурация №2 Имя=mtts.cfg\r\nКонфигурация №2 Прт=0\r\n"
                                          "Конфигурация №2 уд.Прт=2\r\n")));
    form->Modified = false;
    MessageBoxUser boxes;
    boxes.screenshot = QStringLiteral("scenario_values_outside_told");
    form->OpenScenarioFile(program.path(QStringLiteral("outside.scn")));
    ASSERT_EQ(CurrentScenario->RowCount(), 2);
    const TScenarClass &s = *CurrentScenario;
    EXPECT_EQ(form->CSEdit_AutoRepeat->value(), s.RepeatCount);
    EXPECT_EQ(s.RepeatCount, 1000);
    EXPECT_EQ(form->MaskEdit1->text(), QStringLiteral("99:59:59"));
    EXPECT_EQ(s.RepeatInterval, 359999);
    const struct {
        int column, gridRow;
        int16_t value;
    } flags[] = {{ColPrt, 1, s.Rows[0].Prt},
                 {ColPause, 1, s.Rows[0].PauseBefore},
                 {ColPrt, 2, s.Rows[1].Prt},
                 {ColRemotePrt, 2, s.Rows[1].RemotePrt}};
    for (const auto &flag : flags) {
        SCOPED_TRACE(testing::Message() << flag.column << ':' << flag.gridRow);
        ASSERT_NE(form->FlagBox(flag.column, flag.gridRow), nullptr);
        EXPECT_EQ(int(form->FlagBox(flag.column, flag.gridRow)->isChecked()), flag.value);
    }
    EXPECT_EQ(s.Rows[0].Prt, 1);
    EXPECT_EQ(s.Rows[0].PauseBefore, 1);
    EXPECT_EQ(s.Rows[1].RemotePrt, 1);
    FindLastRemoteRow(*CurrentScenario);
    EXPECT_EQ(s.LastRemoteRow, 1) << "the ticked remote flag is awaited";
    EXPECT_EQ(boxes.texts,
              QStringList{QStringLiteral("Файл сценария поврежден:\n") + program.path(QStringLiteral("outside.scn")) +
                          QStringLiteral("\nЗначения вне допустимых пределов заменены допустимыми: [Сценарий] Интервал "
                                         "автоповтора, сек = 359999; [Сценарий] Количество автоповторов = 1000; "
                                         "[Сценарий] Конфигурация №1 Прт = 1; [Сценарий] Конфигурация №1 Пауза = 1; "
                                         "[Сценарий] Конфигурация №2 уд.Прт = 1.")});
    SaveScreenshot(*form, QStringLiteral("scenario_values_outside"));
}

TEST_F(ScenarioWindow, SaveAsTakesTheScenarioExtensionAndAsksBeforeOverwriting) {
    AddTwoRows();
    // The scenario's extension typed in capitals is the scenario's own.
    saveAnswers = {program.path(QStringLiteral("test.SCN"))};
    form->Tlb_SaveAsClick();
    EXPECT_EQ(CurrentScenario->Name, program.path(QStringLiteral("test.scn")));
    EXPECT_TRUE(QFileInfo::exists(program.path(QStringLiteral("test.scn"))));
    EXPECT_FALSE(form->Modified);
    ASSERT_EQ(saveRequests.size(), 1u);
    EXPECT_EQ(saveRequests[0].title, QStringLiteral("Сохранение сценария"));
    EXPECT_EQ(saveRequests[0].fileName, QStringLiteral("noname"));

    // "test" names test.scn too, which exists: No shows the dialog again, whose second answer is taken.
    saveAnswers = {program.path(QStringLiteral("test")), program.path(QStringLiteral("other"))};
    answers = {IdNo};
    form->Tlb_SaveAsClick();
    EXPECT_EQ(messages.constLast(), QStringLiteral("Имя '") + program.path(QStringLiteral("test.scn")) +
                                        QStringLiteral("' уже существует! Перезаписать?"));
    EXPECT_EQ(CurrentScenario->Name, program.path(QStringLiteral("other.scn")));
    EXPECT_EQ(saveRequests.size(), 3u);
    // The configurations beside the scenario are stored by their bare names.
    TMemIniFile ini(CurrentScenario->Name);
    EXPECT_EQ(ini.ReadString(QStringLiteral("Сценарий"), QStringLiteral("Конфигурация №1 Имя"), QString()),
              QStringLiteral("sin master.cfg"));
}

// The extension typed in another case names the file a save writes with the scenario's own spelling, unless
// a file stands so (from a system whose names ignore case): the dialog gave that file, which an open of the
// name finds, and the save replaces it with no second file beside it. The same for the results.
TEST_F(ScenarioWindow, AnExtensionInCapitalsNamesTheFileAnOpenOfTheNameFinds) {
    AddTwoRows();
    for (const auto &[save, extension] : {std::pair{&TForm_Scenario::Tlb_SaveAsClick, QStringLiteral("scn")},
                                          std::pair{&TForm_Scenario::Tlb_ImageSaveClick, QStringLiteral("dat")}}) {
        const QString upper = extension.toUpper();
        saveAnswers = {program.path(QStringLiteral("new.") + upper)};
        (form.get()->*save)();
        EXPECT_TRUE(QFileInfo::exists(program.path(QStringLiteral("new.") + extension))) << extension.toStdString();

        QFile(program.path(QStringLiteral("foreign.") + upper)).open(QIODevice::WriteOnly);
        messages.clear();
        answers = {IdYes};
        saveAnswers = {program.path(QStringLiteral("foreign.") + upper)};
        (form.get()->*save)();
        ASSERT_EQ(messages.size(), 1) << extension.toStdString();
        EXPECT_EQ(messages[0], QStringLiteral("Имя '") + program.path(QStringLiteral("foreign.") + upper) +
                                   QStringLiteral("' уже существует! Перезаписать?"));
        EXPECT_GT(QFileInfo(program.path(QStringLiteral("foreign.") + upper)).size(), 0) << extension.toStdString();
        EXPECT_FALSE(QFileInfo::exists(program.path(QStringLiteral("foreign.") + extension)))
            << extension.toStdString();
    }
}

// A scenario or its results that could not be saved leave the folder the dialogs offer where the last save
// put it: a folder the user cannot write is not offered again.
TEST_F(ScenarioWindow, ASaveThatFailedKeepsTheFolderOfTheLastOne) {
    AddTwoRows();
    saveAnswers = {program.path(QStringLiteral("kept"))};
    form->Tlb_SaveAsClick();
    const QString kept = dirCfgFile;
    ASSERT_EQ(QDir(kept).absolutePath(), QDir(program.path()).absolutePath());
    for (const auto &save : {&TForm_Scenario::Tlb_SaveAsClick, &TForm_Scenario::Tlb_ImageSaveClick}) {
        saveAnswers = {program.path(QStringLiteral("missing/folder/lost"))};
        (form.get()->*save)();
        EXPECT_EQ(dirCfgFile.toStdString(), kept.toStdString());
    }
    EXPECT_EQ(CurrentScenario->Name, program.path(QStringLiteral("kept.scn")));
}

// A configuration's name typed into the Open dialog: the file is refused as damaged, the window keeps no
// name of it, and a scenario built afterwards is saved under a name the user gives, never over the file.
TEST_F(ScenarioWindow, AConfigurationOpenedAsAScenarioIsRefusedAndNeverSavedOver) {
    const QByteArray config = ToCp1251(QStringLiteral("[Общие]\r\nВерсия=V6.11\r\n[Общие R9]\r\nТип соединения=3\r\n"));
    program.write(QStringLiteral("sin12.cfg"), config);
    const QString file = program.path(QStringLiteral("sin12.cfg"));
    openAnswers = {file};
    form->Tlb_OpenClick();
    EXPECT_EQ(messages, QStringList{QStringLiteral("Файл сценария поврежден:\n") + file});
    EXPECT_TRUE(CurrentScenario->Name.isEmpty());
    EXPECT_EQ(CurrentScenario->RowCount(), 0);
    EXPECT_EQ(CurrentScenario->RepeatKind, 1) << "no repeat settings read from the configuration's bytes";

    AddTwoRows();
    saveAnswers = {program.path(QStringLiteral("built.scn"))};
    form->Tlb_SaveClick();
    ASSERT_EQ(saveRequests.size(), 1u) << "the save asks for a name";
    EXPECT_EQ(saveRequests[0].title, QStringLiteral("Сохранение сценария"));
    EXPECT_EQ(CurrentScenario->Name, program.path(QStringLiteral("built.scn")));
    EXPECT_EQ(program.read(QStringLiteral("sin12.cfg")), config);
}

TEST_F(ScenarioWindow, AResultsFileShowsTheFinishedRunAgain) {
    AddTwoRows();
    CurrentScenario->Name = program.path(QStringLiteral("plan.scn"));
    form->Tlb_SaveClick();
    ScenarioRow &first = CurrentScenario->Rows[0];
    first.State = 3;
    first.NormOk = 1;
    first.Quality = 1.25f;
    SetFixedText(first.M_Cnt0, QStringLiteral("cnt0_1.html#15.03.13_10:22:05__1"));
    SetFixedText(first.M_Data, QStringLiteral("150313 102205 _data_1.html#15.03.13_10:22:05__1"));
    ScenarioRow &second = CurrentScenario->Rows[1];
    second.State = -2;
    form->Modified = false;
    form->UpdateButtons();
    EXPECT_TRUE(form->Tlb_ImageSave->isEnabled());
    saveAnswers = {program.path(QStringLiteral("run 1"))};
    form->Tlb_ImageSaveClick();
    ASSERT_TRUE(QFileInfo::exists(program.path(QStringLiteral("run 1.dat"))));
    EXPECT_EQ(saveRequests.back().fileName, QStringLiteral("plan"));
    EXPECT_EQ(CurrentScenario->Name, program.path(QStringLiteral("plan.scn")));

    form->Tlb_NewClick();
    ASSERT_EQ(CurrentScenario->RowCount(), 0);
    openAnswers = {program.path(QStringLiteral("run 1.dat"))};
    form->Tlb_ImageOpenClick();
    ASSERT_EQ(CurrentScenario->RowCount(), 2);
    EXPECT_EQ(CurrentScenario->Name, program.path(QStringLiteral("plan.scn")));
    EXPECT_EQ(form->Cell(ColState, 1), QStringLiteral("Выполнена"));
    EXPECT_EQ(form->Cell(ColResult, 1), QStringLiteral("1.25 дБ,Норма"));
    EXPECT_TRUE(form->ResultButton(ColResult, 1)->isEnabled());
    EXPECT_EQ(form->Cell(ColState, 2), QStringLiteral("Нет соединения"));
    EXPECT_EQ(form->Cell(ColResult, 2), QString());
    // The run ended without its second row: its summary says so beside the verdict of the first.
    EXPECT_EQ(form->Cell(ColResult, 3), QStringLiteral("1.25 дБ,Норма"));
    EXPECT_EQ(form->Cell(ColState, 3), QStringLiteral("Ошибка!"));
    EXPECT_FALSE(form->Modified);
    SaveScreenshot(*form, QStringLiteral("scenario_results"));

    // The row's button shows its entries of the filed protocol in the browser.
    QList<QUrl> opened;
    ScenarioWindowHost().OpenUrl = [&opened](const QUrl &url, const std::function<void()> &) { opened << url; };
    dirReport = QStringLiteral("/reports/line 7/");
    form->SelectGridRow(1);
    form->SG->setCurrentCell(0, ColResult);
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QCoreApplication::sendEvent(form->SG, &enter);
    ASSERT_EQ(opened.size(), 1);
    QFile page(opened[0].toLocalFile());
    ASSERT_TRUE(page.open(QIODevice::ReadOnly));
    const QByteArray html = page.readAll();
    EXPECT_TRUE(html.contains("<FRAME src=\"file:///reports/line%207/cnt0_1.html#15.03.13_10:22:05__1\" "
                              "NAME=\"Frame1\">"))
        << html.toStdString();
    EXPECT_TRUE(html.contains("<FRAME src=\"file:///reports/line%207/150313%20102205%20_data_1.html"
                              "#15.03.13_10:22:05__1\" NAME=\"Frame2\">"))
        << html.toStdString();
}

TEST_F(ScenarioWindow, TheSummaryCombinesTheFinishedRows) {
    openAnswers = {WriteBinaryConfig("V6.11", QuietSettings(), QStringLiteral("a.cfg")),
                   WriteBinaryConfig("V6.11", QuietSettings(), QStringLiteral("b.cfg")),
                   WriteBinaryConfig("V6.11", QuietSettings(), QStringLiteral("c.cfg"))};
    for (int i = 0; i < 3; ++i)
        form->Tlb_AddCfgClick();
    const int16_t verdicts[] = {1, 1, 3};
    const float qualities[] = {2.5f, NoValue, 1.25f};
    for (int i = 0; i < 3; ++i) {
        CurrentScenario->Rows[std::size_t(i)].State = 3;
        CurrentScenario->Rows[std::size_t(i)].NormOk = verdicts[i];
        CurrentScenario->Rows[std::size_t(i)].Quality = qualities[i];
    }
    form->ResetSummary();
    form->ShowSummary(true);
    EXPECT_EQ(form->Cell(ColState, 4), QStringLiteral("Выполнен"));
    EXPECT_EQ(form->Cell(ColResult, 4), QStringLiteral("1.25 дБ,Норма"));
    EXPECT_EQ(form->Cell(ColRemoteResult, 4), QString());
    // A failed row turns the summary red.
    CurrentScenario->Rows[1].NormOk = 0;
    form->ResetSummary();
    form->ShowSummary(true);
    EXPECT_EQ(form->Cell(ColResult, 4), QStringLiteral("1.25 дБ,Ненорма"));
    EXPECT_EQ(Colour(ColResult, 4), QColor(Qt::red));
    // A failing quality that rounds to zero keeps its minus, in its row and in the summary.
    CurrentScenario->Rows[2].Quality = -0.001f;
    CurrentScenario->Rows[2].NormOk = 0;
    CurrentScenario->Rows[2].Prt = 1;
    form->ShowRowState(2, false);
    EXPECT_EQ(form->Cell(ColResult, 3), QStringLiteral("-0.00 дБ,Ненорма"));
    form->ResetSummary();
    form->ShowSummary(true);
    EXPECT_EQ(form->Cell(ColResult, 4), QStringLiteral("-0.00 дБ,Ненорма"));
}

TEST_F(ScenarioWindow, AMissingConfigurationIsAskedForOrTheScenarioEmptied) {
    AddTwoRows();
    CurrentScenario->Name = program.path(QStringLiteral("plan.scn"));
    form->Tlb_SaveClick();
    QFile::rename(program.path(QStringLiteral("mtts.cfg")), program.path(QStringLiteral("Config/mtts2.cfg")));
    messages.clear();
    // The replacement chosen in the dialog takes the row. The dialog opens in the scenario's folder, not
    // in the working folder that the bare stored name would lead to.
    openAnswers = {program.path(QStringLiteral("plan.scn")), program.path(QStringLiteral("Config/mtts2.cfg"))};
    openRequests.clear();
    form->Tlb_OpenClick();
    ASSERT_EQ(openRequests.size(), 2u);
    EXPECT_EQ(openRequests[1].fileName, QStringLiteral("mtts.cfg"));
    EXPECT_EQ(openRequests[1].folder, program.path());
    ASSERT_EQ(CurrentScenario->RowCount(), 2);
    EXPECT_EQ(form->Cell(ColConfig, 2), QStringLiteral("mtts2"));
    EXPECT_EQ(form->Cell(ColDuration, 2), QStringLiteral("00:01:06"));
    ASSERT_FALSE(messages.isEmpty());
    EXPECT_TRUE(messages.constLast().endsWith(QStringLiteral("не найден!\nУкажите путь к файлу или его замену!")));
    // Cancel empties the scenario.
    openAnswers = {program.path(QStringLiteral("plan.scn"))};
    form->Tlb_OpenClick();
    EXPECT_EQ(CurrentScenario->RowCount(), 0);
    EXPECT_EQ(form->GridRowCount(), 3);
}

TEST_F(ScenarioWindow, ContinueNeedsARunningMeasurementAndColumnWidthsAreKept) {
    AddTwoRows();
    // Continue takes a run up that was paused or ended; a scenario never run has none to take up.
    measuring = true;
    form->UpdateButtons();
    EXPECT_FALSE(form->Tlb_Continue->isEnabled());
    ScenarioRunState().Phase = ScenarioPhase::UserPause;
    measuring = false;
    form->UpdateButtons();
    EXPECT_FALSE(form->Tlb_Continue->isEnabled());
    measuring = true;
    form->UpdateButtons();
    EXPECT_TRUE(form->Tlb_Continue->isEnabled());
    ScenarioRunState().Phase = ScenarioPhase::Loaded;
    form->SG->setColumnWidth(ColState, 123);
    form->Modified = false;
    form->close();
    form.release(); // freed by its close
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(CurrentScenario, nullptr);
    TIniFile ini(program.path(QStringLiteral("R9.ini")));
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("Сценарий"), QStringLiteral("ColWidth[5]"), 0), 123);
    form = std::make_unique<TForm_Scenario>(program.path(QStringLiteral("R9.ini")));
    EXPECT_EQ(form->SG->columnWidth(ColState), 123);
}

TEST_F(ScenarioWindow, ClosingAModifiedScenarioAsksToSaveAndCancelKeepsTheWindow) {
    AddTwoRows();
    answers = {IdCancel};
    EXPECT_FALSE(form->close());
    EXPECT_EQ(messages.constLast(), QStringLiteral("Сохранить текущий сценарий ?"));
    EXPECT_NE(CurrentScenario, nullptr);
}

TEST_F(ScenarioWindow, OnlyResultCellsBecomeCurrent) {
    AddTwoRows();
    form->SG->setCurrentCell(0, ColRemoteResult);
    EXPECT_EQ(form->SG->currentColumn(), int(ColRemoteResult));
    // A press elsewhere selects the row and keeps the column.
    form->SG->setCurrentCell(1, ColConfig);
    EXPECT_EQ(form->SG->currentRow(), 1);
    EXPECT_EQ(form->SG->currentColumn(), int(ColRemoteResult));
    form->SG->setCurrentCell(0, ColState);
    EXPECT_EQ(form->SG->currentColumn(), int(ColRemoteResult));
    // The summary row is taken as well (Continue acts on it), in its result cells too.
    form->SG->setCurrentCell(2, ColConfig);
    EXPECT_EQ(form->SG->currentRow(), 2);
    EXPECT_EQ(form->SG->currentColumn(), int(ColRemoteResult));
    EXPECT_EQ(form->SelectedGridRow(), 3);
}

TEST_F(ScenarioWindow, WithoutAScenarioNameNoProtocolOpens) {
    AddTwoRows();
    QList<QUrl> opened;
    ShowProtocol(*CurrentScenario, QStringLiteral("a#b"), QStringLiteral("c#d"),
                 [&opened](const QUrl &url, const std::function<void()> &) { opened << url; });
    EXPECT_TRUE(opened.isEmpty());
    EXPECT_EQ(messages.constLast(), QStringLiteral("Не задано имя сценария!"));
}

// The page the result button opens lies in a folder of the program's own that only this user can enter
// (nobody else can put a file or a link at its name first) and that stays while the program runs, for
// the browser to read later. A page the browser cannot open is reported, not only on stderr.
TEST_F(ScenarioWindow, TheResultPageLiesInAPrivateFolderAndAFailedOpenIsReported) {
    AddTwoRows();
    CurrentScenario->Name = program.path(QStringLiteral("plan.scn"));
    QList<QUrl> opened;
    bool opens = true;
    const auto open = [&](const QUrl &url, const std::function<void()> &failed) {
        opened << url;
        if (!opens)
            failed();
    };
    messages.clear();
    ShowProtocol(*CurrentScenario, QStringLiteral("a#b"), QStringLiteral("c#d"), open);
    opens = false;
    ShowProtocol(*CurrentScenario, QStringLiteral("a#b"), QStringLiteral("c#d"), open);
    ASSERT_EQ(opened.size(), 2);
    const QFileInfo page(opened[0].toLocalFile());
    EXPECT_TRUE(page.exists());
    EXPECT_EQ(opened[1], opened[0]);
    const QFileInfo folder(page.absolutePath());
    EXPECT_NE(folder.canonicalFilePath(), QFileInfo(QDir::tempPath()).canonicalFilePath());
    EXPECT_EQ(folder.permissions() & (QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther |
                                      QFile::WriteOther | QFile::ExeOther),
              QFile::Permissions());
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages[0], QStringLiteral("Не удалось открыть страницу протокола ") + page.filePath());
}

// A browser tab opened for one row still shows that row after a reload: another row's ">>" writes a page
// of its own, and the first row's ">>" comes back to its page.
TEST_F(ScenarioWindow, EachRowsProtocolHasAPageOfItsOwn) {
    CurrentScenario->Name = program.path(QStringLiteral("plan.scn"));
    QList<QUrl> opened;
    const auto open = [&](const QUrl &url, const std::function<void()> &) { opened << url; };
    ShowProtocol(*CurrentScenario, QStringLiteral("cnt0_1.html#r1"), QStringLiteral("data_1.html#r1"), open);
    ShowProtocol(*CurrentScenario, QStringLiteral("cnt0_1.html#r2"), QStringLiteral("data_1.html#r2"), open);
    ShowProtocol(*CurrentScenario, QStringLiteral("cnt0_1.html#r1"), QStringLiteral("data_1.html#r1"), open);
    ASSERT_EQ(opened.size(), 3);
    EXPECT_NE(opened[1], opened[0]);
    EXPECT_EQ(opened[2], opened[0]);
    const auto shown = [](const QUrl &url) {
        QFile page(url.toLocalFile());
        return page.open(QIODevice::ReadOnly) ? page.readAll() : QByteArray();
    };
    EXPECT_TRUE(shown(opened[0]).contains("data_1.html#r1"));
    EXPECT_TRUE(shown(opened[1]).contains("data_1.html#r2"));
}

// The user ends the program while the page a row's ">>" opened is still shown, and xdg-open (without a
// desktop session) still waits for its browser: that is no failure, the launcher runs on, and the page
// stays for the browser to reload.
TEST_F(ScenarioWindow, AProgramEndingWhileItsPageIsShownLeavesBrowserAndPage) {
    const QString bin = program.path(QStringLiteral("bin"));
    const QString started = program.path(QStringLiteral("started"));
    const QString go = program.path(QStringLiteral("go"));
    const QString shown = program.path(QStringLiteral("shown"));
    QDir().mkpath(bin);
    QFile launcher(bin + QStringLiteral("/xdg-open"));
    ASSERT_TRUE(launcher.open(QIODevice::WriteOnly));
    // The stand-in "browser" shows the page once the program has ended: it reads the page then.
    launcher.write(QStringLiteral("#!/bin/sh\nprintf '%s' \"$1\" > '%1'\nwhile [ ! -e '%2' ]; do sleep 0.05; done\n"
                                  "cat \"$1\" > '%3.part' && mv '%3.part' '%3'\n")
                       .arg(started, go, shown)
                       .toUtf8());
    launcher.close();
    launcher.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    QProcess probe;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("PATH"), bin + QStringLiteral(":/usr/bin:/bin"));
    probe.setProcessEnvironment(environment);
    probe.start(QStringLiteral(R9_DESKTOP_OPEN_PROBE), {program.path(QStringLiteral("plan.scn"))});
    ASSERT_TRUE(probe.waitForFinished(120000));
    const QString output = QString::fromUtf8(probe.readAllStandardOutput());
    EXPECT_EQ(probe.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(probe.exitCode(), 0) << output.toStdString();
    EXPECT_FALSE(output.contains(QStringLiteral("message:"))) << output.toStdString();

    QFile(go).open(QIODevice::WriteOnly);
    EXPECT_TRUE(WaitUntil([&] { return QFileInfo::exists(shown); })) << "the launcher was ended with the program";
    QFile page(shown);
    ASSERT_TRUE(page.open(QIODevice::ReadOnly));
    EXPECT_TRUE(page.readAll().contains("data_1.html#a")) << "the page went with the program";

    // What the next start may clear.
    QFile startedPage(started);
    ASSERT_TRUE(startedPage.open(QIODevice::ReadOnly));
    QDir(QFileInfo(QString::fromUtf8(startedPage.readAll())).absolutePath()).removeRecursively();
}

// The row's ">>" opens its page with the desktop's launcher. Whenever the page does not open, also when
// the launcher starts and then fails (xdg-open without a browser ends with status 3), the user is told.
TEST_F(ScenarioWindow, TheResultButtonReportsEveryPageThatDoesNotOpen) {
    AddTwoRows();
    CurrentScenario->Name = program.path(QStringLiteral("plan.scn"));
    ScenarioRow &first = CurrentScenario->Rows[0];
    first.State = 3;
    first.Prt = 1;
    first.NormOk = 1;
    SetFixedText(first.M_Cnt0, QStringLiteral("cnt0_1.html#a"));
    SetFixedText(first.M_Data, QStringLiteral("data_1.html#a"));
    form->ShowRowState(0);
    QToolButton *button = form->ResultButton(ColResult, 1);
    ASSERT_NE(button, nullptr);
    ASSERT_TRUE(button->isEnabled());

    const QString bin = program.path(QStringLiteral("bin"));
    const QString opened = program.path(QStringLiteral("opened"));
    const struct RestorePath {
        QByteArray path = qgetenv("PATH");
        ~RestorePath() { qputenv("PATH", path); }
    } restorePath;
    qputenv("PATH", QFile::encodeName(bin));
    const auto launcherRunning = [] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return !qApp->findChildren<QProcess *>(QStringLiteral("DesktopLauncher")).isEmpty();
    };
    const struct {
        const char *name;
        QString script; // empty: no launcher on the PATH
        bool opens;
    } cases[] = {
        {"the browser opens the page", QStringLiteral("printf '%s' \"$1\" > '") + opened + u'\'', true},
        {"no browser", QStringLiteral("echo 'xdg-open: no method available for opening' >&2; exit 3"), false},
        {"the launcher crashes", QStringLiteral("kill -SEGV $$"), false},
        {"no launcher", QString(), false},
    };
    for (const auto &c : cases) {
        QDir(bin).removeRecursively();
        QDir().mkpath(bin);
        QFile::remove(opened);
        if (!c.script.isEmpty()) {
            QFile launcher(bin + QStringLiteral("/xdg-open"));
            ASSERT_TRUE(launcher.open(QIODevice::WriteOnly));
            launcher.write("#!/bin/sh\n" + c.script.toUtf8() + '\n');
            launcher.close();
            launcher.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }
        messages.clear();
        button->click();
        EXPECT_TRUE(WaitUntil([&] { return !launcherRunning(); })) << c.name;
        if (c.opens) {
            EXPECT_TRUE(messages.isEmpty()) << c.name << ": " << messages.value(0).toStdString();
            QFile page(opened);
            EXPECT_TRUE(WaitUntil([&] { return page.size() > 0; })) << c.name;
            ASSERT_TRUE(page.open(QIODevice::ReadOnly)) << c.name;
            // The launcher takes the page as a path or as a file address.
            const QString argument = QString::fromUtf8(page.readAll());
            QFile frameset(argument.startsWith(QStringLiteral("file:")) ? QUrl(argument).toLocalFile() : argument);
            ASSERT_TRUE(frameset.open(QIODevice::ReadOnly)) << frameset.fileName().toStdString();
            EXPECT_TRUE(frameset.readAll().contains("cnt0_1.html#a"));
        } else {
            EXPECT_EQ(messages.size(), 1) << c.name;
            EXPECT_TRUE(messages.value(0).startsWith(QStringLiteral("Не удалось открыть страницу протокола ")))
                << c.name << ": " << messages.value(0).toStdString();
        }
    }
}

} // namespace

namespace {

TEST(ScenarioDurationHint, ExplainsTheEstimateByTheConfigurationsMode) {
    ScenarioRow precision;
    precision.ModeClass = 255;
    precision.AdcSizeIndex = 200; // a damaged file's index takes the largest block's set-up time
    precision.AveragingTime = 90;
    EXPECT_EQ(DurationHint(precision),
              QStringLiteral("В конфигурации задан режим прецизионного анализа.\nВремя исполнения складывается из:\n"
                             "  - времени на установку конфигурации Tдоп = 28,с \n   (в случае сигнала ПСС Tдоп = "
                             "8,c) \n    и\n  - времени усреднения Tуср = 90,с (00:01:30)"));
    // A row averaging over less than a run takes to snapshot its results lasts that long instead.
    precision.AveragingTime = 0;
    EXPECT_TRUE(DurationHint(precision).endsWith(
        QStringLiteral("Tуср = 0,с (00:00:00)\n  - не менее 5,с (00:00:05) до первых результатов")))
        << DurationHint(precision).toStdString();
    ScenarioRow master;
    master.ModeClass = 1;
    master.AdcSizeIndex = 2;
    master.RemoteLink = 1;
    master.Duration = 41;
    EXPECT_TRUE(DurationHint(master).endsWith(
        QStringLiteral("Tдоп =  11,с \n    и\n  - времени исполнения мастера частоты Tм = 30,с (00:00:30)")));
    ScenarioRow counting;
    counting.ModeClass = 0;
    counting.SinTimerNorm = 60.9f;
    counting.NoiseTimerNorm = 3725;
    EXPECT_TRUE(DurationHint(counting).endsWith(
        QStringLiteral("SIN Норма на таймер = 60,с (00:01:00)\n     МЧС Норма на таймер = 0,с (00:00:00)\n"
                       "     ШУМ Норма на таймер = 3725,с (01:02:05)")))
        << DurationHint(counting).toStdString();
    counting.NoiseTimerNorm = 0;
    counting.SinTimerNorm = 4.5f;
    EXPECT_TRUE(DurationHint(counting).endsWith(QStringLiteral("\n  - не менее 5,с (00:00:05) до первых результатов")))
        << DurationHint(counting).toStdString();
}

} // namespace

// The bars' places kept from a window whose repeat bar was wide (auto-repeat chosen) leave the bars where the
// layout puts them in the next window, opened in the main window's area in once mode: the comment field whole.
TEST_F(ScenarioWindow, TheCommentFieldStaysInsideAWindowOpenedAfterOneWithAWiderRepeatBar) {
    form->N2->trigger();
    QCoreApplication::processEvents();
    const int wideRepeatBar = form->ToolBar3->width();
    form->close();
    form.release(); // freed by its close
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QMdiArea area;
    area.resize(1000, 700);
    area.show();
    auto *scenario = new TForm_Scenario(program.path(QStringLiteral("R9.ini")));
    area.addSubWindow(scenario)->show();
    QCoreApplication::processEvents();
    ASSERT_LT(scenario->ToolBar3->width(), wideRepeatBar);
    for (QWidget *w : std::initializer_list<QWidget *>{scenario->ToolBar1, scenario->ToolBar2, scenario->ToolBar3,
                                                       scenario->ToolBar4, scenario->Edit1})
        EXPECT_TRUE(scenario->rect().contains(QRect(w->mapTo(scenario, QPoint(0, 0)), w->size())))
            << w->objectName().toStdString() << " at " << w->mapTo(scenario, QPoint(0, 0)).x() << ", " << w->width()
            << " wide in " << scenario->width();
    SaveScreenshot(area, QStringLiteral("scenario_bars_after_auto_repeat"));
    scenario->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}
