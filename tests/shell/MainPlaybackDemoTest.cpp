#include "MasterRunSetup.h"
#include "PlaybackDemoFixture.h"
#include "engine/catalogue/ParamSettingsWrite.h"
#include "storage/SettingsResets.h"
#include "support/SaveDialogAnswers.h"
#include "support/Screenshot.h"

#include "chart/Chart.h"
#include "chart/ChartSeries.h"
#include "chart/ChartlibChart.h"
#include "engine/EngineBuffers.h"
#include "engine/MasterParam.h"
#include "engine/WeightingCurveWrite.h"
#include "engine/catalogue/MaskNameList.h"
#include "engine/catalogue/ParamCatalogue.h"
#include "engine/catalogue/ParameterTable.h"
#include "engine/masks/MaskArrayWrite.h"
#include "platform/IniFile.h"
#include "platform/NoValue.h"
#include "settings/SettingsRecompute.h"
#include "settings/masters/MasterLev.h"
#include "settings/remote/RemoteMessageCodec.h"
#include "shell/DataCommandServices.h"
#include "shell/FileChoice.h"
#include "shell/StatusBar2.h"
#include "state/DeviceSettings.h"
#include "state/DeviceSettingsWrite.h"
#include "state/FileNameList.h"
#include "state/MainGlobals.h"
#include "state/ProgramSettings.h"
#include "state/ProgramSettingsWrite.h"
#include "storage/Configuration.h"
#include "storage/playback/Play_form.h"
#include "storage/playback/Tr9_playdata.h"
#include "storage/recording/RecordingFormat.h"
#include "support/PackedValue.h"
#include "views/Fgraph.h"
#include "views/Form_parambase.h"
#include "views/Form_parammeter.h"
#include "views/ParamGridCells.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QScopeGuard>
#include <QScrollBar>
#include <QStatusBar>
#include <QTableWidget>
#include <QToolButton>

#include <chrono>
#include <cstring>
#include <tuple>
#include <utility>
#include <vector>

