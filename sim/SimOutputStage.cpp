/*
 * Works out the generator's output-stage gain from the range word, connection mode and BC board
 * relays: SimOutputStagesFor picks the stages, GainDb adds their decibels and Gain turns that into
 * a voltage factor.
 */
#include "sim/SimOutputStage.h"

#include <cmath>

namespace {

constexpr double StageDownDb = -30;
constexpr double StageUpDb = 14;
constexpr double BcAttenuatorDb = -20;
constexpr int BcAttenuatorOffBit = 0x02;
constexpr int BalancedGeneratorRelayWord = 10;

} // namespace

double SimOutputStages::GainDb() const {
    return (down ? StageDownDb : 0) + (up ? StageUpDb : 0) + (bcAttenuator ? BcAttenuatorDb : 0);
}

double SimOutputStages::Gain() const {
    return std::pow(10.0, GainDb() / 20);
}

bool SimBcGenerator(int connectionMode, int relayWord) {
    return connectionMode == 6 || connectionMode == 8 ||
           (connectionMode == 9 && relayWord != BalancedGeneratorRelayWord);
}

SimOutputStages SimOutputStagesFor(int rangeWord, int connectionMode, SimBoardRelays relays) {
    SimOutputStages stages;
    stages.down = rangeWord == 1;
    stages.up = rangeWord == -1;
    // An unwritten register (-1) leaves the attenuator in for a BC generator; only a written value
    // with bit 0x02 set takes it out.
    stages.bcAttenuator = SimBcGenerator(connectionMode, relays.relayWord) &&
                          !(relays.registerValue >= 0 && (relays.registerValue & BcAttenuatorOffBit));
    return stages;
}
