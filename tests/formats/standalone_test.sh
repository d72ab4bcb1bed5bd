#!/usr/bin/env bash
# The standalone app on a display of its own, in one of two sound set-ups:
#   no-device   ALSA knows no device at all: the app must still come up with its window
#               and keep running (or exit cleanly), never die from a signal.
#   alsa-file   an ALSA default device backed by files, input unmuted: the app opens it at
#               start and plays the input through the plug-in to the output. The input is
#               a constant 2.0, which the plug-in never lets through, so output that is
#               non-zero and within -1..1 is the plug-in's. The test waits until such
#               audio arrives, however late the capture side starts, and then checks
#               every stream the app wrote. (With the default settings, silence in gives
#               exact silence out; a setting whose shape has an offset would not.)
# Or with no display at all:
#   without-display   --help says how to unmute the input, in the words of JUCE's own
#               window, and a plain start says in one line that there is no display and
#               exits with status 1 before it opens a sound device.
# Usage: standalone_test.sh no-device|alsa-file|without-display APP
set -uo pipefail
. "$(dirname "$0")/test_lib.sh"

mode=$1
app=$2
[ -x "$app" ] || die "no standalone app at $app (build the format targets first)"

# display_taken NUMBER: an X server may serve :NUMBER: its socket is there (as a file or
# as an abstract socket, which Xlib tries first), its lock file, or a listener on its
# TCP port.
display_taken() {
    [ -e "/tmp/.X11-unix/X$1" ] || [ -e "/tmp/.X$1-lock" ] && return 0
    grep -qE "[[:space:]]@/tmp/\.X11-unix/X$1\$" /proc/net/unix 2>/dev/null && return 0
    (exec 3<>"/dev/tcp/127.0.0.1/$((6000 + $1))") 2>/dev/null
}

# An X display number nobody serves.
unserved_display() {
    local number
    for number in $(seq 900 999); do
        display_taken "$number" && continue
        echo ":$number"
        return 0
    done
    die "every X display from :900 to :999 is taken"
}

