/*
 * Drives the meter settings page through a fixture that fills the settings with fixed values and
 * then builds and refreshes a page. The page's host callbacks record the mask folders it asks
 * about, return the file the test chose, collect the codes sent to a peer and count block-size
 * applies, while message boxes are answered OK and their texts kept. Tests click buttons, type
 * into fields or call the page's click handlers. They then check the apply buttons' text colour,
 * the settings, the engine's weighting curve, the file-name list and the messages. Tests that need
 * real focus and keys show the page in a window and give it back to the fixture before the window
 * is destroyed.
 */
#include "settings/window/MeterPage.h"

#include "controls/Zeltcspinedit.h"
#include "engine/EngineBuffers.h"
#include "engine/WeightingCurveWrite.h"
#include "engine/catalogue/ParamCatalogue.h"
#include "engine/catalogue/ParameterTable.h"
#include "platform/Cp1251.h"
#include "platform/MessageService.h"
#include "settings/SettingsFixture.h"
#include "state/FileNameListWrite.h"
#include "state/MainGlobals.h"
#include "storage/FoldersLeftOut.h"
#include "storage/RunLoan.h"
#include "support/DamagedPointLines.h"
#include "support/FileDialogUser.h"
#include "support/LayoutFaults.h"
#include "support/MessageBoxUser.h"
#include "support/PackedValue.h"
#include "support/Screenshot.h"
#include "support/WaitUntil.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QFile>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <memory>
#include <random>

namespace {

// Compared with a button's masked text colour: lime while the page agrees with the settings,
// yellow once a control differs from them, as the first test shows.
constexpr QRgb LimeRgb = 0x32CD32;
constexpr QRgb YellowRgb = 0xFFFF00;

// Masking off the alpha byte lets the palette colour compare equal to the 24-bit constants above.
QRgb TextColour(const QPushButton &button) {
    return button.palette().color(QPalette::ButtonText).rgb() & 0xFFFFFF;
}

class MeterPage : public SettingsTest {
protected:
    // Every setting the page shows is given before the page is made and refreshed, so each test
    // starts with both apply buttons lime.
    void SetUp() override {
        SettingsTest::SetUp();
        BuildParamCatalogue();
        WritableFileNameList().clear();
        settings.WeightingIndex = -1;
        // Type 5 is the connection type whose impedance is 600 Ohm on a symmetric input; the
        // reference-preset test relies on this for its four maximum-level choices.
        settings.ConnectionType = 5;
        settings.MeterImpedance = 600;
        settings.MeterHighImpedance = 0;
        settings.BandF0 = 2.5f; // SampleRate / 1024
        settings.BandF1 = 1024;
        settings.CableVelocity = 200;
        settings.AveragingInterval = 10;
        TMeterPageHost host;
        // The page gets a reference to the fixture's own string, so a folder the page writes back
        // can be checked through dirMaskFile.
        host.DirMaskFile = [this]() -> QString & { return dirMaskFile; };
        // Each folder the page asks about is recorded, and chosenFile is returned as the dialog's
        // answer; an empty chosenFile is how the cancel test makes the dialog choose nothing.
        host.ChooseWeightingFile = [this](const QString &folder) {
            foldersAsked << folder;
            return chosenFile;
        };
        // Sends are appended in order, so the remote-link test can check both their count and
        // their sequence.
        host.SendRemoteMessage = [this](const std::vector<uint8_t> &codes) { sent.push_back(codes); };
        // The band test expects exactly one call for each apply of the page.
        host.ApplyBlockSize = [this](bool, bool) { ++blockSizes; };
        page = std::make_unique<TMeterPage>(host);
        page->Refresh();
        // Answering every box with OK at once keeps tests from blocking on a modal dialog while
        // still recording each text shown.
        SetMessageBoxHandler([this](const MessageRequest &r) {
            messages << r.text;
            return int(IdOk);
        });
    }
    // The page is destroyed first, while the fixture's state still exists. The global weighting
    // curve and file list are then emptied so no test sees another's.
    void TearDown() override {
        page.reset();
        SetMessageBoxHandler({});
        SetWeightingCurve(0, nullptr, nullptr);
        WritableFileNameList().clear();
        SettingsTest::TearDown();
    }
    // Returns the full path inside the temporary folder; tests pass it as chosenFile or use it to
    // compare names the page shows.
    QString WriteFile(const QString &name, const QByteArray &text) {
        const QString path = dir.filePath(name);
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(text);
        return path;
    }

