#!/usr/bin/env bash
# Debian's jalv hosts the built LV2 bundle on a JACK server with the dummy driver (no
# sound card needed): it instantiates with controls given by symbol, its ports appear in
# JACK, its console shows the controls' real values, a control set there changes the
# sound of a sine played through it, switched off there it passes the sine through at
# the sine's level, it lists the factory sounds from the preset bundle as the plug-in's
# presets and shows a loaded preset's values, it keeps running while the console
# switches it on again and goes offline, and it shuts down cleanly.
# Usage: lv2_jalv_test.sh BUNDLE_DIR PLUGIN_URI PRESET_BUNDLE_DIR
set -uo pipefail
. "$(dirname "$0")/test_lib.sh"

bundle=$1
uri=$2
presets=$3
need_tools jackd jalv jack_lsp jack_connect jack_simple_client jack_rec ffmpeg perl timeout stdbuf
[ -f "$bundle/manifest.ttl" ] || die "no LV2 bundle at $bundle (build the format targets first)"
[ -f "$presets/manifest.ttl" ] || die "no LV2 preset bundle at $presets (build the format targets first)"

mapfile -t labels < <(preset_bundle_labels "$presets")
[ "${#labels[@]}" -ge 8 ] || die "the preset bundle $presets holds ${#labels[@]} labelled presets"

LV2_PATH=$(dirname "$bundle"):$(dirname "$presets")
export LV2_PATH
# A JACK server of our own, named so that it meets no other.
export JACK_DEFAULT_SERVER="vornelle-test-$$"
client="vornelle-jalv-$$"

jackd --no-realtime --name "$JACK_DEFAULT_SERVER" -d dummy -r 48000 -p 256 >"$scratch/jackd.log" 2>&1 &
children+=($!)
jackd_up() { jack_lsp >/dev/null 2>&1 || ! kill -0 "${children[0]}" 2>/dev/null; }
wait_for 300 jackd_up
kill -0 "${children[0]}" 2>/dev/null || die "jackd exited: $(cat "$scratch/jackd.log")"
jack_lsp >/dev/null 2>&1 || die "jackd did not come up within 300 s: $(cat "$scratch/jackd.log")"

mkfifo "$scratch/commands"
trap '' PIPE   # a jalv that died must fail the checks below, not kill this script
# No time limit of its own: the waits below bound each step, and cleanup stops jalv.
stdbuf -oL jalv -x -n "$client" \
    -c "gain=12" -c "type=3" -c "lp_freq=800" -c "motion=0.5" \
    "$uri" <"$scratch/commands" >"$scratch/jalv.out" 2>"$scratch/jalv.err" &
jalv_pid=$!
children+=("$jalv_pid")
exec 3>"$scratch/commands"

ports=""
ports_up() {
    ports=$(jack_lsp 2>/dev/null | grep "^$client:" || true)
    [ "$(wc -l <<<"$ports")" -ge 4 ] || ! kill -0 "$jalv_pid" 2>/dev/null
}
wait_for 300 ports_up
kill -0 "$jalv_pid" 2>/dev/null \
    || die "jalv ended before its ports came up: $(cat "$scratch/jalv.out" "$scratch/jalv.err")"
for p in audio_in_1 audio_in_2 audio_out_1 audio_out_2; do
    grep -qx "$client:$p" <<<"$ports" || fail "JACK port $client:$p missing (ports: $ports)"
done

# say COMMAND... then wait until the console has answered "controls" once more than
# before: every command sent before it has been handled by then. A "preset" command
# lists the controls as well, so it counts as an answer of its own.
answers=0
say() {
    printf '%s\n' "$@" controls >&3
    answers=$((answers + 1 + $(printf '%s\n' "$@" | grep -c '^preset ')))
    wait_for 300 answered || fail "jalv did not answer [$*] within 300 s"
}
answered() {
    [ "$(grep -c '^\(> \)\?resonator = ' "$scratch/jalv.out")" -ge "$answers" ] || ! kill -0 "$jalv_pid" 2>/dev/null
}
# control SYMBOL: the value the console showed for it last.
control() { sed -n "s/^\(> \)\?$1 = //p" "$scratch/jalv.out" | tail -n 1; }
shows() { perl -e 'exit (length ($ARGV[0]) && $ARGV[0] == $ARGV[1] ? 0 : 1)' -- "$(control "$1")" "$2"; }
expect_control() {
    shows "$1" "$2" || fail "$3: jalv shows $1 = $(control "$1"), not $2"
}

say
for setting in gain=12 type=3 lp_freq=800 motion=0.5 hp_freq=0 mix=1; do
    expect_control "${setting%=*}" "${setting#*=}" "the controls given with -c"
done

# A sine from JACK's example client through the plug-in, recorded for a second at a time:
# set on the console, a filter must take the level down, and switched off the plug-in
# must pass the sine through at its own level. The sine's tones (a 200-sample table:
# 240 Hz left, 720 Hz right at 48 kHz) are too low for an open low-pass to take down
# 10 dB, and LP FREQ 200 Hz closes the band to silence, which a plug-in that fell silent
# on any change would give as well; the high-pass at 2 kHz takes them down some 20 dB and
# leaves sound.
jack_simple_client >"$scratch/sine.log" 2>&1 &
children+=($!)
sine_up() { jack_lsp 2>/dev/null | grep -q '^jack_simple_client:output' || ! kill -0 "${children[-1]}" 2>/dev/null; }
wait_for 300 sine_up
mapfile -t sine_ports < <(jack_lsp 2>/dev/null | grep '^jack_simple_client:output' | head -n 2)
[ "${#sine_ports[@]}" = 2 ] || die "jack_simple_client gave no outputs: $(cat "$scratch/sine.log")"
jack_connect "${sine_ports[0]}" "$client:audio_in_1" && jack_connect "${sine_ports[1]}" "$client:audio_in_2" \
    || die "cannot connect the sine to jalv"
