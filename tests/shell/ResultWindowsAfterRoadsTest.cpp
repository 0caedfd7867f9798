// The windows that show a selective run's results, after each road that clears or changes what they show: each
// shows what is in force and what was measured, at the end of the road's turn of the event loop, without a
// redraw asked by the user.

#include "AfcRunSetup.h"
#include "DemoFixture.h"
#include "SelectiveSimWindow.h"
#include "SimulatedInstrument.h"

#include "chart/ChartSeries.h"
#include "engine/ResultSlots.h"
#include "engine/catalogue/ParamSettingsWrite.h"
#include "engine/catalogue/ParameterTable.h"
#include "link/Dspio9.h"
#include "link/InstrumentIdent.h"
#include "platform/NoValue.h"
#include "platform/StringTable.h"
#include "selective/MirvakRun.h"
#include "selective/MirvakWork.h"
#include "shell/StatusBar2.h"
#include "shell/WindowRegistries.h"
#include "state/DeviceSettingsWrite.h"
#include "storage/Configuration.h"
#include "storage/SettingsLayer.h"
#include "support/PackedValue.h"
#include "support/Screenshot.h"
#include "views/Fgraph.h"
#include "views/Form_parambase.h"
#include "views/ResultTableCells.h"
#include "views/Scalelabel.h"

#include <QLabel>
#include <QListWidget>
#include <QTableWidget>
#include <QTest>

#include <functional>
#include <map>
#include <string>
#include <vector>

// A namespace of its own: the suite's sources are built as one.
namespace windows_after_roads {

// The scan's generator tone, and the band it sweeps around it (kHz).
const float ScanTone[] = {97.5f};
constexpr float ScanFrom = 95;
constexpr float ScanTo = 100;
// The selective table's row "Сигнал,дБм0", which the scan measures.
constexpr int32_t SelectiveKind = 6;
constexpr int32_t LevelRow = 5;

// What a window shows, as text: the same text before and after a road that leaves it, "" where nothing is
// measured.
struct ResultWindow {
    const char *name;
    std::function<QString()> shows;
};

// What a road leaves a window showing of the pass measured: the pass, or nothing measured.
enum class After { Measured, NothingMeasured };

// A road, and what each window (in the order of Windows below) shows after it: the graph what its curve holds
// (a curve whose holder the Stop took is kept until what it stands on moves), the rows what their results hold.
struct Road {
    const char *name;
    std::function<void(TMainForm &)> take;
    After graph, table, valueWindow;
};

class ResultWindowsAfterRoads : public DemoWindowTest {
protected:
    void SetUp() override {
        DemoWindowTest::SetUp();
        WindowFactories.Graph = installed.Graph;
        WindowFactories.BasePar = installed.BasePar;
        Instrument();
        WriteSimPrograms(dir);
    }

    // A one-pass scan on the 1024 kHz range measured on the simulated instrument, the windows open.
    void MeasureAScan(TMainForm &form) {
        ShowOnSelectiveRange(form);
        TDeviceSettings &s = WritableDeviceSettings();
        SetAfcRun(s, ScanTone);
        s.Mirvak.SubMode = int8_t(MirvakSubModeScan);
        s.Mirvak.Fc1 = ScanFrom;
        s.Mirvak.FcN = ScanTo;
        InstrumentIdent.DspFirmwareVersion = -1;
        form.Button_Start->click();
        EXPECT_TRUE(messages.empty()) << messages[0].text.toStdString();
        EXPECT_TRUE(WaitUntil([] { return InstrumentIdent.DspFirmwareVersion > 0; }, 30));
        form.CurrentIndex = 21;
        EXPECT_NE(form.ShowGraphWindow(), nullptr);
        form.CurrentIndex = 0;
        EXPECT_NE(form.ShowBaseParWindow(), nullptr);
        // The row's value window switched on, as its parameter window's cell does.
        const ParameterTable table = ParameterTableOf(SelectiveKind);
        WritableRowSettings(table.Rows[LevelRow]).TextWindow = 1;
        EXPECT_TRUE(
            ShowParamScaleLabel(QString::fromUtf8(table.Rows[LevelRow].Caption).trimmed(), SelectiveKind, LevelRow));
        const QString refusal = BeginMirvakRun({});
        EXPECT_TRUE(refusal.isEmpty()) << refusal.toStdString();
        EXPECT_TRUE(WaitUntil([] { return DeviceSettings->Mirvak.RunState == 3; }, 120))
            << "run state " << ValueOf(DeviceSettings->Mirvak.RunState);
    }

