#pragma once

#include "support/WaitUntil.h"

#include "platform/usb/UsbPort.h"
#include "sim/UsbPortSim.h"

#include <cstdlib>

// The program's process port is the simulated instrument (the sim test programs link the simulator whole).
inline SimInstrument &Instrument() {
    setenv("R9_USB_BACKEND", "sim", 1);
    return dynamic_cast<UsbPortSim &>(ProcessUsbPort()).Instrument();
}