    QTemporaryDir dir;
    // A folder that no test file is in, so a test can tell whether opening a file moved the mask
    // folder.
    QString dirMaskFile = QStringLiteral("/masks/");
    QString chosenFile;
    QStringList foldersAsked, messages;
    std::vector<std::vector<uint8_t>> sent;
    int blockSizes = 0;
    std::unique_ptr<TMeterPage> page;
};

// Only the control's own group turns yellow: changing Lmin marks Button_SetParam and leaves
// Button_M9_SetParam lime, and the high-impedance box marks the M9 button.
TEST_F(MeterPage, ARefreshedPageAgreesWithTheSettingsUntilAControlChanges) {
    EXPECT_EQ(TextColour(*page->Button_SetParam), LimeRgb);
    EXPECT_EQ(TextColour(*page->Button_M9_SetParam), LimeRgb);
    page->CheckSetMeter();
    EXPECT_EQ(TextColour(*page->Button_SetParam), LimeRgb);
    EXPECT_EQ(TextColour(*page->Button_M9_SetParam), LimeRgb);
    page->Edit_M9_Lmin->SetValue(-50);
    EXPECT_EQ(TextColour(*page->Button_SetParam), YellowRgb);
    EXPECT_EQ(TextColour(*page->Button_M9_SetParam), LimeRgb);
    page->CB_M9_Z_Hi->click();
    EXPECT_EQ(TextColour(*page->Button_M9_SetParam), YellowRgb);
}

// "07:30" becomes 7 × 60 + 30 = 450 s. "99:99" is held to the one-hour limit of 3599 s and
// redisplayed as "59:59". "00:05" stays 5 s.
TEST_F(MeterPage, AveragingIsAppliedAsSecondsWithinOneHour) {
    const struct {
        const char *text;
        int seconds;
        const char *shown;
    } cases[] = {{"07:30", 450, "07:30"}, {"99:99", 3599, "59:59"}, {"00:05", 5, "00:05"}};
    for (const auto &c : cases) {
        page->Edit_M9_Tavr->setText(QString::fromLatin1(c.text));
        page->SetParamClick();
        EXPECT_EQ(ValueOf(settings.AveragingInterval), c.seconds) << c.text;
        EXPECT_EQ(page->Edit_M9_Tavr->text(), QString::fromLatin1(c.shown)) << c.text;
    }
    // The spin buttons stop at 00:00 and 59:59.
    page->Edit_M9_Tavr->setText(QStringLiteral("00:00"));
    // The spin buttons stop at both ends of the range instead of wrapping.
    page->CSpinButton1Down->click();
    EXPECT_EQ(page->Edit_M9_Tavr->text(), QStringLiteral("00:00"));
    page->Edit_M9_Tavr->setText(QStringLiteral("59:59"));
    page->CSpinButton1Up->click();
    EXPECT_EQ(page->Edit_M9_Tavr->text(), QStringLiteral("59:59"));
    // A step down from the top moves one second, from 3599 to 3598.
    page->CSpinButton1Down->click();
    EXPECT_EQ(page->Edit_M9_Tavr->text(), QStringLiteral("59:58"));
}

// While a master run has lent the averaging interval, applying the page as it shows the run's 0 leaves the
// user's interval to come back; an interval typed during the run is the user's, and the run's end keeps it.
TEST_F(MeterPage, AnIntervalTypedDuringAMasterRunOutlivesTheRun) {
    // Lays a frequency-master run over the settings that sets the averaging interval to 0, which
    // the refreshed page then shows as "00:00".
    const auto lend = [] {
        LayForRun(LoanRun::FrequencyMaster, [](TDeviceSettings &laid) { laid.AveragingInterval = 0; });
    };
    // Copies the device settings and puts the user's values back under any lent runs, giving the
    // interval the user will have once the run ends.
    const auto usersInterval = [] {
        TDeviceSettings saved = *DeviceSettings;
        PutUsersBackUnderRuns(saved);
        return ValueOf(saved.AveragingInterval);
    };
    lend();
    page->Refresh();
    ASSERT_EQ(page->Edit_M9_Tavr->text(), QStringLiteral("00:00"));
    // Applying the page unchanged while it shows the run's 0 must not replace the user's 10 s.
    page->SetParamClick();
    EXPECT_EQ(usersInterval(), 10);
    // Here the test expects the give-back to report a record; after the run typed below it expects
    // none, and both times the settings end with the user's interval.
    EXPECT_TRUE(GiveBackRunLoan(LoanRun::FrequencyMaster).Record);
    EXPECT_EQ(ValueOf(settings.AveragingInterval), 10);

    lend();
    page->Refresh();
    // A value typed during the run (20 s) becomes the user's own interval.
    page->Edit_M9_Tavr->setText(QStringLiteral("00:20"));
    page->SetParamClick();
    EXPECT_EQ(usersInterval(), 20);
    EXPECT_FALSE(GiveBackRunLoan(LoanRun::FrequencyMaster).Record);
    EXPECT_EQ(ValueOf(settings.AveragingInterval), 20);
}

// The file holds a "==" comment line, three points and a blank line; the points are kept in file
// order (3.4, 0.3, 1). Opening moves the mask folder to the file's folder with a trailing slash
// and shows only the file name. The engine curve and the file list stay untouched until apply, and
// the button turns yellow meanwhile.
TEST_F(MeterPage, TheWeightingFileReachesTheEngineAndTheFileListOnlyWhenApplied) {
    chosenFile = WriteFile(QStringLiteral("a.9wf"), "==header\n3.4 -1\n0.3 -20\n\n1 0\n");
    page->Button_OpenFile->click();
    EXPECT_EQ(foldersAsked, QStringList{QStringLiteral("/masks/")});
    EXPECT_EQ(dirMaskFile, dir.path() + QLatin1Char('/'));
    EXPECT_EQ(page->Edit_FileName->text(), QStringLiteral("a.9wf"));
    EXPECT_EQ(page->WeightingFreqs(), (std::vector<float>{3.4f, 0.3f, 1}));
    EXPECT_EQ(ValueOf(WeightingCurve.Count), 0);
    EXPECT_TRUE(FileNameList.isEmpty());
    EXPECT_EQ(TextColour(*page->Button_SetParam), YellowRgb);

    // Apply loads the three points into the engine, stores the full path as the list's first entry
    // and points WeightingIndex at it.
    page->SetParamClick();
    EXPECT_EQ(ValueOf(WeightingCurve.Count), 3);
    EXPECT_EQ(FileNameList, QStringList{chosenFile});
    EXPECT_EQ(ValueOf(settings.WeightingIndex), 0);
    EXPECT_EQ(TextColour(*page->Button_SetParam), LimeRgb);

    // A second file applied later overwrites the same entry instead of adding one.
    chosenFile = WriteFile(QStringLiteral("b.9wf"), "1 2\n");
    page->Button_OpenFile->click();
    page->SetParamClick();
    EXPECT_EQ(FileNameList, QStringList{chosenFile});

    // Clearing and applying keeps the entry and the index but leaves the entry empty and the curve
    // without points; a refresh then shows no name.
    page->Button_ClearFile->click();
    page->SetParamClick();
    EXPECT_EQ(FileNameList, QStringList{QString()});
    EXPECT_EQ(ValueOf(settings.WeightingIndex), 0);
    EXPECT_EQ(ValueOf(WeightingCurve.Count), 0);
    page->Refresh();
    EXPECT_EQ(page->Edit_FileName->text(), QString());
}

// The weighting file's folder becomes the last mask folder, which configurations copy: one they (windows-1251) cannot
// hold is told when it is chosen, in one box naming it, and not again for another file there.
TEST_F(MeterPage, AMaskFolderConfigurationsCannotHoldIsToldWhenChosen) {
    // The main window's folders, as it registers them.
    SetRememberedFolders([this] {
        // One remembered folder, the mask folder, read through the fixture's dirMaskFile string.
        return std::vector<TRememberedFolder>{
            {QStringLiteral("Папка масок"), QStringLiteral("DirMaskFile"), dirMaskFile}};
    });
    // Makes the registration take effect before any folder is chosen.
    SettleRememberedFolders();
    // The folder name holds characters that windows-1251 has no code for (ü and ✓).
    QDir(dir.path()).mkdir(QString::fromUtf8("Prüfung ✓"));
    const QString folder = dir.filePath(QString::fromUtf8("Prüfung ✓")) + u'/';
    // Both files lie in the same folder: the first opening must tell of it once and the second
    // must not tell again.
    for (const char *name : {"a.9wf", "b.9wf"}) {
        SCOPED_TRACE(name);
        chosenFile = WriteFile(QString::fromUtf8("Prüfung ✓/") + QLatin1String(name), "1 2\n");
        messages.clear();
        page->Button_OpenFile->click();
        EXPECT_EQ(dirMaskFile, folder);
        EXPECT_EQ(messages.size(), qsizetype(qstrcmp(name, "a.9wf") == 0 ? 1 : 0));
    }
    // Removes the registration so later tests do not copy this test's folders.
    SetRememberedFolders({});
}

// The cleared choice matches the settings again (WeightingIndex −1, nothing applied), so the
// button returns to lime.
TEST_F(MeterPage, ClearingAChosenFileWithNothingAppliedLeavesTheButtonLime) {
    chosenFile = WriteFile(QStringLiteral("a.9wf"), "1 2\n");
    page->Button_OpenFile->click();
    EXPECT_EQ(TextColour(*page->Button_SetParam), YellowRgb);
    page->Button_ClearFile->click();
    EXPECT_EQ(TextColour(*page->Button_SetParam), LimeRgb);
}

// An empty answer means the dialog was cancelled, and nothing happens. A missing file gives one
// message naming it, and the page keeps no points, no name and the old mask folder.
TEST_F(MeterPage, CancellingTheDialogOrAnUnreadableFileChangesNothing) {
    chosenFile.clear();
    page->Button_OpenFile->click();
    EXPECT_TRUE(page->WeightingFreqs().empty());
    chosenFile = dir.filePath(QStringLiteral("gone.9wf"));
    page->Button_OpenFile->click();
    EXPECT_TRUE(page->WeightingFreqs().empty());
    EXPECT_EQ(page->Edit_FileName->text(), QString());
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].contains(QStringLiteral("gone.9wf")));
    EXPECT_EQ(dirMaskFile, QStringLiteral("/masks/"));
}

