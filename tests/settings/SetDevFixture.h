/*
 * Gives each window test a device configuration for the 256 kHz range with connection type 3,
 * every generator idle and the block running, installed as the settings in force. Message boxes
 * are caught into a list and answered from a field the tests may change. Setup ends by building
 * the settings window, after all globals are in place. Teardown destroys the window first, then
 * drops queued remote messages, unhooks the handlers, deletes the emulator and restores the saved
 * settings pointer.
 */
#pragma once

#include "settings/window/Form_SetDev.h"

#include "WaitingRemoteCodes.h"
#include "controls/Zeltcspinedit.h"
#include "engine/catalogue/ValueQuantizer.h"
#include "link/Emulator.h"
#include "link/Library.h"
#include "link/connection/Tr9sendgetcommand.h"
#include "platform/Clock.h"
#include "platform/IniFile.h"
#include "platform/MessageService.h"
#include "settings/GeneratorLevelLimits.h"
#include "settings/MasterIntervals.h"
#include "settings/RemoteParamChange.h"
#include "settings/SettingsHost.h"
#include "settings/SettingsWindowView.h"
#include "settings/remote/RemoteExchange.h"
#include "state/DeviceSettings.h"
#include "state/DeviceSettingsInForce.h"
#include "state/MainGlobals.h"
#include "state/SettingsLoadState.h"
#include "support/PausedView.h"
#include "support/Screenshot.h"

#include <QApplication>
#include <QColor>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

// Reads the active button-text colour, where the window shows generator and apply states.
inline QColor TextOf(const QWidget *w) {
    return w->palette().color(QPalette::Active, QPalette::ButtonText);
}

// Compared by exact RGB equality, so these must match the window's colours.
const QColor Yellow(255, 255, 0);
const QColor Lime(50, 205, 50);
const QColor Red(255, 0, 0);

// The window on a 256 kHz range (sample rate 640 kHz: SIN2 grid 2.5 kHz, MTTS grid 1.25 kHz), connection
// type 3, in demonstration mode without a running emulator.
class SetDevWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        InitValueQuantizers();
        settings = DefaultDeviceSettings();
        settings.MaxFrequency = 256;
        // Must follow the MaxFrequency change, or the sample-rate fields stay on the default
        // range.
        RecomputeSampleRateFields(settings);
        settings.ConnectionType = 3;
        settings.Mode = 0;
        for (GenBlock *g : {&settings.Sin, &settings.Sin2, &settings.Mtts, &settings.Rnd, &settings.Noise})
            g->State = 0;
        settings.Block.State = 2;
        settings.ConnectState = 0;
        settings.PeerConnectState = 0;
        // Kept so TearDown can put back whatever settings were in force before the test.
        saved = DeviceSettingsInForce();
        DeviceSettingsInForce() = &settings;
        ConnectionKind = 0;
        SettingsLoadState = 1;
        SetConnectionView(&paused);
        // The answer is read at each call, so a test may switch it between boxes.
        SetMessageBoxHandler([this](const MessageRequest &request) {
            boxes.push_back(request);
            return answer;
        });
        window = std::make_unique<TForm_SetDev>();
    }
    void TearDown() override {
        window.reset();
        DropRemoteMessages();
        SetMessageBoxHandler({});
        SetConnectionView(nullptr);
        delete Emulator;
        Emulator = nullptr;
        DeviceSettingsInForce() = saved;
        PlaybackOn = false;
    }

    TDeviceSettings settings;
    TDeviceSettings *saved = nullptr;
    PausedView paused;
    std::vector<MessageRequest> boxes;
    int answer = IdYes;
    // Drains the queue, so a second call right after returns an empty list.
    static std::vector<uint8_t> SentCodes() { return TakeWaitingRemoteCodes(); }
    VirtualClock clock{1000, 1};
    std::unique_ptr<TForm_SetDev> window;
};