namespace {

// The y values of a graph window's curve.
// In playback a window draws once per screen refresh and fills its curve for that drawing; a picture of it
// shows the curve of the current step.
std::vector<double> PlayedCurve(TForm_Graphic &window) {
    window.Chart1->Bitmap();
    std::vector<double> values;
    const TChartSeries &series = *window.Series();
    for (int i = 0; i < series.Count(); ++i)
        if (!series.IsNull(i))
            values.push_back(series.YValue(i));
    return values;
}

TEST_F(PlaybackDemoTest, ADemoRecordingPlaysBackWithItsGraphsMoving) {
    TMainForm &form = StartSinDemo();
    ASSERT_NE(GraphParamSettings[0][1], nullptr);
    WritableGraphParamSettings(0, 1)->Analyse = 1;
    form.Button_Start->click();
    ASSERT_NE(Emulator, nullptr);
    CountBlocks();
    TForm_Graphic *oscillogram = OpenGraph(form, 0);
    ASSERT_NE(oscillogram, nullptr);
    form.Button_SaveData->click();
    ASSERT_TRUE(RecordingOn);
    RunBlocks(12);

    // Stop offers the recording for saving.
    const QString saved = dir.path(QStringLiteral("Data/demo.idx"));
    saveAnswers = {saved};
    EXPECT_TRUE(form.StopMeasurement(QString(), false));
    ASSERT_EQ(saveRequests.size(), 1u);
    const std::vector<IndexRecord> index = IndexOf(saved);
    ASSERT_GE(index.size(), 12u);
    QFile adc(dir.path(QStringLiteral("Data/demo.adc")));
    ASSERT_TRUE(adc.open(QIODevice::ReadOnly));
    const QByteArray blocks = adc.readAll();
    EXPECT_EQ(blocks.size() % (2 * DeviceSettings->AdcSize), 0);
    for (std::size_t i = 1; i < index.size(); ++i)
        ASSERT_GT(ValueOf(index[i].Time), ValueOf(index[i - 1].Time)) << "the steps carry the blocks' times";

    // Просмотр: the bar opens on the saved recording and plays it.
    TPlayForm *bar = OpenPlayback(form, saved);
    ASSERT_NE(bar, nullptr);
    EXPECT_TRUE(PlaybackOn);
    EXPECT_FALSE(form.Button_Start->isEnabled());
    // The bar stands on the window's own status bar, which stays the window's bottom edge.
    QCoreApplication::processEvents();
    EXPECT_TRUE(form.findChildren<QStatusBar *>().isEmpty());
    EXPECT_EQ(form.StatusBar2->mapTo(&form, QPoint(0, form.StatusBar2->height())).y(), form.height());
    bar->Button_Start->click();
    ASSERT_NE(bar->PlayData(), nullptr);
    // The result table open through the playback: its title names the kind the played blocks are analysed as.
    WindowFactories.BasePar = installed.BasePar;
    form.CurrentIndex = 0;
    QPointer<QWidget> results = form.ShowBaseParWindow();
    ASSERT_NE(results, nullptr);
    const QString sinResults = QStringLiteral("SIN - Результаты измерений");
    int sinSteps = 0;

    // Each step shows the recorded block in the oscillogram: the curves of successive steps differ, and
    // the engine holds exactly the block the index record points at.
    std::vector<std::vector<double>> curves;
    int64_t seen = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (curves.size() < index.size() && std::chrono::steady_clock::now() < deadline) {
        QApplication::processEvents();
        if (!bar->PlayData() || bar->PlayData()->Position() == seen)
            continue;
        seen = bar->PlayData()->Position();
        const std::size_t k = std::size_t(seen / 36 - 1);
        ASSERT_LT(k, index.size());
        EXPECT_DOUBLE_EQ(NowStamp, index[k].Time) << "record " << k;
        const int32_t n = DeviceSettings->AdcSize;
        EXPECT_EQ(std::memcmp(EngineBuffers.AdcSampleBuffer, blocks.constData() + index[k].Offsets[StreamAdc],
                              std::size_t(n) * 2),
                  0)
            << "record " << k;
        curves.push_back(PlayedCurve(*oscillogram));
        if (SignalKind == 1) {
            ++sinSteps;
            EXPECT_EQ(results->windowTitle(), sinResults) << "record " << k;
            EXPECT_TRUE(form.ToolButton20->text().contains(QStringLiteral("\\SIN\\"))) << "record " << k;
        }
        if (curves.size() == 3)
            SaveScreenshot(form, QStringLiteral("playback_main"));
    }
    ASSERT_GE(curves.size(), 4u);
    int moved = 0;
    for (std::size_t i = 1; i < curves.size(); ++i)
        moved += curves[i] != curves[i - 1] ? 1 : 0;
    EXPECT_GE(moved, int(curves.size()) - 2) << "the oscillogram follows the recorded blocks";
    EXPECT_FALSE(curves.back().empty());
    EXPECT_EQ(bar->Play_Bar->maximum(), int(index.size() * 36));
    EXPECT_FALSE(bar->DatePanel->text().isEmpty());
    EXPECT_TRUE(bar->Playing());
    EXPECT_TRUE(bar->Button_Start->isChecked());
    SaveScreenshot(*bar, QStringLiteral("playback_bar"));

    // Pause stops the steps; closing the bar after the question ends playback.
    bar->Button_Stop->click();
    const int64_t paused = bar->PlayData()->Position();
    for (int i = 0; i < 20; ++i)
        QApplication::processEvents();
    EXPECT_EQ(bar->PlayData()->Position(), paused);
    messages.clear();
    form.Button_PlayData->click();
    EXPECT_FALSE(PlaybackOn);
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages.back().text, QStringLiteral("Вы хотите завершить сеанс работы?"));
    EXPECT_TRUE(form.Button_Start->isEnabled());
    EXPECT_GT(sinSteps, 0);
    // Closed after a SIN step (not in the settling steps a loop to the recording's start begins with): the
    // table and the meter's summary still name SIN.
    ASSERT_NE(results, nullptr);
    if (SignalKind == 1) {
        EXPECT_EQ(results->windowTitle(), sinResults);
        EXPECT_TRUE(form.ToolButton20->text().contains(QStringLiteral("\\SIN\\")));
    }
}

