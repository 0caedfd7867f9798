// The planted bindings that check-packed-bindings.py must report, and nothing else: every line marked
// "binds" binds a reference to a field of a packed record in one of the forms that the matchers of
// packed-bindings.query look for; the other lines read such fields by value and must pass. The check
// fails unless exactly the marked lines are reported, so a matcher that stops matching (a new clang, an
// edited query) turns it red. Only clang-query reads this file; it is never compiled into a program.
#include "state/DeviceSettings.h"

#include <algorithm>
#include <tuple>
#include <vector>

// A record packed by pragma rather than by attribute.
#pragma pack(push, 1)
struct PragmaPacked {
    uint8_t Tag;
    int32_t Value;
};
#pragma pack(pop)

struct Holder {
    const int32_t &Ref;
};
struct Copy {
    int32_t Value;
};
struct Keeper {
    explicit Keeper(const int32_t &value) : Ref(value) {}
    const int32_t &Ref;
};
struct Member {
    explicit Member(const TDeviceSettings &s) : Ref(s.AveragingInterval) {} // binds
    const int32_t &Ref;
};
struct Chosen {
    Chosen(const TDeviceSettings &s, bool cond) : Ref(cond ? s.AveragingInterval : s.Mode) {} // binds
    const int32_t &Ref;
};
struct Copied {
    explicit Copied(const TDeviceSettings &s) : Value(s.AveragingInterval), Byte(s.EventCounting) {}
    int32_t Value;
    const uint8_t &Byte;
};
struct Defaulted {
    const int32_t &Ref = DeviceSettings->AveragingInterval; // binds
};

template <typename T> void Take(const T &) {}
void TakeValue(int32_t) {}

const int32_t &Returned(const TDeviceSettings &s) {
    return s.AveragingInterval; // binds
}

void Plants(const TDeviceSettings &s, const PragmaPacked &p, bool cond) {
    const int32_t &a = s.AveragingInterval;                           // binds
    auto &&b = s.AveragingInterval;                                   // binds
    const int32_t &c{s.AveragingInterval};                            // binds
    Holder d{s.AveragingInterval};                                    // binds
    Holder e = {s.MasterF.State};                                     // binds
    const int32_t &f = cond ? s.AveragingInterval : s.Mode;           // binds
    Take(cond ? s.AveragingInterval : s.Mode);                        // binds
    Take(cond ? (s.AveragingInterval) : (cond ? s.Mode : s.AdcSize)); // binds
    const int32_t &g = (TakeValue(0), s.AveragingInterval);           // binds
    Take(s.AveragingInterval);                                        // binds
    Take(s.MasterF.State);                                            // binds
    Take(s.SyncDelay[1]);                                             // binds
    Take(s.MasterF.Set[2].Value);                                     // binds
    Take(p.Value);                                                    // binds
    const int32_t &h = std::max(s.AveragingInterval, int32_t{0});     // binds
    Keeper i(s.AveragingInterval);                                    // binds
    std::tuple<const int32_t &> j(s.AveragingInterval);               // binds
    Take(std::make_tuple(s.AveragingInterval));                       // binds
    auto k = [&r = s.AveragingInterval] { return r; };                // binds
    for (const float &delay : s.SyncDelay)                            // binds
        Take(delay);
    Take(*new Holder{s.AveragingInterval}); // binds

    int32_t l = s.AveragingInterval;
    int32_t m{s.AveragingInterval};
    int32_t n[] = {s.AveragingInterval, s.Mode};
    int32_t o = cond ? s.AveragingInterval : s.Mode;
    o = cond ? s.AveragingInterval : s.Mode;
    const int32_t &q = cond ? s.AveragingInterval : 0;
    TakeValue(s.AveragingInterval);
    TakeValue(cond ? s.AveragingInterval : s.Mode);
    Take(int32_t(s.AveragingInterval));
    Take(s.EventCounting);
    Take(s.MasterF);
    const MasterBlock &r = s.MasterF;
    Copy t{s.AveragingInterval};
    std::vector<int32_t> u{s.AveragingInterval, s.Mode};
    const int32_t v = (TakeValue(0), s.AveragingInterval);
    (void)a, (void)b, (void)c, (void)d, (void)e, (void)f, (void)g, (void)h, (void)i, (void)j, (void)k;
    (void)l, (void)m, (void)n, (void)o, (void)q, (void)r, (void)t, (void)u, (void)v;
}
