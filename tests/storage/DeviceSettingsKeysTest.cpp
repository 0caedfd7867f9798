#include "storage/DeviceSettingsKeys.h"
#include "support/PackedValue.h"
#include "support/QuietSettings.h"

#include "OutOfRangeSettings.h"

#include "platform/IniFile.h"
#include "state/DeviceSettings.h"
#include "state/DeviceSettingsInForce.h"
#include "state/SettingsFieldAt.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <cmath>
#include <cstddef>
#include <cstring>
#include <random>
#include <type_traits>

namespace {

// clang-format off
// Every field that a key carries, with the kind of random value that is valid for it: within the range its
// page offers at a maximum frequency of 2048 kHz (a sample rate of 5120 kHz), so that the load keeps it.
// Frequencies and levels have at most three decimals, so that the rounding of the writer leaves them as
// they are.
#define KEYED_FIELDS(X)                                                                                                \
    X(MaxFrequency, Fixed(2048)) X(ConnectionType, Int(0, 12)) X(RefPresets, Presets())                                \
    X(GenRef, Level(-60, 40)) X(GenImpedance, Int(50, 600)) X(GenLowImpedance, Int(0, 1))                              \
    X(Sin.Level, Level()) X(Sin.F1, Freq(5, 2048)) X(Sin.State, Int(-1, 3))                                            \
    X(Sin2.Level, Level()) X(Sin2.F1, Freq(5, 1968)) X(Sin2.F2, Freq(85, 2048)) X(Sin2.State, Int(-1, 3))              \
    X(Mtts.Level, Level()) X(Mtts.F1, Freq(10, 2048)) X(Mtts.F2, Freq()) X(Mtts.Step, Freq(10, 320))                   \
    X(Mtts.Count, Int(3, 255)) X(Mtts.State, Int(-1, 3)) X(Rnd.Level, Level()) X(Rnd.State, Int(-1, 3))                \
    X(Noise.Level, Level()) X(Noise.State, Int(-1, 3)) X(Block.State, Int(0, 1)) X(RemoteGenState[0], Int(0, 3))       \
    X(RemoteGenState[1], Int(0, 3)) X(RemoteGenState[2], Int(0, 3)) X(RemoteGenState[3], Int(0, 3))                    \
    X(RemoteGenState[4], Int(0, 1)) X(RemoteNoiseState, Int(0, 3))                                                     \
    X(AdcSizeIndex, Int(0, 4)) X(SpectrumStepIndex, Int(1, 16)) X(BandF0, Freq()) X(BandF1, Freq())                    \
    X(MeterRef, Level(-60, 40)) X(MeterImpedance, Int(50, 1500)) X(MeterHighImpedance, Int(0, 1))                      \
    X(MaxLevelIndex, Int(0, 3)) X(AutoMaxLevel, Int(0, 1)) X(Lmin, Level()) X(MinSnr, Level(-10, 80))                  \
    X(AfcRef, Freq()) X(GvpRef, Freq()) X(CableVelocity, Fixed(200.5)) X(AveragingInterval, Int(0, 3599))              \
    X(EventMergeInterval, Fixed(0.25)) X(EventCounting, Int(0, 1)) X(Phasogram, Int(0, 1))                             \
    X(PhasogramRef, Freq(0.001, 2.048)) X(ControlLevel, Level(-40, 20)) X(ControlF1, OnGrid(5, 0, 40))                 \
    X(ControlFN, OnGrid(10, 44, 50)) X(ExchangeMode, Int(0, 2)) X(ConnectState, Int(0, 0)) X(SyncEdgeMode, Int(0, 3))     \
    X(SyncDelay[0], Delay()) X(SyncDelay[1], Delay()) X(SyncDelay[2], Delay()) X(SyncDelay[3], Delay())                \
    X(SyncMonitoring, Int(0, 1)) X(SyncCountPulse, Int(1, 10000)) X(SyncGenState, Int(0, 3))                           \
    MASTER_FIELDS(X, MasterF, Level()) MASTER_FIELDS(X, MasterL, Freq(5, 2048))                                        \
    X(Mirvak.Flags, Int(0, 3)) X(Mirvak.SetCount, Int(0, 127)) X(Mirvak.RangeStart, Freq())                            \
    X(Mirvak.RangeN, Int(1, 340)) X(Mirvak.RangeStep, Freq()) X(Mirvak.SinOn, Int(0, 1)) X(Mirvak.SinLevel, Level())   \
    X(Mirvak.SubMode, Int(-1, 8)) X(Mirvak.Fc1, Fixed(10)) X(Mirvak.FcN, Fixed(900.5)) X(Mirvak.B, Freq(0.001, 0.5))   \
    X(Mirvak.Options, Int(0, 255)) X(Mirvak.FcM, Freq()) X(Mirvak.FcG, Freq()) X(Mirvak.CableLength, Freq(1, 2048))    \
    X(Mirvak.AfcCalDb, Level()) X(Mirvak.LoadOhm, Fixed(75)) X(Mirvak.RunState, Int(0, 3))

// The SIN value is a level of the frequency master, a frequency of the level master.
#define MASTER_FIELDS(X, m, sinValue)                                                                                  \
    X(m.Source, Int(0, 3)) X(m.SetCount, Int(0, 127)) X(m.RangeStart, Freq()) X(m.RangeN, Int(1, 1000))                \
    X(m.RangeStep, Freq()) X(m.SinOn, Int(0, 1)) X(m.RemoteSinOn, Int(0, 1)) X(m.SinValue, sinValue)                   \
    X(m.BandType, Int(0, 1)) X(m.BandF0, Freq()) X(m.BandF1, Freq()) X(m.AutoByTime, Int(0, 1))                        \
    X(m.Interval, Int(3, 600)) X(m.State, Int(0, 3))

// clang-format on
class RandomValues {
public:
    explicit RandomValues(unsigned seed) : engine_(seed) {}
    int Int(int low, int high) { return std::uniform_int_distribution<int>(low, high)(engine_); }
    float Freq(double low = 0, double high = 2048) { return Thousandths(low, high); }
    float Level(double low = -80, double high = 20) { return Thousandths(low, high); }
    float Fixed(double value) { return float(value); }
    // A frequency on the control band's grid at 5120 kHz: `offset` plus whole control steps of 40 kHz.
    float OnGrid(double offset, int low, int high) { return float(offset + 40 * Int(low, high)); }
    float Delay() { return std::uniform_real_distribution<float>(0, 1e4f)(engine_); }
    // The generator's reference item in the high byte, the meter's in the low one.
    int Presets() { return Int(0, 4) << 8 | Int(0, 5); }
    void Bytes(void *data, std::size_t size) {
        auto *bytes = static_cast<unsigned char *>(data);
        for (std::size_t i = 0; i < size; ++i)
            bytes[i] = static_cast<unsigned char>(Int(0, 255));
    }

private:
    float Thousandths(double low, double high) {
        return float(Int(int(std::lround(low * 1000)), int(std::lround(high * 1000))) / 1000.0);
    }