// A level-master run recorded in demonstration mode and played back: the run begins anew with the
// recording, every step's level returns with its settings record and starts that step's time at the first
// frame from there on, and the characteristic is built again at the recorded levels.
TEST_F(PlaybackDemoTest, ARecordedLevelMasterRunPlaysBackStepByStep) {
    TMainForm &form = Start({QStringLiteral("/demo")});
    messages.clear();
    form.resize(1600, 1000);
    form.show();
    MasterBlock &m = WritableDeviceSettings().MasterL;
    const std::vector<float> levels = {-20, -12, -6};
    PlanManualMasterRun(m, levels, 5);
    form.Button_Start->click();
    ASSERT_TRUE(messages.empty());
    ASSERT_NE(Emulator, nullptr);
    CountBlocks();
    form.Button_SaveData->click();
    ASSERT_TRUE(RecordingOn);
    StartMasterLev();
    for (std::size_t step = 0; step < levels.size(); ++step) {
        for (int i = 0; i < 60 && LevelMasterParam && LevelMasterParam->ArrayCount <= int(step); ++i)
            RunBlocks(1);
        ASSERT_NE(LevelMasterParam, nullptr);
        ASSERT_EQ(LevelMasterParam->ArrayCount, int(step) + 1) << "step " << step;
        RunBlocks(6); // frames enough for playback to recognise the tone again
        MasterLevStep(nullptr);
    }
    EXPECT_EQ(ValueOf(m.State), 0) << "the meter walked past the last level";
    RunBlocks(2);
    const std::vector<T_fXY> live = LevelMasterParam->Points;

    const QString saved = dir.path(QStringLiteral("Data/levels.idx"));
    saveAnswers = {saved};
    EXPECT_TRUE(form.StopMeasurement(QString(), false));
    EXPECT_EQ(LevelMasterParam, nullptr);
    const std::vector<IndexRecord> index = IndexOf(saved);
    ASSERT_GE(index.size(), 6u);

    TPlayForm *bar = OpenPlayback(form, saved);
    ASSERT_NE(bar, nullptr);
    // Paused at once, the recording is stepped record by record.
    bar->Button_Start->click();
    bar->Button_Stop->click();
    TR9_PlayData *play = bar->PlayData();
    ASSERT_NE(play, nullptr);
    std::vector<float> played;
    bool stepBegun = true;
    while (play->Position() < play->IndexSize()) {
        ASSERT_TRUE(play->Step());
        if (m.State < 2 || !LevelMasterParam)
            continue;
        const float level = MasterLevRun.MeterValue;
        if (played.empty() || played.back() != level) {
            played.push_back(level);
            stepBegun = false;
        }
        if (!stepBegun && SignalKind == 1) {
            EXPECT_DOUBLE_EQ(LevelMasterParam->StepTime, NowStamp) << "the step starts at its first frame";
            stepBegun = true;
        }
    }
    EXPECT_EQ(play->Position(), int64_t(index.size()) * 36);
    EXPECT_EQ(played, levels);
    ASSERT_NE(LevelMasterParam, nullptr);
    ASSERT_EQ(LevelMasterParam->Points.size(), live.size());
    for (std::size_t i = 0; i < live.size(); ++i) {
        EXPECT_EQ(LevelMasterParam->Points[i].x, live[i].x);
        EXPECT_NEAR(LevelMasterParam->Points[i].y, live[i].y, 0.05) << "the same frames, measured again";
    }
}

// The peer's results that arrived during a recording come back in playback: the recorder writes the
// block the link kept, and playback fills the peer's result table from it.
TEST_F(PlaybackDemoTest, ThePeersResultsOfARecordingShowInPlayback) {
    TMainForm &form = StartSinDemo();
    form.Button_Start->click();
    ASSERT_NE(Emulator, nullptr);
    CountBlocks();
    form.Button_SaveData->click();
    ASSERT_TRUE(RecordingOn);
    RunBlocks(3);

    // A results record of a SIN measurement with three rows, as the peer sends it.
    std::vector<uint8_t> message = {0, 0, 31, 1};
    std::vector<uint8_t> block(29, 0);
    block[8] = 1;
    for (float value : {11.5f, -3.25f, 40.0f}) {
        uint8_t row[12] = {};
        std::memcpy(row, &value, sizeof value);
        block.insert(block.end(), row, row + 12);
    }
    message.insert(message.end(), block.begin(), block.end());
    ParseRemoteMessage(message.data(), int32_t(message.size()));
    const ParameterTable sin = ParameterTableOf(1);
    ASSERT_EQ(sin.RemoteResults[2].Value, 40.0f);
    RunBlocks(3);

    const QString saved = dir.path(QStringLiteral("Data/peer.idx"));
    saveAnswers = {saved};
    EXPECT_TRUE(form.StopMeasurement(QString(), false));
    InvalidateParamResults();
    ASSERT_EQ(sin.RemoteResults[2].Value, NoValue);

    TPlayForm *bar = OpenPlayback(form, saved);
    ASSERT_NE(bar, nullptr);
    bar->Button_Start->click();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (sin.RemoteResults[2].Value != 40.0f && std::chrono::steady_clock::now() < deadline)
        QApplication::processEvents();
    EXPECT_EQ(sin.RemoteResults[0].Value, 11.5f);
    EXPECT_EQ(sin.RemoteResults[1].Value, -3.25f);
    EXPECT_EQ(sin.RemoteResults[2].Value, 40.0f);
    EXPECT_EQ(RemoteSignalKind, 1);
    bar->Button_Stop->click();
}