// A chosen file with lines that are no point is not the characteristic its user wrote: it is not taken,
// the file and its lines are told, and the characteristic chosen before stays.
TEST_F(MeterPage, AWeightingFileWithLinesThatAreNoPointsIsToldAndNotTaken) {
    // A valid characteristic is loaded first so the test can see that it survives each refused
    // file.
    chosenFile = WriteFile(QStringLiteral("good.9wf"), "0.3 -20\n1 0\n");
    page->Button_OpenFile->click();
    ASSERT_EQ(page->WeightingFreqs(), (std::vector<float>{0.3f, 1}));
    // A fixed seed makes any failing damaged line reproducible.
    std::mt19937 random(5105);
    for (int run = 0; run < 50; ++run) {
        const QString first = DamagedPointLine(random), second = DamagedPointLine(random);
        const QString text = QStringLiteral("==Псофометр\r\n0.3   -20\r\n") + first + QStringLiteral("\r\n1   0\r\n") +
                             second + QStringLiteral("\r\n");
        SCOPED_TRACE(text.toStdString());
        // Reset each run so a refused file can be seen not to move the mask folder.
        dirMaskFile = QStringLiteral("/masks/");
        chosenFile = WriteFile(QStringLiteral("damaged.9wf"), ToCp1251(text));
        messages.clear();
        page->Button_OpenFile->click();
        ASSERT_EQ(messages.size(), 1);
        // Expected form: a first line naming the file, then one "строка N: text" line for each
        // damaged line, numbered from 1 with the comment line counted.
        const QStringList told = messages[0].split(u'\n');
        ASSERT_EQ(told.size(), 3);
        EXPECT_TRUE(told[0].startsWith(QStringLiteral("Файл '") + chosenFile + QStringLiteral("'")))
            << told[0].toStdString();
        EXPECT_EQ(told.mid(1),
                  (QStringList{QStringLiteral("строка 3: ") + first, QStringLiteral("строка 5: ") + second}));
        EXPECT_EQ(page->WeightingFreqs(), (std::vector<float>{0.3f, 1}));
        EXPECT_EQ(page->Edit_FileName->text(), QStringLiteral("good.9wf"));
        EXPECT_EQ(dirMaskFile, QStringLiteral("/masks/"));
    }
}

