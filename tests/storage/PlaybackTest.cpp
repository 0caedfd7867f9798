#include "RecordingFixture.h"

#include "engine/AnalysisCarry.h"
#include "engine/ImpedanceMeasurement.h"
#include "engine/SstParam2.h"
#include "engine/SstResultItem.h"
#include "engine/catalogue/ParameterTable.h"
#include "state/DeviceSettingsWrite.h"
#include "state/ProgramSettingsWrite.h"
#include "storage/playback/Tr9_playdata.h"
#include "storage/recording/AnalysisCarryRecord.h"
#include "storage/recording/CutRecording.h"
#include "storage/recording/ImpedanceStateRecord.h"
#include "storage/recording/RecordingFormat.h"
#include "support/PackedValue.h"
#include "support/SstPointStream.h"

#include <QFile>
#include <QFileInfo>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>
#include <random>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr double Second = 1.0 / 86400;
constexpr double Start = 46000.5;

// A recording of demo-like steps in the Data folder, and the blocks it holds in the order recorded.
class PlaybackTest : public RecordingTest {
protected:
    QString Base() const { return dir.path(QStringLiteral("Data/R9_WriteData1")); }

    // `count` block steps one second apart; the blocks are kept in `blocks`.
    void Record(int count) {
        RecordingOn = true;
        for (int i = 0; i < count; ++i) {
            BlockStep(Start + i * Second, int16_t(i + 1));
            blocks.emplace_back(EngineBuffers.AdcSampleBuffer, EngineBuffers.AdcSampleBuffer + 2048);
        }
    }

    std::vector<int16_t> Samples() const {
        return {EngineBuffers.AdcSampleBuffer, EngineBuffers.AdcSampleBuffer + DeviceSettings->AdcSize};
    }

    // Ends the recording and opens it for playback.
    std::unique_ptr<TR9_PlayData> Play() {
        CloseRecordFiles();
        // The user answered the recording's save: it ended, and the next start keeps nothing of it.
        EndRecordingMark();
        PlaybackOn = true;
        std::unique_ptr<TR9_PlayData> play = TR9_PlayData::Open(Base());
        EXPECT_NE(play, nullptr);
        return play;
    }

    // The playback ended and the recording gone, for the next one under the same names.
    void ForgetRecording() {
        PlaybackOn = false;
        QDir(dir.path(QStringLiteral("Data"))).removeRecursively();
        ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("Data")));
        blocks.clear();
    }

    void AppendToIndex(const QByteArray &bytes) {
        CloseRecordFiles();
        QFile index(Base() + QStringLiteral(".idx"));
        ASSERT_TRUE(index.open(QIODevice::Append));
        index.write(bytes);
    }

    std::vector<std::vector<int16_t>> blocks;
};

// Every index record brings back its time and its block, in the recorded order; a record whose block
// did not change reads nothing; after the last record the next step starts again from the first.
TEST_F(PlaybackTest, TheRecordedBlocksComeBackInOrderWithTheirTimes) {
    Record(3);
    // A fourth step with a settings record only: its index record repeats the third block's offset.
    RecordingOn = true;
    NowStamp = Start + 3 * Second;
    RecordChangeMask |= 0x01;
    RecordTick();
    FillBlock(999);

    std::unique_ptr<TR9_PlayData> play = Play();
    ASSERT_TRUE(play);
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(play->Step());
        EXPECT_DOUBLE_EQ(NowStamp, Start + i * Second) << "record " << i;
        EXPECT_EQ(Samples(), blocks[std::size_t(i)]) << "record " << i;
        EXPECT_EQ(play->Position(), 36 * (i + 1));
    }
    FillBlock(555);
    const std::vector<int16_t> scribbled = Samples();
    ASSERT_TRUE(play->Step());
    EXPECT_DOUBLE_EQ(NowStamp, Start + 3 * Second);
    EXPECT_EQ(Samples(), scribbled) << "an unchanged block is not read again";

    ASSERT_TRUE(play->Step());
    EXPECT_EQ(play->Position(), 36) << "the recording loops";
    EXPECT_DOUBLE_EQ(NowStamp, Start);
    EXPECT_EQ(Samples(), blocks[0]);
    EXPECT_TRUE(messages.empty());
}

// "Стоп через 10 с" pauses at the first record at least 9.5 s after the clock started; the clock starts
// again when asked; "Непрерывно" never pauses.
TEST_F(PlaybackTest, StopAfterTenSecondsPausesAtTheFirstRecordPastNineAndAHalf) {
    Record(25);
    WritableProgramSettings().PlaybackPauseIndex = 1;
    std::unique_ptr<TR9_PlayData> play = Play();
    ASSERT_TRUE(play);
    int steps = 0;
    do {
        ASSERT_TRUE(play->Step());
        ++steps;
    } while (!play->Paused && steps < 30);
    EXPECT_EQ(steps, 11) << "records at 0..10 s: the pause comes with the one at 10 s";
    play->RestartClock = true;
    ASSERT_TRUE(play->Step());
    EXPECT_FALSE(play->Paused);

    WritableProgramSettings().PlaybackPauseIndex = 0;
    for (int i = 0; i < 40; ++i) {
        ASSERT_TRUE(play->Step());
        ASSERT_FALSE(play->Paused) << "step " << i;
    }
}