// Closing playback forgets what the recording brought: the masks and the weighting that the recording's
// settings record put in place do not judge the next live measurement.
TEST_F(PlaybackDemoTest, ClosingPlaybackDropsTheRecordingsMasksAndWeighting) {
    TMainForm &form = StartSinDemo();
    // The recording is made with an upper mask on the spectrum and a weighting characteristic in force.
    auto mask = std::make_unique<TMASK>();
    mask->Points = {{1.0, 3.0}, {2.0, 3.0}};
    mask->Upper = 1;
    mask->Active = 1;
    MaskArray[1][MaskUpperSide] = std::move(mask);
    const float x[] = {1, 2}, y[] = {0, 3};
    ASSERT_TRUE(SetWeightingCurve(2, x, y));
    const QString saved = RecordThreeSinBlocks(form);
    // Gone before playback, so that only the recording can bring them back.
    MaskArray[1][MaskUpperSide].reset();
    ASSERT_TRUE(SetWeightingCurve(0, nullptr, nullptr));

    TPlayForm *bar = OpenPlayback(form, saved);
    ASSERT_NE(bar, nullptr);
    bar->Button_Start->click();
    bar->Button_Stop->click();
    ASSERT_TRUE(bar->PlayData()->Step());
    ASSERT_NE(MaskArray[1][MaskUpperSide], nullptr) << "the recording's settings record brings its mask";
    EXPECT_EQ(MaskArray[1][MaskUpperSide]->Points.size(), 2u);
    EXPECT_EQ(ValueOf(WeightingCurve.Count), 2) << "and its weighting";

    form.Button_PlayData->click();
    EXPECT_FALSE(PlaybackOn);
    EXPECT_EQ(MaskArray[1][MaskUpperSide], nullptr);
    EXPECT_EQ(ValueOf(WeightingCurve.Count), 0);
}

// What is in force of the masks and the weighting: every row judged by mask files with its template names,
// norm switches, the masks of its slot and whether they judge, and the weighting characteristic with its
// file name.
struct MasksInForce {
    std::vector<QString> rows;
    std::vector<float> weighting;
    QString weightingName;
    bool operator==(const MasksInForce &) const = default;
};

MasksInForce InForce() {
    MasksInForce now;
    for (int32_t kind = FirstTableKind; kind <= LastTableKind; ++kind) {
        const ParameterTable table = ParameterTableOf(kind);
        for (int32_t i = 0; i < table.RowCount; ++i) {
            const ParamDescriptor &row = table.Rows[i];
            if (!row.TextNorms || row.MaskSlot < 0)
                continue;
            const ParamSettings &s = row.Settings;
            QString text = QStringLiteral("%1/%2: %3 %4 | %5 %6")
                               .arg(kind)
                               .arg(i)
                               .arg(MaskNameAt(s.LowerMaskName))
                               .arg(s.ApplyLower)
                               .arg(MaskNameAt(s.UpperMaskName))
                               .arg(s.ApplyUpper);
            for (int side : {MaskLowerSide, MaskUpperSide}) {
                const TMASK *mask = SlotMask(row.MaskSlot, side);
                text += QStringLiteral(" | ") + (mask ? mask->Names.join(u';') : QStringLiteral("none")) +
                        (GetActiveMask(row.MaskSlot, side) ? QStringLiteral(" judges") : QString());
            }
            now.rows.push_back(text);
        }
    }
    now.weighting.assign(WeightingCurve.Frequencies, WeightingCurve.Frequencies + WeightingCurve.Count);
    now.weighting.insert(now.weighting.end(), WeightingCurve.Attenuations,
                         WeightingCurve.Attenuations + WeightingCurve.Count);
    now.weightingName = FileNameList.value(DeviceSettings->WeightingIndex);
    return now;
}

