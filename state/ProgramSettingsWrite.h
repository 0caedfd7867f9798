#pragma once

#include "state/ProgramSettings.h"

// The writing side of the program's options. A pairing lays its automatic options over the user's, so a
// write goes through their owner (storage/SettingsLayer), which decides by its rule whose it is; the layers
// check lists the few units that may include this header.

// The options in force, to write.
TProgramSettings &WritableProgramSettings();

// Puts the start-up defaults into force. The caller rebuilds the precision text (the catalogue builder does).
void InitProgramSettings();