    std::mt19937 engine_;
};

void FillRows(RandomValues &random, SetEntry *rows, int count, bool levels) {
    for (int i = 0; i < count; ++i) {
        rows[i].Value = levels ? random.Level() : random.Freq();
        rows[i].Checked = uint8_t(random.Int(0, 1));
    }
}

class DeviceSettingsKeysTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        live = DefaultDeviceSettings();
        DeviceSettingsInForce() = &live;
    }
    void TearDown() override { DeviceSettingsInForce() = previous; }

    QString FileName() const { return dir.path() + QStringLiteral("/c.cfg"); }

    // Writes a record's keys the way a save does: the saved record is the one in force.
    void Write(const TDeviceSettings &saved, const QString &version = QStringLiteral("V6.11")) {
        TDeviceSettings *before = DeviceSettingsInForce();
        TDeviceSettings record = saved;
        DeviceSettingsInForce() = &record;
        TMemIniFile ini(FileName());
        ini.WriteString(QStringLiteral("Общие"), QStringLiteral("Версия"), version);
        WriteDeviceSettingsKeys(ini, record, {QStringLiteral("/r9/Masks/"), &fileNames, QString()});
        ini.UpdateFile();
        DeviceSettingsInForce() = before;
    }
    void WriteText(const QByteArray &text) {
        QFile file(FileName());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text);
    }
    TDeviceSettings Read(QString *version = nullptr, QStringList *outOfRange = nullptr) {
        TDeviceSettings copy = live;
        TMemIniFile ini(FileName());
        const QString read =
            ReadDeviceSettingsKeys(ini, copy, {QStringLiteral("/r9/Masks/"), &fileNames, QString()}, outOfRange);
        if (version)
            *version = read;
        return copy;
    }
    QByteArray FileBytes() const {
        QFile file(FileName());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QTemporaryDir dir;
    TDeviceSettings live;
    TDeviceSettings *previous = DeviceSettingsInForce();
    QStringList fileNames;
};

