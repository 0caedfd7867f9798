#pragma once

#include "engine/catalogue/ValueQuantizer.h"
#include "state/DeviceSettings.h"
#include "state/DeviceSettingsInForce.h"
#include "storage/RunLoan.h"
#include "support/QuietSettings.h"

#include <gtest/gtest.h>

// A settings record of its own for every test (1024 kHz, connection type 2), no run's loan left by an earlier
// test, and the quantizers filled as at start.
class SettingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        InitValueQuantizers();
        settings = QuietSettings();
        saved = DeviceSettingsInForce();
        DeviceSettingsInForce() = &settings;
        ForgetRunLoans();
    }
    void TearDown() override { DeviceSettingsInForce() = saved; }

    TDeviceSettings settings{};
    TDeviceSettings *saved = nullptr;
};
