/*
 * Drives the main window through its measurement cycle: starting, pausing, stopping and breaking a
 * run, the texts the timer tick writes to the status bar, and the configuration files a stop
 * writes and a later start reads back. MainMeasurementTest resets the global run flags before each
 * test. It also gives helpers that start the window in demonstration mode, make it look as if a
 * measurement is running with a chosen emulator, and check the idle state a finished stop must
 * leave. Its virtual clock lets the stop's bounded waits pass at once on the test thread.
 * WaitingTextTest adds an unopened instrument link so the tick counts silence, and StartTest runs
 * the real emulator from Start to Stop.
 */
#include "MainFixture.h"
#include "PeerResults.h"

#include "chartlib/Chartlib.h"
#include "engine/EngineBuffers.h"
#include "engine/catalogue/ParameterTable.h"
#include "engine/evaluation/ProtocolSnapshot.h"
#include "link/Dspio9.h"
#include "link/Emulator.h"
#include "link/Ft_spi.h"
#include "link/Library.h"
#include "link/connection/Tr9sendgetcommand.h"
#include "platform/Clock.h"
#include "platform/RunTime.h"
#include "platform/DateTime.h"
#include "protocols/ProtocolState.h"
#include "settings/remote/RemoteExchange.h"
#include "settings/remote/RemoteLinkPeers.h"
#include "shell/Formend_unit.h"
#include "shell/StatusBar2.h"
#include "state/DeviceSettingsWrite.h"
#include "state/SettingsLoadState.h"
#include "storage/Configuration.h"
#include "support/PackedValue.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTimer>
#include <QToolButton>

#include <chrono>
#include <functional>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

// Virtual time for the main thread's waits; other threads (the emulator) sleep in real time and leave
// the clock alone, so a wait bounded to 45000 ms runs in a moment whatever they do.
class MainThreadClock final : public VirtualClock {
public:
    // The fixture builds this clock as a member, so both this constructor and owner_'s initialiser
    // run on the test's own thread. PutInForce is called here, so no test has to call it.
    MainThreadClock() : VirtualClock(100000, 1, Later::InForce) { PutInForce(); }
    // Only the owner thread's sleeps become Advance, so a 1000 ms sleep there adds 1000 ms to the
    // virtual time at once. Any other thread, such as the emulator's, really sleeps and leaves the
    // virtual time unchanged.
    void Sleep(uint32_t ms) override {
        if (std::this_thread::get_id() == owner_)
            Advance(ms);
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    }

private:
    // Captured by the default member initialiser, on the thread that constructs the fixture.
    const std::thread::id owner_ = std::this_thread::get_id();
};

// An instrument of demonstration mode that never delivers a block: the peer that never answers.
class SilentEmulator final : public TEmulator {
public:
    // Resume does nothing, so no block arrives and a stop waits out its full bound.
    // APeerThatNeverAnswersEndsTheStopAfterItsBound expects that bound to take between 45000 and
    // 47000 ms.
    void Resume() override {}
};

// Throws where the stop resumes it, as a failing link object would.
class ThrowingEmulator final : public TEmulator {
public:
    // This message is the text AFailureInsideStopIsLoggedAndTheLinkIsStillReleased looks for in
    // debug.txt.
    void Resume() override { throw std::runtime_error("resume failed"); }
};