TEST_F(DeviceSettingsKeysTest, RandomRecordReadsBackIntoDifferentLiveValues) {
    for (unsigned seed = 1; seed <= 8; ++seed) {
        RandomValues random(seed);
        TDeviceSettings saved = DefaultDeviceSettings();
#define GENERATE(field, value) saved.field = std::remove_cvref_t<decltype(saved.field)>(random.value);
        KEYED_FIELDS(GENERATE)
        saved.WeightingIndex = 0;
        FillRows(random, saved.MasterF.Set, MasterSetCapacity, false);
        FillRows(random, saved.MasterL.Set, MasterSetCapacity, true);
        FillRows(random, saved.Mirvak.Set, MirvakSetCapacity, false);
        fileNames = {QStringLiteral("/r9/Masks/w/a.9wf")};
        Write(saved);

        // The live record differs everywhere, unkeyed and reserved bytes included; only what the reader
        // divides by or indexes with is sane.
        random.Bytes(&live, sizeof live);
        live.MaxFrequency = 1024;
        live.SampleRate = 2560;
        live.WeightingIndex = -1;
        fileNames = {QStringLiteral("old.9wf")};
        QStringList outOfRange;
        const TDeviceSettings read = Read(nullptr, &outOfRange);
        EXPECT_EQ(outOfRange, QStringList{}) << "a record within its ranges holds no value out of range";

        TDeviceSettings expected = live;
#define TAKE(field, value) expected.field = saved.field;
        KEYED_FIELDS(TAKE)
        std::memcpy(expected.MasterF.Set, saved.MasterF.Set, sizeof(SetEntry) * saved.MasterF.SetCount);
        std::memcpy(expected.MasterL.Set, saved.MasterL.Set, sizeof(SetEntry) * saved.MasterL.SetCount);
        std::memcpy(expected.Mirvak.Set, saved.Mirvak.Set, sizeof(SetEntry) * saved.Mirvak.SetCount);
        expected.WeightingIndex = 1; // appended after the live list's entry
        // Recomputed from what was read:
        expected.SampleRate = 2.5f * saved.MaxFrequency;
        expected.Sin.MinFreq = expected.SampleRate / 1024;
        expected.Sin2.MinFreq = expected.SampleRate / 256;
        expected.Mtts.MinFreq = expected.SampleRate / 512;
        expected.AdcSize = 2048 << saved.AdcSizeIndex;
        expected.SpectrumStep = expected.SampleRate / float(expected.AdcSize);
        expected.PresentationStep = float(saved.SpectrumStepIndex) * expected.SpectrumStep;
        expected.ControlStep = expected.SampleRate / 128;
        expected.ControlMinSpan = expected.SampleRate * 25 / 1024;
        expected.Mirvak.RunActive = saved.Mirvak.RunState > 0 ? 1 : 0;

        const auto *want = reinterpret_cast<const unsigned char *>(&expected);
        const auto *got = reinterpret_cast<const unsigned char *>(&read);
        for (std::size_t i = 0; i < sizeof(TDeviceSettings); ++i)
            ASSERT_EQ(got[i], want[i]) << "seed " << seed << ", byte " << i;
        EXPECT_EQ(fileNames, QStringList({QStringLiteral("old.9wf"), QStringLiteral("/r9/Masks/w/a.9wf")}));
    }
}

