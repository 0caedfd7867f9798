#pragma once

#include "platform/Cp1251.h"

#include <vector>

class TCustomIniFile;

// The sections of a configuration beyond the instrument and the parameter tables: the recording time
// windows and program options, the time-diagram series and the windows that are open with their stored
// properties. Written after the settings; read after the settings are in force. The writer returns what of the
// windows' R9.ini sections the configuration could not hold and left out.
std::vector<TTextToStore> WriteConfigExtras(TCustomIniFile &ini);
void ReadConfigExtras(TCustomIniFile &ini);