// An offset past the end of its file ends playback with a clear message; a partial record at the end of
// the index is where the recording ends.
TEST_F(PlaybackTest, ADamagedIndexEndsPlaybackClearly) {
    Record(2);
    AppendToIndex(QByteArray(20, '\x01'));
    std::unique_ptr<TR9_PlayData> play = Play();
    ASSERT_TRUE(play);
    ASSERT_TRUE(play->Step());
    ASSERT_TRUE(play->Step());
    ASSERT_TRUE(play->Step());
    EXPECT_EQ(play->Position(), 36) << "the partial record is skipped: back to the first";
    EXPECT_TRUE(messages.empty());
    play.reset();

    IndexRecord bad{};
    bad.Time = Start + 5 * Second;
    bad.Offsets[StreamSet] = 2068;
    bad.Offsets[StreamAdc] = 1 << 30;
    CloseRecordFiles();
    QFile index(Base() + QStringLiteral(".idx"));
    ASSERT_TRUE(index.open(QIODevice::ReadWrite));
    ASSERT_TRUE(index.resize(36));
    index.seek(36);
    index.write(reinterpret_cast<const char *>(&bad), sizeof bad);
    index.close();
    play = Play();
    ASSERT_TRUE(play->Step());
    EXPECT_FALSE(play->Step());
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_TRUE(messages[0].contains(QStringLiteral("повреждён"))) << messages[0].toStdString();
    EXPECT_TRUE(messages[0].contains(QStringLiteral(".adc")));
    EXPECT_TRUE(play->Step()) << "the next step starts again from the first record";
    EXPECT_DOUBLE_EQ(NowStamp, Start);
}

// An index record whose time is no number or whose offset lies before the start of its file is damage
// too: playback stops with the message that names the index and the record, and starts again from the
// first record.
TEST_F(PlaybackTest, AnIndexRecordWithANegativeOffsetOrNoTimeIsDamage) {
    const struct {
        const char *what;
        double time;
        int32_t stream;
        int32_t offset;
    } cases[] = {
        {"a time that is no number", std::numeric_limits<double>::quiet_NaN(), StreamAdc, 0},
        {"an infinite time", std::numeric_limits<double>::infinity(), StreamAdc, 0},
        {"a negative block offset", Start + 5 * Second, StreamAdc, -4096},
        {"a negative offset of an optional stream", Start + 5 * Second, StreamSnc, -1},
    };
    Record(2);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        IndexRecord bad{};
        CloseRecordFiles();
        QFile index(Base() + QStringLiteral(".idx"));
        ASSERT_TRUE(index.open(QIODevice::ReadWrite));
        ASSERT_EQ(index.read(reinterpret_cast<char *>(&bad), sizeof bad), qint64(sizeof bad));
        bad.Time = c.time;
        bad.Offsets[c.stream] = c.offset;
        ASSERT_TRUE(index.seek(36));
        index.write(reinterpret_cast<const char *>(&bad), sizeof bad);
        index.close();
        messages.clear();
        std::unique_ptr<TR9_PlayData> play = Play();
        ASSERT_TRUE(play);
        ASSERT_TRUE(play->Step());
        EXPECT_FALSE(play->Step());
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_TRUE(messages[0].contains(QStringLiteral("Файл результатов повреждён: ") + Base() +
                                         QStringLiteral(".idx, смещение 36")))
            << messages[0].toStdString();
        EXPECT_TRUE(play->Step()) << "the next step starts again from the first record";
        EXPECT_DOUBLE_EQ(NowStamp, Start);
        EXPECT_EQ(Samples(), blocks[0]);
    }
}

// Of the eight files, ".rem", ".sst", ".ast" and ".snc" may be missing; the other four may not.
TEST_F(PlaybackTest, OnlyFourFilesAreNeeded) {
    Record(2);
    CloseRecordFiles();
    for (const char *extension : {".rem", ".sst", ".ast", ".snc"})
        ASSERT_TRUE(QFile::remove(Base() + QLatin1String(extension)));
    std::unique_ptr<TR9_PlayData> play = Play();
    ASSERT_TRUE(play);
    ASSERT_TRUE(play->Step());
    EXPECT_EQ(Samples(), blocks[0]);
    play.reset();
    ASSERT_TRUE(QFile::remove(Base() + QStringLiteral(".adc")));
    EXPECT_EQ(TR9_PlayData::Open(Base()), nullptr);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_TRUE(messages[0].contains(QStringLiteral("Не могу открыть файл")));
}