TEST_F(DeviceSettingsKeysTest, KeyTextsCarryTheirExactBytes) {
    TDeviceSettings saved = DefaultDeviceSettings();
    saved.MasterF.SetCount = 12;
    saved.WeightingIndex = -1;
    Write(saved);
    const QByteArray bytes = FileBytes();
    // "Строка набора №12 значение" with № as 0xB9, "дБмо" ending in the Cyrillic о, "дБм0" in the digit.
    EXPECT_TRUE(bytes.contains("\xD1\xF2\xF0\xEE\xEA\xE0\x20\xED\xE0\xE1\xEE\xF0\xE0\x20\xB9\x31\x32\x20\xE7\xED\xE0"
                               "\xF7\xE5\xED\xE8\xE5="));
    EXPECT_FALSE(bytes.contains("\xB9\x31\x33\x20")); // no row 13
    EXPECT_TRUE(bytes.contains("\xCE\xEF\xEE\xF0\xED\xFB\xE9\x20\xF3\xF0\xEE\xE2\xE5\xED\xFC\x2C\xE4\xC1\xEC\xEE="));
    EXPECT_TRUE(bytes.contains("\x53\x49\x4E\x32\x20\xF3\xF0\xEE\xE2\xE5\xED\xFC\x2C\xE4\xC1\xEC\x30="));
    EXPECT_TRUE(
        bytes.contains("\xCF\xE5\xF0\xE5\xED\xEE\xF1\x20\xF1\xEF\xE5\xEA\xF2\xF0\xE0\x3A\x20\x20typeShiftSpectr="));
    EXPECT_FALSE(bytes.contains("\xC2\xE7\xE2\xE5\xF8\xE8\xE2\xE0\xFE\xF9\xE0\xFF")); // no weighting key
}

TEST_F(DeviceSettingsKeysTest, MissingKeysTakeTheirDefaults) {
    live.MaxFrequency = 2048;
    live.SampleRate = 5120;
    live.Sin.F1 = 100.1234f;
    live.Sin.State = 2;
    live.Block.State = 0;
    live.ConnectState = 1;
    live.AfcRef = 5;
    live.GenRef = -3.25f;
    live.AutoMaxLevel = 1;
    live.MasterF.RangeStart = 50;
    live.MasterL.RangeStart = -20;
    WriteText("[\xCE\xE1\xF9\xE8\xE5 R9]\r\n\xCC\xE0\xEA\xF1\xE8\xEC\xE0\xEB\xFC\xED\xE0\xFF "
              "\xF7\xE0\xF1\xF2\xEE\xF2\xE0,\xEA\xC3\xF6=1024\r\n");
    QString version;
    const TDeviceSettings read = Read(&version);
    EXPECT_EQ(version, QStringLiteral("V6.00"));
    EXPECT_FLOAT_EQ(ValueOf(read.MaxFrequency), 1024);
    EXPECT_FLOAT_EQ(ValueOf(read.Sin.F1), 50.062f); // half the live 100.1234, to the three decimals of a live 2048 kHz
    EXPECT_FLOAT_EQ(ValueOf(read.MasterF.RangeStart), 25);
    EXPECT_FLOAT_EQ(ValueOf(read.MasterL.RangeStart), -20); // levels do not move with the band
    EXPECT_FLOAT_EQ(ValueOf(read.GenRef), -3.25f);
    EXPECT_EQ(ValueOf(read.Sin.State), 0);
    EXPECT_EQ(ValueOf(read.Block.State), 1);
    EXPECT_EQ(ValueOf(read.ConnectState), 0);
    EXPECT_EQ(ValueOf(read.AutoMaxLevel), 0);
    EXPECT_FLOAT_EQ(ValueOf(read.AfcRef), -1);
    EXPECT_FLOAT_EQ(ValueOf(read.PhasogramRef), 0.05f);
    EXPECT_FLOAT_EQ(ValueOf(read.BandF0), 5);    // live 5120 / 1024
    EXPECT_FLOAT_EQ(ValueOf(read.BandF1), 2048); // the live maximum
    EXPECT_FLOAT_EQ(ValueOf(read.SampleRate), 2560);
}