// The flags set in SetUp and the clock member are shared by every test built on this fixture,
// including WaitingTextTest and StartTest.
class MainMeasurementTest : public MainWindowTest {
protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        // These flags are process globals, so a value left by an earlier test would carry into
        // this one. They are set after the base SetUp so that its own setup cannot leave them
        // otherwise.
        SettingsLoadState = 1;
        CommandFailed = false;
        MeasurementRunning = false;
    }
    void TearDown() override {
        // The window is destroyed first, while everything the base fixture set up still stands.
        window.reset();
        MainWindowTest::TearDown();
    }

    TMainForm &StartDemo() {
        // Under /demo, the panel 0 text that Start otherwise refuses as a wrong port starts the
        // emulator. Compare StartWithoutAnInstrumentIsRefused with
        // DemoModeMeasuresTheGeneratorSignalUntilStop.
        TMainForm &form = Start({QStringLiteral("/demo")});
        // The start's own messages are dropped, so each test sees only the messages of its own
        // actions.
        messages.clear();
        return form;
    }

    // The window as after a successful Start, with `emulator` as the link.
    void MarkRunning(TMainForm &form, TEmulator *emulator) {
        // The emulator becomes the global link. After any stop, ExpectIdleButtons requires
        // Emulator to be null again.
        Emulator = emulator;
        form.Button_Start->setChecked(true);
        form.Button_Start->setEnabled(false);
        form.Button_Stop->setEnabled(true);
        form.Button_Break->setEnabled(true);
        // Stop and Break exist both as buttons and as menu actions. Both are enabled here because
        // the idle check tests the actions too.
        for (const char *item : {"N_Stop", "N_Break"})
            form.findChild<QAction *>(QLatin1String(item))->setEnabled(true);
        // The timer is started so that the idle check, which requires it inactive, also proves the
        // stop halted it.
        form.Timer1->start();
        MeasurementRunning = true;
    }

    // The state every completed stop must leave: Start offered and unchecked, Stop and Break off,
    // playback and recording usable, the tick timer stopped and all three link globals null. The
    // ImageIndex values are compared as 0 for Start and 2 for Stop.
    static void ExpectIdleButtons(TMainForm &form) {
        EXPECT_TRUE(form.Button_Start->isEnabled());
        EXPECT_FALSE(form.Button_Start->isChecked());
        EXPECT_EQ(form.Button_Start->property("ImageIndex").toInt(), 0);
        EXPECT_FALSE(form.Button_Stop->isEnabled());
        EXPECT_FALSE(form.Button_Stop->isChecked());
        EXPECT_FALSE(form.Button_Break->isEnabled());
        EXPECT_EQ(form.Button_Stop->property("ImageIndex").toInt(), 2);
        EXPECT_TRUE(form.findChild<QAction *>(QStringLiteral("N_Start"))->isEnabled());
        EXPECT_FALSE(form.findChild<QAction *>(QStringLiteral("N_Stop"))->isEnabled());
        EXPECT_FALSE(form.findChild<QAction *>(QStringLiteral("N_Stop"))->isChecked());
        EXPECT_FALSE(form.findChild<QAction *>(QStringLiteral("N_Break"))->isEnabled());
        EXPECT_TRUE(form.Button_PlayData->isEnabled());
        EXPECT_TRUE(form.Button_SaveData->isEnabled());
        EXPECT_FALSE(form.Timer1->isActive());
        EXPECT_EQ(Emulator, nullptr);
        EXPECT_EQ(DspIo, nullptr);
        EXPECT_EQ(FtSpi, nullptr);
    }

    // As a member, the clock exists before SetUp and lasts as long as the fixture. Tests call
    // Advance on it directly to move the tick's time forward.
    MainThreadClock clock;
};

TEST_F(MainMeasurementTest, TheWindowStartsIdle) {
    TMainForm &form = StartDemo();
    ExpectIdleButtons(form);
    // The panels are looked up by object name, so renaming any of them fails this test, and the
    // failure message names the missing panel.
    for (const char *name :
         {"Panel_Time", "Panel_AdcDacErr", "Panel_SSTErr", "Panel_ComOver", "Panel_RecvErrCnt", "Panel_SendErrCnt",
          "Panel_RecvReqCnt", "Panel_SendReqCnt", "Panel_ComRdErrCnt", "Panel_ComWrErrCnt"})
        EXPECT_NE(form.findChild<QWidget *>(QLatin1String(name)), nullptr) << name;
}

TEST_F(MainMeasurementTest, StopWhenIdleLastsASecondAndShowsNoNotice) {
    TMainForm &form = StartDemo();
    // With the fixture's clock, the one-second wait of an idle stop costs no real time. The range
    // 1000 to 1500 ms catches both a skipped wait and a much longer one.
    const uint32_t start = GetTickCount();
    EXPECT_TRUE(form.StopMeasurement(QString(), false));
    EXPECT_GE(TicksSince(start), 1000u);
    EXPECT_LT(TicksSince(start), 1500u);
    // An idle stop shows no closing window and no message box.
    EXPECT_EQ(FormEnd, nullptr);
    EXPECT_TRUE(messages.empty());
    ExpectIdleButtons(form);
    EXPECT_FALSE(MeasurementRunning);
}

// The snapshots of a measurement are not filed after it: Stop clears both and re-arms the automatic
// protocol.
TEST_F(MainMeasurementTest, StopClearsBothProtocolSnapshots) {
    TMainForm &form = StartDemo();
    // Both snapshots are filled with data and a picture, so every field the stop resets starts out
    // non-empty. NextTick at 0 lets the check below show that it was moved forward.
    for (TProtocolSnapshot *s : {&LocalProtocolSnapshot, &RemoteProtocolSnapshot}) {
        s->HasData = 1;
        s->MasterDone = 1;
        s->Results.assign(413, 1);
        s->Curves.assign(12, 2);
        s->Pictures[1] = std::make_unique<TSnapshotPicture>();
        s->NextTick = 0;
    }
    // Taken before the stop, so NextTick >= before proves the stop re-armed the automatic protocol
    // no earlier than this moment.
    const uint64_t before = RunTicks64();
    EXPECT_TRUE(form.StopMeasurement(QString(), false));
    for (TProtocolSnapshot *s : {&LocalProtocolSnapshot, &RemoteProtocolSnapshot}) {
        EXPECT_EQ(s->HasData, 0);
        EXPECT_EQ(s->MasterDone, 0);
        EXPECT_TRUE(s->Results.empty());
        EXPECT_TRUE(s->Curves.empty());
        EXPECT_FALSE(s->Pictures[1]);
        EXPECT_GE(s->NextTick, before);
    }
}