    // The end of the road's turn of the event loop, and the drawings it asked for.
    static void Settle() {
        for (int turn = 0; turn < 3; ++turn)
            QCoreApplication::processEvents();
    }

    // A pairing's or a playback's settings laid after the Stop and taken back.
    static void EndOfALayer(TMainForm &form, SettingsLayerKind kind) {
        EXPECT_TRUE(form.StopMeasurement(QString(), false));
        BeginSettingsLayer(kind);
        LayOver(LaysEverything);
        EndSettingsLayer(kind);
    }

    // The user's choice of a status bar panel's item, by the mouse.
    static void ChooseInStatusBar(TMainForm &form, int panel, const QString &item) {
        form.StatusBar2Click(form.StatusBar2->PanelRect(panel).center());
        QListWidget *list = form.LB1;
        ASSERT_NE(list, nullptr) << "panel " << panel;
        const QList<QListWidgetItem *> found = list->findItems(item, Qt::MatchExactly);
        ASSERT_EQ(found.size(), 1) << item.toStdString();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(found[0]).center());
        Settle();
    }
};

// The bars the selective level graph draws, each a frequency and its level; "" without one. A bin not measured
// stands on the floor of -300 dBm0.
QString Bars(const TForm_Graphic &graph) {
    std::map<double, double> bars;
    const TChartSeries &series = *graph.Series();
    for (int i = 0; i < series.Count(); ++i)
        if (!series.IsNull(i) && series.YValue(i) > SelectiveGap) {
            auto [at, added] = bars.emplace(std::round(series.XValue(i) * 100) / 100, series.YValue(i));
            at->second = std::max(at->second, series.YValue(i));
        }
    QString text;
    for (const auto &[x, y] : bars)
        text += QStringLiteral("%1:%2 ").arg(x).arg(y, 0, 'f', 2);
    return text.trimmed();
}

const ResultWindow Windows[] = {
    {"the selective graph \"Мирвак: Селективно\"",
     [] {
         const TForm_Graphic *graph = OpenGraphWindow(21);
         if (!graph)
             return QStringLiteral("no window");
         const QString bars = Bars(*graph);
         if (bars.isEmpty())
             return graph->HasValue() ? QStringLiteral("no bar, and no \"Не измеряется\"") : QString();
         return graph->HasValue() ? bars : bars + QStringLiteral(" under \"Не измеряется\"");
     }},
    // The rows of the quality, the compliance and the signal level. The table of another kind, which the table
    // takes after a load while nothing is measured, shows nothing of them.
    {"the result table's quality, compliance and signal level",
     [] {
         const auto *table = qobject_cast<TForm_BasePar *>(BaseParWindows[0].data());
         if (!table)
             return QStringLiteral("no window");
         if (table->TableKind != SelectiveKind)
             return QString();
         QString shown;
         for (const int32_t row : {QualityRow, ComplianceRow, LevelRow}) {
             const int gridRow = table->GridRowOfRow.size() > std::size_t(row) ? table->GridRowOfRow[row] : -1;
             const QTableWidgetItem *cell = gridRow > 0 ? table->SG->item(gridRow, ResColValue) : nullptr;
             if (!cell)
                 return QStringLiteral("row %1 not shown").arg(row);
             shown += cell->text();
             shown += row == LevelRow ? QString() : QStringLiteral("|");
         }
         return shown == QStringLiteral("||") ? QString() : shown;
     }},
    {"the value window of the signal level",
     [] {
         for (const QPointer<QWidget> &window : ScaleLabelWindows)
             if (const auto *label = qobject_cast<TFormScaleLabel *>(window.data()); label && label->ShowsRow())
                 return label->Label2->text() == LoadStr(300) ? QString() : label->Label2->text();
         return QStringLiteral("no window");
     }},
};

