/*
 * Drives the program settings dialog through its controls inside a temporary program folder. The
 * fixture records every message box and answers it with OK. Host hooks report the auto-protocol
 * interval and scenario state from fields the tests change, and count requests to arrange graph
 * windows. Tests compare a byte image of ProgramSettings to prove that Cancel, Escape or a
 * rejected date store nothing. They read R9.ini to see what the dialog keeps there. TearDown
 * clears the hooks and reinitialises the settings and precision zeros, so each test starts from
 * the same state.
 */
#include "views/Setting.h"

#include "chartlib/Chartlib.h"
#include "engine/catalogue/ParamCatalogue.h"
#include "platform/Cp1251.h"
#include "platform/DateTime.h"
#include "platform/MessageService.h"
#include "state/ProgramSettings.h"
#include "state/ProgramSettingsWrite.h"
#include "support/MaskedEntryPastes.h"
#include "support/PackedValue.h"
#include "support/Screenshot.h"
#include "support/TempProgramDir.h"
#include "views/RecordingWindowText.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>

#include <cstring>
#include <vector>

namespace {

class SettingsDialog : public ::testing::Test {
protected:
    void SetUp() override {
        BuildParamCatalogue();
        SetMessageBoxHandler([this](const MessageRequest &request) {
            // Every box is kept for inspection and answered at once, so no modal box stops a test.
            messages.push_back(request);
            return int(IdOk);
        });
        // The hooks read the fixture's fields on each call, so a test changes interval or scenario
        // and then calls ShowSettings to make the dialog look again.
        ProgramSettingsHost.AutoProtocolInterval = [this] { return interval; };
        ProgramSettingsHost.ScenarioRunning = [this] { return scenario; };
        ProgramSettingsHost.ArrangeGraphWindows = [this] { ++arranged; };
        // The dialog is held in a QPointer because OK, Cancel and Escape delete it; the pointer
        // then turns null, which the tests check.
        dialog = new TForm_Settings;
        dialog->show();
    }
    void TearDown() override {
        // When the dialog has already deleted itself, the QPointer yields null and this delete
        // does nothing.
        delete dialog.data();
        ProgramSettingsHost = {};
        SetMessageBoxHandler({});
        InitProgramSettings();
        // Runs after InitProgramSettings so the zeros follow the restored precision.
        SetPrecisionZeros(ProgramSettings.Precision);
    }

    static QByteArray Image() {
        // A raw byte copy of the whole struct, so equal images mean no field was written.
        return QByteArray(reinterpret_cast<const char *>(&ProgramSettings), sizeof ProgramSettings);
    }

