#!/usr/bin/env bash
# The bundle's Turtle parses strictly (serdi) and validates against the LV2 schemas that
# Debian ships (sord_validate). Findings that JUCE's generated Turtle always has are listed
# in KNOWN_FINDINGS and reported, not failed; any other finding fails.
# Usage: lv2_turtle_test.sh BUNDLE_DIR KNOWN_FINDINGS
set -uo pipefail
. "$(dirname "$0")/test_lib.sh"

bundle=$1
known_file=$2
need_tools serdi sord_validate dpkg-query
[ -f "$bundle/manifest.ttl" ] || die "no LV2 bundle at $bundle (build the format targets first)"

ttl=("$bundle"/*.ttl)
[ "${#ttl[@]}" -ge 3 ] || fail "expected manifest.ttl, dsp.ttl and ui.ttl, found: ${ttl[*]}"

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

# One finding per line, blank node labels made stable.
findings=$(grep -vE '^(Found |Skipping file )' "$scratch/validate.out" | tr '\n\t' '  ' \
           | sed 's/error: /\nerror: /g' | grep '^error: ' \
           | sed -E 's/^error: //; s/ +/ /g; s/ $//; s/(^| )b[0-9]+( |$)/\1_:b\2/g' | sort -u)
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
