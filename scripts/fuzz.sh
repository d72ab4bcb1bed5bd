#!/usr/bin/env bash
# Fuzzes the saved-state paths (the processor's setStateInformation and the module's
# setState stream) for a bounded time each, from the seed corpus, on the asan build.
# Any crash, hang or sanitizer report fails. New findings are written to
# build/asan/fuzz-findings/ and belong in fuzz/corpus/state as regression seeds.
#   scripts/fuzz.sh [SECONDS_PER_TARGET]     (default 30; run `VORNELLE_PRESET=asan scripts/test.sh` first)
# VORNELLE_FUZZ_SEED fixes libFuzzer's seed, so that CI walks the same inputs each run
# and fails on a change, not on luck; left unset, every run explores afresh.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-30}
seed_option=()
[ -z "${VORNELLE_FUZZ_SEED:-}" ] || seed_option=(-seed="$VORNELLE_FUZZ_SEED")
build=build/asan
findings="$build/fuzz-findings"
mkdir -p "$findings"

cmake --build --preset asan --target vornelle-fuzz-state vornelle-fuzz-module-state

for target in vornelle-fuzz-state vornelle-fuzz-module-state; do
    corpus=$(mktemp -d)
    cp fuzz/corpus/state/* "$corpus"/
    echo "fuzz: $target for ${seconds}s"
    set +e
    "$build/fuzz/$target" "$corpus" "${seed_option[@]}" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=4096 \
        -artifact_prefix="$findings/$target-" -print_final_stats=1 > "$findings/$target.log" 2>&1
    status=$?
    set -e
    tail -n 12 "$findings/$target.log"
    rm -rf "$corpus"
    [ "$status" -eq 0 ] || { echo "fuzz: $target failed (status $status); see $findings"; exit 1; }
done
echo "fuzz: no findings"
