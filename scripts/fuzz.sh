#!/usr/bin/env bash
# Fuzzes what comes from outside for a bounded number of inputs each, from the seed
# corpora, on the asan build: the saved-state paths (the processor's setStateInformation
# and the module's setState stream; fuzz/corpus/state), the .vstpreset reader
# (fuzz/corpus/preset) and the audio files render reads (fuzz/corpus/audio). Any crash,
# hang or sanitizer report fails. New findings are written to build/asan/fuzz-findings/
# and belong in the target's corpus folder as regression seeds.
#   scripts/fuzz.sh [RUNS_PER_TARGET]     (default 20000; run `VORNELLE_PRESET=asan scripts/test.sh` first)
# VORNELLE_FUZZ_SEED fixes libFuzzer's seed. With a count of runs rather than a time, a
# fixed seed walks the same inputs on a fast machine and a slow one, so that CI fails on
# a change, not on luck; left unset, every run explores afresh.
set -euo pipefail
cd "$(dirname "$0")/.."

runs=${1:-20000}
seed_option=()
[ -z "${VORNELLE_FUZZ_SEED:-}" ] || seed_option=(-seed="$VORNELLE_FUZZ_SEED")
build=build/asan
findings="$build/fuzz-findings"
mkdir -p "$findings"

# target:seed folder
targets=(vornelle-fuzz-state:state vornelle-fuzz-module-state:state vornelle-fuzz-preset-file:preset
         vornelle-fuzz-audio-file:audio)
cmake --build --preset asan --target "${targets[@]%%:*}"

for entry in "${targets[@]}"; do
    target=${entry%%:*}
    corpus=$(mktemp -d)
    cp fuzz/corpus/"${entry#*:}"/* "$corpus"/
    echo "fuzz: $target for $runs inputs"
    set +e
    "$build/fuzz/$target" "$corpus" "${seed_option[@]}" -runs="$runs" -timeout=10 -rss_limit_mb=4096 \
        -artifact_prefix="$findings/$target-" -print_final_stats=1 > "$findings/$target.log" 2>&1
    status=$?
    set -e
    tail -n 12 "$findings/$target.log"
    rm -rf "$corpus"
    [ "$status" -eq 0 ] || { echo "fuzz: $target failed (status $status); see $findings"; exit 1; }
done
echo "fuzz: no findings"
