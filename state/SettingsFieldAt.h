#pragma once

#include "state/DeviceSettings.h"

#include <cstddef>
#include <cstring>

// The settings record is packed: tables that name its fields by offset reach them by copy, never by
// reference.

template <typename T> T FieldAt(const TDeviceSettings &record, std::size_t offset) {
    T value;
    std::memcpy(&value, reinterpret_cast<const char *>(&record) + offset, sizeof value);
    return value;
}

template <typename T> void SetFieldAt(TDeviceSettings &record, std::size_t offset, T value) {
    std::memcpy(reinterpret_cast<char *>(&record) + offset, &value, sizeof value);
}
