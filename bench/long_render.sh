#!/usr/bin/env bash
# How much memory and time `vornelle-host render` takes for a long recording: makes an
# hour (or MINUTES) of stereo 24-bit audio at RATE, renders it once alone and once as a
# two-file batch with --jobs 2, and reports each command's peak memory (GNU time's
# maximum resident set size) beside the limit the streaming render is built to stay
# under (64 MB per file in flight). With --compare HOST, the same file is also rendered
# by another build of vornelle-host and the two outputs are compared byte for byte.
#   bench/long_render.sh [--minutes N] [--rate HZ] [--compare OTHER_HOST] [--keep DIR]
# Needs ffmpeg (scripts/bootstrap.sh --for-tests installs it) and about 5 GB of space
# per hour at 96 kHz (input, output, and the second output with --compare).
set -euo pipefail
cd "$(dirname "$0")/.."

minutes=60 rate=96000 compare="" keep=""
while [ $# -gt 0 ]; do
    case "$1" in
        --minutes) minutes=$2; shift 2 ;;
        --rate) rate=$2; shift 2 ;;
        --compare) compare=$2; shift 2 ;;
        --keep) keep=$2; shift 2 ;;
        *) echo "usage: $0 [--minutes N] [--rate HZ] [--compare OTHER_HOST] [--keep DIR]" >&2; exit 2 ;;
    esac
done
limit_kb=$((64 * 1024))
host=$PWD/build/release/tools/host/vornelle-host
[ -x "$host" ] || { echo "build vornelle-host first: cmake --build --preset release --target vornelle-host" >&2; exit 2; }
[ -x /usr/bin/time ] || { echo "needs GNU time (/usr/bin/time)" >&2; exit 2; }

work=${keep:-$(mktemp -d)}
mkdir -p "$work"
[ -n "$keep" ] || trap 'rm -rf "$work"' EXIT
cd "$work"

# The built-in programmes, one after another, looped to the length asked for.
rm -f seed-*.wav
for programme in music noise drums; do
    "$host" render "seed-$programme.wav" --demo "$programme" --rate "$rate" --quiet >/dev/null
done
printf "file '%s'\n" seed-music.wav seed-noise.wav seed-drums.wav >seeds.txt
ffmpeg -loglevel error -y -f concat -safe 0 -stream_loop -1 -i seeds.txt -t $((minutes * 60)) \
    -c:a pcm_s24le -ar "$rate" long.wav
ln -f long.wav long-copy.wav

peak_kb() { sed -n 's/.*Maximum resident set size (kbytes): //p' "$1"; }
elapsed() { sed -n 's/.*Elapsed (wall clock) time (h:mm:ss or m:ss): //p' "$1"; }
verdict() { [ "$1" -lt "$2" ] && echo "under" || echo "OVER"; }

rm -f out.wav
/usr/bin/time -v -o one.time "$host" render long.wav out.wav --preset "Sweeping Band" --quiet >one.txt
one=$(peak_kb one.time)
echo "one file ($minutes min at $rate Hz): peak $((one / 1024)) MB ($(verdict "$one" "$limit_kb") the 64 MB limit), $(elapsed one.time) by GNU time"
grep '^time' one.txt

rm -rf batch
/usr/bin/time -v -o batch.time "$host" render long.wav long-copy.wav --out-dir batch --jobs 2 --preset "Sweeping Band" --quiet >batch.txt
both=$(peak_kb batch.time)
echo "two files, --jobs 2: peak $((both / 1024)) MB ($(verdict "$both" $((2 * limit_kb))) 2 x 64 MB), $(elapsed batch.time) by GNU time"
cmp -s out.wav batch/long.wav && echo "the batch's output equals the single render's" || { echo "the batch's output DIFFERS"; exit 1; }

status=0
[ "$one" -lt "$limit_kb" ] && [ "$both" -lt $((2 * limit_kb)) ] || status=1
if [ -n "$compare" ]; then
    rm -f other.wav
    /usr/bin/time -v -o other.time "$compare" render long.wav other.wav --preset "Sweeping Band" >other.txt
    echo "$compare: peak $(( $(peak_kb other.time) / 1024)) MB, $(elapsed other.time) by GNU time"
    if cmp -s out.wav other.wav; then echo "outputs identical, byte for byte"; else echo "outputs DIFFER"; status=1; fi
fi
exit $status