TEST_F(DeviceSettingsKeysTest, MaxLevelIndexFollowsTheFileVersion) {
    struct Case {
        const char *version;
        int stored;
        int loaded;
    };
    for (const Case &c :
         {Case{"V5.10", 2, 3}, Case{"V5.10", 3, 3}, Case{"V6.11", 2, 2}, Case{"V6.11", 7, 3}, Case{"V4.00", -4, 0}}) {
        TDeviceSettings saved = DefaultDeviceSettings();
        saved.MaxLevelIndex = int8_t(c.stored);
        Write(saved, QString::fromLatin1(c.version));
        QString version;
        EXPECT_EQ(Read(&version).MaxLevelIndex, c.loaded) << c.version << " " << c.stored;
        EXPECT_EQ(version, QString::fromLatin1(c.version));
    }
}

TEST_F(DeviceSettingsKeysTest, ReadingRepairsWhatTheFileGetsWrong) {
    TDeviceSettings saved = DefaultDeviceSettings();
    saved.Mirvak.Fc1 = 500;
    saved.Mirvak.FcN = 100;
    saved.AdcSizeIndex = 2;
    saved.AdcSize = 2048; // disagrees with the index; the index wins
    saved.MasterF.SetCount = 2;
    saved.MasterF.Set[0] = {10, 7};
    saved.MasterF.Set[1] = {20, 0};
    saved.MasterF.Set[2] = {30, 1};
    live.MasterF.Set[2] = {99, 0};
    Write(saved);
    TDeviceSettings read = Read();
    EXPECT_FLOAT_EQ(ValueOf(read.Mirvak.Fc1), 100);
    EXPECT_FLOAT_EQ(ValueOf(read.Mirvak.FcN), 500);
    EXPECT_EQ(ValueOf(read.AdcSize), 8192);
    EXPECT_EQ(ValueOf(read.MasterF.Set[0].Checked), 1); // any value but 0 is on
    EXPECT_FLOAT_EQ(ValueOf(read.MasterF.Set[2].Value), 99);

    // Out-of-range values that would index past a table or a buffer, and a zero band.
    struct Case {
        const char *section;
        const char *key;
        const char *value;
    };
    const auto field = [](const char *utf8) { return QString::fromUtf8(utf8); };
    for (const Case &c :
         {Case{"Общие R9", "Тип подключения", "40"}, Case{"Общие R9", "Тип подключения", "-3"},
          Case{"Измеритель", "Индекс размера вектора АЦП", "9"}, Case{"Общие R9", "Максимальная частота,кГц", "0"},
          Case{"Общие R9", "Максимальная частота,кГц", "nan"},
          Case{"Мастер частоты", "Количество строк в наборе", "-5"},
          Case{"Мирвак", "Количество строк в наборе", "300"}}) {
        Write(DefaultDeviceSettings());
        TMemIniFile ini(FileName());
        ini.WriteString(field(c.section), field(c.key), field(c.value));
        ini.UpdateFile();
        read = Read();
        EXPECT_GE(ValueOf(read.ConnectionType), 0) << c.key << c.value;
        EXPECT_LE(ValueOf(read.ConnectionType), 12) << c.key << c.value;
        EXPECT_GE(ValueOf(read.AdcSizeIndex), 0);
        EXPECT_LE(ValueOf(read.AdcSizeIndex), 4);
        EXPECT_EQ(ValueOf(read.AdcSize), SpectrumSizes[std::size_t(read.AdcSizeIndex)]);
        EXPECT_GT(ValueOf(read.MaxFrequency), 0);
        EXPECT_GE(ValueOf(read.MasterF.SetCount), 0);
        EXPECT_GE(ValueOf(read.Mirvak.SetCount), 0);
    }
}