// A chosen file without a single point (comments and blank lines only, or nothing) is no characteristic:
// it is told and not taken, and the one chosen before stays, its name shown.
TEST_F(MeterPage, AWeightingFileWithoutPointsIsToldAndNotTaken) {
    chosenFile = WriteFile(QStringLiteral("good.9wf"), "0.3 -20\n1 0\n");
    page->Button_OpenFile->click();
    ASSERT_EQ(page->WeightingFreqs(), (std::vector<float>{0.3f, 1}));
    // Records the texts of the boxes actually shown and names the screenshot taken of them.
    MessageBoxUser boxes;
    boxes.screenshot = QStringLiteral("weighting_without_points");
    // Comments only, a comment followed by blank and space-only lines, an empty file, and "1 2
    // ==", which the test expects to yield no point either.
    for (const char *text : {"==Псофометр\r\n==кГц==дБ\r\n", "==\r\n\r\n   \r\n", "", "1 2 ==\r\n"}) {
        SCOPED_TRACE(text);
        chosenFile = WriteFile(QStringLiteral("comments.9wf"), ToCp1251(QString::fromUtf8(text)));
        dirMaskFile = QStringLiteral("/masks/");
        boxes.texts.clear();
        page->Button_OpenFile->click();
        EXPECT_EQ(boxes.texts, QStringList{QStringLiteral("Файл '") + chosenFile +
                                           QStringLiteral("' не является файлом взвешивающей характеристики (в нем "
                                                          "нет ни одной точки) и не загружен!")});
        EXPECT_EQ(page->WeightingFreqs(), (std::vector<float>{0.3f, 1}));
        EXPECT_EQ(page->Edit_FileName->text(), QStringLiteral("good.9wf"));
        EXPECT_EQ(dirMaskFile, QStringLiteral("/masks/"));
    }
}

