/*
 * Clamps a requested averaging interval into 0 to MaxAveragingSeconds, so that 4000 becomes 3599.
 */
#include "state/AveragingInterval.h"

#include <algorithm>

int32_t BoundedAveragingInterval(int64_t seconds) {
    return int32_t(std::clamp<int64_t>(seconds, 0, MaxAveragingSeconds));
}