// The control multitone's band comes into force on the grid the program keeps it on (the analysis band's: its
// first frequency one 1024-point bin above a multiple of the control step, its width one bin more than a
// multiple), and a band off that grid, as an older program's file may hold, is moved onto it and told; a save
// writes what is in force. At 640 kHz the bin is 0.625 kHz and the control step 5 kHz.
TEST_F(DeviceSettingsKeysTest, TheControlBandComesIntoForceOnItsGridAndAMoveIsTold) {
    struct Case {
        float storedF1, storedFN, f1, fn;
        bool f1Told, fnTold;
    };
    const QString section = QStringLiteral("Управление удаленным R9");
    const QString f1Key = QStringLiteral("КМЧС частота1,кГц"), fnKey = QStringLiteral("КМЧС частотаN,кГц");
    for (const Case &c :
         {Case{40.625f, 161.25f, 40.625f, 161.25f, false, false}, Case{40, 160, 40.625f, 161.25f, true, true},
          Case{41.3f, 150.7f, 40.625f, 151.25f, true, true}, Case{40.625f, 160, 40.625f, 161.25f, false, true},
          Case{200.625f, 201.25f, 200.625f, 216.25f, false, true}}) {
        SCOPED_TRACE(testing::Message() << c.storedF1 << " .. " << c.storedFN << " kHz");
        TDeviceSettings file = DefaultDeviceSettings();
        ASSERT_EQ(ValueOf(file.SampleRate), 640.0f);
        file.ControlF1 = c.storedF1;
        file.ControlFN = c.storedFN;
        Write(file);
        QStringList outOfRange;
        const TDeviceSettings read = Read(nullptr, &outOfRange);
        EXPECT_EQ(ValueOf(read.ControlF1), c.f1);
        EXPECT_EQ(ValueOf(read.ControlFN), c.fn);
        EXPECT_EQ(outOfRange.contains(u'[' + section + QStringLiteral("] ") + f1Key), c.f1Told);
        EXPECT_EQ(outOfRange.contains(u'[' + section + QStringLiteral("] ") + fnKey), c.fnTold);
        Write(read);
        TMemIniFile saved(FileName());
        EXPECT_EQ(saved.ReadFloat(section, f1Key, -1), c.f1);
        EXPECT_EQ(saved.ReadFloat(section, fnKey, -1), c.fn);
    }
}

// On the 32 kHz range the control band's grid (a bin of 0.078125 kHz) has more digits than the file keeps: a band on
// its grid, written rounded, comes back onto the same grid and is no damage; one off the grid still is.
TEST_F(DeviceSettingsKeysTest, AControlBandOnItsGridIsNoDamageWhateverTheFileRoundsOf) {
    const QString told = QStringLiteral("[Управление удаленным R9] КМЧС частота1,кГц");
    for (const bool onGrid : {true, false}) {
        SCOPED_TRACE(onGrid ? "on its grid" : "off its grid");
        TDeviceSettings file = DefaultDeviceSettings();
        file.MaxFrequency = 32;
        file.SampleRate = 80;
        file.ControlF1 = 5;
        file.ControlFN = 20;
        SnapControlBand(file);
        if (!onGrid)
            file.ControlF1 += 0.03f;
        Write(file);
        if (onGrid)
            ASSERT_NE(
                TMemIniFile(FileName())
                    .ReadFloat(QStringLiteral("Управление удаленным R9"), QStringLiteral("КМЧС частота1,кГц"), -1),
                ValueOf(file.ControlF1))
                << "the file keeps every digit";
        QStringList outOfRange;
        const TDeviceSettings read = Read(nullptr, &outOfRange);
        EXPECT_EQ(outOfRange.contains(told), !onGrid) << outOfRange.join(u';').toStdString();
        if (onGrid)
            EXPECT_EQ(ValueOf(read.ControlF1), ValueOf(file.ControlF1));
    }
}