TEST_F(MainMeasurementTest, TheDefaultConfigurationIsWrittenOnlyAfterAMeasurement) {
    TMainForm &form = StartDemo();
    const QString stored = dir.path(QStringLiteral("Config/default1.cfg"));
    // A stop with no measurement behind it must leave the default file absent.
    form.StopMeasurement(QString(), false);
    EXPECT_FALSE(QFileInfo::exists(stored));
    // While a peer holds the analyser too: what is written is the user's settings, which the peer's lie over.
    for (const int peer : {1, 0}) {
        SCOPED_TRACE(peer);
        QFile::remove(stored);
        WritableDeviceSettings().PeerConnectState = peer;
        // A new emulator is needed on each pass, because the previous stop left Emulator null.
        MarkRunning(form, new SilentEmulator);
        form.StopMeasurement(QString(), false);
        EXPECT_TRUE(QFileInfo::exists(stored));
    }
}

// A configuration saved in demo mode and loaded again is what the program measures with: its block size
// is in force, its commands have gone out, and the caption names it.
TEST_F(MainMeasurementTest, ALoadedConfigurationIsInForceAndNamedInTheCaption) {
    TMainForm &form = StartDemo();
    // The non-ASCII file name makes saving, loading and the caption check all go through such a
    // path.
    const QString stored = dir.path(QStringLiteral("Config/проба.cfg"));
    WritableDeviceSettings().AdcSizeIndex = 3;
    // ApplyBlockSize puts index 3 in force before the save, so the saved file holds 3.
    form.ApplyBlockSize(true, false);
    ASSERT_TRUE(SaveConfiguration(stored, false));
    // Switching to index 1 before loading means that an expected 3 can only come from the file.
    WritableDeviceSettings().AdcSizeIndex = 1;
    form.ApplyBlockSize(true, false);
    ASSERT_TRUE(LoadConfiguration(stored));
    EXPECT_EQ(ValueOf(DeviceSettings->AdcSizeIndex), 3);
    // The test ties index 3 to an AdcSize of 16384, derived when the loaded settings are applied.
    EXPECT_EQ(ValueOf(DeviceSettings->AdcSize), 16384);
    EXPECT_EQ(ValueOf(DeviceSettings->Mode), 0) << "the configuration's commands were issued";
    EXPECT_EQ(SettingsLoadState, 1);
    EXPECT_TRUE(form.windowTitle().contains(QStringLiteral("проба.cfg"))) << form.windowTitle().toStdString();
    EXPECT_TRUE(messages.empty());
}

// The default configuration saved at Stop is what the next start measures with.
TEST_F(MainMeasurementTest, TheDefaultConfigurationComesBackAtTheNextStart) {
    TMainForm &form = StartDemo();
    WritableDeviceSettings().AdcSizeIndex = 3;
    form.ApplyBlockSize(true, false);
    // Only a stop that ends a running measurement writes default1.cfg, as the previous test shows,
    // so a run is set up first.
    MarkRunning(form, new SilentEmulator);
    form.StopMeasurement(QString(), false);
    ASSERT_TRUE(QFileInfo::exists(dir.path(QStringLiteral("Config/default1.cfg"))));

    // The first window is destroyed and the settings reset to defaults, so index 3 after the next
    // start can only come from default1.cfg.
    window.reset();
    WritableDeviceSettings() = DefaultDeviceSettings();
    TMainForm &next = StartDemo();
    // After this call the test expects the configuration stored at the previous Stop to be in
    // force.
    next.FormStorage1RestorePlacement();
    EXPECT_EQ(ValueOf(DeviceSettings->AdcSizeIndex), 3);
    EXPECT_EQ(ValueOf(DeviceSettings->AdcSize), 16384);
    EXPECT_TRUE(messages.empty());
}

