#pragma once

#include <cstdint>

// The averaging interval the meter page offers: 00:00 to 59:59.
inline constexpr int32_t MaxAveragingSeconds = 3599;

// An interval as it is put into force, from whatever a page, a file or a peer holds: below 0 nothing is
// averaged (0), above 59:59 the longest interval offered.
int32_t BoundedAveragingInterval(int64_t seconds);
