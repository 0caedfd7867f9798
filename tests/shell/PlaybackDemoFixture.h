#pragma once

#include "DemoFixture.h"
#include "support/SaveDialogAnswers.h"

#include "chart/ChartlibChart.h"
#include "link/Emulator.h"
#include "shell/DataCommandServices.h"
#include "shell/FileChoice.h"
#include "state/DeviceSettingsWrite.h"
#include "state/MainGlobals.h"
#include "storage/playback/Play_form.h"
#include "storage/playback/Tr9_playdata.h"
#include "storage/recording/RecordingFormat.h"
#include "views/Fgraph.h"

#include <QFile>
#include <QPushButton>
#include <QToolButton>

#include <cstring>
#include <vector>

// The demonstration road recorded with the recording switch, saved at Stop and played back through the
// playback bar, with the program's own graph windows.
class PlaybackDemoTest : public DemoWindowTest {
protected:
    void SetUp() override {
        DemoWindowTest::SetUp();
        WindowFactories.Graph = installed.Graph;
        SetChartDialogs({AnswerSaveDialogs(saveRequests, saveAnswers), {}, {}});
        SetFileChoiceHandler([this](const TFileChoice &) { return openAnswer; });
    }
    void TearDown() override {
        if (PlayForm)
            delete PlayForm.data();
        SetFileChoiceHandler({});
        SetChartDialogs({});
        PlaybackOn = false;
        DemoWindowTest::TearDown();
    }

    TForm_Graphic *OpenGraph(TMainForm &form, int kind) {
        form.CurrentIndex = kind;
        return qobject_cast<TForm_Graphic *>(form.ShowGraphWindow());
    }

    std::vector<IndexRecord> IndexOf(const QString &path) {
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        std::vector<IndexRecord> records(std::size_t(bytes.size()) / sizeof(IndexRecord));
        std::memcpy(records.data(), bytes.constData(), records.size() * sizeof(IndexRecord));
        return records;
    }

    // Просмотр with the recording chosen: the playback bar it opens, or null.
    TPlayForm *OpenPlayback(TMainForm &form, const QString &saved) {
        openAnswer = saved;
        form.Button_PlayData->click();
        return qobject_cast<TPlayForm *>(PlayForm.data());
    }

    // The SIN generator chosen again (a configuration load sets the generator it holds), a run of three
    // blocks recorded, and the recording saved at Stop as Data/masks.idx, whose index file is returned.
    QString RecordThreeSinBlocks(TMainForm &form, const QString &name = QStringLiteral("masks")) {
        WritableDeviceSettings().Block.State = 0;
        WritableDeviceSettings().Sin.State = 1;
        WritableDeviceSettings().Mode |= 0x08;
        form.Button_Start->click();
        if (!Emulator) {
            ADD_FAILURE() << "no emulator runs";
            return {};
        }
        CountBlocks();
        form.Button_SaveData->click();
        RunBlocks(3);
        const QString saved = dir.path(QStringLiteral("Data/%1.idx").arg(name));
        saveAnswers = {saved};
        EXPECT_TRUE(form.StopMeasurement(QString(), false));
        return saved;
    }

    std::vector<TSaveDialogRequest> saveRequests;
    std::vector<QString> saveAnswers;
    QString openAnswer;
};
