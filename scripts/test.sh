#!/usr/bin/env bash
# Sets up what is missing, builds everything (plug-in, tools, tests, benchmarks) and
# runs the whole test suite with ctest.
#   scripts/test.sh [ctest arguments...]      e.g. scripts/test.sh -R Parameters
# Environment: VORNELLE_BUILD_DIR (default build/release), VORNELLE_BUILD_TYPE (Release).
set -euo pipefail
cd "$(dirname "$0")/.."

build_dir=${VORNELLE_BUILD_DIR:-build/release}
build_type=${VORNELLE_BUILD_TYPE:-Release}

scripts/bootstrap.sh >/dev/null
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE="$build_type" \
      -DVORNELLE_BUILD_TESTS=ON -DVORNELLE_BUILD_BENCHMARKS=ON
cmake --build "$build_dir"
ctest --test-dir "$build_dir" --output-on-failure "$@"