TEST_F(MainMeasurementTest, APeerThatNeverAnswersEndsTheStopAfterItsBound) {
    TMainForm &form = StartDemo();
    MarkRunning(form, new SilentEmulator);
    const uint32_t start = GetTickCount();
    // No block ever comes from the silent emulator, so the stop's wait runs to its bound: at least
    // 45000 ms and under 47000 ms on the virtual clock, which costs no real time on this thread.
    EXPECT_TRUE(form.StopMeasurement(QString(), false));
    const uint32_t took = TicksSince(start);
    EXPECT_GE(took, 45000u);
    EXPECT_LT(took, 47000u);
    ExpectIdleButtons(form);
    // After the bound, the generator block state is 2 and both connection states are 0.
    EXPECT_EQ(ValueOf(DeviceSettings->Block.State), 2);
    EXPECT_EQ(ValueOf(DeviceSettings->ConnectState), 0);
    EXPECT_EQ(ValueOf(DeviceSettings->PeerConnectState), 0);
    EXPECT_EQ(FormEnd, nullptr);
    EXPECT_FALSE(MeasurementRunning);
}

TEST_F(MainMeasurementTest, AnsweringNoLeavesTheMeasurementRunning) {
    TMainForm &form = StartDemo();
    MarkRunning(form, new SilentEmulator);
    // The confirmation box takes this answer. No must leave every part of the running state as
    // MarkRunning set it.
    answer = IdNo;
    form.Button_BreakClick(form.Button_Break);
    // Exactly one box, the session-end question under the warning caption, is shown before
    // anything is stopped.
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, QStringLiteral("Вы хотите завершить сеанс работы?"));
    EXPECT_EQ(messages[0].caption, QStringLiteral("Внимание!"));
    EXPECT_NE(Emulator, nullptr);
    EXPECT_FALSE(form.Button_Start->isEnabled());
    EXPECT_TRUE(form.Button_Break->isEnabled());
    EXPECT_TRUE(MeasurementRunning);
}

TEST_F(MainMeasurementTest, AFailureInsideStopIsLoggedAndTheLinkIsStillReleased) {
    TMainForm &form = StartDemo();
    MarkRunning(form, new ThrowingEmulator);
    // The emulator throws inside the stop. The stop still returns true, reaches the idle state and
    // writes the exception's message to debug.txt in the test folder.
    EXPECT_TRUE(form.StopMeasurement(QString(), false));
    ExpectIdleButtons(form);
    EXPECT_FALSE(MeasurementRunning);
    EXPECT_TRUE(QString::fromLatin1(dir.read(QStringLiteral("debug.txt"))).contains(QStringLiteral("resume failed")));
}

TEST_F(MainMeasurementTest, PauseClickedWhileStopWaitsDoesNotHoldTheStop) {
    TMainForm &form = StartDemo();
    MarkRunning(form, new SilentEmulator);
    // Clicked from the queue, that is during the stop's wait for the generators.
    QMetaObject::invokeMethod(form.Button_Stop, "click", Qt::QueuedConnection);
    // The two clicks toggle Pause on and then off. Being queued, they run only when the stop pumps
    // events during its wait, and the stop must still end with the buttons idle.
    QMetaObject::invokeMethod(form.Button_Stop, "click", Qt::QueuedConnection);
    EXPECT_TRUE(form.StopMeasurement(QString(), false));
    ExpectIdleButtons(form);
}

TEST_F(MainMeasurementTest, ARequestedStopRunsAtTheNextTickAndShowsTheWarningOnce) {
    TMainForm &form = StartDemo();
    MarkRunning(form, new SilentEmulator);
    // Setting the warning and the request, then calling the tick by hand, plays out what a fault
    // would do. The tick runs the stop and then shows the warning.
    form.PendingWarning = QStringLiteral("Аккумулятор разряжен");
    form.StopRequest = true;
    form.Timer1Timer();
    ExpectIdleButtons(form);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, QStringLiteral("Аккумулятор разряжен"));
    EXPECT_EQ(messages[0].caption, QStringLiteral("Внимание!"));
    // The warning is shown with the error icon under the same caption as the session question.
    EXPECT_EQ(messages[0].icon, MsgIcon::Error);
    // Both are cleared, so the next tick neither stops again nor shows the warning a second time.
    EXPECT_TRUE(form.PendingWarning.isEmpty());
    EXPECT_FALSE(form.StopRequest);
}

