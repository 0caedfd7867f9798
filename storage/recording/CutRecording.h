#pragma once

#include <QString>

// A recording cut off by a kill or a power cut never reached its save: its files stay in the Data folder under the
// names the next recording makes afresh. While its files are open the recording is marked as under way, and a start
// (or the next recording, where the start could not) keeps what such a recording left under a name of its own, told,
// so that nothing of the user's measurement goes without a word.

// The mark of this copy's recording under way: Data/R9_WriteData<n>.run.
QString RecordingMarkPath();

// Before the recording's files are made afresh: the mark written and synced. False, told, when it cannot be: the
// recording does not start, as a cut of it would go untold.
bool MarkRecordingUnderWay();

// The recording ended as the measurement did (saved, its save cancelled, or left in the Data folder by batch work):
// the mark goes.
void EndRecordingMark();

// A recording a cut left under way: its files moved to Data/R9_WriteData<n>_<date>_<time> (the time its last file
// was written, a free name), as one set with the mark, which then names them; told with that name, and then the mark
// goes. A keep cut after its set's commit (finished by a start's play-back, or cut before the mark went) is told by
// the next call. True when none is left under way; false, told, when it cannot be kept: its files and the mark then
// stay as they are.
bool KeepCutRecording();
