#pragma once

#include <cstddef>
#include <span>
#include <string>

// Every field of the settings record, each entry of its blocks and preset lists alike, in the record's order: where
// it lies and how wide it is, so that two records can be told apart field by field (a field is put back whole, never
// a byte of it). The fields follow each other without a gap from the record's first byte to its last.
struct TSettingsField {
    std::string Name; // as the code names it: "Sin.F1", "MasterF.Set[3].Value"
    std::size_t Offset;
    std::size_t Size;
    // The state of what runs here, which no run lends and none gives back: the pending commands, the link's
    // states and the peer's generators, and each run's own state and progress (a master's, the selective run's,
    // the SYNC run's with its pulse count). The generators' own states are not among them: which generator plays
    // is the user's choice that a run lays its own over.
    bool Progress;
};

std::span<const TSettingsField> DeviceSettingsFields();
