#pragma once

#include <QString>

#include <cstdint>
#include <vector>

// What the user is told of a selective pass at its end, in the status bar while its results stand: the plan
// points it could not measure (a scan's bands), and where an AFC's reference was among them, what the
// curve of that pass is referred to instead. Empty for a pass that measured everything.
QString MirvakPassNote();
// The bins the pass left unmeasured: the plan's points, a scan's bands of its range.
std::vector<int32_t> MirvakPassUnmeasured();

// The AFC's reference a whole pass was referred to is kept from pass to pass (and run to run) by its
// frequency, so that a later pass that lost that point can tell so; forgotten when the measurement stops.
void ForgetMirvakAfcReference();
// The reference kept, NoValue when none, and a reference put back in its place (a playback's end gives back the
// one it found).
float MirvakAfcReference();
void RestoreMirvakAfcReference(float frequency);
