// How long the network browser takes to fail against servers on the loopback interface, as a multiple of
// its time-out: a port where nothing listens fails at once, a server that takes the connection and never
// answers after about one time-out.
#include "navigator/SmbBrowser.h"
#include "tests/support/SmbLoopback.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

constexpr int TimeoutMs = 700;

void ListFolderFails(benchmark::State &state, bool listening) {
    LoopbackPort server(listening);
    LoopbackClient client(server.Port(), TimeoutMs);
    for (auto _ : state) {
        std::vector<NetworkBrowser::Entry> entries;
        if (client.browser->ListFolder("\\\\127.0.0.1\\share", entries))
            state.SkipWithError("the folder was listed");
    }
}

class TRatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run> &runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run &r : runs)
            if (!r.error_occurred && r.run_type == Run::RT_Iteration)
                Times[r.run_name.str()] = r.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(r.time_unit);
    }
    void PrintRatios() const {
        for (const auto &[name, seconds] : Times)
            std::printf("%s: %.3f of the %d ms time-out\n", name.c_str(), seconds * 1e3 / TimeoutMs, TimeoutMs);
    }
    std::map<std::string, double> Times; // real seconds per call
};

} // namespace

int main(int argc, char **argv) {
    benchmark::RegisterBenchmark("SmbFailure/NothingListens", ListFolderFails, false)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    // The listening socket never accepts: a few calls, before its backlog fills.
    benchmark::RegisterBenchmark("SmbFailure/SilentServer", ListFolderFails, true)
        ->Iterations(3)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    TRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatios();
    benchmark::Shutdown();
    return 0;
}
