#pragma once

class TCustomIniFile;

// Tells the keys of a placement file that were read as numbers but are none (TCustomIniFile::UnreadableKeys):
// their windows opened where they would without them and kept their other properties. Each key is told once
// in a run, and every key found while the windows open together (the main window and those it reopens at
// start) in one message, shown once the windows are up: as a warning box, or while batch control runs as
// lines of its log (the run goes on). The window's next save writes the key anew.
void TellUnreadablePlacement(const TCustomIniFile &ini);