TEST_F(MainMeasurementTest, PauseFromCodeKeepsAPauseTheUserMade) {
    TMainForm &form = StartDemo();
    MarkRunning(form, new SilentEmulator);
    QAction *item = form.findChild<QAction *>(QStringLiteral("N_Stop"));
    // SetPause from code checks and releases both the Pause button and the N_Stop menu item.
    form.SetPause(true);
    EXPECT_TRUE(form.Button_Stop->isChecked());
    EXPECT_TRUE(item->isChecked());
    form.SetPause(false);
    EXPECT_FALSE(form.Button_Stop->isChecked());
    EXPECT_FALSE(item->isChecked());

    item->trigger(); // the user pauses from the menu
    EXPECT_TRUE(form.Button_Stop->isChecked());
    // Once the user has paused, SetPause(true) followed by SetPause(false) must not release that
    // pause, so both controls stay checked.
    form.SetPause(true);
    form.SetPause(false);
    EXPECT_TRUE(form.Button_Stop->isChecked());
    EXPECT_TRUE(item->isChecked());
}

TEST_F(MainMeasurementTest, StartWithoutAnInstrumentIsRefused) {
    // Started without /demo, so panel 0's text selects a port. Start refuses it with one error box
    // and leaves the idle state.
    TMainForm &form = Start();
    messages.clear();
    form.StatusBar2->SetPanelText(0, QStringLiteral("R-9_307 Нет"));
    form.Button_Start->click();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, QStringLiteral("Выбран неверный порт ! \n "));
    EXPECT_EQ(messages[0].caption, QStringLiteral("Ошибка!"));
    ExpectIdleButtons(form);
    EXPECT_FALSE(MeasurementRunning);
}

class WaitingTextTest : public MainMeasurementTest {
protected:
    // Starts the window once per test, without /demo. It gives the window an unopened instrument
    // link and connection type 2, the setting under which the tick shows the wait for data.
    void SetUp() override {
        MainMeasurementTest::SetUp();
        Start();
        messages.clear();
        // An instrument link that was never opened: enough for the tick to count the silence.
        DspIo = new TDspIo9;
        // Types 0, 1 and 6 give no wait text, as NoWaitIsShownPausedOrWithoutAMeterOnTheLine
        // shows, so type 2 is set here.
        WritableDeviceSettings().ConnectionType = 2;
    }
    void TearDown() override {
        // The link was created by this fixture and not by Start, so the fixture deletes it and
        // clears the global before the base TearDown.
        delete DspIo;
        DspIo = nullptr;
        MainMeasurementTest::TearDown();
    }

    QString TextAfterSilence(int seconds) {
        // LastDataTime counts in days, so the seconds are divided by 86400. The extra 0.2 s keeps
        // the elapsed time just above the whole count: 3 gives 3.2 s of silence, which the tick
        // shows as 3 seconds.
        LastDataTime = Now() - (seconds + 0.2) / 86400.0;
        window->Timer1Timer();
        // The timer is stopped at once, so it does not fire again and overwrite panel 3 while a
        // later step pumps events.
        window->Timer1->stop();
        return window->StatusBar2->PanelText(3);
    }
};

TEST_F(WaitingTextTest, TheWaitForDataCountsDownFromTheThirdSecond) {
    // Nothing is shown for under 3 seconds of silence. After that the text counts down as 8 minus
    // the silence: 3 gives 00:05, 4 gives 00:04 and 8 gives 00:00. It stays at 00:00 beyond that,
    // as 30 shows.
    const std::pair<int, const char *> cases[] = {
        {0, ""},
        {2, ""},
        {3, "Ожидание данных 00:05"},
        {4, "Ожидание данных 00:04"},
        {8, "Ожидание данных 00:00"},
        {30, "Ожидание данных 00:00"},
    };
    for (const auto &[seconds, text] : cases)
        EXPECT_EQ(TextAfterSilence(seconds), QString::fromUtf8(text)) << seconds;
}

TEST_F(WaitingTextTest, NoWaitIsShownPausedOrWithoutAMeterOnTheLine) {
    // Types 0, 1 and 6 show no wait after 5 seconds. Type 2 with Pause held also shows none, and
    // releasing Pause brings back the count, 8 - 5 = 00:03.
    for (int16_t type : {0, 1, 6}) {
        WritableDeviceSettings().ConnectionType = type;
        EXPECT_EQ(TextAfterSilence(5), QString()) << type;
    }
    WritableDeviceSettings().ConnectionType = 2;
    window->Button_Stop->setChecked(true);
    EXPECT_EQ(TextAfterSilence(5), QString());
    window->Button_Stop->setChecked(false);
    EXPECT_EQ(TextAfterSilence(5), QStringLiteral("Ожидание данных 00:03"));
}

TEST_F(WaitingTextTest, TheSyncWaitShowsTheTimeSinceTheLastBlock) {
    // With the sync generator on, the text counts up instead: 75 seconds of silence shows 01:15,
    // and the status bar's Tag is set to 10.
    WritableDeviceSettings().SyncGenState = 1;
    EXPECT_EQ(TextAfterSilence(75), QStringLiteral("Ожидание сигнала синхронизации на разъеме SYNC 01:15"));
    EXPECT_EQ(window->StatusBar2->Tag, 10);
    // Put back, because the settings outlive the test.
    WritableDeviceSettings().SyncGenState = 0;
}