// With SignalKind 1, the measured level is row 3 of the sine table (−12). Starting from reference
// 2, the M9 apply is expected to set the reference to −10 and store preset 5 in the low byte of
// RefPresets.
TEST_F(MeterPage, MeasuredReferenceTakesTheRecognisedKindsLevel) {
    // SignalKind is global, so it is restored at the end for later tests.
    const int32_t savedKind = SignalKind;
    SignalKind = 1;
    ParamTableSin[3].Result.Value = -12;
    settings.MeterRef = 2;
    page->Refresh();
    page->CB_M9_ref->setCurrentIndex(5);
    page->M9SetParamClick();
    EXPECT_FLOAT_EQ(settings.MeterRef, -10);
    EXPECT_EQ(settings.RefPresets & 0xFF, 5);
    // Without a measured level the reference stays.
    SignalKind = 0;
    page->M9SetParamClick();
    EXPECT_FLOAT_EQ(settings.MeterRef, -10);
    // The page's own apply never measures.
    SignalKind = 1;
    page->SetParamClick();
    EXPECT_FLOAT_EQ(settings.MeterRef, -10);
    SignalKind = savedKind;
}

// With ConnectState 2, each apply sends codes 22 and 23 and the restart sends 14, 4, 24, 25, the
// codes RestartCodes gives for default settings. The restart leaves bits 0x101 of Mode clear.
TEST_F(MeterPage, WithARemoteLinkTheAppliesAndTheRestartGoToThePeer) {
    settings.ConnectState = 2;
    page->SetParamClick();
    page->M9SetParamClick();
    page->RestartClick();
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent[0], (std::vector<uint8_t>{22, 23}));
    EXPECT_EQ(sent[1], (std::vector<uint8_t>{22, 23}));
    EXPECT_EQ(sent[2], (std::vector<uint8_t>{14, 4, 24, 25}));
    EXPECT_EQ(settings.Mode & 0x101, 0);
}

// With no remote link, neither apply nor restart sends anything to the host.
TEST_F(MeterPage, WithoutALinkTheApplyRaisesTheCommandsAndTheRestartTheRecompute) {
    page->SetParamClick();
    EXPECT_TRUE(sent.empty());
    page->RestartClick();
    EXPECT_TRUE(sent.empty());
}

TEST_F(MeterPage, LeavingTheCentreMovesTheEdgesAndAnAppliedBandReachesTheSettings) {
    page->Edit_M9_Fc->SetValue(1);
    page->Edit_M9_B->SetValue(4);
    // Emitted directly, as leaving the field would, so the page recomputes the band edges.
    emit page->Edit_M9_B->editingFinished();
    // The spectrum step is 2560 / 2048 = 1.25 kHz: F0 rises to it, F1 = F0 + B, Fc follows.
    EXPECT_DOUBLE_EQ(page->Edit_M9_F0->GetValue(), 1.25);
    EXPECT_DOUBLE_EQ(page->Edit_M9_F1->GetValue(), 5.25);
    EXPECT_DOUBLE_EQ(page->Edit_M9_Fc->GetValue(), 3.25);
    page->SetParamClick();
    EXPECT_FLOAT_EQ(settings.BandF0, 1.25f);
    EXPECT_FLOAT_EQ(settings.BandF1, 5.25f);
    // One block-size apply for the one SetParamClick.
    EXPECT_EQ(blockSizes, 1);
}

// Text that is no number is reported with one box and replaced by 150, both in the settings and in
// the field's two-decimal text. Enter on "300/2" shows the quotient, 150.
TEST_F(MeterPage, AVelocityThatDoesNotConvertIsReportedAndBecomes150) {
    page->Edit_M9_VCable->setText(QStringLiteral("abc"));
    page->SetParamClick();
    EXPECT_EQ(messages, QStringList{QStringLiteral("Неверное значение")});
    EXPECT_FLOAT_EQ(settings.CableVelocity, 150);
    EXPECT_EQ(page->Edit_M9_VCable->text(), QStringLiteral("150.00"));
    page->Edit_M9_VCable->setText(QStringLiteral("300/2"));
    emit page->Edit_M9_VCable->returnPressed();
    EXPECT_EQ(page->Edit_M9_VCable->text(), QStringLiteral("150.00"));
}

