#!/usr/bin/env bash
# Builds the fuzz targets and the suites that touch the packed records with clang under its address and
# undefined-behaviour sanitizers, in a folder of their own, and runs them: run-clang-sanitizers.sh <source
# folder> <build folder> <suites, separated by "|">. Clang's sanitizer reports a reference bound to a
# misaligned field of a packed record, which g++'s lets pass (g++ binds such a reference to a copy).
set -euo pipefail
source=$1
build=$2
suites=$3
cmake -S "$source" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_COMPILER=clang++ -DR9_SANITIZE=ON \
    -DR9_BUILD_TESTS=ON -DR9_BUILD_BENCH=OFF -DCMAKE_DISABLE_PRECOMPILE_HEADERS=ON >/dev/null
cmake --build "$build" --parallel 3 --target r9_fuzz_windowless_targets r9_packed_record_suites r9_packed_binding_canary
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
