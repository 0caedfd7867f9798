#pragma once

#include "state/FileNameList.h"

// The writing side of the file-name list. The weighting's name in force is one of its entries, which a playback
// with its recording's settings and a peer that holds this analyser lay with the weighting, so it is written
// through the owner (storage/SettingsLayer) or by a unit whose rule the layers check names. The check lists every
// unit that may include this header.
QStringList &WritableFileNameList();