TEST_F(MeterPage, TheRangeAndConnectionTypeShapeThePage) {
    // The page writes into these two edits on Refresh, so they are given to it before the first
    // refresh.
    QLineEdit phasingMinF, pulse;
    page->Edit_Phasing_minF = &phasingMinF;
    page->Edit_RND_pulse = &pulse;
    page->Refresh();
    // Default settings (type 5, 2560 sample rate): phasing stays disabled, and its least reference
    // is 2560 / 2048 = 1.25 kHz.
    EXPECT_EQ(pulse.text(), QStringLiteral("0.4")); // 1000 / 2560 kHz
    EXPECT_FALSE(page->CB_M9_PhasingOn->isEnabled());
    EXPECT_EQ(page->Edit_Phasing_minF->text(), QStringLiteral("1.25"));
    settings.MaxFrequency = 64;
    settings.SampleRate = 160;
    settings.BandF1 = 64;
    settings.AdcSizeIndex = 0;
    settings.ConnectionType = 7;
    settings.AfcRef = 0.1f;
    page->Refresh();
    // With a 160 kHz sample rate and AdcSizeIndex 0, the least reference is 160 / 2048 = 0.078125
    // kHz, and type 7 enables phasing.
    EXPECT_EQ(page->Edit_Phasing_minF->text(), QStringLiteral("0.078125"));
    EXPECT_TRUE(page->CB_M9_PhasingOn->isEnabled());
    EXPECT_FLOAT_EQ(settings.AfcRef, 0.3f); // a coaxial meter starts at 0.3 kHz
    EXPECT_EQ(page->CB_M9_AFC->currentIndex(), 2);
    EXPECT_EQ(page->Edit_M9_Z->GetValue(), 75); // type 7: the meter is 75 Ohm without its box
    // An AfcRef of −1 selects choice 1 and shows −1 in a disabled A0 field.
    settings.AfcRef = -1;
    page->Refresh();
    EXPECT_EQ(page->CB_M9_AFC->currentIndex(), 1);
    EXPECT_EQ(page->Edit_M9_A0->GetValue(), -1);
    EXPECT_FALSE(page->Edit_M9_A0->isEnabled());
}

// Type 7 enables phasing. A ticked box with 0.1 kHz, below the 1.25 kHz resolution, gives one box
// quoting the value to four decimals and unticks the box.
TEST_F(MeterPage, APhasogramReferenceBelowTheResolutionIsRefused) {
    settings.ConnectionType = 7;
    page->Refresh();
    page->CB_M9_PhasingOn->setChecked(true);
    page->Edit_M9_Phasing->SetValue(0.1); // the resolution is 2560 / 2048 = 1.25 kHz
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].startsWith(QStringLiteral("Заданное значение опорной частоты фазограммы [0.1000 кГц] ")));
    EXPECT_FALSE(page->CB_M9_PhasingOn->isChecked());
}