// A damaged or hand-edited interval comes into force as the meter page would put it, and a save writes
// that back, not the damage.
TEST_F(DeviceSettingsKeysTest, TheAveragingIntervalIsBoundedAsTheMeterPageBoundsIt) {
    struct Case {
        const char *stored;
        int32_t inForce;
    };
    live.AveragingInterval = 20;
    for (const Case &c :
         {Case{"-943670855", 0}, Case{"-1", 0}, Case{"0", 0}, Case{"450", 450}, Case{"3599", 3599}, Case{"3600", 3599},
          Case{"47545", 3599}, Case{"2147483647", 3599}, Case{"hour", DefaultDeviceSettings().AveragingInterval}}) {
        SCOPED_TRACE(c.stored);
        Write(DefaultDeviceSettings());
        {
            TMemIniFile ini(FileName());
            ini.WriteString(QStringLiteral("Измеритель"), QStringLiteral("Интервал усреднения, сек"),
                            QString::fromLatin1(c.stored));
            ini.UpdateFile();
        }
        const TDeviceSettings read = Read();
        EXPECT_EQ(ValueOf(read.AveragingInterval), c.inForce);
        Write(read);
        TMemIniFile saved(FileName());
        EXPECT_EQ(saved.ReadInteger(QStringLiteral("Измеритель"), QStringLiteral("Интервал усреднения, сек"), -7),
                  c.inForce);
    }
}

// The control band's ends brought into range are then put on the band's grid at 2560 kHz (bin 2.5 kHz, step
// 20 kHz), with the other end as these settings hold it (40.625 kHz and 161.25 kHz): 961.5 kHz goes to the
// nearest first frequency 2.5 + 20 k, 962.5 kHz; 65 kHz, three steps and a bin above the first frequency 42.5
// kHz at least, to 105 kHz.
double OnControlGrid(const OutOfRangeCase &c) {
    const std::string key = c.Key;
    if (key == "КМЧС частота1,кГц")
        return 962.5;
    if (key == "КМЧС частотаN,кГц")
        return 105;
    return c.InForce;
}

// A damaged or hand-edited value comes into force as its settings page would put it, and a save writes
// that back, not the damage.
TEST_F(DeviceSettingsKeysTest, AValueOutOfItsPagesRangeComesIntoForceWithinIt) {
    for (const OutOfRangeCase &c : OutOfRangeCases) {
        SCOPED_TRACE(CaseName(c));
        const QString section = QString::fromUtf8(c.Section), key = QString::fromUtf8(c.Key);
        TDeviceSettings file = QuietSettings();
        ASSERT_EQ(ValueOf(file.MaxFrequency), OutOfRangeMaxFrequency);
        Write(file);
        // The MTTS grid of these settings is out of range already: the file tells that alone.
        QStringList outOfRange;
        Read(nullptr, &outOfRange);
        {
            TMemIniFile ini(FileName());
            ini.WriteString(section, key, QString::number(c.Stored, 'g', 17));
            ini.UpdateFile();
        }
        QStringList expected = outOfRange;
        if (const QString name = u'[' + section + QStringLiteral("] ") + key; !expected.contains(name))
            expected << name;
        outOfRange.clear();
        const TDeviceSettings read = Read(nullptr, &outOfRange);
        ExpectInForce(KeyedValue(read, KeyOf(c)), OnControlGrid(c));
        // The load tells which value was out of range, and no other.
        expected.sort();
        outOfRange.sort();
        EXPECT_EQ(outOfRange.join(u'|').toStdString(), expected.join(u'|').toStdString());
        Write(read);
        TMemIniFile saved(FileName());
        ExpectInForce(saved.ReadFloat(section, key, std::nan("")), OnControlGrid(c));
    }
}

// What follows a field that was brought into range follows the value in force: the last MTTS tone and the
// presentation step.
TEST_F(DeviceSettingsKeysTest, WhatFollowsABoundedFieldFollowsTheValueInForce) {
    TDeviceSettings file = QuietSettings();
    file.Mtts.F1 = 10;
    file.Mtts.Step = 5;
    Write(file);
    {
        TMemIniFile ini(FileName());
        ini.WriteString(QStringLiteral("Генератор"), QStringLiteral("МЧС Количество гармоник"), QStringLiteral("1000"));
        ini.WriteString(QStringLiteral("Измеритель"), QStringLiteral("Индекс шага представления спектра"),
                        QStringLiteral("5000"));
        ini.UpdateFile();
    }
    const TDeviceSettings read = Read();
    EXPECT_FLOAT_EQ(ValueOf(read.Mtts.F2), 10 + 254 * 5);
    EXPECT_FLOAT_EQ(ValueOf(read.PresentationStep), 256 * 2560.0f / 2048);
}

