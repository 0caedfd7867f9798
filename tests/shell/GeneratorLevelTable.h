#pragma once

// The table of generator levels that the demo's emulator and the simulated instrument are read at: every generator,
// at levels across the thresholds where its command switches the output stage, down to the lowest its page takes.
#include "engine/EngineBuffers.h"
#include "engine/GeneratorSynthesis.h"
#include "engine/ResultSlots.h"
#include "settings/GeneratorCommands.h"
#include "state/DeviceSettings.h"
#include "state/DeviceSettingsWrite.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numeric>
#include <string>
#include <vector>

enum class LevelStand { Demo, Sim };

// Where a stand cannot read a level at its offset, for a reason of its own rather than the output stage's: the
// demo's emulator adds its line noise (some -40 dBm at the generator) under every tone and truncates each step of
// its sequence's echoes to whole codes, and the simulated instrument loops the generator's codes back one to one,
// so that at the page's lowest levels a tone is a code or two high.
enum LevelFloor : unsigned { Clear = 0, DemoFloor = 1, SimFloor = 2, BothFloor = 3 };

struct LevelPoint {
    float level; // dBm0
    unsigned floor = Clear;
};

// A generator of the table: its settings block, its start, the signal kind it is recognised as and the row its
// level is read from, and its levels for the default configuration (connection type 3, the 135 Ohm load the
// program starts with, the references at 0 dB). They cross the thresholds of the lowered output stage (the code
// above the stage's limit: SIN and PRBS above 11.8 dBm0, SIN2 above 8.8, MTTS and NOISE above 1.8) and of the
// raised one (the code small for the signal's amplitude: SIN and PRBS below -21.3, SIN2 below -24.3, MTTS and
// NOISE below -31.3; the NOISE command sets its level 1.27 dB up, the emulator does not), and end at the lowest
// level the page takes.
struct LevelGenerator {
    const char *name;
    GenBlock TDeviceSettings::*block;
    void (*start)();
    int32_t kind;
    ResultSlot slot;
    std::vector<LevelPoint> points;
};

inline const std::vector<LevelGenerator> &LevelGenerators() {
    static const std::vector<LevelGenerator> generators = {
        {"SIN",
         &TDeviceSettings::Sin,
         StartSin,
         1,
         SlotSinLevel,
         {{20}, {13}, {10}, {0}, {-20}, {-24}, {-30}, {-40, DemoFloor}, {-55, BothFloor}, {-70, BothFloor}}},
        {"SIN2",
         &TDeviceSettings::Sin2,
         StartSin2,
         2,
         SlotSin2Level,
         {{12}, {10}, {6}, {0}, {-22}, {-27}, {-32, DemoFloor}, {-40, DemoFloor}}},
        {"MTTS", &TDeviceSettings::Mtts, StartMtts, 3, SlotMttsLevel, {{6}, {3}, {0}, {-30}, {-34}, {-40, DemoFloor}}},
        {"PRBS",
         &TDeviceSettings::Rnd,
         StartRnd,
         4,
         SlotPrbsLevel,
         {{14}, {13}, {8}, {0}, {-20, DemoFloor}, {-24, DemoFloor}, {-40, DemoFloor}}},
        {"NOISE",
         &TDeviceSettings::Noise,
         StartNoise,
         5,
         SlotNoiseLevel,
         {{4}, {2}, {0}, {-2}, {-30}, {-36}, {-50}, {-70, BothFloor}}},
    };
    return generators;
}

// One row as read: the output stage the level's code chose, and the kinds and readings of the blocks that began
// once the level was in force.
struct LevelRow {
    const LevelGenerator *generator = nullptr;
    LevelPoint point;
    int16_t step = 0;
    std::vector<int32_t> kinds;
    std::vector<float> readings;

    double Mean() const {
        return readings.empty() ? NAN : std::accumulate(readings.begin(), readings.end(), 0.0) / readings.size();
    }
};

// Hands over `blocks` blocks that began after the level in force was set, with their kinds and the slot's readings.
using FreshBlocks =
    std::function<void(int blocks, ResultSlot slot, std::vector<int32_t> &kinds, std::vector<float> &readings)>;

// Sets every generator of the table to each of its levels through its start command, as the page's button does.
inline std::vector<LevelRow> ReadLevelTable(const FreshBlocks &fresh, int blocks) {
    std::vector<LevelRow> rows;
    for (const LevelGenerator &g : LevelGenerators()) {
        for (const LevelPoint &point : g.points) {
            (WritableDeviceSettings().*g.block).Level = point.level;
            g.start();
            LevelRow row{&g, point, 0, {}, {}};
            fresh(blocks, g.slot, row.kinds, row.readings);
            row.step = GenRangeStep;
            rows.push_back(std::move(row));
        }
    }
    return rows;
}

// Each generator reads its level at one offset, the one it reads at 0 dBm0: within 0.2 dB (the noise's readings of
// single blocks, 0.3 dB) wherever the stand reads clear, and below a floor of the stand's own never more than a few
// dB above it. With R9_GENERATOR_LEVELS_DUMP naming a file, the rows are added to it for check_generator_levels.py.
inline void CheckLevelTable(const std::vector<LevelRow> &rows, LevelStand stand) {
    const char *name = stand == LevelStand::Demo ? "demo" : "sim";
    const unsigned floorBit = stand == LevelStand::Demo ? DemoFloor : SimFloor;
    QFile dump(qEnvironmentVariable("R9_GENERATOR_LEVELS_DUMP"));
    const bool dumping = !dump.fileName().isEmpty() && dump.open(QIODevice::Append | QIODevice::Text);
    for (const LevelGenerator &g : LevelGenerators()) {
        double offset = NAN;
        for (const LevelRow &row : rows)
            if (row.generator == &g && row.point.level == 0)
                offset = row.Mean();
        ASSERT_TRUE(std::isfinite(offset)) << g.name << " reads nothing at 0 dBm0";
        const double tolerance = g.kind == 5 ? 0.3 : 0.2;
        for (const LevelRow &row : rows) {
            if (row.generator != &g)
                continue;
            const std::string at = std::string(name) + ' ' + g.name + " at " + std::to_string(row.point.level) +
                                   " dBm0, output stage " + std::to_string(row.step);
            const bool floor = row.point.floor & floorBit;
            bool measured = !row.readings.empty();
            for (std::size_t i = 0; i < row.readings.size(); ++i)
                measured = measured && row.kinds[i] == g.kind && row.readings[i] > -1e6;
            if (dumping)
                dump.write(QByteArray(name) + ' ' + g.name + ' ' + QByteArray::number(row.point.level) + ' ' +
                           QByteArray::number(row.step) + ' ' + QByteArray::number(int(floor)) + ' ' +
                           QByteArray::number(measured ? row.Mean() : NAN, 'g', 9) + '\n');
            if (floor) {
                if (measured)
                    EXPECT_LT(row.Mean() - row.point.level - offset, 10) << at;
                continue;
            }
            std::string seen;
            for (std::size_t i = 0; i < row.readings.size(); ++i)
                seen += ' ' + std::to_string(row.kinds[i]) + ':' + std::to_string(row.readings[i]);
            ASSERT_TRUE(measured) << at << ": blocks not recognised as the generator's or without a level:" << seen;
            EXPECT_NEAR(row.Mean() - row.point.level, offset, tolerance) << at;
        }
    }
}