// The phasogram's reference as a user types it, the box ticked or not, and leaves the field by each way: a
// text on its way ("0" of "0.2") is no reference yet; a refusal is one box, the field keeps what was typed
// (clamped to the field's least value) and the box is unticked.
TEST_F(MeterPage, APhasogramReferenceIsCheckedOnceTypedWithOneBoxAtMost) {
    settings.ConnectionType = 7;
    // This range gives a resolution of 0.078125 kHz. So 0.2 is accepted, 0.05 is refused, and "0"
    // is clamped to 0.001 and refused.
    settings.MaxFrequency = 256; // references up to 0.256 kHz
    settings.SampleRate = 640;
    settings.BandF1 = 256;
    settings.AdcSizeIndex = 2; // the precise analysis: 640 / 8192 = 0.078125 kHz
    settings.PhasogramRef = 0.25f;
    enum class Leave { Enter, Tab, Click };
    const struct {
        const char *typed;
        bool ticked;
        Leave leave;
        const char *refused; // the reference the box names, none when there is no box
        const char *shown;
    } cases[] = {
        {"0.2", true, Leave::Enter, nullptr, "0.2"},        {"0.2", true, Leave::Tab, nullptr, "0.2"},
        {"0.2", true, Leave::Click, nullptr, "0.2"},        {"0.05", true, Leave::Enter, "[0.0500 кГц]", "0.05"},
        {"0.05", true, Leave::Tab, "[0.0500 кГц]", "0.05"}, {"0.05", true, Leave::Click, "[0.0500 кГц]", "0.05"},
        {"0", true, Leave::Enter, "[0.0010 кГц]", "0.001"}, {"0", true, Leave::Tab, "[0.0010 кГц]", "0.001"},
        {"0.05", false, Leave::Tab, nullptr, "0.05"},
    };
    // A shown, active window is needed for focus, key and mouse events to reach the field as a
    // user's would.
    QWidget window;
    auto *row = new QHBoxLayout(&window);
    page->setParent(&window);
    // The fixture owns the page: the window gives it back however the test ends.
    const auto giveBack = qScopeGuard([this] { page->setParent(nullptr); });
    row->addWidget(page.get());
    window.show();
    for (const auto &c : cases) {
        // The leave way is named by its enum value: 0 Enter, 1 Tab, 2 Click.
        const std::string name =
            std::string(c.typed) + (c.ticked ? " ticked" : " unticked") + " left by " + std::to_string(int(c.leave));
        // Each case starts from a refreshed page whose box matches the case, so an earlier refusal
        // cannot carry over.
        settings.Phasogram = c.ticked ? 1 : 0;
        page->Refresh();
        ASSERT_TRUE(page->Edit_M9_Phasing->isEnabled()) << name;
        // Keys are sent only once the window is active and the field really has focus, since
        // typing into an unfocused field would be lost.
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window)) << name;
        page->Edit_M9_Phasing->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(WaitUntil([&] { return page->Edit_M9_Phasing->hasFocus(); })) << name;
        MessageBoxUser boxes;
        QTest::keyClicks(page->Edit_M9_Phasing, QString::fromLatin1(c.typed));
        switch (c.leave) {
        case Leave::Enter:
            QTest::keyClick(page->Edit_M9_Phasing, Qt::Key_Return);
            break;
        case Leave::Tab:
            QTest::keyClick(page->Edit_M9_Phasing, Qt::Key_Tab);
            break;
        case Leave::Click:
            // A click near the left edge, halfway down the Lmin field, moves focus there with the
            // mouse.
            QTest::mouseClick(page->Edit_M9_Lmin, Qt::LeftButton, {}, QPoint(6, page->Edit_M9_Lmin->height() / 2));
            break;
        }
        // A refusal box is modal; waiting until none is open makes sure it has been answered
        // before the results are checked.
        ASSERT_TRUE(WaitUntil([] { return QApplication::activeModalWidget() == nullptr; })) << name;
        if (c.refused) {
            ASSERT_EQ(boxes.texts.size(), 1) << name << ": " << boxes.texts.join(" | ").toStdString();
            EXPECT_TRUE(boxes.texts[0].startsWith(QStringLiteral("Заданное значение опорной частоты фазограммы ") +
                                                  QString::fromUtf8(c.refused)))
                << name << ": " << boxes.texts[0].toStdString();
        } else {
            EXPECT_EQ(boxes.texts, QStringList()) << name;
        }
        EXPECT_EQ(page->Edit_M9_Phasing->text(), QString::fromLatin1(c.shown)) << name;
        // The box stays ticked only when it was ticked and nothing was refused.
        EXPECT_EQ(page->CB_M9_PhasingOn->isChecked(), c.ticked && !c.refused) << name;
    }
    // A reference below the resolution, typed with the box unticked, is refused once when the box is ticked.
    MessageBoxUser boxes;
    // The last case left "0.05" typed with the box unticked, so ticking it now must refuse once.
    QTest::mouseClick(page->CB_M9_PhasingOn, Qt::LeftButton, {}, QPoint(6, page->CB_M9_PhasingOn->height() / 2));
    ASSERT_TRUE(WaitUntil([] { return QApplication::activeModalWidget() == nullptr; }));
    EXPECT_EQ(boxes.texts.size(), 1);
    EXPECT_FALSE(page->CB_M9_PhasingOn->isChecked());
    EXPECT_EQ(page->Edit_M9_Phasing->text(), QStringLiteral("0.05"));
}

// With the default reference 0, preset 4 fixes the reference at 4 and disables the field, and
// preset 2 sets it to 0.
TEST_F(MeterPage, ReferencePresetsSetTheReferenceAndTheMaximumLevelsFollow) {
    // 600 Ohm on a symmetric input: the four choices 44, 24, 4, -16 dBm0 at reference 0.
    ASSERT_EQ(page->CB_Lmax_dBm->count(), 4);
    EXPECT_EQ(page->CB_Lmax_dBm->itemText(0), QStringLiteral("44"));
    EXPECT_EQ(page->CB_Lmax_dBm->itemText(3), QStringLiteral("-16"));
    page->CB_M9_ref->setCurrentIndex(4);
    page->MeterRefPresetChanged(true);
    EXPECT_EQ(page->Edit_M9_Ref->GetValue(), 4);
    EXPECT_FALSE(page->Edit_M9_Ref->isEnabled());
    page->CB_M9_ref->setCurrentIndex(2);
    page->MeterRefPresetChanged(true);
    EXPECT_DOUBLE_EQ(page->Edit_M9_Ref->GetValue(), 0);
    // The 0.775 V preset follows the impedance: 150 Ohm gives 6.02 dB, snapped to the 0.005 grid.
    page->CB_M9_Z_Hi->click();
    page->Edit_M9_Z->SetValue(150);
    EXPECT_NEAR(page->Edit_M9_Ref->GetValue(), 6.02, 1e-9);
    EXPECT_EQ(page->CB_Lmax_dBm->itemText(2), QStringLiteral("4")); // trunc(10 log10(3.0238 / 0.15) - 6.02 - 2.5)
    // Preset 0 frees the field and keeps the last reference instead of resetting it.
    page->CB_M9_ref->setCurrentIndex(0);
    page->MeterRefPresetChanged(true);
    EXPECT_TRUE(page->Edit_M9_Ref->isEnabled());
    EXPECT_NEAR(page->Edit_M9_Ref->GetValue(), 6.02, 1e-9);
}

