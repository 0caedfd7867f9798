#include "storage/RunLoan.h"

#include "SnapshotTestState.h"
#include "state/DeviceSettingsFields.h"
#include "state/DeviceSettingsWrite.h"
#include "storage/SettingsLayer.h"
#include "support/PackedValue.h"

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

using RunLoan = SnapshotTestState;

// The fields in which two records differ, by name, but the pending commands and the link's and runs' own state.
std::vector<std::string> Differing(const TDeviceSettings &a, const TDeviceSettings &b) {
    std::vector<std::string> names;
    for (const TSettingsField &f : DeviceSettingsFields())
        if (!f.Progress && std::memcmp(reinterpret_cast<const char *>(&a) + f.Offset,
                                       reinterpret_cast<const char *>(&b) + f.Offset, f.Size) != 0)
            names.push_back(f.Name);
    return names;
}

// A run lays its band and its averaging interval and starts the SIN generator over the user's block; what happens
// before its end; the record in force and the user's as the end must leave them, from the user's record before.
struct LoanCase {
    const char *name;
    LoanRun run;
    std::function<void()> meanwhile;
    std::function<void(TDeviceSettings &inForce, TDeviceSettings &users)> expected;
};

void Lay(LoanRun run) {
    LayForRun(run, [](TDeviceSettings &laid) {
        laid.BandF0 = 11.84f;
        laid.BandF1 = 12.16f;
        laid.AveragingInterval = 0;
        laid.Sin.F1 = 12;
        laid.Sin.State = 1;
        laid.Block.State = 0;
    });
}

const LoanCase Cases[] = {
    {"every field back", LoanRun::Sync, [] {}, [](TDeviceSettings &, TDeviceSettings &) {}},
    // The instrument confirmed the generator the run started: it is still the run's.
    {"a started generator confirmed since", LoanRun::Sync, [] { WritableDeviceSettings().Sin.State = 2; },
     [](TDeviceSettings &, TDeviceSettings &) {}},
    {"a field set since is the user's", LoanRun::Sync, [] { WritableDeviceSettings().BandF1 = 20; },
     [](TDeviceSettings &inForce, TDeviceSettings &users) { inForce.BandF1 = users.BandF1 = 20; }},
    // The user types the run's own value: the edit says so, and the run's end leaves it.
    {"a field the user edited to the run's value", LoanRun::Sync,
     [] {
         const TDeviceSettings before = *DeviceSettings;
         WritableDeviceSettings().AveragingInterval = 5;
         UserEditedSettings(before);
         const TDeviceSettings again = *DeviceSettings;
         WritableDeviceSettings().AveragingInterval = 0;
         UserEditedSettings(again);
     },
     [](TDeviceSettings &inForce, TDeviceSettings &users) { inForce.AveragingInterval = users.AveragingInterval = 0; }},
    {"the run laying again keeps the user's first value", LoanRun::Sync, [] { Lay(LoanRun::Sync); },
     [](TDeviceSettings &, TDeviceSettings &) {}},
    // A playback came with its own record: the give-back goes into the user's, which its end puts in force; the
    // meter's view, which it left the user's in force, comes back there at once.
    {"a layer that came meanwhile", LoanRun::Sync,
     [] {
         BeginSettingsLayer(SettingsLayerKind::Recording);
         LayOver(LaysRecord);
         WritableDeviceSettings().BandF0 = 40;
     },
     [](TDeviceSettings &inForce, TDeviceSettings &) {
         inForce.BandF0 = 40;
         inForce.BandF1 = 12.16f;
         inForce.Sin.F1 = 12;
         inForce.Sin.State = 1;
         inForce.Block.State = 0;
     }},
    // A master's generator keeps its last frequency: the SIN on at the run's value.
    {"what a master leaves", LoanRun::FrequencyMaster, [] {},
     [](TDeviceSettings &inForce, TDeviceSettings &users) {
         for (TDeviceSettings *s : {&inForce, &users}) {
             s->Sin.F1 = 12;
             s->Sin.State = 1;
             s->Block.State = 0;
         }
     }},
    // A configuration read over the user's settings is the user's: nothing goes back over it.
    {"a configuration loaded", LoanRun::Sync, ForgetRunLoans,
     [](TDeviceSettings &inForce, TDeviceSettings &users) {
         for (TDeviceSettings *s : {&inForce, &users}) {
             s->BandF0 = 11.84f;
             s->BandF1 = 12.16f;
             s->AveragingInterval = 0;
             s->Sin.F1 = 12;
             s->Sin.State = 1;
             s->Block.State = 0;
         }
     }},
};

TEST_F(RunLoan, ARunsEndGivesBackWhatItLaidAndTheUserDidNotSet) {
    for (const LoanCase &c : Cases) {
        SCOPED_TRACE(c.name);
        record_ = DefaultDeviceSettings();
        ForgetRunLoans();
        TDeviceSettings &s = WritableDeviceSettings();
        s.BandF0 = 0.625f;
        s.BandF1 = 256;
        s.AveragingInterval = 30;
        s.Sin.F1 = 12.5f;
        s.Sin.State = 0;
        s.Block.State = 2;
        const TDeviceSettings users = s;
        Lay(c.run);
        ASSERT_EQ(ValueOf(DeviceSettings->BandF0), 11.84f);
        // A save while the run runs writes the user's record.
        TDeviceSettings saved = *DeviceSettings;
        PutUsersBackUnderRuns(saved);
        TDeviceSettings expectedSaved = users;
        if (c.run == LoanRun::FrequencyMaster) {
            expectedSaved.Sin.F1 = 12;
            expectedSaved.Sin.State = 1;
            expectedSaved.Block.State = 0;
        }
        EXPECT_EQ(Differing(saved, expectedSaved), std::vector<std::string>()) << "a save during the run";
        c.meanwhile();
        GiveBackRunLoan(c.run);
        EXPECT_FALSE(RunLoanOpen(c.run));
        TDeviceSettings inForce = users, usersAfter = users;
        c.expected(inForce, usersAfter);
        EXPECT_EQ(Differing(*DeviceSettings, inForce), std::vector<std::string>()) << "in force";
        EXPECT_EQ(Differing(UsersDeviceSettings(), usersAfter), std::vector<std::string>()) << "the user's";
        EndSettingsLayer(SettingsLayerKind::Recording);
        EXPECT_EQ(Differing(*DeviceSettings, usersAfter), std::vector<std::string>()) << "in force at the end";
    }
}

} // namespace
