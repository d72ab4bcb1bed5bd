#!/usr/bin/env bash
# Sets up what is missing, builds everything (plug-in, tools, tests, benchmarks) and
# runs the whole test suite with ctest.
#   scripts/test.sh [ctest arguments...]      e.g. scripts/test.sh -R State
# Environment: VORNELLE_PRESET picks the CMake preset (release, debug, asan, tsan, dsp).
set -euo pipefail
cd "$(dirname "$0")/.."

preset=${VORNELLE_PRESET:-release}

scripts/bootstrap.sh >/dev/null
cmake --preset "$preset"
cmake --build --preset "$preset"
ctest --preset "$preset" "$@"
