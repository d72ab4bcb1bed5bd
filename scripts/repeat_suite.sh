#!/usr/bin/env bash
# Runs the whole release suite N times in a row on a busy machine, to show that it fails
# only for a reason: a test that fails now and then under load is a fault to find.
#   scripts/repeat_suite.sh [N] [ctest arguments...]     (default N = 10)
# Builds first (scripts/test.sh's setup), then keeps every core busy with a spinning
# process of its own beside ctest's own parallel tests, and stops at the first run that
# fails. Each run's result and time are printed; the logs of a failed run stay in
# build/release/Testing/Temporary/.
set -euo pipefail
cd "$(dirname "$0")/.."

runs=${1:-10}
[ $# -gt 0 ] && shift
case "$runs" in ''|*[!0-9]*) echo "usage: scripts/repeat_suite.sh [N] [ctest arguments...]" >&2; exit 2 ;; esac

scripts/bootstrap.sh --for-tests >/dev/null
cmake --preset release >/dev/null
cmake --build --preset release

# One busy loop per core, at the tests' own priority: the load a user's other work puts
# on the machine, not a nice'd one the scheduler can ignore.
load=()
stop_load() { [ ${#load[@]} -eq 0 ] || kill "${load[@]}" 2>/dev/null; wait 2>/dev/null || true; }
trap stop_load EXIT
for _ in $(seq "$(nproc)"); do
    bash -c 'while :; do :; done' &
    load+=($!)
done

export CTEST_PARALLEL_LEVEL=${CTEST_PARALLEL_LEVEL:-$(nproc)}
for run in $(seq "$runs"); do
    started=$SECONDS
    if ctest --preset release --output-on-failure "$@" >"build/release/repeat-run.log" 2>&1; then
        echo "run $run of $runs: passed in $((SECONDS - started)) s: $(grep -m 1 'tests passed' build/release/repeat-run.log)"
    else
        echo "run $run of $runs: FAILED after $((SECONDS - started)) s"
        grep -E '^\s*[0-9]+ - |tests passed' build/release/repeat-run.log
        echo "the whole log: build/release/repeat-run.log"
        exit 1
    fi
done
echo "all $runs runs passed"