// A recording copied from a system whose file names ignore case may stand in capitals or mixed case, and be
// chosen in another case again: the player opens every one of its files as the playback's check finds it, the
// streams a recording may lack too, each file spelt in a case of its own, under a name that begins with ':' as
// well; a file of exactly the asked case wins.
TEST_F(PlaybackTest, EveryFileOfARecordingPlaysWhateverTheCaseOfItsName) {
    Record(2);
    std::unique_ptr<TR9_PlayData> recorded = Play();
    ASSERT_TRUE(recorded);
    recorded.reset();
    const QString folder = dir.path(QStringLiteral("Data/"));
    const QString stem = QStringLiteral("R9_WriteData1");
    // The index's file, then the streams' in their order, as the player numbers them from -1.
    std::vector<QString> extensions{QLatin1String(IndexExtension)};
    for (const char *extension : StreamExtensions)
        extensions.push_back(QLatin1String(extension));
    std::vector<QByteArray> bytes;
    for (const QString &extension : extensions) {
        ASSERT_TRUE(QFileInfo(folder + stem + extension).isFile()) << extension.toStdString();
        bytes.push_back(dir.read(QStringLiteral("Data/") + stem + extension));
        ASSERT_TRUE(QFile::remove(folder + stem + extension));
    }
    std::mt19937 random(112);
    const auto spelt = [&random](QString text) {
        for (QChar &c : text)
            c = std::uniform_int_distribution<int>(0, 1)(random) ? c.toUpper() : c.toLower();
        return text;
    };
    for (int round = 0; round < 200; ++round) {
        // A recording saved under a name that begins with ':' too.
        const QString saved = round % 3 == 2 ? u':' + stem : stem;
        const QString asked = folder + (round == 0 ? saved.toUpper() : spelt(saved));
        std::vector<QString> names;
        for (std::size_t i = 0; i < extensions.size(); ++i) {
            names.push_back(folder + (round == 0 ? saved + extensions[i] : spelt(saved + extensions[i])));
            dir.write(QStringLiteral("Data/") + QFileInfo(names.back()).fileName(), bytes[i]);
        }
        const std::string trace = asked.toStdString() + " of " + names[0].toStdString();
        messages.clear();
        std::unique_ptr<TR9_PlayData> play = TR9_PlayData::Open(asked);
        ASSERT_TRUE(play) << trace << ' ' << (messages.empty() ? std::string() : messages[0].toStdString());
        for (std::size_t i = 0; i < names.size(); ++i)
            EXPECT_EQ(play->FileName(int32_t(i) - 1), names[i]) << trace;
        ASSERT_TRUE(play->Step()) << trace;
        EXPECT_EQ(Samples(), blocks[0]) << trace;
        EXPECT_TRUE(messages.empty()) << trace;
        play.reset();
        for (const QString &name : names)
            ASSERT_TRUE(QFile::remove(name));
    }
    // Beside a file of another case, the file of exactly the asked name is the one played.
    for (std::size_t i = 0; i < extensions.size(); ++i) {
        dir.write(QStringLiteral("Data/") + stem + extensions[i], bytes[i]);
        dir.write(QStringLiteral("Data/") + stem.toUpper() + extensions[i].toUpper(), QByteArray("decoy"));
    }
    std::unique_ptr<TR9_PlayData> play = TR9_PlayData::Open(folder + stem);
    ASSERT_TRUE(play);
    for (std::size_t i = 0; i < extensions.size(); ++i)
        EXPECT_EQ(play->FileName(int32_t(i) - 1), folder + stem + extensions[i]);
    ASSERT_TRUE(play->Step());
    EXPECT_EQ(Samples(), blocks[0]);
}

// A file of the recording that is a pipe (put there by another program) is a file that cannot be read: one of
// the four needed ones is told and nothing plays, one of the others is played without; neither is waited on. A
// wait that never ends is cut after a generous deadline by a writer that opens the pipe, which the test reports.
TEST_F(PlaybackTest, AFileOfTheRecordingThatIsAPipeIsNeverWaitedOn) {
    Record(2);
    CloseRecordFiles();
    for (const char *extension : {".idx", ".adc", ".rnd", ".set", ".rem", ".sst", ".ast", ".snc"}) {
        SCOPED_TRACE(extension);
        const QString path = Base() + QLatin1String(extension);
        const QByteArray bytes = dir.read(QStringLiteral("Data/R9_WriteData1") + QLatin1String(extension));
        ASSERT_TRUE(QFile::remove(path));
        ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        messages.clear();
        std::atomic<bool> opened = false;
        std::atomic<bool> cutOff = false;
        std::thread watchdog([&] {
            for (int waited = 0; !opened && waited < 30000; waited += 10)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            if (!opened) {
                cutOff = true;
                ::close(::open(QFile::encodeName(path).constData(), O_WRONLY | O_NONBLOCK));
            }
        });
        std::unique_ptr<TR9_PlayData> play = TR9_PlayData::Open(Base());
        opened = true;
        watchdog.join();
        EXPECT_FALSE(cutOff) << "the pipe was waited on";
        const bool needed = QByteArray(".idx.adc.rnd.set").contains(extension);
        EXPECT_EQ(play == nullptr, needed);
        if (needed) {
            ASSERT_EQ(messages.size(), 1u);
            EXPECT_TRUE(messages[0].startsWith(QStringLiteral("Не могу открыть файл ") + path));
        } else {
            EXPECT_TRUE(messages.empty());
        }
        play.reset();
        ASSERT_TRUE(QFile::remove(path));
        dir.write(QStringLiteral("Data/R9_WriteData1") + QLatin1String(extension), bytes);
    }
}