    TempProgramDir dir;
    QPointer<TForm_Settings> dialog;
    std::vector<MessageRequest> messages;
    int interval = 10;
    bool scenario = false;
    int arranged = 0;
};

// The caption and the R9.ini section have a Latin "y" at the start of the second word.
TEST_F(SettingsDialog, CaptionAndSectionHaveALatinY) {
    EXPECT_EQ(dialog->windowTitle(), QString::fromUtf8("Программные yстановки"));
    // "Программные " is eleven Cyrillic letters and a space, so index 12 is the first letter of
    // the second word, checked to be the Latin y.
    EXPECT_EQ(dialog->windowTitle().at(12), QLatin1Char('y'));
    dialog->PageControl1->setCurrentIndex(1);
    // BitBtn2 is the cancel button, yet the ini still receives the open page index, as the checks
    // below show; a new dialog reopens on that page.
    dialog->BitBtn2Click();
    // Lets the closing work queued by the click run before the file is read.
    QCoreApplication::processEvents();
    // The ini is stored in the CP1251 code page, so it is decoded before the Cyrillic section name
    // is searched for.
    const QString ini = FromCp1251(dir.read(QStringLiteral("R9.ini")));
    EXPECT_TRUE(ini.contains(QString::fromUtf8("[Программные yстановки]"))) << ini.toStdString();
    EXPECT_TRUE(ini.contains(QStringLiteral("PgCtrl1_APgIdx=1"))) << ini.toStdString();

    auto *again = new TForm_Settings;
    again->show();
    EXPECT_EQ(again->PageControl1->currentIndex(), 1);
    delete again;
}

// The recording windows' times take a paste of their format and refuse, told, one their mask would take only in part.
TEST_F(SettingsDialog, TheTimesTakeAPasteOnlyWhole) {
    // Edits 0 to 9 hold the starts and 10 to 19 the ends, so index 19 is the end of window 10.
    ExpectMaskedPastes(*dialog->MaskEdit[0], QStringLiteral("Начало записи №1"), QStringLiteral("дд.мм.гггг  чч:мм:сс"),
                       QStringLiteral("14.02.2014  08:30:00"));
    ExpectMaskedPastes(*dialog->MaskEdit[19], QStringLiteral("Конец записи №10"),
                       QStringLiteral("дд.мм.гггг  чч:мм:сс"), QStringLiteral("15.02.2014  17:45:10"));
}

// Typing over the day, month, hour and minute repairs each as it is typed.
TEST_F(SettingsDialog, TypedTimesAreRepairedInPlace) {
    QLineEdit *edit = dialog->MaskEdit[0];
    edit->setFocus();
    const struct {
        int position;
        const char *typed;
        const char *shown;
    } cases[] = {{0, "39", "31.01.2003  00:00:00"},
                 {3, "13", "31.12.2003  00:00:00"},
                 {12, "24", "31.12.2003  23:00:00"},
                 {15, "60", "31.12.2003  23:50:00"}};
    for (const auto &c : cases) {
        edit->setCursorPosition(c.position);
        QTest::keyClicks(edit, QString::fromLatin1(c.typed));
        EXPECT_EQ(edit->text(), QString::fromLatin1(c.shown)) << c.typed;
    }
    // A day made of asterisks is shown as 01.
    edit->setText(QStringLiteral("**.05.2004  12:00:00"));
    EXPECT_EQ(edit->text(), "01.05.2004  12:00:00");
}

TEST_F(SettingsDialog, AutomaticProtocolIsOfferedFromFiveSeconds) {
    // An interval of 4 seconds keeps the automatic protocol box disabled, and 5 enables it.
    interval = 4;
    dialog->ShowSettings();
    EXPECT_FALSE(dialog->CB_AutoPrt->isEnabled());
    interval = 5;
    dialog->ShowSettings();
    EXPECT_TRUE(dialog->CB_AutoPrt->isEnabled());
}

// The dialog shows both options off while a scenario runs, and OK then leaves the user's options as they
// were: the scenario's end gives them back.
TEST_F(SettingsDialog, AScenarioClearsTheAutomaticOptionsAndItsEndGivesThemBack) {
    WritableProgramSettings().AutoProtocol = 1;
    WritableProgramSettings().AutoWindowChange = 1;
    scenario = true;
    dialog->ShowSettings();
    EXPECT_FALSE(dialog->CB_AutoPrt->isEnabled());
    EXPECT_FALSE(dialog->CB_AutoPrt->isChecked());
    EXPECT_FALSE(dialog->CB_AutoChangeForm->isEnabled());
    EXPECT_FALSE(dialog->CB_AutoChangeForm->isChecked());
    // The boxes show off during a scenario, but the stored options keep their value 1.
    EXPECT_EQ(ValueOf(ProgramSettings.AutoProtocol), 1);
    EXPECT_EQ(ValueOf(ProgramSettings.AutoWindowChange), 1);
    scenario = false;
    dialog->ShowSettings();
    EXPECT_TRUE(dialog->CB_AutoPrt->isEnabled());
    EXPECT_TRUE(dialog->CB_AutoPrt->isChecked());
    EXPECT_TRUE(dialog->CB_AutoChangeForm->isEnabled());
    EXPECT_TRUE(dialog->CB_AutoChangeForm->isChecked());
    // OK with the boxes held disabled must not write their unchecked state. The first OK deletes
    // the dialog, and the null pointer then ends the loop.
    for (bool running : {true, false}) {
        SCOPED_TRACE(running);
        scenario = running;
        dialog->ShowSettings();
        dialog->BitBtn1Click();
        EXPECT_EQ(ValueOf(ProgramSettings.AutoProtocol), 1) << "a box held off is no edit";
        EXPECT_EQ(ValueOf(ProgramSettings.AutoWindowChange), 1);
        if (!dialog)
            break;
    }
}

TEST_F(SettingsDialog, OkStoresEveryFieldAndThePrecisionShowsAtOnce) {
    // CB[2] turns on window 3, whose start is MaskEdit[2] and whose end is MaskEdit[12].
    dialog->CB[2]->setChecked(true);
    dialog->MaskEdit[2]->setText(QStringLiteral("14.02.2014  08:30:00"));
    dialog->MaskEdit[12]->setText(QStringLiteral("15.02.2014  17:45:10"));
    dialog->CSp_Precision->setValue(3);
    dialog->CB_AutoChangeForm->setChecked(true);
    dialog->CB_AutoPrt->setChecked(true);
    SaveScreenshot(*dialog, QStringLiteral("settings_save_page"));
    dialog->PageControl1->setCurrentIndex(1);
    SaveScreenshot(*dialog, QStringLiteral("settings_options_page"));
    QTest::mouseClick(dialog->BitBtn1, Qt::LeftButton);
    // Runs the deferred deletion that the click's close queued, so the QPointer is null below.
    QCoreApplication::processEvents();

    EXPECT_TRUE(messages.empty());
    EXPECT_TRUE(dialog.isNull());
    const RecordingWindow third = ProgramSettings.RecordingWindows[2];
    EXPECT_EQ(ValueOf(third.Enabled), 1);
    EXPECT_EQ(RecordingTimeText(third.Start), "14.02.2014  08:30:00");
    EXPECT_EQ(RecordingTimeText(third.End), "15.02.2014  17:45:10");
    // Windows whose box was left alone stay disabled.
    EXPECT_EQ(ValueOf(ProgramSettings.RecordingWindows[3].Enabled), 0);
    EXPECT_EQ(ValueOf(ProgramSettings.Precision), 3);
    EXPECT_EQ(ValueOf(ProgramSettings.AutoWindowChange), 1);
    EXPECT_EQ(ValueOf(ProgramSettings.AutoProtocol), 1);
    // OK asks the host to arrange the graph windows exactly once.
    EXPECT_EQ(arranged, 1);
    // Precision 3 applies at once: 2/3 is formatted with three decimals as "0.667".
    EXPECT_EQ(FormatValue(2.0 / 3.0), "0.667");
}

// A day that does not exist stops OK at its edit before anything is stored.
TEST_F(SettingsDialog, AnInvalidDateLeavesEverySettingAsItWas) {
    const QByteArray before = Image();
    dialog->CB[0]->setChecked(true);
    dialog->MaskEdit[0]->setText(QStringLiteral("10.03.2010  10:00:00"));
    // MaskEdit[15] is the end of window 6, whose box is unchecked, yet the date check still
    // rejects 31 February.
    dialog->MaskEdit[15]->setText(QStringLiteral("31.02.2010  10:00:00"));
    dialog->CSp_Precision->setValue(6);
    dialog->BitBtn1Click();
    QCoreApplication::processEvents();

    ASSERT_EQ(messages.size(), 1u);
    EXPECT_TRUE(messages[0].text.contains(QStringLiteral("31.02.2010")));
    EXPECT_EQ(Image(), before);
    // The precision zeros keep their value although the spin box was set to 6, so nothing was
    // applied.
    EXPECT_EQ(PrecisionZeros, "00");
    ASSERT_FALSE(dialog.isNull());
    // The dialog stays open and shows the page that holds the rejected edit.
    EXPECT_EQ(dialog->PageControl1->currentWidget(), dialog->TabSheet_SaveOpt);
}

TEST_F(SettingsDialog, CancelAndEscapeStoreNothing) {
    const QByteArray before = Image();
    dialog->CB[5]->setChecked(true);
    dialog->CSp_Precision->setValue(8);
    dialog->MaskEdit[4]->setFocus();
    QTest::keyClick(dialog->MaskEdit[4], Qt::Key_Escape); // from any control of the dialog
    QCoreApplication::processEvents();
    EXPECT_TRUE(dialog.isNull());
    EXPECT_EQ(Image(), before);

    // A second dialog covers the Cancel button, since Escape deleted the first.
    dialog = new TForm_Settings;
    dialog->show();
    dialog->CB_AutoChangeForm->setChecked(true);
    QTest::mouseClick(dialog->BitBtn2, Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_TRUE(dialog.isNull());
    EXPECT_EQ(Image(), before);
}

TEST_F(SettingsDialog, ShowsTheStoredWindows) {
    WritableProgramSettings().RecordingWindows[9].Enabled = 1;
    // A date plus a time of day gives one stored moment, which the edit shows in its mask format.
    WritableProgramSettings().RecordingWindows[9].Start = EncodeDate(2020, 7, 1) + EncodeTime(6, 0, 0, 0);
    WritableProgramSettings().Precision = 4;
    dialog->ShowSettings();
    EXPECT_TRUE(dialog->CB[9]->isChecked());
    EXPECT_EQ(dialog->MaskEdit[9]->text(), "01.07.2020  06:00:00");
    // An unset window shows 01.01.2003 00:00:00.
    EXPECT_EQ(dialog->MaskEdit[19]->text(), "01.01.2003  00:00:00");
    EXPECT_EQ(dialog->CSp_Precision->value(), 4);
}

} // namespace
