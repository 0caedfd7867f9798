#pragma once

#include "DemoFixture.h"

#include "platform/Clock.h"
#include "protocols/Form_cmt.h"
#include "protocols/Form_scn.h"
#include "protocols/ScenarClass.h"
#include "shell/ScenarioWindow.h"
#include "state/DeviceSettings.h"
#include "state/DeviceSettingsWrite.h"
#include "storage/Configuration.h"

#include <QDir>
#include <QStringList>

#include <chrono>

// The main window in demonstration mode with the scenario window: its open dialog is answered from
// `openAnswers` in turn (Cancel once none is left), its save dialog with `scenarioStem` in the program
// folder.
class ScenarioDemoTest : public DemoWindowTest {
protected:
    void SetUp() override {
        DemoWindowTest::SetUp();
        savedHost_ = ScenarioWindowHost();
        ScenarioWindowHost().AskOpenFile = [this](QWidget *, const TSaveDialogRequest &) {
            return openAnswers.isEmpty() ? QString() : openAnswers.takeFirst();
        };
        // The window puts the extension of what it saves in place of the name's.
        ScenarioWindowHost().AskSaveFile = [this](QWidget *, const TSaveDialogRequest &) {
            return dir.path(scenarioStem);
        };
    }
    void TearDown() override {
        ScenarioWindowHost().AskOpenFile = savedHost_.AskOpenFile;
        ScenarioWindowHost().AskSaveFile = savedHost_.AskSaveFile;
        DemoWindowTest::TearDown();
    }

    // Pumps until the condition holds (a bound of real time). Every pump moves a virtual clock on by its
    // step, so a run's row times pass in it.
    template <typename Condition> bool PumpUntil(Condition done) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        while (!done() && std::chrono::steady_clock::now() < deadline)
            PumpMessages();
        return done();
    }

    // Two saved configurations for a scenario's rows, a SIN one (Config/sin.cfg) and an MTTS one
    // (Config/mtts.cfg), each averaging its results over 10 s; the device settings are left at the MTTS one.
    QStringList SaveSinAndMttsConfigurations() {
        const QString sin = dir.path(QStringLiteral("Config/sin.cfg"));
        const QString mtts = dir.path(QStringLiteral("Config/mtts.cfg"));
        QDir().mkpath(dir.path(QStringLiteral("Config")));
        TDeviceSettings &d = WritableDeviceSettings();
        d.AveragingInterval = 10;
        EXPECT_TRUE(SaveConfiguration(sin, false));
        d.Sin.State = 0;
        d.Mtts.State = 1;
        d.Mtts.Step = d.SampleRate / 256;
        d.Mtts.F1 = d.Mtts.Step;
        d.Mtts.Count = int32_t(d.BandF1 / d.Mtts.Step);
        d.Mtts.Level = -10;
        EXPECT_TRUE(SaveConfiguration(mtts, false));
        return {sin, mtts};
    }

    // The scenario window opened from the main window's menu, with a row for each configuration added
    // through its open dialog; null if it did not open.
    TForm_Scenario *OpenScenarioWithRows(TMainForm &form, const QStringList &configurations) {
        openAnswers = configurations;
        form.N_ScenarClick();
        TForm_Scenario *window = ScenarioWindow();
        if (window)
            for (qsizetype i = 0; i < configurations.size(); ++i)
                window->Tlb_AddCfgClick();
        return window;
    }

    // The demo's SIN configuration saved as Config/sin.cfg, and the protocols filed in Protocols/: its path.
    QString SaveSinConfiguration(TMainForm &form) {
        const QString sin = dir.path(QStringLiteral("Config/sin.cfg"));
        QDir().mkpath(dir.path(QStringLiteral("Config")));
        EXPECT_TRUE(SaveConfiguration(sin, false));
        form.DirReport = dir.path(QStringLiteral("Protocols/"));
        return sin;
    }

    // A scenario of `rows` rows of the SIN configuration in the demo, its protocol's comment dialog accepted;
    // null if the window did not open.
    TForm_Scenario *OpenSinScenario(TMainForm &form, int rows) {
        const QString sin = SaveSinConfiguration(form);
        CommentDialogAnswer = [](TForm_Cmt &dialog) { dialog.BitBtn1->click(); };
        TForm_Scenario *window = OpenScenarioWithRows(form, QStringList(rows, sin));
        EXPECT_NE(window, nullptr);
        if (window)
            EXPECT_EQ(CurrentScenario->RowCount(), rows);
        return window;
    }

    QStringList openAnswers;
    QString scenarioStem = QStringLiteral("demo");

private:
    TScenarioWindowHost savedHost_;
};
