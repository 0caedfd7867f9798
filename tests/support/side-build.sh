# Sourced by the scripts of the trees that the test build runs but does not build itself (tests/tsan):
# scripts/test builds them before ctest (target r9_side_builds), outside any test's time limit,
# and a test only runs what was built there.

# Fails unless the targets of the build folder are up to date: a test must not time a whole build, nor run
# programs older than the sources.
require_built() {
    local build=$1
    shift
    local plan
    if [ ! -f "$build/build.ninja" ] || ! plan=$(ninja -C "$build" -n "$@" 2>&1) ||
        ! grep -qx "ninja: no work to do." <<<"$plan"; then
        echo "$build is not built or is older than the sources; build it first:" >&2
        echo "    cmake --build <test build folder> --target r9_side_builds   (./scripts/test does)" >&2
        exit 1
    fi
}