// The peer's results block comes back into the remote copy of its kind's table; a block of the selective
// or SYNC kind plays on, keeps the peer's last kind and copies no rows.
TEST_F(PlaybackTest, ThePeersResultsComeBackIntoTheirTable) {
    QByteArray block(29, '\0');
    block[8] = 1;
    ParamResult row{-33.5f, 1.5f, 2, {}};
    block.append(reinterpret_cast<const char *>(&row), sizeof row);
    RecordingServices().LastRemoteResultsBlock = [&block] { return block; };
    int shown = 0;
    PlaybackServices().ShowRemoteResults = [&shown] { ++shown; };
    Record(1);
    RemoteParamResultsSin[0] = {};
    std::unique_ptr<TR9_PlayData> play = Play();
    ASSERT_TRUE(play->Step());
    EXPECT_EQ(RemoteParamResultsSin[0].Value, -33.5f);
    EXPECT_EQ(RemoteParamResultsSin[0].Verdict, 2);
    EXPECT_EQ(RemoteSignalKind, 1);
    EXPECT_EQ(shown, 1);
    play.reset();

    for (const char kind : {6, 7}) {
        block[8] = kind;
        CloseRecordFiles();
        Record(2);
        RemoteParamResultsSin[0] = {};
        RemoteParamResultsMirvak[0] = {};
        shown = 0;
        play = Play();
        ASSERT_TRUE(play->Step()) << "kind " << int(kind);
        ASSERT_TRUE(play->Step()) << "kind " << int(kind);
        EXPECT_EQ(play->Position(), 72) << "playback went on past the block of kind " << int(kind);
        EXPECT_EQ(RemoteSignalKind, 1);
        EXPECT_EQ(RemoteParamResultsSin[0].Value, 0.0f) << "no rows copied";
        EXPECT_EQ(RemoteParamResultsMirvak[0].Value, 0.0f) << "no rows copied";
        EXPECT_EQ(shown, 1);
        EXPECT_TRUE(messages.empty()) << messages.front().toStdString();
        play.reset();
    }
}

// With the SYNC run on, the steps before its first result point at the start of a still empty ".snc":
// nothing is read there, and that is no damage.
TEST_F(PlaybackTest, StepsBeforeTheFirstSyncResultPlay) {
    WritableDeviceSettings().SyncGenState = 2;
    Record(3);
    std::unique_ptr<TR9_PlayData> play = Play();
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(play->Step()) << "record " << i;
    EXPECT_EQ(play->Position(), 3 * 36);
    EXPECT_EQ(Samples(), blocks[2]);
    EXPECT_TRUE(messages.empty()) << messages.front().toStdString();
}

// In a three-item sub-mode the selective items are handed over only as one point's own: the newest three
// since the last closing item, the last of them closing it, on the frequencies of one point. Fewer, items of
// two points, or a mark of lost results among them leave the group out; the whole group after it is handed.
constexpr int Mark = -1;
struct SelectiveGroupCase {
    const char *name;
    std::vector<int> items;  // per record: point x 10 + place (0 the point's frequency, 2 closes), or Mark
    std::vector<int> handed; // the points handed over
};
const SelectiveGroupCase SelectiveGroupCases[] = {
    {"two whole groups", {0, 1, 2, 10, 11, 12}, {0, 1}},
    {"a point that lost its head", {0, 1, 2, 11, 12, 20, 21, 22}, {0, 2}},
    {"two points that lost their head", {0, 1, 2, 11, 12, 22}, {0}},
    {"a point that lost its tail before a whole one", {0, 1, 2, 10, 20, 21, 22}, {0, 2}},
    {"a point that lost its tail before one that lost its head", {0, 1, 2, 10, 21, 22}, {0}},
    {"a mark inside a group", {0, 1, 2, 10, Mark, 11, 12, 20, 21, 22}, {0, 2}},
    {"a mark that makes a whole count of two groups", {0, 1, 2, 10, Mark, 21, 22}, {0}},
    {"a mark between groups", {0, 1, 2, Mark, 10, 11, 12}, {0, 1}},
};

void PrintTo(const SelectiveGroupCase &c, std::ostream *out) {
    *out << c.name;
}

class SelectiveGroupPlayback : public PlaybackTest, public ::testing::WithParamInterface<SelectiveGroupCase> {};

