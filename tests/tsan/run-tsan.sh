#!/usr/bin/env bash
# The thread-sanitizer tests, built in a folder of their own and run there:
#   run-tsan.sh build <build folder> [jobs]   configures and builds them
#   run-tsan.sh test <build folder>           runs what was built
# The build is a step of its own (scripts/test, before ctest), the test only runs: a whole build inside a
# test's time limit times out on a busy machine.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../support/side-build.sh"
mode=$1
build=$2
case "$mode" in
build)
    launcher=()
    if command -v ccache >/dev/null; then
        launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
    fi
    cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug "${launcher[@]}" >/dev/null
    exec cmake --build "$build" --parallel "${3:-${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}}"
    ;;
test) ;;
*)
    echo "usage: $0 build <build folder> [jobs] | test <build folder>" >&2
    exit 2
    ;;
esac
require_built "$build"
export QT_QPA_PLATFORM=offscreen
# halt_on_error: a data race fails the run, not just a line in its output. Debian's Qt is not built with
# the thread sanitizer, so races it reports inside Qt's own structures are suppressed (tsan.supp).
export TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 suppressions=$here/tsan.supp"
"$build/r9_tsan_tests"
TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 suppressions=$here/tsan-files.supp" "$build/r9_tsan_journal_tests"
exec "$build/r9_tsan_navigator_tests"
