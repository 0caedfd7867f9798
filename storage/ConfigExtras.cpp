/*
 * Writes and reads the extra sections in the same order (options, series, windows); only the
 * window writer's leftovers are returned.
 */
#include "storage/ConfigExtras.h"

#include "storage/ConfigOptions.h"
#include "storage/ConfigWindows.h"

std::vector<TTextToStore> WriteConfigExtras(TCustomIniFile &ini) {
    WriteRecordingOptions(ini);
    WriteTimeSeriesKeys(ini);
    return WriteWindowSections(ini);
}

void ReadConfigExtras(TCustomIniFile &ini) {
    ReadRecordingOptions(ini);
    ReadTimeSeriesKeys(ini);
    RestoreWindowSections(ini);
}