TEST_P(SelectiveGroupPlayback, SelectiveItemsAreHandedOverAsWholeGroups) {
    const SelectiveGroupCase &c = GetParam();
    WritableDeviceSettings().Mirvak.RunState = 2;
    WritableDeviceSettings().Mirvak.DeviceSubMode = 3;
    const std::vector<TSstResultItem> points = SstPointStream({40000000, 80000000, 120000000}, 400000, 3);
    RecordingOn = true;
    for (std::size_t i = 0; i < c.items.size(); ++i) {
        const int id = c.items[i];
        SstResultItem = id == Mark ? SstLostItemsMark() : points[std::size_t(id / 10 * 3 + id % 10)];
        NowStamp = Start + double(i) * Second;
        RecordChangeMask |= 0x20;
        RecordTick();
    }
    std::vector<int> handed;
    PlaybackServices().MoveCursorsToSstFrequency = [&handed] { handed.push_back(int(SstResultItem.Re) / 10); };
    std::unique_ptr<TR9_PlayData> play = Play();
    for (std::size_t i = 0; i < c.items.size(); ++i)
        ASSERT_TRUE(play->Step());
    EXPECT_EQ(handed, c.handed);
}

INSTANTIATE_TEST_SUITE_P(Cases, SelectiveGroupPlayback, ::testing::ValuesIn(SelectiveGroupCases));

// Recordings without a mark of lost items, with a stretch of one item to a point and one more taken out at
// every place: playback measures every point still whole at its own frequency, and no group of two points'
// items, on plans whose points lie apart or one band apart upwards.
TEST_F(PlaybackTest, EveryWholePointOfARecordingThatLostItemsIsMeasuredAndNoMixedOne) {
    MirvakBlock &m = WritableDeviceSettings().Mirvak;
    m.RunState = 2;
    m.Flags = 0;
    m.Options = 0;
    const double codesPerKhz = 4294967296.0 / DeviceSettings->SampleRate;
    const uint32_t band = uint32_t(0.1 * codesPerKhz);
    const std::pair<const char *, std::vector<float>> plans[] = {
        {"points far apart", {10, 20, 30, 40}},
        {"points one band apart", {10, 10.1f, 10.2f, 10.3f}},
    };
    for (const auto &plan : plans)
        for (const std::pair<int8_t, int> &mode : {std::pair<int8_t, int>{0, 3}, std::pair<int8_t, int>{2, 5}}) {
            const std::vector<float> &kHz = plan.second;
            m.SubMode = mode.first;
            m.DeviceSubMode = int8_t(mode.second);
            m.SetCount = int8_t(kHz.size());
            std::vector<uint32_t> centres;
            for (std::size_t i = 0; i < kHz.size(); ++i) {
                m.Set[i] = {kHz[i], 1};
                centres.push_back(uint32_t(std::lround(kHz[i] * codesPerKhz)));
            }
            for (const SstCutStream &cut : SstCutStreams(centres, band, mode.second)) {
                const std::string row = std::string(plan.first) + ", " + cut.name;
                RecordingOn = true;
                for (std::size_t i = 0; i < cut.items.size(); ++i) {
                    SstResultItem = cut.items[i];
                    NowStamp = Start + double(i) * Second;
                    RecordChangeMask |= 0x20;
                    RecordTick();
                }
                TSST_Param2 holder;
                holder.BuildBins();
                SstParam = &holder;
                std::vector<int> measured;
                PlaybackServices().MoveCursorsToSstFrequency = [&] {
                    if (holder.CurrentBin < 0)
                        return;
                    const int point = SstGroupPoint(holder.ReSlots);
                    EXPECT_GE(point, 0) << row << ": a group of two points' items";
                    if (point >= 0)
                        EXPECT_EQ(holder.Bins[std::size_t(holder.CurrentBin)],
                                  holder.Bins[std::size_t(holder.FindBin(kHz[std::size_t(point)]))])
                            << row;
                    measured.push_back(point);
                };
                std::unique_ptr<TR9_PlayData> play = Play();
                for (std::size_t i = 0; i < cut.items.size(); ++i)
                    ASSERT_TRUE(play->Step()) << row;
                play.reset();
                PlaybackOn = false;
                SstParam = nullptr;
                EXPECT_EQ(measured, cut.wholePoints) << row;
            }
        }
    EXPECT_TRUE(messages.empty());
}

} // namespace

