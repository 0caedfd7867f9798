#pragma once

#include "engine/AnalysisCarry.h"

#include <QByteArray>
#include <QIODevice>

#include <optional>

// The analysis's state at the start of a recording's first block (engine/AnalysisCarry), after the settings
// record of the step at which the recording began or went on after a pause, and where it differs, a second one
// after it: the state in force at that step, after the block. It follows the record's tail, where
// a reader that knows nothing of it never looks (every record is found by its offset): an 8-byte mark whose
// first four bytes, read as the next snapshot's sample rate, are no number; uint32 the length of what follows;
// then the fields in the order of AnalysisCarryRecord.cpp, every array with its int32 length first.
QByteArray EncodeAnalysisCarry(const TAnalysisCarry &carry);

// The state that starts at the file's position, which is then past it; none where the position holds no mark
// (a record of a recording made before its records carried the state, or a step that did not begin one: the file
// stands where it stood) or only a damaged one (`damaged` set).
std::optional<TAnalysisCarry> ReadAnalysisCarry(QIODevice &file, bool &damaged);
