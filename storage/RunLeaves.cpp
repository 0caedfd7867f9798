/*
 * Decides whether a run's change to a settings field, given by its byte offset, lasts past the run
 * instead of being a loan. A fixed table lists, for each run, a test on the record, the offsets it
 * keeps, and whether it also keeps the six generator states. RunLeaves scans that table for a
 * match.
 */
#include "storage/RunLeaves.h"

#include <initializer_list>

namespace {

// Fields are named by their byte offset in TDeviceSettings, the same key the caller passes as
// `offset`.
#define AT(field) offsetof(TDeviceSettings, field)

// Which generator plays: the state of each kind, the block's too.
constexpr std::size_t GeneratorStates[] = {AT(Sin.State), AT(Sin2.State),  AT(Mtts.State),
                                           AT(Rnd.State), AT(Block.State), AT(Noise.State)};

bool Always(const TDeviceSettings &) {
    return true;
}

// True only for SubMode 0 or -1; only then does the selective run keep the generators' states.
bool AfcSubMode(const TDeviceSettings &s) {
    return s.Mirvak.SubMode == 0 || s.Mirvak.SubMode == -1;
}

// What a run leaves behind when it ends, each with what it keeps. Every other field a run lays is a loan.
struct TLeft {
    LoanRun Run;
    bool (*When)(const TDeviceSettings &record);
    // May be empty when an entry keeps only the generators' states, as the AFC entry does.
    std::initializer_list<std::size_t> Fields;
    bool Generators; // the generators' states too
    const char *Keeps;
};

const TLeft Left[] = {
    {LoanRun::Selective,
     Always,
     {AT(AutoMaxLevel)},
     false,
     "a selective run switches the automatic choice of the maximum level off, and the selective mode never switches "
     "it back on"},
    {LoanRun::Selective,
     Always,
     {AT(Mirvak.SinOn)},
     false,
     "a scan whose plan has no point to play runs with its generator switched off, and the page keeps it off"},
    {LoanRun::Selective,
     AfcSubMode,
     {},
     true,
     "an AFC run and the AFC calibration block the generator when their pass ends: the generator stays blocked"},
    {LoanRun::FrequencyMaster,
     Always,
     {AT(Sin.F1), AT(Sin.Level)},
     true,
     "the generator keeps its last frequency: the SIN goes on at the last step's frequency and level"},
    {LoanRun::LevelMaster,
     Always,
     {AT(Sin.F1), AT(Sin.Level), AT(MasterL.SinValue)},
     true,
     "the generator keeps its last level, at the SIN frequency fitted at each step, which the master keeps as its own "
     "SIN frequency"},
};

} // namespace

// Several entries may match one run (Selective has three), and the first hit returns true. For
// example, FrequencyMaster with the offset of Sin.State matches through Generators, while Sync has
// no entry and so always gets false.
bool RunLeaves(LoanRun run, const TDeviceSettings &record, std::size_t offset) {
    for (const TLeft &left : Left) {
        if (left.Run != run || !left.When(record))
            continue;
        for (std::size_t field : left.Fields)
            if (field == offset)
                return true;
        if (left.Generators)
            for (std::size_t field : GeneratorStates)
                if (field == offset)
                    return true;
    }
    return false;
}
