#!/usr/bin/env bash
# The fuzz targets and the suites that touch the packed records, built with clang under its address and
# undefined-behaviour sanitizers in a folder of their own, and run there. Clang's sanitizer reports a
# reference bound to a misaligned field of a packed record, which g++'s lets pass (g++ binds such a
# reference to a copy).
#   run-clang-sanitizers.sh build <source folder> <build folder> [jobs]   configures and builds the tree
#   run-clang-sanitizers.sh test <build folder> <suites, separated by "|">  runs what was built
# The build is a step of its own (scripts/test, before ctest), the test only runs: a whole build inside a
# test's time limit times out on a busy machine.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../support/side-build.sh"
targets=(r9_fuzz_windowless_targets r9_packed_record_suites r9_packed_binding_canary)
mode=$1
case "$mode" in
build)
    source=$2
    build=$3
    jobs=${4:-${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}}
    cmake -S "$source" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_COMPILER=clang++ -DR9_SANITIZE=ON \
        -DR9_BUILD_TESTS=ON -DR9_BUILD_BENCH=OFF -DCMAKE_DISABLE_PRECOMPILE_HEADERS=ON >/dev/null
    exec cmake --build "$build" --parallel "$jobs" --target "${targets[@]}"
    ;;
test)
    build=$2
    suites=$3
    ;;
*)
    echo "usage: $0 build <source folder> <build folder> [jobs] | test <build folder> <suites>" >&2
    exit 2
    ;;
esac
require_built "$build" "${targets[@]}"
# The guard itself: a reference bound to a misaligned field must stop the program, or a binding in the
# suites would pass unseen.
if canary=$("$build/tests/clang/r9_packed_binding_canary" 2>&1); then
    echo "a reference bound to a misaligned packed field went unreported: the sanitizer does not guard" >&2
    exit 1
fi
if ! grep -q "misaligned address" <<<"$canary"; then
    echo "the binding canary failed for another reason:" >&2
    echo "$canary" >&2
    exit 1
fi
# Each suite runs whole in one process (its Russian-locale run), the corpora file by file, but those of the
# targets that make windows, which this build leaves out.
exec ctest --test-dir "$build" --output-on-failure --parallel 2 -R "^r9_fuzz_.*_corpus\$|^(${suites})_ru_RU\$" -LE fuzz_window
