#pragma once

#include "sim/SimInstrument.h"

#include <functional>
#include <string>
#include <vector>

// The settings a program run on the simulated instrument (R9_USB_BACKEND=sim) takes from its environment,
// so that a user meets what a test gives the instrument:
//   R9_SIM_SST_LOST, R9_SIM_SST_CUT, R9_SIM_SST_CLIPPED  the selective items of a place of the plan (a
//       scan's band), `all` places, lost with the link's mark, cut short after their first item, or
//       clipped: "<place from 1>" or "all", then "/<n>" for every n-th pass from the first only;
//   R9_SIM_SST_END_LOST  the end item of every pass (a scan's sweep) lost with the link's mark: "all", then
//       "/<n>" for every n-th pass from the first only;
//   R9_SIM_SST_LINE  what the lead ends are connected to for the impedance measurements: "open", "short",
//       "<ohms>", "<ohms>,<farads>" (a capacitance across the resistance) or "<ohms>,<farads>,series";
//   R9_SIM_SST_BLOCKS  "none": while a selective run measures, its items take the link whole and no signal
//       block goes beside them; "room": blocks go as the link has room (the default).
// Numbers are read as C reads them (a point before the fraction), whatever the locale.
inline constexpr const char *SimSstLostVariable = "R9_SIM_SST_LOST";
inline constexpr const char *SimSstCutVariable = "R9_SIM_SST_CUT";
inline constexpr const char *SimSstClippedVariable = "R9_SIM_SST_CLIPPED";
inline constexpr const char *SimSstEndLostVariable = "R9_SIM_SST_END_LOST";
inline constexpr const char *SimSstLineVariable = "R9_SIM_SST_LINE";
inline constexpr const char *SimSstBlocksVariable = "R9_SIM_SST_BLOCKS";

// The instrument's configuration with the settings `lookUp` gives (nullptr where unset). A setting that does
// not read is left out, and `complaints` says so, one line each, naming it and what it takes.
SimConfig SimConfigFromEnvironment(const std::function<const char *(const char *)> &lookUp,
                                   std::vector<std::string> &complaints);
