#!/usr/bin/env bash
# Debian's lilv tools find the built LV2 bundle and read its name, author, features and
# ports. Usage: lv2_info_test.sh BUNDLE_DIR PLUGIN_URI
set -uo pipefail
. "$(dirname "$0")/test_lib.sh"

bundle=$1
uri=$2
need_tools lv2ls lv2info
[ -f "$bundle/manifest.ttl" ] || die "no LV2 bundle at $bundle (build the format targets first)"

# Only the build's folder, so an installed copy cannot answer for it.
LV2_PATH=$(dirname "$bundle")
export LV2_PATH

listed=$(lv2ls) || die "lv2ls failed"
[ "$(grep -cxF "$uri" <<<"$listed")" = 1 ] || fail "lv2ls should list $uri once, listed: $listed"

info=$(lv2info "$uri") || die "lv2info $uri failed"
echo "$info"

expect_line "$info" '^[[:space:]]+Name:[[:space:]]+Vornelle Filters$' "name"
expect_line "$info" '^[[:space:]]+Author:[[:space:]]+Tormi Lab$' "author"
# No made-up contact: an empty address written as <> reads back as the bundle's own file.
if grep -E 'Author (Email|Homepage):' <<<"$info" | grep -q 'file://'; then
    fail "author fields point at a file: $(grep -E 'Author (Email|Homepage):' <<<"$info" | tr '\n' ' ')"
fi
expect_line "$info" '^[[:space:]]+Class:[[:space:]]+Plugin$' "class"
expect_line "$info" '^[[:space:]]+Binary:[[:space:]]+file://.*/libVornelle%20Filters\.so$' "binary in the bundle"
expect_line "$info" 'Has latency:[[:space:]]+yes, reported by port 6' "latency port"

# A host refuses plug-ins whose required features it lacks: exactly these three.
required=$(awk '/Required Features:/ { on = 1; sub(/.*Required Features:/, "") }
                /Optional Features:/ { on = 0 }
                on { gsub(/[[:space:]]/, ""); if ($0 != "") print }' <<<"$info" | sort)
expected=$(printf '%s\n' http://lv2plug.in/ns/ext/buf-size#boundedBlockLength \
                         http://lv2plug.in/ns/ext/options#options \
                         http://lv2plug.in/ns/ext/urid#map | sort)
[ "$required" = "$expected" ] || fail "required features: got [$required], want [$expected]"

# port INDEX: the lines of one "Port N:" block.
port() {
    awk -v want="Port $1:" '$0 ~ /^[[:space:]]*Port [0-9]+:$/ { on = ($1 " " $2 == want) } on' <<<"$info"
}

ports=$(grep -cE '^[[:space:]]*Port [0-9]+:$' <<<"$info")
[ "$ports" = 9 ] || fail "expected 9 ports, found $ports"

# index symbol type direction designation
while read -r index symbol type direction designation; do
    block=$(port "$index")
    [ -n "$block" ] || { fail "port $index missing"; continue; }
    expect_line "$block" "Symbol:[[:space:]]+$symbol\$" "port $index symbol $symbol"
    expect_line "$block" "lv2core#${type}\$|atom#${type}\$" "port $index is an $type"
    expect_line "$block" "lv2core#${direction}\$" "port $index is an $direction"
    expect_line "$block" "Designation:[[:space:]]+.*#${designation}\$" "port $index designation $designation"
done <<'PORTS'
0 audio_in_1   AudioPort   InputPort  left
1 audio_in_2   AudioPort   InputPort  right
2 audio_out_1  AudioPort   OutputPort left
3 audio_out_2  AudioPort   OutputPort right
4 in           AtomPort    InputPort  control
5 out          AtomPort    OutputPort control
6 latency      ControlPort OutputPort latency
7 freeWheeling ControlPort InputPort  freeWheeling
8 enabled      ControlPort InputPort  enabled
PORTS

# A fresh instance in a host that sets no control port value is switched on.
expect_line "$(port 8)" 'Default:[[:space:]]+1\.0+$' "enabled defaults to 1"

finish