// Every text the remote exchange tells stands in panel 3 for seven seconds, whatever the tick would show instead
// (here the remote control's text), and goes at the first tick after them.
TEST_F(WaitingTextTest, ATransientTextGoesSevenSecondsLater) {
    // Each case pairs a text with the call that makes the remote exchange show it.
    const struct {
        const char *text;
        std::function<void()> tell;
    } cases[] = {
        {"Команда выполнена", [] { EndRemoteTransmission(true, 21); }},
        {"Команда не выполнена", [] { EndRemoteTransmission(false, 0); }},
        {"Сообщение не принято", [] { RemoteMessageFailed(); }},
    };
    for (const auto &c : cases) {
        // Fresh data keeps the wait-for-data text out of panel 3, so only the remote exchange's
        // text can stand there.
        LastDataTime = Now();
        WritableDeviceSettings().ConnectState = 2;
        WritableDeviceSettings().PeerConnectState = 0;
        c.tell();
        const QString told = QString::fromUtf8(c.text);
        ASSERT_EQ(window->StatusBar2->PanelText(3), told);
        // The peer is marked connected only after the text is shown. From here on, the tick would
        // show the remote control text in its place.
        WritableDeviceSettings().PeerConnectState = 1;
        // 500 + 6500 = 7000 ms after the text appeared, it is still within its time. One more
        // millisecond, 7001 ms, ends it.
        for (uint32_t step : {500u, 6500u}) {
            clock.Advance(step);
            window->Timer1Timer();
            EXPECT_EQ(window->StatusBar2->PanelText(3), told) << step;
        }
        clock.Advance(1);
        // The first tick after the seven seconds clears panel 3. Only the tick after that writes
        // the remote control text.
        window->Timer1Timer();
        EXPECT_EQ(window->StatusBar2->PanelText(3), QString()) << c.text;
        window->Timer1Timer();
        EXPECT_EQ(window->StatusBar2->PanelText(3).trimmed(), QStringLiteral("Комплекс под удаленным управлением"));
        window->Timer1->stop();
        WritableDeviceSettings().PeerConnectState = 0;
        WritableDeviceSettings().ConnectState = 0;
    }
}

TEST_F(WaitingTextTest, UnderRemoteControlTheTextAlternates) {
    WritableDeviceSettings().PeerConnectState = 1;
    // Two ticks one second apart give texts that differ, yet both trim to the same remote control
    // message, so they differ only in surrounding whitespace.
    window->Timer1Timer();
    const QString first = window->StatusBar2->PanelText(3);
    clock.Advance(1000);
    window->Timer1Timer();
    window->Timer1->stop();
    const QString second = window->StatusBar2->PanelText(3);
    EXPECT_NE(first, second);
    EXPECT_EQ(first.trimmed(), QStringLiteral("Комплекс под удаленным управлением"));
    EXPECT_EQ(second.trimmed(), first.trimmed());
    WritableDeviceSettings().PeerConnectState = 0;
}

TEST_F(WaitingTextTest, TheServiceMemoIsEmptiedPastItsLimit) {
    LastDataTime = Now();
    // A memo of 1500 lines is kept, while 1501 lines are emptied at the next tick. A blockCount
    // above 1 means the text is still there.
    for (int lines : {1500, 1501}) {
        QStringList text;
        for (int i = 0; i < lines; ++i)
            text << QString::number(i);
        window->Memo1->setPlainText(text.join('\n'));
        window->Timer1Timer();
        window->Timer1->stop();
        EXPECT_EQ(window->Memo1->blockCount() > 1, lines == 1500) << lines;
    }
}

} // namespace

namespace {

// The measurement fixture under its own name, for the tests that go through Start itself.
class StartTest : public MainMeasurementTest {};

TEST_F(StartTest, AnInstrumentThatCannotBeOpenedLeavesTheButtonsIdle) {
    TMainForm &form = Start();
    messages.clear();
    // Panel 0's text names an instrument that cannot be opened. The error box and
    // DeviceDescription both carry a description built from this text.
    form.StatusBar2->SetPanelText(0, QStringLiteral("R9 0000"));
    form.findChild<QAction *>(QStringLiteral("N_Start"))->trigger();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, QStringLiteral("Trova R9 0000 недоступен или отсутствует в системе "));
    EXPECT_EQ(messages[0].caption, QStringLiteral("Ошибка"));
    EXPECT_EQ(form.DeviceDescription, QStringLiteral("Trova R9 0000"));
    ExpectIdleButtons(form);
    EXPECT_FALSE(MeasurementRunning);
    // The status bar is left enabled after the failed open.
    EXPECT_TRUE(form.StatusBar2->isEnabled());
}

