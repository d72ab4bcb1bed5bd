#!/usr/bin/env bash
# The standalone app on a display of its own, in one of two sound set-ups:
#   no-device   ALSA knows no device at all: the app must still come up with its window
#               and keep running (or exit cleanly), never die from a signal.
#   alsa-file   an ALSA default device backed by files, input unmuted: the app opens it at
#               start and plays the input through the plug-in to the output. The input is
#               a constant 2.0, which the plug-in never lets through, so output that is
#               non-zero and within -1..1 is the plug-in's.
# Usage: standalone_test.sh no-device|alsa-file APP
set -uo pipefail
. "$(dirname "$0")/test_lib.sh"

mode=$1
app=$2
need_tools Xvfb xwininfo od awk perl
[ -x "$app" ] || die "no standalone app at $app (build the format targets first)"

# -displayfd lets the server pick a free display, so parallel runs never collide.
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$scratch/display" >"$scratch/xvfb.log" 2>&1 &
children+=($!)
for _ in $(seq 100); do
    [ -s "$scratch/display" ] && break
    sleep 0.1
done
[ -s "$scratch/display" ] || die "Xvfb did not start: $(cat "$scratch/xvfb.log")"
DISPLAY=":$(head -n 1 "$scratch/display")"
export DISPLAY

# A home of its own: the app reads and keeps its settings there, ALSA its configuration.
home="$scratch/home"
mkdir -p "$home/.config"
output="$scratch/out.raw"
output_bytes=$((4 * 1024 * 1024))

case "$mode" in
    no-device)
        # ALSA without any configuration has no devices, sound card or not.
        : >"$scratch/alsa.conf"
        export ALSA_CONFIG_PATH="$scratch/alsa.conf"
        ;;
    alsa-file)
        perl -e 'print pack("f<", 2.0) x 2097152' >"$scratch/in.raw"
        # The null device never waits, so the app writes as fast as it can: keep the first
        # megabytes and throw the rest away rather than fill the disk.
        cat >"$home/.asoundrc" <<ALSA
pcm.!default {
    type asym
    playback.pcm {
        type file
        slave.pcm "null"
        file "|{ head -c $output_bytes >'$output'; cat >/dev/null; }"
        format "raw"
    }
    capture.pcm {
        type file
        slave.pcm "null"
        file "/dev/null"
        infile "$scratch/in.raw"
        format "raw"
    }
}
ALSA
        # The app mutes its input until told otherwise.
        cat >"$home/.config/Vornelle Filters.settings" <<'SETTINGS'
<?xml version="1.0" encoding="UTF-8"?>
<PROPERTIES>
  <VALUE name="shouldMuteInput" val="0"/>
</PROPERTIES>
SETTINGS
        ;;
    *) die "mode must be no-device or alsa-file, not $mode" ;;
esac

HOME="$home" XDG_CONFIG_HOME="$home/.config" "$app" >"$scratch/app.out" 2>"$scratch/app.err" &
app_pid=$!
children+=("$app_pid")

alive() { kill -0 "$app_pid" 2>/dev/null; }

if [ "$mode" = alsa-file ]; then
    for _ in $(seq 200); do
        [ "$(stat -c %s "$output" 2>/dev/null || echo 0)" -ge "$output_bytes" ] && break
        alive || break
        sleep 0.1
    done
else
    for _ in $(seq 30); do   # ~3 s
        sleep 0.1
        alive || break
    done
fi

if alive; then
    window=""
    for _ in $(seq 100); do
        window=$(xwininfo -root -tree 2>/dev/null | grep -F '"Vornelle Filters"' || true)
        [ -n "$window" ] && break
        alive || break
        sleep 0.1
    done
    [ -n "$window" ] || fail "no window named \"Vornelle Filters\" on $DISPLAY"
    echo "window: $window"
fi

if alive; then
    kill -TERM "$app_pid"
    wait "$app_pid"
    status=$?
    [ "$status" = 143 ] || fail "the app did not stop on SIGTERM as expected (status $status)"
else
    wait "$app_pid"
    status=$?
    if [ "$status" -gt 128 ]; then
        fail "the app died from signal $((status - 128)) ($(kill -l $((status - 128)) 2>/dev/null))"
    elif [ "$status" != 0 ]; then
        fail "the app exited with status $status"
    fi
    [ "$mode" = no-device ] || fail "the app exited while it had a sound device"
fi
unset 'children[1]'

if [ "$mode" = alsa-file ]; then
    written=$(stat -c %s "$output" 2>/dev/null || echo 0)
    [ "$written" -ge "$output_bytes" ] || fail "the app wrote $written bytes of audio, expected $output_bytes"
    # Read as the 32-bit floats the app negotiates with the null device.
    summary=$(od -A n -t f4 -v "$output" | awk '
        { for (i = 1; i <= NF; i++) {
              n++
              if ($i ~ /[nN][aA][nN]|[iI][nN][fF]/) { bad++; continue }
              v = $i + 0
              if (v != 0) nonzero++
              if (v > 1 || v < -1) bad++
          } }
        END { printf "%d %d %d", n, nonzero, bad }')
    read -r samples nonzero bad <<<"$summary"
    echo "output: $samples samples, $nonzero non-zero, $bad out of range"
    [ "$nonzero" -gt 0 ] || fail "the output is silent: no audio went through"
    [ "$bad" = 0 ] || fail "$bad output samples outside -1..1: the input did not go through the plug-in"
fi

echo "--- app stdout"; cat "$scratch/app.out"
echo "--- app stderr"; cat "$scratch/app.err"

# Without a device the user is told so, in the window and on stderr; with one, not.
if [ "$mode" = no-device ]; then
    grep -q "No audio device could be opened" "$scratch/app.err" || fail "the app did not say that no audio device could be opened"
else
    ! grep -q "No audio device could be opened" "$scratch/app.err" || fail "the app claimed there was no audio device"
fi

finish
