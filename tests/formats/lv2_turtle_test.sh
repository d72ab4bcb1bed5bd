#!/usr/bin/env bash
# The bundle's Turtle, and the preset bundle's beside it, parse strictly (serdi) and
# validate against the LV2 schemas that Debian ships (sord_validate). Findings that JUCE's
# generated Turtle and state always have are listed in KNOWN_FINDINGS and reported, not
# failed; any other finding fails.
# Usage: lv2_turtle_test.sh BUNDLE_DIR KNOWN_FINDINGS PRESET_BUNDLE_DIR
set -uo pipefail
. "$(dirname "$0")/test_lib.sh"

bundle=$1
known_file=$2
presets=$3
need_tools serdi sord_validate dpkg-query
[ -f "$bundle/manifest.ttl" ] || die "no LV2 bundle at $bundle (build the format targets first)"
[ -f "$presets/manifest.ttl" ] || die "no LV2 preset bundle at $presets (build the format targets first)"

ttl=("$bundle"/*.ttl)
[ "${#ttl[@]}" -ge 3 ] || fail "expected manifest.ttl, dsp.ttl and ui.ttl, found: ${ttl[*]}"
preset_ttl=("$presets"/*.ttl)
[ "${#preset_ttl[@]}" -ge 2 ] || fail "expected a manifest and preset files, found: ${preset_ttl[*]}"
ttl+=("${preset_ttl[@]}")

for f in "${ttl[@]}"; do
    serdi -i turtle -o ntriples "$f" >/dev/null 2>"$scratch/serdi.err" \
        || fail "$(basename "$f") does not parse: $(cat "$scratch/serdi.err")"
done

# The LV2 standard's own schemas as lv2-dev installs them, nothing else from
# /usr/lib/lv2 (other plug-ins there are not ours to judge).
mapfile -t schemas < <(dpkg-query -L lv2-dev 2>/dev/null | grep -E '^/usr/lib/lv2/[^/]+\.lv2/[^/]+\.ttl$' | sort)
[ "${#schemas[@]}" -gt 0 ] || die "no LV2 schemas found (package lv2-dev)"

sord_validate -l "${schemas[@]}" "${ttl[@]}" >"$scratch/validate.out" 2>&1
status=$?
echo "sord_validate: $(grep -E '^Found ' "$scratch/validate.out" || echo 'no summary')"

# One finding per line, blank node labels made stable, and so the text of a saved state,
# which changes with every sound.
findings=$(grep -vE '^(Found |Skipping file )' "$scratch/validate.out" | tr '\n\t' '  ' \
           | sed 's/error: /\nerror: /g' | grep '^error: ' \
           | sed -E 's/^error: //; s/ +/ /g; s/ $//; s/(^| )b[0-9]+( |$)/\1_:b\2/g; s/(:StateString) [^ ]+$/\1 _:text/' \
           | sort -u)
[ "$status" = 0 ] || [ -n "$findings" ] || fail "sord_validate failed without findings: $(cat "$scratch/validate.out")"
known=$(grep -vE '^(#|$)' "$known_file" | sort -u)

while IFS= read -r finding; do
    [ -n "$finding" ] || continue
    if grep -qxF -- "$finding" <<<"$known"; then
        echo "known JUCE finding: $finding"
    else
        fail "validator: $finding"
    fi
done <<<"$findings"

finish