TEST_F(StartTest, InBatchModeTheOpenFailureIsALogLineAndNoBox) {
    TMainForm &form = Start();
    messages.clear();
    std::vector<MessageRequest> logged;
    // In batch mode, messages go to this sink instead of a box, and the sink answers IdOk. It is
    // reset to empty afterwards, so later tests show boxes again.
    SetBatchMessageSink([&logged](const MessageRequest &request) {
        logged.push_back(request);
        return int(IdOk);
    });
    form.StatusBar2->SetPanelText(0, QStringLiteral("R9 0000"));
    form.Button_Start->click();
    SetBatchMessageSink({});
    EXPECT_TRUE(messages.empty());
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_EQ(logged[0].text, QStringLiteral("Trova R9 0000 недоступен или отсутствует в системе "));
    ExpectIdleButtons(form);
}

// Demonstration mode from Start to Stop: the emulator's blocks reach the engine, which recognises the
// generator's signal in every block after the settling at the start.
TEST_F(StartTest, DemoModeMeasuresTheGeneratorSignalUntilStop) {
    // Every thread's sleep moves this clock, so the emulator's 50 ms pauses pass at once.
    VirtualClock fast(200000, 0);
    // The analysis buffers are made once per process, with the emulator's only for a demonstration start;
    // an earlier window of this test program may have made them for the instrument.
    FreeAnalysisBuffers();
    TMainForm &form = StartDemo();
    // The SIN generator chosen as on the generator page; Start issues the pending command.
    WritableDeviceSettings().Block.State = 0;
    WritableDeviceSettings().Sin.State = 1;
    WritableDeviceSettings().Mode |= 0x08;
    // Under /demo this text starts the emulator; without /demo the same text is refused as a wrong
    // port.
    form.StatusBar2->SetPanelText(0, QStringLiteral("R-9_307 Нет"));
    // A result of the last run, which Start forgets.
    ParamTableSin[3].Result = ParamResult{-12.5f, 3.0f, 1, {}};
    form.Button_Start->click();
    ASSERT_TRUE(messages.empty());
    ASSERT_NE(Emulator, nullptr);
    // Start resets the stale result: value and margin to NoValue, and the verdict to not judged.
    EXPECT_FLOAT_EQ(ParamTableSin[3].Result.Value, NoValue);
    EXPECT_FLOAT_EQ(ParamTableSin[3].Result.Margin, NoValue);
    EXPECT_EQ(ParamTableSin[3].Result.Verdict, ParamNotJudged);
    EXPECT_TRUE(MeasurementRunning);
    EXPECT_FALSE(form.Button_Start->isEnabled());
    EXPECT_TRUE(form.Button_Stop->isEnabled());
    EXPECT_TRUE(form.Button_Break->isEnabled());
    EXPECT_TRUE(form.Timer1->isActive());
    // Playback is locked while the measurement runs.
    EXPECT_FALSE(form.Button_PlayData->isEnabled());

    std::vector<int32_t> kinds;
    std::vector<uint32_t> times;
    // The emulator's own callback is kept and called first, so the engine still receives every
    // block. The wrapper then records the kind the engine recognised and the block's time.
    const auto deliver = Emulator->OnAdcArray;
    Emulator->OnAdcArray = [&](TEmulator *sender, const int16_t *samples, uint32_t n, uint32_t t) {
        deliver(sender, samples, n, t);
        kinds.push_back(SignalKind);
        times.push_back(t);
    };
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    // Blocks are awaited until their time reaches 10 * 1024, or until 120 s of real time pass.
    // Panel_Time below divides the time by 1024 to get whole seconds, so this is 10 seconds of
    // measurement.
    while ((times.empty() || times.back() < 10 * 1024) && std::chrono::steady_clock::now() < deadline)
        PumpMessages();
    ASSERT_FALSE(times.empty());
    ASSERT_GE(times.back(), 10u * 1024) << kinds.size() << " blocks";
    // At least 150 blocks must arrive within those 10 seconds.
    EXPECT_GE(kinds.size(), 150u);
    // A change of kind or tone positions makes the engine settle for a block before it publishes.
    std::size_t settling = 0;
    // Leading blocks of kind 0 are the settling, and at most 2 of them are allowed. Every block
    // after them must be kind 1.
    while (settling < kinds.size() && kinds[settling] == 0)
        ++settling;
    EXPECT_LE(settling, 2u);
    for (std::size_t i = settling; i < kinds.size(); ++i)
        ASSERT_EQ(kinds[i], 1) << "block " << i;
    // The time panel shows the last block's time in whole seconds, times.back() / 1024, in
    // SecondsToClock's format.
    EXPECT_EQ(form.Panel_Time->text(), SecondsToClock(int32_t(times.back() / 1024), true));
    EXPECT_TRUE(form.ToolButton1->text().contains(QStringLiteral("SIN"))) << form.ToolButton1->text().toStdString();

    EXPECT_TRUE(form.StopMeasurement(QString(), false));
    ExpectIdleButtons(form);
    EXPECT_EQ(ValueOf(DeviceSettings->Block.State), 2);
    EXPECT_EQ(ValueOf(DeviceSettings->Sin.State), 0);
    EXPECT_FALSE(MeasurementRunning);
}

} // namespace

