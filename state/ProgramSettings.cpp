/*
 * Keeps the program options in force in one record, reached through a read-only reference and a
 * writable accessor; InitProgramSettings overwrites that record with the one
 * DefaultProgramSettings builds.
 */
#include "state/ProgramSettingsWrite.h"

#include "platform/DateTime.h"

#include <cstring>

namespace {

TProgramSettings InForce{};

} // namespace

const TProgramSettings &ProgramSettings = InForce;

TProgramSettings &WritableProgramSettings() {
    return InForce;
}

double DefaultRecordingWindowTime() {
    return EncodeDate(2003, 1, 1);
}

TProgramSettings DefaultProgramSettings() {
    TProgramSettings settings;
    // Zeroing the whole record first also clears the padding bytes, so the record's saved image
    // holds no stray bytes.
    std::memset(&settings, 0, sizeof settings);
    const double start = DefaultRecordingWindowTime();
    for (RecordingWindow &window : settings.RecordingWindows) {
        window.Start = start;
        window.End = start;
    }
    settings.Precision = 2;
    settings.UseRecordedSettings = 1;
    return settings;
}

void InitProgramSettings() {
    InForce = DefaultProgramSettings();
}
