/*
 * Defines the program-wide values with their start values, the nesting counter behind Stopping,
 * the config and report folder names, and the step-time table together with its refill.
 */
#include "state/MainGlobals.h"

#include "platform/ProgramDir.h"

#include <algorithm>

int32_t InstanceNumber = 1;
QString ProgramName = QString::fromUtf8(DefaultProgramName);
int16_t ConnectionKind = 1;
bool TechnologyMode = false;
int32_t SpectrumTableMinStep = 8;
QString ProgramVersionText;

bool MeasurementRunning = false;
double RunStart = 0;
double LastDataTime = 0;
bool RecordingOn = false;
bool PlaybackOn = false;
uint8_t ScenarioRunning = 0;

namespace {
int StopDepth = 0;
bool StoppingNow = false;
} // namespace
// A const reference to StoppingNow, so readers see its changes but only TStoppingScope can set it.
const bool &Stopping = StoppingNow;

TStoppingScope::TStoppingScope() {
    ++StopDepth;
    StoppingNow = true;
}

TStoppingScope::~TStoppingScope() {
    // Stays true until the depth is back to zero: with two nested scopes, the first to end leaves
    // depth 1 and true, and the last leaves 0 and false.
    StoppingNow = --StopDepth > 0;
}

QString DefaultConfigName(int instance) {
    // Instance 2 gives "default2.cfg".
    return QStringLiteral("default") + QString::number(instance) + QStringLiteral(".cfg");
}

QString ReportTempFolder() {
    return ProgramDir() + QStringLiteral("Report/Temp") + QString::number(InstanceNumber) + '/';
}

float StepTimeTable[5] = {0.4f, 0.8f, 1.6f, 3.0f, 6.0f};

void FillStepTimeTable(float maxFrequency) {
    static constexpr float Slow[5] = {0.6f, 1.2f, 2.4f, 4.5f, 9.0f};
    static constexpr float Fast[5] = {0.4f, 0.8f, 1.6f, 3.0f, 6.0f};
    // A maximum frequency below 5 selects the Slow row, for example 4 gives 0.6 s at index 0; 5 or
    // more selects Fast.
    const float *source = maxFrequency < 5 ? Slow : Fast;
    std::copy(source, source + 5, StepTimeTable);
}
