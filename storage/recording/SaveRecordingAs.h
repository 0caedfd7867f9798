#pragma once

#include <QString>

#include <array>

// Ends the recording of a measurement: when recording files are open they are closed and a save dialog
// offers to copy the eight files under a name the user chooses (asking before any of the eight targets
// is replaced; the eight are replaced together, or, when one cannot be written, none is). A cancelled
// dialog copies nothing; the recording stays in the Data folder until the next one, and so does a
// recording of batch work, which opens no dialog. Nothing when no recording is open.
void SaveRecordingAs();

// The eight target names of a chosen name: the index as WithOwnExtension names it (the part before the
// name's last '.' with ".idx"), then the same base with each other extension of a recording.
std::array<QString, 8> RecordingTargets(const QString &chosen);
