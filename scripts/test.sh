#!/usr/bin/env bash
# Sets up what is missing, builds everything (plug-in, tools, tests, benchmarks) and
# runs the whole test suite with ctest.
#   scripts/test.sh [ctest arguments...]      e.g. scripts/test.sh -R State
# Environment: VORNELLE_PRESET picks the CMake preset (release, debug, asan, tsan, dsp);
# CTEST_PARALLEL_LEVEL how many tests run at once (default: one per core).
set -euo pipefail
cd "$(dirname "$0")/.."

preset=${VORNELLE_PRESET:-release}
# The tests are independent of each other and of how busy the machine is.
export CTEST_PARALLEL_LEVEL=${CTEST_PARALLEL_LEVEL:-$(nproc)}

scripts/bootstrap.sh --for-tests >/dev/null
cmake --preset "$preset"
cmake --build --preset "$preset"
ctest --preset "$preset" "$@"
