#include "ControlBarChecks.h"
#include "DemoFixture.h"

#include "chartlib/Chartlib.h"
#include "shell/SummaryButton.h"
#include "state/ProgramSettings.h"
#include "storage/ConfigOptions.h"
#include "storage/Configuration.h"
#include "support/Screenshot.h"
#include "support/WaitUntil.h"
#include "views/Form_parambase.h"
#include "views/Form_parammeter.h"
#include "views/ParamGridCells.h"
#include "views/ResultTableCells.h"

#include <QRegularExpression>
#include <QTableWidget>
#include <QToolButton>

#include <string>

namespace {

class LoadedPrecisionTest : public DemoWindowTest {
protected:
    static void SetPrecision(int precision) {
        TProgramSettings options = ProgramSettings;
        options.Precision = int16_t(precision);
        SetProgramOptions(options);
    }

    // The demo's settings saved as a configuration whose options give three decimals.
    QString SaveThreeDecimals(const QString &name) {
        StartSinDemo();
        SetPrecision(3);
        const QString config = dir.path(QStringLiteral("Config/") + name);
        EXPECT_TRUE(SaveConfiguration(config, false));
        window.reset();
        SetPrecision(2);
        return config;
    }

    // Both summaries show their impedance with as many decimals as the precision gives.
    static void ExpectSummariesAt(TMainForm &form, const QString &impedance) {
        for (const QToolButton *summary : {form.ToolButton1, form.ToolButton20})
            EXPECT_TRUE(summary->text().startsWith(impedance + QStringLiteral(" Ом"))) << summary->text().toStdString();
    }

    // Both summary buttons in sight on the laid-out bar: each reached by a click and drawn whole, so that
    // what is drawn is the summary in force. A summary that grew with the precision may have sent its band
    // to a row below; the window's layout gives the grown bar its room at its next turn of events.
    static void ExpectSummariesShown(TMainForm &form) {
        EXPECT_TRUE(WaitUntil([&form] { return CutBands(form).isEmpty(); }))
            << CutBands(form).join(u'\n').toStdString();
        for (QToolButton *button : {form.ToolButton1, form.ToolButton20}) {
            const auto *summary = dynamic_cast<const TSummaryButton *>(button);
            ASSERT_NE(summary, nullptr);
            EXPECT_TRUE(summary->isVisible()) << summary->objectName().toStdString();
            EXPECT_EQ(summary->ShownText(), summary->text());
        }
    }
};

// The numbers shown before any Start use the precision of the configuration loaded: the one the start
// loads, and one loaded later.
TEST_F(LoadedPrecisionTest, TheSummariesShowTheLoadedPrecisionBeforeAnyStart) {
    SaveThreeDecimals(QStringLiteral("default1.cfg"));
    TMainForm &started = Start({QStringLiteral("/demo")});
    started.resize(1024, 768);
    started.show();
    ASSERT_EQ(PrecisionZeros, QStringLiteral("000"));
    ExpectSummariesAt(started, QStringLiteral("135.000"));
    SaveScreenshot(started, QStringLiteral("precision_at_start"));
    window.reset();

    const QString later = SaveThreeDecimals(QStringLiteral("three.cfg"));
    QFile::remove(dir.path(QStringLiteral("Config/default1.cfg")));
    TMainForm &form = Start({QStringLiteral("/demo")});
    form.show();
    ExpectSummariesAt(form, QStringLiteral("135.00"));
    ASSERT_TRUE(LoadConfiguration(later));
    ExpectSummariesAt(form, QStringLiteral("135.000"));
}

// The decimals of every number norm a grid shows in the given columns; none when it shows none.
std::vector<int> NormDecimals(const QTableWidget &grid, std::initializer_list<int> columns) {
    static const QRegularExpression number(QStringLiteral("^[<>]?=?-?\\d+(?:\\.(\\d+))?$"));
    std::vector<int> decimals;
    for (int row = 1; row < grid.rowCount(); ++row)
        for (int column : columns)
            if (const QTableWidgetItem *item = grid.item(row, column)) {
                const QRegularExpressionMatch match = number.match(item->text());
                if (match.hasMatch())
                    decimals.push_back(int(match.capturedLength(1)));
            }
    return decimals;
}

// The windows a restart restores (the results window and the SIN parameter window) are built before the start
// loads its configuration: they show its precision, as the summaries do, before any block was measured.
TEST_F(LoadedPrecisionTest, TheRestoredWindowsShowTheLoadedPrecisionBeforeAnyBlock) {
    WindowFactories.MeasPar = installed.MeasPar;
    WindowFactories.BasePar = installed.BasePar;
    for (const int precision : {3, 1}) {
        SCOPED_TRACE("precision " + std::to_string(precision));
        {
            TMainForm &form = StartSinDemo();
            form.Button_Result->click();
            form.CurrentIndex = 0;
            ASSERT_NE(form.ShowMeasParWindow(), nullptr);
            SetPrecision(precision);
            form.SaveDefaultConfig();
            form.close();
            window.reset();
        }
        SetPrecision(2);
        WritableDeviceSettings() = DefaultDeviceSettings();
        TMainForm &form = Start({QStringLiteral("/demo")});
        form.resize(1280, 800);
        form.show(); // the first show restores the layout and loads the default configuration
        ASSERT_FALSE(MeasurementRunning);
        ASSERT_EQ(PrecisionZeros.size(), precision);
        auto *results = qobject_cast<TForm_BasePar *>(BaseParWindows[0].data());
        auto *params = qobject_cast<TForm_MeasPar *>(MeasParWindows[0].data());
        ASSERT_NE(results, nullptr);
        ASSERT_NE(params, nullptr);
        for (const auto &[name, decimals] :
             {std::pair{"results", NormDecimals(*results->SG, {ResColLower, ResColUpper})},
              std::pair{"parameters", NormDecimals(*params->SG, {ColLowerNorm, ColUpperNorm})}}) {
            EXPECT_FALSE(decimals.empty()) << name << ": no norm shown";
            for (int shown : decimals)
                EXPECT_EQ(shown, precision) << name;
        }
        ExpectSummariesAt(form, precision == 3 ? QStringLiteral("135.000") : QStringLiteral("135.0"));
        ExpectSummariesShown(form);
        SaveScreenshot(form, QStringLiteral("precision_%1_after_restart").arg(precision));
        window.reset();
    }
}

} // namespace