namespace {

// The peer's results may arrive before the first Start (only a Stop under way refuses entries) and open a protocol in
// the work folder. Start keeps that protocol's pages, and the Stop files them with the peer's entry.
TEST_F(StartTest, StartKeepsTheProtocolThatIsOpenInTheWorkFolder) {
    VirtualClock fast(200000, 0);
    FreeAnalysisBuffers();
    TMainForm &form = StartDemo();
    form.StatusBar2->SetPanelText(0, QStringLiteral("R-9_307 Нет"));
    // A fixed data time, so the entry's stamp, which reappears as the anchor in the filed contents
    // page, does not depend on the clock.
    LastDataTime = EncodeDate(2013, 3, 15) + EncodeTime(11, 0, 1, 0);
    FillPeerResults(RemoteProtocolSnapshot);
    // The peer's entry opens the protocol before any Start: ProtocolState 1, with five pages in
    // the temporary report folder.
    RemoteLinkPeers().AddProtocolEntry(1);
    ASSERT_EQ(ProtocolState, 1);
    const QStringList pages = QDir(ReportTempFolder()).entryList({QStringLiteral("*.html")}, QDir::Files);
    ASSERT_EQ(pages.size(), 5);

    form.Button_Start->click();
    ASSERT_NE(Emulator, nullptr);
    // Start must neither delete nor add pages, so the list after it equals the list before.
    EXPECT_EQ(QDir(ReportTempFolder()).entryList({QStringLiteral("*.html")}, QDir::Files), pages);
    const QString filed = dir.path(QStringLiteral("filed/"));
    QDir().mkpath(filed);
    // The stop's comment dialog is answered by pointing it at the filed folder and pressing
    // BitBtn1, so the stop files the pages there.
    CommentDialogAnswer = [filed](TForm_Cmt &dialog) {
        dialog.DirListChange(filed);
        dialog.BitBtn1->click();
    };
    EXPECT_TRUE(form.StopMeasurement(QString(), false));
    // After filing, the protocol is closed and the filed folder holds the same five page names.
    // The contents page links to the peer's entry by an anchor built from the data time and
    // REMOTE_R9_1.
    EXPECT_EQ(ProtocolState, 0);
    EXPECT_EQ(QDir(filed).entryList({QStringLiteral("*.html")}, QDir::Files), pages);
    QFile contents(filed + QStringLiteral("cnt1_1.html"));
    ASSERT_TRUE(contents.open(QIODevice::ReadOnly));
    EXPECT_TRUE(contents.readAll().contains("#15.03.13_11:00:01_REMOTE_R9_1\">"));
}

TEST_F(StartTest, ReopeningReplacesTheConnectionAndKeepsTheRun) {
    VirtualClock fast(300000, 0);
    FreeAnalysisBuffers();
    TMainForm &form = StartDemo();
    form.StatusBar2->SetPanelText(0, QStringLiteral("R-9_307 Нет"));
    form.Button_Start->click();
    ASSERT_NE(Emulator, nullptr);
    const double started = RunStart;
    // Reopening while running must leave the emulator running again and keep RunStart from moving
    // back. The measurement state, the buttons and Block.State 2 are kept, with no message shown.
    EXPECT_TRUE(form.ReopenInstrument());
    ASSERT_NE(Emulator, nullptr);
    EXPECT_TRUE(Emulator->Running());
    EXPECT_GE(RunStart, started);
    EXPECT_TRUE(MeasurementRunning);
    EXPECT_FALSE(form.Button_Start->isEnabled());
    EXPECT_TRUE(form.Button_Break->isEnabled());
    EXPECT_TRUE(form.Timer1->isActive());
    EXPECT_EQ(ValueOf(DeviceSettings->Block.State), 2);
    EXPECT_TRUE(messages.empty());
    form.StopMeasurement(QString(), false);
}

} // namespace