// A value that is no finite number in its field takes what the program starts with, as a text that does not
// convert: the engine, the pages and the remote link's codes would otherwise compute with it. The other keys
// keep the file's values.
TEST_F(DeviceSettingsKeysTest, ANumberThatIsNotFiniteTakesTheStartValue) {
    live.CableVelocity = 150.5f;
    live.EventMergeInterval = 2.5f;
    live.MasterF.SetCount = 1;
    live.MasterF.Set[0] = {12, 1};
    const TDeviceSettings &start = DefaultDeviceSettings();
    // The fields by their offsets: the record is packed.
    const std::size_t velocity = offsetof(TDeviceSettings, CableVelocity),
                      merge = offsetof(TDeviceSettings, EventMergeInterval),
                      preset =
                          offsetof(TDeviceSettings, MasterF) + offsetof(MasterBlock, Set) + offsetof(SetEntry, Value);
    struct Case {
        const char *section, *key, *text;
        std::size_t field;
    };
    const auto value = [](const TDeviceSettings &s, std::size_t field) { return FieldAt<float>(s, field); };
    for (const Case &c : {Case{"Измеритель", "Скорость распространения, м/мкс", "nan", velocity},
                          Case{"Измеритель", "Скорость распространения, м/мкс", "1e300", velocity},
                          Case{"Измеритель", "Интервал объединения случайных событий, сек", "-inf", merge},
                          Case{"Мастер частоты", "Строка набора №1 значение", "inf", preset}}) {
        SCOPED_TRACE(std::string(c.key) + " = " + c.text);
        TDeviceSettings saved = live;
        Write(saved);
        {
            TMemIniFile ini(FileName());
            ini.WriteString(QString::fromUtf8(c.section), QString::fromUtf8(c.key), QString::fromLatin1(c.text));
            ini.UpdateFile();
        }
        const TDeviceSettings read = Read();
        for (std::size_t field : {velocity, merge, preset})
            EXPECT_FLOAT_EQ(value(read, field), value(field == c.field ? start : live, field));
        EXPECT_NE(value(start, c.field), value(live, c.field)) << "the start value shows";
    }
}

TEST_F(DeviceSettingsKeysTest, AutoByTimeIsStoredOnWhileALinkedMasterRuns) {
    TDeviceSettings saved = DefaultDeviceSettings();
    saved.MasterF.AutoByTime = 0;
    saved.MasterF.State = 1;
    saved.MasterL.AutoByTime = 0;
    saved.MasterL.State = 1;
    saved.ConnectState = 1;
    Write(saved);
    EXPECT_EQ(Read().MasterF.AutoByTime, 1);
    saved.ConnectState = 0;
    Write(saved);
    EXPECT_EQ(Read().MasterL.AutoByTime, 0);
}

TEST_F(DeviceSettingsKeysTest, WeightingPathIsStoredRelativeToTheMaskFolder) {
    TDeviceSettings saved = DefaultDeviceSettings();
    saved.WeightingIndex = 1;
    fileNames = {QString(), QStringLiteral("/r9/Masks/w/a.9wf")};
    Write(saved);
    TMemIniFile ini(FileName());
    EXPECT_EQ(ini.ReadString(QStringLiteral("Измеритель"), QStringLiteral("Взвешивающая характеристика"), {}),
              QStringLiteral("w/a.9wf"));

    live.WeightingIndex = 0; // the live entry is replaced in place
    const TDeviceSettings read = Read();
    EXPECT_EQ(ValueOf(read.WeightingIndex), 0);
    EXPECT_EQ(fileNames[0], QStringLiteral("/r9/Masks/w/a.9wf"));
}

} // namespace