if [ "$mode" = without-display ]; then
    need_tools timeout strings
    unserved=$(unserved_display)
    # The labels the help leads through, each as JUCE's standalone window shows it. The
    # help's own text holds them all, so each must be a whole string literal of JUCE's
    # window: in that window's header in the JUCE tree the build used, and in the app.
    # There the linker may keep a literal as the end of a longer one ("Settings..."
    # inside "Audio/MIDI Settings..."), which the app alone cannot tell apart.
    build=$(dirname "$(readlink -f "$app")")
    until [ -f "$build/CMakeCache.txt" ] || [ "$build" = / ]; do build=$(dirname "$build"); done
    juce=$(sed -n 's/^JUCE_SOURCE_DIR:[A-Z]*=//p' "$build/CMakeCache.txt" 2>/dev/null)
    window_header="$juce/modules/juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h"
    [ -n "$juce" ] && [ -f "$window_header" ] || die "no JUCE standalone window header from the build of $app ($window_header)"
    app_strings=$(strings -a "$app")
    unmute_path='Options > "Audio/MIDI Settings..." > untick "Mute audio input"'
    for label in "Options" "Audio/MIDI Settings..." "Mute audio input" \
                 "Audio input is muted to avoid feedback loop" "Settings..."; do
        grep -qF -- "\"$label\"" "$window_header" \
            || fail "JUCE's standalone window has no label \"$label\", which the app's help names ($window_header)"
        awk -v label="$label" 'substr($0, length($0) - length(label) + 1) == label { found = 1 } END { exit !found }' \
            <<<"$app_strings" || fail "the app holds no string \"$label\" of its own, which its help names"
    done
    # ENVIRONMENT | ARGUMENT | STATUS | STREAM | the one line (extended regex) or a phrase in it
    rows=(
        "-u DISPLAY -u WAYLAND_DISPLAY||1|stderr|^vornelle-filters: no display to open the window on: neither DISPLAY nor WAYLAND_DISPLAY is set$"
        "-u WAYLAND_DISPLAY DISPLAY=$unserved||1|stderr|^vornelle-filters: no display to open the window on: cannot connect to the X display $unserved$"
        "-u DISPLAY -u WAYLAND_DISPLAY|--help|0|stdout|$unmute_path"
    )
    # Wayland alone: JUCE, which draws through X, tries ":0.0", which must be unserved here.
    if display_taken 0; then
        echo "note: :0 is served here, so a Wayland-only session was not tried"
    else
        rows+=("-u DISPLAY WAYLAND_DISPLAY=vornelle-test-none||1|stderr|^vornelle-filters: no display to open the window on: cannot connect to the X display :0.0 \(DISPLAY is not set\)$")
    fi
    for row in "${rows[@]}"; do
        IFS='|' read -r environment argument want_status stream want <<<"$row"
        run="$scratch/run"
        rm -rf "$run" && mkdir -p "$run/home"
        # A deadline only for an app that wrongly runs on: it is killed, and the status shows it.
        # shellcheck disable=SC2086
        env $environment HOME="$run/home" XDG_CONFIG_HOME="$run/home/.config" ALSA_CONFIG_PATH=/dev/null \
            timeout 120 "$app" ${argument:+"$argument"} >"$run/stdout" 2>"$run/stderr" </dev/null
        status=$?
        what="[$environment] vornelle-filters $argument"
        [ "$status" = "$want_status" ] || fail "$what: status $status, not $want_status ($(head -c 300 "$run/stderr"))"
        if [ "$stream" = stderr ]; then
            [ "$(wc -l <"$run/stderr")" = 1 ] && grep -qE -- "$want" "$run/stderr" \
                || fail "$what: stderr is not the one line /$want/: [$(cat "$run/stderr")]"
            [ ! -s "$run/stdout" ] || fail "$what: printed on stdout: $(head -c 300 "$run/stdout")"
            # The device's settings are written when the app has opened it.
            [ ! -e "$run/home/.config/Vornelle Filters.settings" ] || fail "$what: went on to open the sound device"
        else
            # The help wraps its lines; the path is read across them.
            tr '\n' ' ' <"$run/stdout" | grep -qF -- "$want" || fail "$what: does not say [$want]: $(cat "$run/stdout")"
        fi
    done
    finish
    exit
fi

need_tools Xvfb xwininfo od awk perl

start_xvfb
DISPLAY=$display
export DISPLAY

# A home of its own: the app reads and keeps its settings there, ALSA its configuration.
home="$scratch/home"
mkdir -p "$home/.config"
heard="$scratch/heard"
streams="$scratch/streams"
mkdir -p "$streams"

case "$mode" in
    no-device)
        # ALSA without any configuration has no devices, sound card or not.
        : >"$scratch/alsa.conf"
        export ALSA_CONFIG_PATH="$scratch/alsa.conf"
        ;;
    alsa-file)
        # The input never runs out: a file would, and the app may open its capture side
        # seconds after playback has started, so its first stretch of output is silence
        # however long that takes. Reads from the pipe wait for the writer.
        # ALSA opens the input file each time the device is opened, and the app opens and
        # closes its input several times within milliseconds while it starts. A writer
        # that died with the first reader would leave the next open waiting for ever, on
        # the app's message thread, before its window shows; this one opens the pipe
        # again for each new reader.
        mkfifo "$scratch/in.raw"
        perl -e '$SIG{PIPE} = "IGNORE"; $block = pack("f<", 2.0) x 16384;
                 while (1) {
                     open(my $pipe, ">", $ARGV[0]) or die "in.raw: $!\n";
                     binmode $pipe;
                     1 while print $pipe $block;
                     close $pipe;
                 }' "$scratch/in.raw" 2>"$scratch/writer.err" &
        writer_pid=$!
        children+=("$writer_pid")
        # The null device never waits, so the app writes as fast as it can: the stream is
        # read as it comes and only counted, never stored.
        cat >"$home/.asoundrc" <<ALSA
