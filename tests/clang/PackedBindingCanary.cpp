// Binds a reference to a misaligned field of the packed settings record, as std::max over such a field
// does: the undefined-behaviour sanitizer of the test build must stop here (the test r9_packed_binding_canary
// expects its report), or a binding in the suites would go unreported.
#include "state/DeviceSettings.h"

#include <algorithm>
#include <cstdio>
#include <memory>

int main() {
    // Offset 281 of the record: misaligned for an int32 at any 4-aligned start.
    const auto storage = std::make_unique<TDeviceSettings>(DefaultDeviceSettings());
    const int32_t limit = 0;
    const int32_t &bound = std::max(storage->AveragingInterval, limit);
    std::printf("%d\n", int(bound));
    return 0;
}