namespace {

// The tail of a settings record: the recorded identification under this program's own version and
// build date, and the level master's step level with the recorded time.
TEST_F(PlaybackTest, TheSettingsRecordsTailComesBack) {
    WritableDeviceSettings().MasterL.State = 2;
    const TInstrumentIdent ownIdent = InstrumentIdent;
    InstrumentIdent.SerialNumber = 4321;
    RecordingServices().LevelMasterStepLevel = [] { return -7.5f; };
    Record(2);
    RecordingServices() = {};
    InstrumentIdent.SerialNumber = 0;
    InstrumentIdent.ProgramVersion = 612;
    std::vector<std::pair<float, double>> steps;
    int levelRuns = 0;
    RecordingServices().RestoreLevelMasterStep = [&steps](float level, double time) { steps.push_back({level, time}); };
    RecordingServices().ResetMasterLevRun = [&levelRuns] { ++levelRuns; };
    std::unique_ptr<TR9_PlayData> play = Play();
    ASSERT_TRUE(play->Step());
    ASSERT_TRUE(play->Step());
    EXPECT_EQ(ValueOf(InstrumentIdent.SerialNumber), 4321);
    EXPECT_EQ(ValueOf(InstrumentIdent.ProgramVersion), 612) << "the program keeps its own version word";
    ASSERT_EQ(steps.size(), 1u) << "the settings record was read once";
    EXPECT_EQ(steps[0].first, -7.5f);
    EXPECT_DOUBLE_EQ(steps[0].second, Start);
    EXPECT_EQ(levelRuns, 1);
    InstrumentIdent = ownIdent;
}

// The impedance meter's state rides on the settings records of connection types 3 and 8 while the MTTS runs, and
// a playback reads the next block with it, whatever state the program holds. A recording made before the records
// carried it (the state -2 and zeros in its place) is read from the meter's start on, not calibrated; that it
// lacks the state is told once, however many records lack it and however often the playback loops.
TEST_F(PlaybackTest, TheImpedanceMetersStateComesBackWithItsSettingsRecord) {
    TImpedanceMeterState recorded;
    recorded.State = 4;
    recorded.Model.Cp = 4.5e-8f;
    recorded.Model.Rs = 0.75f;
    recorded.Model.Ls = 0.0004f;
    recorded.Model.OpenSteps = 0;
    recorded.Model.LoadSteps = 1;
    recorded.Model.ShortSteps = 3;
    recorded.Model.Calibrated = true;
    for (int32_t i = 0; i < MaxCombLines; ++i) {
        recorded.Model.MagnitudeCorrection[i] = 0.001f * float(i);
        recorded.Model.PhaseCorrection[i] = -0.002f * float(i);
    }
    QByteArray lacking(MttsAdjustStateSize, '\0');
    const int16_t none = -2;
    std::memcpy(lacking.data(), &none, sizeof none);
    const struct {
        const char *name;
        QByteArray tail;
        bool carried;
    } rows[] = {{"carried", EncodeImpedanceState(recorded), true}, {"lacking", lacking, false}};
    for (const auto &row : rows) {
        WritableDeviceSettings().ConnectionType = 3;
        WritableDeviceSettings().Mtts.State = 2;
        messages.clear();
        RecordingOn = true;
        for (int i = 0; i < 2; ++i) {
            RecordChangeMask |= 0x01;
            BlockStep(Start + i * Second, int16_t(i + 1));
        }
        CloseRecordFiles();
        // Both settings records carry the meter's state after their tails: each is put in the row's place.
        QFile set(Base() + QStringLiteral(".set"));
        ASSERT_TRUE(set.open(QIODevice::ReadWrite)) << row.name;
        QByteArray bytes = set.readAll();
        const QByteArray written = EncodeImpedanceState(ImpedanceStateAtBlockStart());
        int carried = 0;
        for (qsizetype at = bytes.indexOf(written, SetHeaderSize); at >= 0; at = bytes.indexOf(written, at + 1)) {
            bytes.replace(at, written.size(), row.tail);
            ++carried;
        }
        ASSERT_EQ(carried, 2) << row.name << ": the recorder writes the state of the newest block's start";
        ASSERT_TRUE(set.seek(0) && set.write(bytes) == bytes.size()) << row.name;
        set.close();
        // What the program holds when the playback starts: another state, a model calibrated otherwise.
        TImpedanceMeterState held;
        held.State = 1;
        held.Model.Cp = 9e-8f;
        held.Model.Calibrated = true;
        RestoreImpedanceState(held);
        std::unique_ptr<TR9_PlayData> play = Play();
        for (int loop = 0; loop < 2; ++loop)
            for (int i = 0; i < 2; ++i) {
                ASSERT_TRUE(play->Step()) << row.name;
                // The state the step's block was read with: the meter's, where the block was read as a multitone.
                const TImpedanceMeterState read = SignalKind == 3
                                                      ? ImpedanceStateAtBlockStart()
                                                      : TImpedanceMeterState{ImpedanceCalState, ImpedanceModel};
                const TImpedanceMeterState expected = row.carried ? recorded : TImpedanceMeterState{};
                EXPECT_EQ(read.State, expected.State) << row.name << ", step " << i << ", kind " << SignalKind;
                EXPECT_EQ(read.Model.Calibrated, expected.Model.Calibrated) << row.name;
                EXPECT_EQ(read.Model.Cp, expected.Model.Cp) << row.name;
                EXPECT_EQ(read.Model.Rs, expected.Model.Rs) << row.name;
                EXPECT_EQ(read.Model.Ls, expected.Model.Ls) << row.name;
                EXPECT_EQ(read.Model.ShortSteps, expected.Model.ShortSteps) << row.name;
                EXPECT_EQ(read.Model.LoadSteps, expected.Model.LoadSteps) << row.name;
                EXPECT_EQ(read.Model.PhaseCorrection[255], expected.Model.PhaseCorrection[255]) << row.name;
                EXPECT_EQ(read.Model.MagnitudeCorrection[17], expected.Model.MagnitudeCorrection[17]) << row.name;
            }
        if (row.carried) {
            EXPECT_TRUE(messages.empty()) << row.name;
        } else {
            ASSERT_EQ(messages.size(), 1u) << row.name;
            EXPECT_TRUE(messages[0].contains(QStringLiteral("нет состояния измерителя импеданса")))
                << messages[0].toStdString();
        }
        play.reset();
        PlaybackOn = false;
        ResetImpedanceState();
    }
}

// A state of the meter as the recorder writes it comes back whole; a record of another length, or one without the
// mark that it carries the state, gives none.
TEST(ImpedanceStateRecord, ReadsBackWhatItWroteAndNothingElse) {
    TImpedanceMeterState state;
    state.State = 2;
    state.Model.OpenSteps = 1;
    state.Model.LoadSteps = 4;
    state.Model.ShortSteps = 4;
    state.Model.Cp = 3.3e-8f;
    state.Model.PhaseCorrection[3] = 0.25f;
    const QByteArray bytes = EncodeImpedanceState(state);
    ASSERT_EQ(bytes.size(), MttsAdjustStateSize);
    const std::optional<TImpedanceMeterState> back = DecodeImpedanceState(bytes);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->State, 2);
    EXPECT_EQ(back->Model.OpenSteps, 1);
    EXPECT_EQ(back->Model.LoadSteps, 4);
    EXPECT_EQ(back->Model.ShortSteps, 4);
    EXPECT_FALSE(back->Model.Calibrated);
    EXPECT_EQ(back->Model.Cp, 3.3e-8f);
    EXPECT_EQ(back->Model.Rp, TImpedanceModel{}.Rp);
    EXPECT_EQ(back->Model.PhaseCorrection[3], 0.25f);
    EXPECT_FALSE(DecodeImpedanceState(bytes.left(MttsAdjustStateSize - 1)).has_value());
    EXPECT_FALSE(DecodeImpedanceState(bytes + '\0').has_value());
    EXPECT_FALSE(DecodeImpedanceState(QByteArray(MttsAdjustStateSize, '\x33')).has_value());
    EXPECT_FALSE(DecodeImpedanceState(QByteArray(MttsAdjustStateSize, '\0')).has_value());
}

} // namespace

