#pragma once

#include "PlaybackDemoFixture.h"

#include "platform/Cp1251.h"
#include "protocols/Form_cmt.h"
#include "protocols/PackageWork.h"
#include "state/DeviceSettingsWrite.h"
#include "state/ProgramSettingsWrite.h"
#include "storage/Configuration.h"

#include <QApplication>
#include <QEvent>

#include <functional>
#include <vector>

// Whether a protocol entry was told as refused.
inline bool Refused(const std::vector<MessageRequest> &messages) {
    for (const MessageRequest &message : messages)
        if (message.text.contains(QStringLiteral("не произведен")))
            return true;
    return false;
}

// The stop of a measurement by each of its roads, and the protocol after it.
class StopMomentTest : public PlaybackDemoTest {
protected:
    void TearDown() override {
        qApp->removeEventFilter(&stopWindowWatch);
        CommentDialogAnswer = {};
        WritableProgramSettings().AutoProtocol = 0;
        PlaybackDemoTest::TearDown();
    }

    // A SIN demo measurement that records, so that every stop asks where to keep the recording: the question
    // comes while the stop runs, and `duringStop` is called from it.
    // Under batch control, the program started with a schedule that names the demo's configuration.
    TMainForm &RunRecordedDemo(bool batch) {
        TMainForm *started = &StartSinDemo();
        WritableDeviceSettings().ConnectionType = 3;
        if (batch) {
            const QString config = dir.path(QStringLiteral("Config/sin.cfg"));
            EXPECT_TRUE(SaveConfiguration(config, false));
            window.reset();
            dir.write(QStringLiteral("plan.lst"), ToCp1251(QStringLiteral("CONFIG_NAME = ") + config +
                                                           QStringLiteral("\r\nCLOSE_PROGRAM = NO\r\n")));
            dir.write(QStringLiteral("R9_307.mng"), "NONE\r\n");
            started = &Start({QStringLiteral("/demo"), QStringLiteral("plan.lst")});
            started->resize(1600, 1000);
            started->show();
            EXPECT_NE(PackageWork, nullptr);
        }
        TMainForm &form = *started;
        form.Button_Start->click();
        EXPECT_NE(Emulator, nullptr);
        if (!Emulator)
            return form;
        CountBlocks();
        form.Button_SaveData->click();
        RunBlocks(3);
        saved = dir.path(QStringLiteral("Data/stop.idx"));
        SetChartDialogs({[this](QWidget *, const TSaveDialogRequest &) {
                             if (duringStop)
                                 duringStop();
                             return saved;
                         },
                         {},
                         {}});
        qApp->installEventFilter(&stopWindowWatch);
        return form;
    }

    // The window a stop of a running measurement shows while it lasts: what holds then holds during the stop. A
    // stage that fails before it shows notes the same itself.
    struct TStopWindowWatch : QObject {
        bool eventFilter(QObject *watched, QEvent *event) override {
            if (event->type() == QEvent::Show && watched->objectName() == QLatin1String("FormEnd"))
                Note();
            return false;
        }
        void Note() {
            ++shown;
            stoppingSeen = stoppingSeen || Stopping;
        }
        int shown = 0;
        bool stoppingSeen = false;
    };

    QString saved;
    TStopWindowWatch stopWindowWatch;
    std::function<void()> duringStop;
};