TEST_F(ResultWindowsAfterRoads, EveryWindowShowsWhatIsInForceAfterEveryRoad) {
    const auto stop = [](TMainForm &form) { EXPECT_TRUE(form.StopMeasurement(QString(), false)); };
    constexpr After Kept = After::Measured, Cleared = After::NothingMeasured;
    const Road roads[] = {
        {"the Stop", stop, Kept, Kept, Kept},
        // The selective results start afresh on the new range.
        {"a change of range after the Stop",
         [&](TMainForm &form) {
             stop(form);
             ChooseInStatusBar(form, 1, QStringLiteral("256 кГц"));
         },
         Cleared, Cleared, Cleared},
        {"a change of range while the instrument runs",
         [](TMainForm &form) { ChooseInStatusBar(form, 1, QStringLiteral("256 кГц")); }, Cleared, Cleared, Cleared},
        // A load leaves every row unmeasured.
        {"a configuration load after the Stop",
         [&](TMainForm &form) {
             stop(form);
             const QString file = dir.path(QStringLiteral("Config/scan.cfg"));
             ASSERT_TRUE(SaveConfiguration(file, false));
             ASSERT_TRUE(LoadConfiguration(file));
         },
         Cleared, Cleared, Cleared},
        // The end of what a pairing or a playback laid over the user's settings, as their ends take it back through
        // the owner: the user's settings back in force, and the rows unmeasured under them.
        {"a pairing's end after the Stop", [&](TMainForm &form) { EndOfALayer(form, SettingsLayerKind::Peer); },
         Cleared, Cleared, Cleared},
        {"a playback's end after the Stop", [&](TMainForm &form) { EndOfALayer(form, SettingsLayerKind::Recording); },
         Cleared, Cleared, Cleared},
    };
    FreeAnalysisBuffers();
    TMainForm &form = Start();
    messages.clear();
    for (const Road &road : roads) {
        MeasureAScan(form);
        ASSERT_TRUE(messages.empty()) << road.name << ": " << messages[0].text.toStdString();
        Settle();
        std::vector<QString> before;
        for (const ResultWindow &window : Windows) {
            before.push_back(window.shows());
            ASSERT_FALSE(before.back().isEmpty()) << road.name << ": " << window.name << " shows nothing measured";
            ASSERT_NE(before.back(), QStringLiteral("no window")) << road.name << ": " << window.name;
        }
        road.take(form);
        Settle();
        if (std::string(road.name) == "a change of range after the Stop") {
            SaveScreenshot(form, QStringLiteral("selective_graph_after_range_change"));
            if (TForm_Graphic *graph = OpenGraphWindow(21)) {
                graph->parentWidget()->resize(900, 600);
                Settle();
                SaveScreenshot(*graph, QStringLiteral("selective_graph_after_range_change_window"));
            }
            form.resize(800, 600);
            Settle();
            SaveScreenshot(form, QStringLiteral("selective_graph_after_range_change_small"));
            form.resize(1600, 1000);
        }
        const After expected[] = {road.graph, road.table, road.valueWindow};
        for (std::size_t i = 0; i < std::size(Windows); ++i) {
            const QString shown = Windows[i].shows();
            if (expected[i] == After::Measured)
                EXPECT_EQ(shown, before[i]) << road.name << ": " << Windows[i].name;
            else
                EXPECT_EQ(shown, QString()) << road.name << ": " << Windows[i].name << " shows what was cleared";
        }
        if (DspIo)
            EXPECT_TRUE(form.StopMeasurement(QString(), false)) << road.name;
        EXPECT_TRUE(messages.empty()) << road.name << ": " << messages[0].text.toStdString();
        messages.clear();
    }
}

} // namespace windows_after_roads
