#!/usr/bin/env bash
# Debian's jalv hosts the built LV2 bundle on a JACK server with the dummy driver (no
# sound card needed): it instantiates with settings sent as patch:Set, its ports appear
# in JACK, it lists the factory sounds from the preset bundle as the plug-in's presets,
# it keeps running while the console switches it off and on, goes offline and loads a
# preset, and it shuts down cleanly.
# Usage: lv2_jalv_test.sh BUNDLE_DIR PLUGIN_URI PRESET_BUNDLE_DIR
set -uo pipefail
. "$(dirname "$0")/test_lib.sh"

bundle=$1
uri=$2
presets=$3
need_tools jackd jalv jack_lsp timeout stdbuf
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

# Parameters are patch properties; jalv names them after the last part of their URI.
prefix=$(tr -c 'a-zA-Z0-9\n' '_' <<<"${uri#urn:}")_
mkfifo "$scratch/commands"
trap '' PIPE   # a jalv that died must fail the checks below, not kill this script
timeout -s KILL 600 stdbuf -oL jalv -x -n "$client" \
    -c "${prefix}gain=12" -c "${prefix}type=3" -c "${prefix}lp_freq=800" -c "${prefix}motion=0.5" \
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

# Changes while JACK keeps calling run(), then the console closes and jalv quits.
{
    echo "set enabled 0"
    echo "set enabled 1"
    echo "set freeWheeling 1"
    echo "presets"
    echo "preset $uri:preset:bar-wah"
    echo "controls"
} >&3
# The console answers a preset it loaded and "controls" with every control's value, the
# plug-in's parameters last: once the last one shows twice, every command above has
# been handled.
commands_handled() {
    [ "$(grep -c "^${prefix}drive = " "$scratch/jalv.out")" -ge 2 ] || ! kill -0 "$jalv_pid" 2>/dev/null
}
wait_for 300 commands_handled
kill -0 "$jalv_pid" 2>/dev/null || fail "jalv ended while processing"
[ "$(grep -c "^${prefix}drive = " "$scratch/jalv.out")" -ge 2 ] || fail "jalv did not answer the console within 300 s"
exec 3>&-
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
    expect_line "$out" "${prefix}${id} = " "jalv lists parameter $id"
done
expect_line "$out" '(^|> )enabled = 0\.0+$' "jalv switched the plug-in off"
# "URI (label)" per preset: the factory sounds, and nothing else.
listed=$(sed -nE "s/^(> )?$uri:preset:[a-z0-9-]+ \((.*)\)\$/\2/p" <<<"$out" | sort)
[ "$listed" = "$(printf '%s\n' "${labels[@]}")" ] \
    || fail "jalv lists the presets [$(tr '\n' '|' <<<"$listed")], want [$(printf '%s|' "${labels[@]}")]"
grep -q 'preset' "$scratch/jalv.err" && fail "jalv could not load a preset: $(cat "$scratch/jalv.err")"
grep -Eq 'error|warning' "$scratch/jalv.err" "$scratch/jalv.out" && fail "jalv reported a problem"

finish