pcm.!default {
    type asym
    playback.pcm {
        type file
        slave.pcm "null"
        file "|perl '$(dirname "$(readlink -f "$0")")/watch_output.pl' '$heard' '$streams'"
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
    *) die "mode must be no-device, alsa-file or without-display, not $mode" ;;
esac

HOME="$home" XDG_CONFIG_HOME="$home/.config" "$app" >"$scratch/app.out" 2>"$scratch/app.err" &
app_pid=$!
app_index=${#children[@]}
children+=("$app_pid")

alive() { kill -0 "$app_pid" 2>/dev/null; }

# For a failed wait: what each of the app's threads is blocked in, and what it has open.
show_where_the_app_waits() {
    local task fd
    alive || return 0
    echo "--- the app's threads (name, state, kernel wait)"
    for task in /proc/"$app_pid"/task/*; do
        echo "$(cat "$task/comm" 2>/dev/null) $(awk '/^State:/ { print $2 }' "$task/status" 2>/dev/null) $(cat "$task/wchan" 2>/dev/null)"
    done
    echo "--- the app's open files"
    for fd in /proc/"$app_pid"/fd/*; do readlink "$fd"; done
    if [ "$mode" = alsa-file ]; then
        kill -0 "$writer_pid" 2>/dev/null && echo "--- the input's writer is running" \
            || echo "--- the input's writer is gone: $(cat "$scratch/writer.err")"
    fi
}

window_named() { xwininfo -root -tree 2>/dev/null | grep -F "\"$1\"" || true; }

# Each wait below ends early once the app is gone: what it left behind is judged after.
if [ "$mode" = alsa-file ]; then
    if ! wait_for 600 eval '[ -s "$heard" ] || ! alive'; then
        fail "no audio went through the plug-in within 600 s"
        show_where_the_app_waits
    fi
fi

# A clean exit is allowed without a device, but only after the app came up.
window_seen=false
main_window_shown() {
    [ -n "$(window_named "Vornelle Filters")" ] && window_seen=true
    $window_seen || ! alive
}
wait_for 300 main_window_shown
if $window_seen; then
    echo "window: $(window_named "Vornelle Filters")"
else
    fail "the app never showed a window named \"Vornelle Filters\" on $DISPLAY"
    show_where_the_app_waits
fi

# The warning box is opened from the message loop, so once it shows, the app has come
# through its start and kept running.
if [ "$mode" = no-device ]; then
    warning_seen=false
    warning_shown() {
        [ -n "$(window_named "No audio device")" ] && warning_seen=true
        $warning_seen || ! alive
    }
    wait_for 300 warning_shown
    $warning_seen || fail "no window warns that there is no audio device"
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
unset "children[$app_index]"

if [ "$mode" = alsa-file ]; then
    # Each stream ends with the app at the latest; its last counts come a moment later.
    all_streams_closed() {
        local started
        for started in "$streams"/started.*; do
            [ -e "$started" ] || continue
            [ -s "$streams/summary.${started##*.}" ] || return 1
        done
    }
    wait_for 300 all_streams_closed || die "an output stream of the app's was never closed"
    samples=0 nonzero=0 bad=0 count=0
    for started in "$streams"/started.*; do
        [ -e "$started" ] || continue
        read -r stream_samples stream_nonzero stream_bad <"$streams/summary.${started##*.}"
        samples=$((samples + stream_samples))
        nonzero=$((nonzero + stream_nonzero))
        bad=$((bad + stream_bad))
        count=$((count + 1))
    done
    echo "output: $count stream(s), $samples samples, $nonzero non-zero, $bad out of range"
    [ "$count" -gt 0 ] || fail "the app never opened its output"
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
