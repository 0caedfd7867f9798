// How long the network browser takes to fail against servers on the loopback interface, as a multiple of
// its time-out (the counter "of_timeout"): a port where nothing listens fails at once, a server that takes
// the connection and never answers after about one time-out.
#include "navigator/SmbBrowser.h"
#include "tests/support/SmbLoopback.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

namespace {

constexpr int TimeoutMs = 700;

void ListFolderFails(benchmark::State &state, bool listening) {
    LoopbackPort server(listening);
    LoopbackClient client(server.Port(), TimeoutMs);
    std::chrono::duration<double, std::milli> spent{};
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        std::vector<NetworkBrowser::Entry> entries;
        const bool listed = client.browser->ListFolder("\\\\127.0.0.1\\share", entries);
        spent += std::chrono::steady_clock::now() - start;
        if (listed)
            state.SkipWithError("the folder was listed");
    }
    state.counters["of_timeout"] = spent.count() / TimeoutMs / double(state.iterations());
}

} // namespace

BENCHMARK_CAPTURE(ListFolderFails, NothingListens, false)->Unit(benchmark::kMillisecond)->UseRealTime();
// The listening socket never accepts: a few calls, before its backlog fills.
BENCHMARK_CAPTURE(ListFolderFails, SilentServer, true)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