// Lays the page and its meter group side by side in a fixed-size window and checks that the chosen
// file's name and buttons are visible and nothing overlaps.
TEST_F(MeterPage, Screenshot) {
    QWidget window;
    auto *row = new QHBoxLayout(&window);
    page->setParent(&window);
    row->addWidget(page.get());
    auto *common = new QWidget(&window);
    auto *column = new QVBoxLayout(common);
    column->addWidget(page->MeterGroup());
    column->addStretch();
    // The group is placed in a column outside the page, so it is shown explicitly.
    page->MeterGroup()->show();
    row->addWidget(common);
    chosenFile = WriteFile(QStringLiteral("psof.9wf"), "0.3 -20\n1 0\n");
    page->Button_OpenFile->click();
    window.resize(1000, 560);
    window.show();
    // Lets the layout settle before visibility and overlaps are checked.
    QCoreApplication::processEvents();
    // The page shows the chosen weighting file beside its buttons, and no control lies on another.
    for (QWidget *shown : std::initializer_list<QWidget *>{page->MeterGroup(), page->Edit_FileName,
                                                           page->Button_OpenFile, page->Button_ClearFile})
        EXPECT_TRUE(shown->isVisible()) << shown->objectName().toStdString();
    EXPECT_EQ(page->Edit_FileName->text(), QStringLiteral("psof.9wf"));
    // An empty joined list means LayoutFaults found no control lying on another.
    EXPECT_EQ(LayoutFaults(window).join(" | ").toStdString(), "");
    SaveScreenshot(window, QStringLiteral("meter_page"));
    // Gives the page back so the window does not delete what the fixture owns.
    page->setParent(nullptr);
}

// The weighting file's dialog reads a typed name as every file dialog does: a quote is a character of the name,
// and an extension alone names the hidden file of that name, spelt as its type spells it, though a file named
// by a part of the typed name is there.
TEST_F(MeterPage, TheWeightingDialogOpensTheFileNamedAsTypedWithAQuoteOrAnExtensionAlone) {
    // This host sets only DirMaskFile, and the test expects the page to open a real file dialog,
    // which FileDialogUser answers. Assigning it replaces the fixture's page.
    TMeterPageHost host;
    host.DirMaskFile = [this]() -> QString & { return dirMaskFile; };
    page = std::make_unique<TMeterPage>(host);
    // Files named by parts of the typed name hold a different point, "5 5", so opening one of them
    // instead would show different frequencies.
    WriteFile(QStringLiteral("1.9wf"), "5 5\n");
    WriteFile(QStringLiteral("Линия.9wf"), "5 5\n");
    for (const auto &[typed, file] : {std::pair{QStringLiteral("Линия \"1\""), QStringLiteral("Линия \"1\".9wf")},
                                      std::pair{QStringLiteral(".9wf"), QStringLiteral(".9wf")},
                                      std::pair{QStringLiteral(".9WF"), QStringLiteral(".9wf")}}) {
        WriteFile(file, "0.3 -20\n1 0\n");
        dirMaskFile = dir.path() + u'/';
        messages.clear();
        // Clears the previous case's file so its name and points cannot satisfy this case's
        // checks.
        page->ClearFileClick();
        {
            // Types the name and presses Enter in the one offered dialog; the scope ends the user
            // before the results are checked.
            const FileDialogUser user({typed}, {}, {}, DialogEnd::Enter);
            page->Button_OpenFile->click();
            EXPECT_EQ(user.offered, 1) << typed.toStdString();
        }
        EXPECT_EQ(page->Edit_FileName->text(), file) << typed.toStdString();
        EXPECT_EQ(page->WeightingFreqs(), (std::vector<float>{0.3f, 1})) << typed.toStdString();
        EXPECT_EQ(messages, QStringList()) << typed.toStdString();
    }
}

} // namespace
