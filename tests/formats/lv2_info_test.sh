#!/usr/bin/env bash
# Debian's lilv tools find the built LV2 bundle and read its name, author, features and
# ports: no feature a host must give, and every parameter a control port that hosts set by
# the parameter's ID. Usage: lv2_info_test.sh BUNDLE_DIR PLUGIN_URI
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

# A host refuses plug-ins whose required features it lacks (ffmpeg and GStreamer give no
# options and no URID map, lv2file no bounded block length): none is required.
required=$(awk '/Required Features:/ { on = 1; sub(/.*Required Features:/, "") }
                /Optional Features:/ { on = 0 }
                on { gsub(/[[:space:]]/, ""); if ($0 != "") print }' <<<"$info" | sort)
[ -z "$required" ] || fail "required features: got [$required], want none"

# port INDEX: the lines of one "Port N:" block.
port() {
    awk -v want="Port $1:" '$0 ~ /^[[:space:]]*Port [0-9]+:$/ { on = ($1 " " $2 == want) } on' <<<"$info"
}

ports=$(grep -cE '^[[:space:]]*Port [0-9]+:$' <<<"$info")
[ "$ports" = 21 ] || fail "expected 21 ports, found $ports"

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

# Hosts that only speak control ports (lv2apply, ecasound) leave the atom ports unconnected.
for index in 4 5; do
    expect_line "$(port "$index")" 'connectionOptional' "port $index may be left unconnected"
done

# The parameters, in the processor's order: index symbol name minimum maximum default
while read -r index symbol name minimum maximum default; do
    block=$(port "$index")
    [ -n "$block" ] || { fail "port $index missing"; continue; }
    name=${name//_/ }
    expect_line "$block" "Symbol:[[:space:]]+$symbol\$" "port $index symbol $symbol"
    expect_line "$block" "Name:[[:space:]]+$name\$" "port $index name $name"
    expect_line "$block" "lv2core#ControlPort\$" "port $index is a control port"
    expect_line "$block" "lv2core#InputPort\$" "port $index is an input"
    for bound in "Minimum:$minimum" "Maximum:$maximum" "Default:$default"; do
        # lilv prints the number as the Turtle gives it: compare values, not text.
        got=$(sed -n "s/^[[:space:]]*${bound%%:*}:[[:space:]]*//p" <<<"$block")
        perl -e 'exit (length ($ARGV[0]) && $ARGV[0] == $ARGV[1] ? 0 : 1)' -- "$got" "${bound#*:}" \
            || fail "port $index ($symbol) ${bound%%:*}: got [$got], want ${bound#*:}"
    done
    grep -q 'Designation' <<<"$block" && fail "port $index ($symbol) has a designation: hosts would not show it"
done <<'PORTS'
9  hp_res    HP_RES   0    1     0
10 lp_res    LP_RES   0    1     0
11 motion    MOTION   -1   1     0
12 drive     DRIVE    0    1     0
13 wide      WIDE     0    1     0
14 hp_freq   HP_FREQ  0    22000 0
15 lp_freq   LP_FREQ  200  22000 22000
16 time      TIME     -1   1     0
17 gain      GAIN     -18  18    0
18 mix       MIX      0    1     1
19 type      TYPE     0    6     0
20 resonator LFO      0    4     0
PORTS

# The two choices are integer lists whose scale points are the choice names, in order.
for choice in "19 Braids_Overdrive Plaits_Overdrive Warps_Saturation Warps_Fold VCF_Clip Plaits_Shape Clean" \
              "20 Filters HP_Freq LP_Freq Drive Wide"; do
    read -r index names <<<"$choice"
    block=$(port "$index")
    expect_line "$block" 'lv2core#integer' "port $index is an integer"
    expect_line "$block" 'lv2core#enumeration' "port $index is an enumeration"
    value=0
    for label in $names; do
        expect_line "$block" "^[[:space:]]+$value(\.0+)? = \"${label//_/ }\"\$" "port $index scale point $value = ${label//_/ }"
        value=$((value + 1))
    done
done

finish