// A recording carries what the analysis of its first block began with: the playback reads that block with it, not
// with what the program holds (here the results another measurement of the session left). A recording made before
// its records carried it is read from a start as the program's, with no result kept from elsewhere; that it lacks
// the state is told once, however often the playback loops. A damaged state is damage.
TEST_F(PlaybackTest, TheAnalysisStateOfTheFirstBlockComesBackWithTheRecording) {
    const auto session = [] {
        EngineBuffers.NoiseReference.Count = 4;
        EngineBuffers.NoiseReference.Levels[0] = -33;
        CableLengthKm = 7.5f;
        LastLoopResistance = {300, Start};
    };
    enum class Carry { Whole, Lacking, Damaged };
    for (const Carry carry : {Carry::Whole, Carry::Lacking, Carry::Damaged}) {
        const int row = int(carry);
        ResetAnalysisCarry();
        CableLengthKm = 2.25f;
        LastLoopResistance = {180, Start};
        NoteAnalysisCarryAtBlockStart();
        const QByteArray written = EncodeAnalysisCarry(AnalysisCarryAtBlockStart());
        Record(2);
        CloseRecordFiles();
        QFile set(Base() + QStringLiteral(".set"));
        ASSERT_TRUE(set.open(QIODevice::ReadWrite)) << row;
        QByteArray bytes = set.readAll();
        ASSERT_TRUE(bytes.endsWith(written)) << row << ": the first block's record ends in it, and only it";
        if (carry == Carry::Lacking)
            bytes.chop(written.size());
        if (carry == Carry::Damaged)
            bytes.chop(1);
        ASSERT_TRUE(set.resize(0) && set.write(bytes) == bytes.size()) << row;
        set.close();
        session();
        messages.clear();
        std::unique_ptr<TR9_PlayData> play = Play();
        if (carry == Carry::Damaged) {
            EXPECT_FALSE(play->Step()) << row;
            ASSERT_EQ(messages.size(), 1u) << row;
            EXPECT_TRUE(messages[0].contains(QStringLiteral("повреждён"))) << messages[0].toStdString();
        } else {
            for (int loop = 0; loop < 2; ++loop)
                for (int i = 0; i < 2; ++i) {
                    ASSERT_TRUE(play->Step()) << row;
                    EXPECT_EQ(CableLengthKm, carry == Carry::Whole ? 2.25f : NoValue) << row << ", step " << i;
                    EXPECT_EQ(LastLoopResistance.Value, carry == Carry::Whole ? 180 : NoValue) << row;
                    EXPECT_EQ(EngineBuffers.NoiseReference.Count, 0) << row;
                }
            // The settings record read again for its settings: the analysis goes on from where it stands.
            ASSERT_TRUE(play->Step()) << row; // the first step again
            CableLengthKm = 3.5f;
            play->ForgetSettingsRecord();
            ASSERT_TRUE(play->Step()) << row;
            EXPECT_EQ(CableLengthKm, 3.5f) << row;
            EXPECT_EQ(messages.size(), carry == Carry::Whole ? 0u : 1u) << row;
            if (carry == Carry::Lacking && !messages.empty())
                EXPECT_TRUE(messages[0].contains(QStringLiteral("нет состояния анализа"))) << messages[0].toStdString();
        }
        play.reset();
        ASSERT_NO_FATAL_FAILURE(ForgetRecording());
    }
    ResetAnalysisCarry();
}