// The user's masks, both sides of every row judged by mask files, and the weighting characteristic in force
// before a playback are in force after it, whatever the recording brought; the parameter window shows them,
// the next run judges by them, and the Stop after it saves them into the default configuration.
TEST_F(PlaybackDemoTest, TheUsersMasksAndWeightingAreInForceAfterPlayback) {
    // The masks this test puts in force stay in force after it, as they should: the tests after it in the same
    // process start without them.
    const auto noMasksAfter = qScopeGuard([] { ResetAllResults(); });
    TMainForm &form = StartSinDemo();
    WindowFactories.MeasPar = installed.MeasPar;
    WritableProgramSettings().UseRecordedSettings = 1;
    const QString masks = dir.path(QStringLiteral("Masks/"));
    ASSERT_TRUE(QDir().mkpath(masks));
    const auto write = [](const QString &path, const QByteArray &bytes) {
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
        return path;
    };
    const char16_t *tableNames[] = {u"SIN", u"SIN2", u"МЧС", u"ПСС", u"ШУМ", u"МИРВАК", u"SYNC"};
    // A configuration with a mask on both sides of every row judged by mask files and a weighting file, all
    // named after `tag`; `level` sets the masks' and the weighting's values apart.
    const auto configuration = [&](const QString &tag, int level) {
        const QString file = dir.path(QStringLiteral("Config/") + tag + QStringLiteral(".cfg"));
        EXPECT_TRUE(SaveConfiguration(file, false));
        TMemIniFile ini(file);
        ini.WriteString(QStringLiteral("Измеритель"), QStringLiteral("Взвешивающая характеристика"),
                        write(masks + tag + QStringLiteral(".9wf"), "0.3 " + QByteArray::number(level) + "\n3.4 2\n"));
        for (int32_t kind = FirstTableKind; kind <= LastTableKind; ++kind) {
            const ParameterTable table = ParameterTableOf(kind);
            const QString section = QStringLiteral("Настройка параметров ") + QString::fromUtf16(tableNames[kind - 1]);
            for (int32_t i = 0; i < table.RowCount; ++i) {
                const ParamDescriptor &row = table.Rows[i];
                if (!row.TextNorms || row.MaskSlot < 0)
                    continue;
                const QString prefix = QString::fromUtf8(row.Caption).remove(u'\n');
                ini.WriteString(section, prefix + QStringLiteral(" Анализ параметра"), QStringLiteral("1"));
                for (const auto &[word, y, allowed] :
                     {std::tuple{QStringLiteral("снизу"), level - 20, row.LowerNormAllowed},
                      std::tuple{QStringLiteral("сверху"), level + 20, row.UpperNormAllowed}}) {
                    // A norm the row does not offer is none the user can set.
                    if (!allowed)
                        continue;
                    const QString name =
                        QStringLiteral("%1_%2_%3.9sf")
                            .arg(tag, word == QStringLiteral("снизу") ? QStringLiteral("lo") : QStringLiteral("up"))
                            .arg(row.MaskSlot);
                    write(masks + name, QStringLiteral("0 %1\n100000 %1\n").arg(y).toLatin1());
                    ini.WriteString(section, prefix + QStringLiteral(" Норма ") + word, QStringLiteral("1"));
                    ini.WriteString(section, prefix + QStringLiteral(" Количество шаблонов ") + word,
                                    QStringLiteral("1"));
                    ini.WriteString(section, prefix + QStringLiteral(" Масштаб шаблона ") + word,
                                    QStringLiteral("100"));
                    ini.WriteString(section, prefix + QStringLiteral(" Имя шаблона ") + word + QStringLiteral(" #1"),
                                    masks + name);
                }
            }
        }
        ini.UpdateFile();
        return file;
    };
    const QString recorded = configuration(QStringLiteral("rec"), -50);
    const QString users = configuration(QStringLiteral("user"), -40);

    // Recorded with the recording's masks in force.
    ASSERT_TRUE(LoadConfiguration(recorded));
    const QString saved = RecordThreeSinBlocks(form);

    // The user's own before the playback, shown in the SIN parameter window.
    ASSERT_TRUE(LoadConfiguration(users));
    const MasksInForce before = InForce();
    ASSERT_FALSE(before.rows.empty());
    ASSERT_FALSE(before.weighting.empty());
    ASSERT_TRUE(before.rows[0].contains(QStringLiteral("user_"))) << before.rows[0].toStdString();
    form.CurrentIndex = 0;
    auto *params = qobject_cast<TForm_MeasPar *>(form.ShowMeasParWindow());
    ASSERT_NE(params, nullptr);
    std::vector<int> sinRows;
    for (int32_t i = 0; i < ParameterTableOf(1).RowCount; ++i)
        if (ParameterTableOf(1).Rows[i].TextNorms && ParameterTableOf(1).Rows[i].MaskSlot >= 0)
            sinRows.push_back(i);
    ASSERT_FALSE(sinRows.empty());
    const auto shown = [&] {
        QStringList cells;
        for (int row : sinRows) {
            const ParamDescriptor &param = ParameterTableOf(1).Rows[row];
            for (const auto &[norm, apply, side] : {std::tuple{ColLowerNorm, ColApplyLower, MaskLowerSide},
                                                    std::tuple{ColUpperNorm, ColApplyUpper, MaskUpperSide}}) {
                // The grid's first row is its header.
                const QTableWidgetItem *cell = params->SG->item(row + 1, norm);
                const QString text = cell ? cell->text() : QString();
                const bool ticked = params->BoxChecked(apply, row + 1);
                // The cell of a norm the row offers names a mask exactly when one is in force, its switch is
                // ticked when the mask judges. (A slot may hold the norm of another table's row that offers it.)
                if (side == MaskLowerSide ? param.LowerNormAllowed : param.UpperNormAllowed) {
                    EXPECT_EQ(!text.isEmpty(), SlotMask(param.MaskSlot, side) != nullptr) << row << " " << side;
                    EXPECT_EQ(ticked, GetActiveMask(param.MaskSlot, side) != nullptr) << row << " " << side;
                }
                cells << text + (ticked ? QStringLiteral(" ticked") : QString());
            }
        }
        return cells;
    };
    const QStringList cellsBefore = shown();
    ASSERT_TRUE(cellsBefore.join(u'|').contains(QStringLiteral("user_up_"))) << cellsBefore.join(u'|').toStdString();
    ASSERT_TRUE(cellsBefore.join(u'|').contains(QStringLiteral(" ticked")));

    // Played back: the recording's masks and weighting judge the played blocks.
    TPlayForm *bar = OpenPlayback(form, saved);
    ASSERT_NE(bar, nullptr);
    bar->Button_Start->click();
    bar->Button_Stop->click();
    ASSERT_TRUE(bar->PlayData()->Step());
    const MasksInForce playing = InForce();
    ASSERT_TRUE(playing.rows[0].contains(QStringLiteral("rec_"))) << playing.rows[0].toStdString();
    EXPECT_NE(playing.weighting, before.weighting);

    // Closed: the user's are in force again, and shown.
    messages.clear();
    form.Button_PlayData->click();
    ASSERT_FALSE(PlaybackOn);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, QStringLiteral("Вы хотите завершить сеанс работы?"));
    messages.clear();
    EXPECT_EQ(InForce().rows, before.rows);
    EXPECT_EQ(InForce().weighting, before.weighting);
    EXPECT_EQ(InForce().weightingName, before.weightingName);
    EXPECT_EQ(shown(), cellsBefore);
    params->resize(1200, 600);
    params->SG->scrollToItem(params->SG->item(sinRows.back() + 1, ColUpperNorm));
    SaveScreenshot(*params, QStringLiteral("masks_after_playback"));

    // A run judges by them, and its Stop saves them.
    WritableDeviceSettings().Block.State = 0;
    WritableDeviceSettings().Sin.State = 1;
    WritableDeviceSettings().Mode |= 0x08;
    form.Button_Start->click();
    ASSERT_NE(Emulator, nullptr);
    CountBlocks();
    RunBlocks(2);
    EXPECT_EQ(InForce().rows, before.rows);
    EXPECT_TRUE(form.StopMeasurement(QString(), false));
    const QString stored = dir.path(QStringLiteral("Config/default1.cfg"));
    ASSERT_TRUE(QFileInfo::exists(stored));
    FreeAllMasks();
    ASSERT_TRUE(SetWeightingCurve(0, nullptr, nullptr));
    ASSERT_TRUE(LoadConfiguration(stored));
    EXPECT_EQ(InForce(), before) << "the default configuration holds the user's masks and weighting";
    EXPECT_EQ(shown(), cellsBefore);
    EXPECT_TRUE(messages.empty()) << messages.front().text.toStdString();
}

