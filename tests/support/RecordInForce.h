#pragma once

#include "state/DeviceSettingsInForce.h"

// A test's own settings record put in force, and the record it found put back when the test ends (at PutBack, or
// when the holder goes, whatever failed between): a test that left another record, or none, in force would hand
// the cases after it a record that is not the program's, and which of them meets it would depend on their order.
class TRecordInForce {
public:
    TRecordInForce() = default;
    TRecordInForce(const TRecordInForce &) = delete;
    TRecordInForce &operator=(const TRecordInForce &) = delete;
    ~TRecordInForce() { PutBack(); }

    void Put(TDeviceSettings &record) {
        if (!holding_)
            found_ = DeviceSettingsInForce();
        holding_ = true;
        DeviceSettingsInForce() = &record;
    }
    void PutBack() {
        if (holding_)
            DeviceSettingsInForce() = found_;
        holding_ = false;
    }

private:
    TDeviceSettings *found_ = nullptr;
    bool holding_ = false;
};