// What changed after the newest block and before the recording began, without a block (a command that starts the
// recognition afresh, a selective run's line measurement that leaves a cable length): the playback reads that block
// with what it began with and goes on with what the run held when the recording began. Where nothing changed since,
// the record carries the one state.
TEST_F(PlaybackTest, WhatChangedSinceTheNewestBlockIsInForceAfterTheFirstStep) {
    for (const bool changed : {true, false}) {
        SCOPED_TRACE(changed ? "changed since the block" : "nothing changed since");
        ResetAnalysisCarry();
        CableLengthKm = 2.25f;
        LastLoopResistance = {180, Start};
        EngineBuffers.LastRecognition.Kind = 3;
        NoteAnalysisCarryAtBlockStart();
        const QByteArray atBlockStart = EncodeAnalysisCarry(AnalysisCarryAtBlockStart());
        if (changed) {
            CableLengthKm = 4.5f;
            EngineBuffers.LastRecognition = {};
        }
        const QByteArray inForce = EncodeAnalysisCarry(AnalysisCarryInForce());
        Record(2);
        const QByteArray set = File(".set");
        EXPECT_TRUE(set.endsWith(changed ? atBlockStart + inForce : atBlockStart));
        // The session goes on elsewhere before the playback.
        CableLengthKm = 7.5f;
        EngineBuffers.LastRecognition.Kind = 5;
        std::unique_ptr<TR9_PlayData> play = Play();
        ASSERT_TRUE(play->Step());
        EXPECT_EQ(CableLengthKm, changed ? 4.5f : 2.25f);
        EXPECT_EQ(LastLoopResistance.Value, 180);
        // The block's own analysis recognises what it recognises; the command after it started afresh.
        if (changed)
            EXPECT_EQ(EngineBuffers.LastRecognition.Kind, 0);
        ASSERT_TRUE(play->Step());
        EXPECT_EQ(CableLengthKm, changed ? 4.5f : 2.25f) << "the second step";
        EXPECT_TRUE(messages.empty()) << messages[0].toStdString();
        play.reset();
        ASSERT_NO_FATAL_FAILURE(ForgetRecording());
    }
    ResetAnalysisCarry();
}

// A recording of the impedance meter's connection types made before its records carried either state: both lacks
// are told in one message, once.
TEST_F(PlaybackTest, ARecordLackingBothStatesTellsItOnce) {
    WritableDeviceSettings().ConnectionType = 3;
    WritableDeviceSettings().Mtts.State = 2;
    NoteImpedanceStateAtBlockStart();
    NoteAnalysisCarryAtBlockStart();
    const QByteArray impedance = EncodeImpedanceState(ImpedanceStateAtBlockStart());
    const QByteArray carry = EncodeAnalysisCarry(AnalysisCarryAtBlockStart());
    Record(2);
    CloseRecordFiles();
    QFile set(Base() + QStringLiteral(".set"));
    ASSERT_TRUE(set.open(QIODevice::ReadWrite));
    QByteArray bytes = set.readAll();
    ASSERT_TRUE(bytes.endsWith(impedance + carry)) << "one settings record, the first";
    bytes.chop(impedance.size() + carry.size());
    QByteArray lacking(MttsAdjustStateSize, '\0');
    const int16_t none = -2;
    std::memcpy(lacking.data(), &none, sizeof none);
    bytes.append(lacking);
    ASSERT_TRUE(set.resize(0) && set.write(bytes) == bytes.size());
    set.close();
    std::unique_ptr<TR9_PlayData> play = Play();
    for (int i = 0; i < 4; ++i)
        ASSERT_TRUE(play->Step());
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_TRUE(messages[0].contains(QStringLiteral("нет состояния измерителя импеданса")));
    EXPECT_TRUE(messages[0].contains(QStringLiteral("нет состояния анализа")));
    play.reset();
    ResetImpedanceState();
    ResetAnalysisCarry();
}