// A graph window keeps which mask slot it shows, never the mask: a playback's settings, the end of its layer
// and a load replace the masks in force and free the old ones. A window opened during the second of two
// playbacks with their recording's settings, the main window opened again between them, shows the
// recording's mask, then the user's once the playback ends, by its bar or by the program's close, and draws
// without reading a freed mask.
TEST_F(PlaybackDemoTest, AGraphWindowShowsTheMaskInForceAcrossTwoPlaybacksAndTheClose) {
    const auto noMasksAfter = qScopeGuard([] { ResetAllResults(); });
    constexpr int32_t spectrumSlot = 1;
    const auto install = [](double level) {
        auto mask = std::make_unique<TMASK>();
        mask->Points = {{0.0, level}, {100.0, level}};
        mask->Names = {QStringLiteral("level")};
        mask->Upper = 1;
        mask->Active = 1;
        MaskArray[spectrumSlot][MaskUpperSide] = std::move(mask);
    };
    const auto levelInForce = [] {
        const TMASK *mask = SlotMask(spectrumSlot, MaskUpperSide);
        return mask && !mask->Points.empty() ? mask->Points.front().y : -1.0;
    };
    for (const bool byClose : {false, true}) {
        SCOPED_TRACE(byClose ? "the second playback ends with the program" : "the second playback ends by its bar");
        TMainForm *form = &StartSinDemo();
        WritableProgramSettings().UseRecordedSettings = 1;
        ParamSettings &spectrumRow = *WritableGraphParamSettings(1, 1);
        spectrumRow.Analyse = 1;
        spectrumRow.ApplyUpper = 1;
        install(3.0);
        const QString saved = RecordThreeSinBlocks(*form);
        install(7.0);
        QPointer<TForm_Graphic> spectrum;
        for (int playback = 1; playback <= 2; ++playback) {
            TPlayForm *bar = OpenPlayback(*form, saved);
            ASSERT_NE(bar, nullptr) << playback;
            bar->Button_Start->click();
            bar->Button_Stop->click();
            // Past the settling steps a loop to the recording's start begins with, to a SIN block.
            for (int step = 0; step < 8 && (step == 0 || SignalKind != 1); ++step)
                ASSERT_TRUE(bar->PlayData()->Step()) << playback;
            ASSERT_EQ(SignalKind, 1) << playback;
            ASSERT_EQ(levelInForce(), 3.0) << "the recording's mask is in force in playback " << playback;
            if (playback == 2) {
                spectrum = OpenGraph(*form, 1);
                ASSERT_NE(spectrum, nullptr);
                ASSERT_NE(spectrum->BoundMask(MaskUpperSide), nullptr);
                EXPECT_EQ(spectrum->BoundMask(MaskUpperSide)->Points.front().y, 3.0);
                spectrum->Chart1->Bitmap();
                if (byClose)
                    break;
            }
            form->Button_PlayData->click();
            ASSERT_FALSE(PlaybackOn) << playback;
            ASSERT_EQ(levelInForce(), 7.0) << "the user's mask is in force after playback " << playback;
            if (playback == 1) {
                // The program's start sets its own masks up: the user's is installed again.
                window.reset();
                form = &StartSinDemo();
                install(7.0);
            }
        }
        ASSERT_NE(spectrum, nullptr);
        if (!byClose) {
            const TMASK *shown = spectrum->BoundMask(MaskUpperSide);
            EXPECT_TRUE(!shown || shown->Points.front().y == 7.0) << "the window shows no mask or the user's";
            spectrum->Chart1->Bitmap();
        }
        window.reset();
        EXPECT_EQ(spectrum, nullptr) << "the window goes with the program";
        if (byClose)
            EXPECT_EQ(levelInForce(), 7.0) << "the close puts the user's mask back";
    }
}

} // namespace