# record_level NAME [PORT PORT]: the mean level in dB, as ffmpeg measures it, of a second
# recorded from the two ports (by default the plug-in's outputs).
record_level() {
    local name=$1
    shift
    [ $# = 2 ] || set -- "$client:audio_out_1" "$client:audio_out_2"
    jack_rec -f "$scratch/$name.wav" -d 1 "$@" >"$scratch/$name.log" 2>&1 \
        || { fail "jack_rec failed: $(cat "$scratch/$name.log")"; echo -200; return; }
    ffmpeg -nostdin -hide_banner -i "$scratch/$name.wav" -af volumedetect -f null - 2>&1 \
        | sed -n 's/.*mean_volume: \(-\?[0-9.]*\) dB/\1/p'
}
input_level=$(record_level input "${sine_ports[@]}")
say "set motion 0" "set type 6" "set gain 0" "set lp_freq 22000"
open_level=$(record_level open)
say "set hp_freq 2000"
filtered_level=$(record_level filtered)
say "set enabled 0"
off_level=$(record_level off)
echo "the sine: ${input_level:-?} dB; through the open filters: ${open_level:-?} dB; HP FREQ 2 kHz: ${filtered_level:-?} dB; switched off: ${off_level:-?} dB"
perl -e 'exit (length ($ARGV[0]) && length ($ARGV[1]) && $ARGV[0] > -60 && $ARGV[1] < $ARGV[0] - 10 && $ARGV[1] > -80 ? 0 : 1)' -- \
    "$open_level" "$filtered_level" \
    || fail "\"set hp_freq 2000\" did not take the level down by more than 10 dB and keep it above -80 dB (open ${open_level:-?} dB, high-passed ${filtered_level:-?} dB)"
perl -e 'exit (length ($ARGV[0]) && length ($ARGV[1]) && $ARGV[0] > -60 && abs ($ARGV[1] - $ARGV[0]) <= 0.5 ? 0 : 1)' -- \
    "$input_level" "$off_level" \
    || fail "\"set enabled 0\" with HP FREQ at 2 kHz did not pass the sine through at its level (sine ${input_level:-?} dB, switched off ${off_level:-?} dB)"

# Switched on again, offline, then a factory sound: the console shows its values.
# The running plug-in takes a preset's values on its next cycle, which may come after
# the console has answered: it is asked again until it shows them.
say "set enabled 1" "set freeWheeling 1" "presets" "preset $uri:preset:bar-wah"
bar_wah=(lp_freq=1200 lp_res=0.7 motion=0.8 type=4 resonator=2 gain=1)
shows_bar_wah() {
    local setting
    for setting in "${bar_wah[@]}"; do
        shows "${setting%=*}" "${setting#*=}" || { say; return 1; }
    done
}
wait_for 300 shows_bar_wah
for setting in "${bar_wah[@]}"; do
    expect_control "${setting%=*}" "${setting#*=}" "after the preset Bar Wah"
done
# The sine goes first: its connections must not keep jalv from shutting down.
kill "${children[-1]}" 2>/dev/null
exec 3>&-
jalv_gone() { ! kill -0 "$jalv_pid" 2>/dev/null; }
wait_for 300 jalv_gone || die "jalv did not shut down within 300 s of its console closing"
wait "$jalv_pid"
status=$?
children=("${children[0]}")

echo "--- jalv stdout"; cat "$scratch/jalv.out"
echo "--- jalv stderr"; cat "$scratch/jalv.err"
[ "$status" = 0 ] || fail "jalv exited with status $status"
out=$(cat "$scratch/jalv.out")
expect_line "$out" "^Plugin:[[:space:]]+$uri\$" "jalv names the plug-in"
expect_line "$out" '^Sample rate:[[:space:]]+48000 Hz$' "jalv runs at the server's rate"
for id in hp_res lp_res motion drive wide hp_freq lp_freq time gain mix type resonator; do
    expect_line "$out" "^(> )?${id} = " "jalv lists the control $id"
done
expect_line "$out" '(^|> )enabled = 0\.0+$' "jalv's console shows the plug-in switched off"
# "URI (label)" per preset: the factory sounds, and nothing else.
listed=$(sed -nE "s/^(> )?$uri:preset:[a-z0-9-]+ \((.*)\)\$/\2/p" <<<"$out" | sort)
[ "$listed" = "$(printf '%s\n' "${labels[@]}")" ] \
    || fail "jalv lists the presets [$(tr '\n' '|' <<<"$listed")], want [$(printf '%s|' "${labels[@]}")]"
grep -q 'preset' "$scratch/jalv.err" && fail "jalv could not load a preset: $(cat "$scratch/jalv.err")"
grep -Eq 'error|warning' "$scratch/jalv.err" "$scratch/jalv.out" && fail "jalv reported a problem"

finish
