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
# a change, not on luck; left unset, every run explores afresh. The targets run side by
# side, one per core (VORNELLE_FUZZ_JOBS changes that).
set -euo pipefail
cd "$(dirname "$0")/.."

runs=${1:-20000}
seed_option=()
[ -z "${VORNELLE_FUZZ_SEED:-}" ] || seed_option=(-seed="$VORNELLE_FUZZ_SEED")
build=build/asan
findings="$build/fuzz-findings"
mkdir -p "$findings"
rm -f "$findings"/*.status

# target:seed folder
targets=(vornelle-fuzz-state:state vornelle-fuzz-module-state:state vornelle-fuzz-preset-file:preset
         vornelle-fuzz-audio-file:audio)
# A reader that sizes a buffer from a length its header claims passes unseen on a machine
# with memory to spare (the allocation is never touched), and crashes a user's tool under
# an address-space limit: the audio target may allocate far less than the machine has,
# and far more than any file of a fuzzed size needs.
declare -A extra_options=([vornelle-fuzz-audio-file]=-malloc_limit_mb=512)
cmake --build --preset asan --target "${targets[@]%%:*}"

# One target: its own copy of the seeds, its log and its exit status in $findings.
fuzz_target() {
    local target=${1%%:*} corpus status=0
    corpus=$(mktemp -d)
    cp fuzz/corpus/"${1#*:}"/* "$corpus"/
    "$build/fuzz/$target" "$corpus" "${seed_option[@]}" -runs="$runs" -timeout=10 -rss_limit_mb=4096 \
        ${extra_options[$target]:-} \
        -artifact_prefix="$findings/$target-" -print_final_stats=1 > "$findings/$target.log" 2>&1 || status=$?
    rm -rf "$corpus"
    echo "$status" > "$findings/$target.status"
}

# As many targets at a time as there are cores; each is one process with its own seed,
# so the inputs it walks do not depend on what runs beside it.
jobs=${VORNELLE_FUZZ_JOBS:-$(nproc)}
for entry in "${targets[@]}"; do
    while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do wait -n || true; done
    echo "fuzz: ${entry%%:*} for $runs inputs"
    fuzz_target "$entry" &
done
wait

failed=0
for entry in "${targets[@]}"; do
    target=${entry%%:*}
    echo "== $target"
    tail -n 12 "$findings/$target.log"
    status=$(cat "$findings/$target.status" 2>/dev/null || echo missing)
    [ "$status" = 0 ] || { echo "fuzz: $target failed (status $status); see $findings"; failed=1; }
done
[ $failed = 0 ] || exit 1
echo "fuzz: no findings"
