#!/usr/bin/env bash
# Audio files whose headers claim far more than they hold, rendered as in a container
# whose address space is limited: a reader that sized a buffer from such a claim would
# fail that allocation there and take the tool down. Each must be refused in one line
# that names the file, with no output written.
# Usage: address_limit_test.sh VORNELLE_HOST FILE...
# Exit status 77 (ctest: skipped) in a sanitized build: its shadow memory alone is more
# than the limit.
set -uo pipefail
host=$1
shift
[ "${VORNELLE_SANITIZED:-0}" = 1 ] && { echo "skipped: a sanitized build cannot run under an address-space limit"; exit 77; }

[ $# -ge 1 ] || { echo "FAIL: no files given" >&2; exit 1; }
limit_kib=2000000
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failed=0
fail() { echo "FAIL: $*" >&2; failed=1; }

for file in "$@"; do
    name=$(basename "$file")
    # The tool reads the file by its extension: give each a name it will try.
    case "$name" in *aiff*) input="$scratch/$name.aiff" ;; *) input="$scratch/$name.wav" ;; esac
    cp "$file" "$input" || { fail "cannot copy $file"; continue; }
    status=0
    (ulimit -v "$limit_kib" && exec "$host" render "$input" "$scratch/out.wav") \
        >"$scratch/stdout" 2>"$scratch/stderr" || status=$?
    if [ "$status" = 0 ]; then
        fail "$name: rendered, not refused"
    elif [ "$status" -ge 128 ]; then
        fail "$name: the tool died (status $status) under a $limit_kib KiB address space"
    fi
    lines=$(wc -l <"$scratch/stderr")
    [ "$lines" = 1 ] || fail "$name: $lines lines on stderr, not one"
    grep -qF "$(basename "$input")" "$scratch/stderr" || fail "$name: the message does not name the file"
    [ -e "$scratch/out.wav" ] && fail "$name: an output file was written"
    echo "$name: status $status: $(head -n 3 "$scratch/stderr")"
    rm -f "$scratch/out.wav"
done
exit $failed
