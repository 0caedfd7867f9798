/*
 * Builds a flat table that names every field of TDeviceSettings with its byte offset, width and
 * Progress flag, in the order Build adds them. TFieldList gathers the entries, and Add is the only
 * place any entry is stored. Array, Entries, Plan, Generator, Master and Mirvak expand arrays,
 * preset lists and blocks into one entry per element, each offset being the block's offset plus
 * the member's own. DeviceSettingsFields builds the table on its first call and hands out the same
 * cached table on every call after that.
 */
#include "state/DeviceSettingsFields.h"

#include "state/DeviceSettings.h"

#include <vector>

namespace {

// Offset of a top-level member from the record's first byte; every block helper below adds its
// members' offsets to this.
#define AT(field) offsetof(TDeviceSettings, field)

class TFieldList {
public:
    void Add(std::string name, std::size_t offset, std::size_t size, bool progress = false) {
        fields_.push_back({std::move(name), offset, size, progress});
    }
    // Element i is named "name[i]" and lies at offset + i * sizeof(T), and each element gets the
    // same progress flag: SyncDelay as float gives SyncDelay[2] at its offset + 8, 4 bytes wide. A
    // count of zero adds nothing.
    template <typename T> void Array(const std::string &name, std::size_t offset, int count, bool progress = false) {
        for (int i = 0; i < count; ++i)
            Add(name + '[' + std::to_string(i) + ']', offset + std::size_t(i) * sizeof(T), sizeof(T), progress);
    }
    // Each SetEntry row yields two entries, Value then Checked, at the row's start plus the
    // member's offset; row 3 starts at offset + 3 * sizeof(SetEntry). The widths are sizeof(float)
    // and sizeof(uint8_t), not taken from the members themselves.
    void Entries(const std::string &name, std::size_t offset, int count) {
        for (int i = 0; i < count; ++i) {
            const std::string row = name + '[' + std::to_string(i) + ']';
            const std::size_t at = offset + std::size_t(i) * sizeof(SetEntry);
            Add(row + ".Value", at + offsetof(SetEntry, Value), sizeof(float));
            Add(row + ".Checked", at + offsetof(SetEntry, Checked), sizeof(uint8_t));
        }
    }
    // A master's or the selective mode's plan: its preset list with its count, and its range.
    template <typename Block> void Plan(const std::string &name, std::size_t at, int capacity) {
        // The list's rows are added before SetCount and the range fields, so they come first in
        // the table as well.
        Entries(name + ".Set", at + offsetof(Block, Set), capacity);
        Add(name + ".SetCount", at + offsetof(Block, SetCount), 1);
        Add(name + ".RangeStart", at + offsetof(Block, RangeStart), 4);
        Add(name + ".RangeN", at + offsetof(Block, RangeN), 4);
        Add(name + ".RangeStep", at + offsetof(Block, RangeStep), 4);
    }
    // The fields of a block that lies at `at`, each named "<block>.<field>".
    auto FieldsOf(std::string block, std::size_t at) {
        // The lambda captures this, so it adds to this same list; it is used only within the
        // method that makes it.
        return [this, block = std::move(block), at](const char *f, std::size_t offset, std::size_t size,
                                                    bool progress = false) {
            Add(block + '.' + f, at + offset, size, progress);
        };
    }
    // Each of the seven generator fields is entered with a fixed width of 4.
    void Generator(const std::string &name, std::size_t at) {
        const auto field = FieldsOf(name, at);
        field("Level", offsetof(GenBlock, Level), 4);
        field("F1", offsetof(GenBlock, F1), 4);
        field("F2", offsetof(GenBlock, F2), 4);
        field("MinFreq", offsetof(GenBlock, MinFreq), 4);
        field("Step", offsetof(GenBlock, Step), 4);
        field("Count", offsetof(GenBlock, Count), 4);
        field("State", offsetof(GenBlock, State), 4);
    }
    void Master(const std::string &name, std::size_t at) {
        const auto field = FieldsOf(name, at);
        field("Source", offsetof(MasterBlock, Source), 1);
        // Plan sits between Source and SinOn so that the preset list and range keep their place in
        // the table's order.
        Plan<MasterBlock>(name, at, MasterSetCapacity);
        field("SinOn", offsetof(MasterBlock, SinOn), 1);
        field("RemoteSinOn", offsetof(MasterBlock, RemoteSinOn), 1);
        field("SinValue", offsetof(MasterBlock, SinValue), 4);
        field("BandType", offsetof(MasterBlock, BandType), 1);
        field("BandF0", offsetof(MasterBlock, BandF0), 4);
        field("BandF1", offsetof(MasterBlock, BandF1), 4);
        field("AutoByTime", offsetof(MasterBlock, AutoByTime), 1);
        field("Interval", offsetof(MasterBlock, Interval), 4);
        // Only State is marked as progress in a master block; the rest belong to the user's
        // settings.
        field("State", offsetof(MasterBlock, State), 4, true);
    }
    void Mirvak(std::size_t at) {
        const auto field = FieldsOf("Mirvak", at);
        field("Flags", offsetof(MirvakBlock, Flags), 1);
        Plan<MirvakBlock>("Mirvak", at, MirvakSetCapacity);
        field("SinOn", offsetof(MirvakBlock, SinOn), 1);
        field("SinLevel", offsetof(MirvakBlock, SinLevel), 4);
        field("FirstFreq", offsetof(MirvakBlock, FirstFreq), 4);
        field("SubMode", offsetof(MirvakBlock, SubMode), 1);
        field("Reserved1724", offsetof(MirvakBlock, Reserved1724), 4);
        field("B", offsetof(MirvakBlock, B), 4);
        field("FcM", offsetof(MirvakBlock, FcM), 4);
        field("Fc1", offsetof(MirvakBlock, Fc1), 4);
        field("FcN", offsetof(MirvakBlock, FcN), 4);
        field("Options", offsetof(MirvakBlock, Options), 4);
        // RunState and RunActive are the only progress fields of this block.
        field("RunState", offsetof(MirvakBlock, RunState), 4, true);
        field("RunActive", offsetof(MirvakBlock, RunActive), 1, true);
        field("DeviceSubMode", offsetof(MirvakBlock, DeviceSubMode), 1);
        field("AfcCalDb", offsetof(MirvakBlock, AfcCalDb), 4);
        field("LoadOhm", offsetof(MirvakBlock, LoadOhm), 4);
        field("FcG", offsetof(MirvakBlock, FcG), 4);
        field("CableLength", offsetof(MirvakBlock, CableLength), 4);
    }
    // Callable only on an rvalue (std::move(l)), so the vector is moved out rather than copied.
    std::vector<TSettingsField> Fields() && { return std::move(fields_); }

private:
    std::vector<TSettingsField> fields_;
};

// The order of the calls below sets the order of the table.
std::vector<TSettingsField> Build() {
    TFieldList l;
    l.Add("SampleRate", AT(SampleRate), 4);
    l.Add("MaxFrequency", AT(MaxFrequency), 4);
    l.Add("Mode", AT(Mode), 4, true);
    l.Add("ConnectionType", AT(ConnectionType), 2);
    l.Add("RefPresets", AT(RefPresets), 2);
    l.Add("Reserved16", AT(Reserved16), 4);
    l.Add("GenRef", AT(GenRef), 4);
    l.Add("GenImpedance", AT(GenImpedance), 4);
    l.Add("GenLowImpedance", AT(GenLowImpedance), 1);
    l.Generator("Sin", AT(Sin));
    l.Generator("Sin2", AT(Sin2));
    l.Generator("Mtts", AT(Mtts));
    l.Generator("Rnd", AT(Rnd));
    l.Generator("Block", AT(Block));
    // Five int32 entries, all marked progress, unlike the generator blocks' own State fields,
    // which are not.
    l.Array<int32_t>("RemoteGenState", AT(RemoteGenState), 5, true);
    l.Generator("Noise", AT(Noise));
    l.Add("RemoteNoiseState", AT(RemoteNoiseState), 4, true);
    l.Add("AdcSize", AT(AdcSize), 4);
    l.Add("AdcSizeIndex", AT(AdcSizeIndex), 4);
    l.Add("SpectrumStep", AT(SpectrumStep), 4);
    l.Add("SpectrumStepIndex", AT(SpectrumStepIndex), 4);
    l.Add("PresentationStep", AT(PresentationStep), 4);
    l.Add("BandF0", AT(BandF0), 4);
    l.Add("BandF1", AT(BandF1), 4);
    l.Add("MeterRef", AT(MeterRef), 4);
    l.Add("MaxLevelIndex", AT(MaxLevelIndex), 1);
    l.Add("Lmin", AT(Lmin), 4);
    l.Add("MinSnr", AT(MinSnr), 4);
    l.Add("WeightingIndex", AT(WeightingIndex), 2);
    l.Add("AfcRef", AT(AfcRef), 4);
    l.Add("GvpRef", AT(GvpRef), 4);
    l.Add("MeterImpedance", AT(MeterImpedance), 4);
    l.Add("MeterHighImpedance", AT(MeterHighImpedance), 1);
    l.Add("CableVelocity", AT(CableVelocity), 4);
    l.Add("AveragingInterval", AT(AveragingInterval), 4);
    l.Add("EventMergeInterval", AT(EventMergeInterval), 4);
    l.Add("EventCounting", AT(EventCounting), 1);
    l.Add("Phasogram", AT(Phasogram), 1);
    l.Add("PhasogramRef", AT(PhasogramRef), 4);
    l.Add("AutoMaxLevel", AT(AutoMaxLevel), 1);
    l.Add("ControlLevel", AT(ControlLevel), 4);
    l.Add("ControlF1", AT(ControlF1), 4);
    l.Add("ControlFN", AT(ControlFN), 4);
    l.Add("ControlStep", AT(ControlStep), 4);
    l.Add("ExchangeMode", AT(ExchangeMode), 2);
    l.Add("ConnectState", AT(ConnectState), 4, true);
    l.Add("PeerConnectState", AT(PeerConnectState), 4, true);
    l.Add("ControlMinSpan", AT(ControlMinSpan), 4);
    // Entered as a single 20-byte field, so it is compared and put back as one unit.
    l.Add("Reserved326", AT(Reserved326), 20);
    l.Master("MasterF", AT(MasterF));
    l.Master("MasterL", AT(MasterL));
    l.Mirvak(AT(Mirvak));
    l.Add("SyncEdgeMode", AT(SyncEdgeMode), 1);
    l.Array<float>("SyncDelay", AT(SyncDelay), 4);
    l.Add("SyncMinInterval", AT(SyncMinInterval), 4);
    l.Add("SyncGenState", AT(SyncGenState), 4, true);
    l.Add("SyncMonitoring", AT(SyncMonitoring), 1);
    l.Add("SyncCountPulse", AT(SyncCountPulse), 4);
    l.Add("SyncPulseCount", AT(SyncPulseCount), 4, true);
    return std::move(l).Fields();
}

} // namespace

std::span<const TSettingsField> DeviceSettingsFields() {
    // The static is initialized once, on the first call, with thread-safe initialization; the
    // returned span views this vector, which lives until the program ends.
    static const std::vector<TSettingsField> fields = Build();
    return fields;
}
