#include "DemoFixture.h"

#include "chartlib/Chartlib.h"
#include "state/ProgramSettings.h"
#include "storage/ConfigOptions.h"
#include "storage/Configuration.h"
#include "support/Screenshot.h"

#include <QToolButton>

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

} // namespace
