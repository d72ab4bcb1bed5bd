#!/usr/bin/env bash
# Prints a checksum for everything a refactor must leave as it is: every factory sound and
# a set of single settings rendered over each demo programme, the state saved after a
# render, the parameters as a host reads them, the factory sounds as JSON, the preset
# files and the identity the LV2 and VST3 bundles show a host. Run it before and after a
# change and compare:
#   scripts/output_fingerprints.sh [BUILD_DIR] > before.txt   (default build/release)
#   ... change, build ...
#   scripts/output_fingerprints.sh [BUILD_DIR] | diff before.txt -
set -euo pipefail
cd "$(dirname "$0")/.."

build=${1:-build/release}
host="$build/tools/host/vornelle-host"
bundle="$build/VornelleFilters_artefacts/Release"
[ -x "$host" ] || { echo "no $host: build first (cmake --build --preset release)" >&2; exit 1; }

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

fingerprint() { printf '%s  %s\n' "$(sha256sum < "$2" | cut -d' ' -f1)" "$1"; }

# One render: its audio and the state saved after it.
render() {
    local name=$1
    shift
    "$host" render "$@" --float --save-state "$scratch/state" "$scratch/out.wav" > /dev/null
    fingerprint "$name.wav" "$scratch/out.wav"
    fingerprint "$name.state" "$scratch/state"
    rm -f "$scratch/out.wav" "$scratch/state"
}

mapfile -t sounds < <("$host" presets --json | python3 -c 'import json, sys; [print(p["name"]) for p in json.load(sys.stdin)]')
settings=("hp_freq=120" "lp_freq=900" "hp_res=0.8" "lp_res=0.7" "LP RES=0.35" "motion=-0.6" "drive=0.9"
          "wide=1" "time=0.51" "gain=-18" "gain=18" "mix=0.75" "type=Plaits Shape" "type=6"
          "resonator=Drive" "resonator=HP Freq" "motion=0.7")
for demo in music noise drums; do
    render "$demo/default" --demo "$demo"
    for sound in "${sounds[@]}"; do
        render "$demo/$sound" --demo "$demo" --preset "$sound"
    done
    for setting in "${settings[@]}"; do
        render "$demo/set $setting" --demo "$demo" --preset "Folded Buzz" --set "motion=0.5" --set "$setting"
    done
    render "$demo/every setting" --demo "$demo" --preset "Folded Buzz" "${settings[@]/#/--set=}"
done

"$host" info --json > "$scratch/info.json"
fingerprint "info --json" "$scratch/info.json"
"$host" info > "$scratch/info.txt"
fingerprint "info" "$scratch/info.txt"
"$host" presets --json > "$scratch/presets.json"
fingerprint "presets --json" "$scratch/presets.json"
for value in "hp_freq=0.5" "type=0.5" "resonator=1" "gain=0.25"; do
    "$host" param --json "$value" > "$scratch/param.json"
    fingerprint "param --json $value" "$scratch/param.json"
done
"$host" param --plain "hp_freq=120" "type=Warps Fold" > "$scratch/param.txt"
fingerprint "param --plain" "$scratch/param.txt"

while IFS= read -r -d '' file; do
    fingerprint "${file#"$build"/}" "$file"
done < <(find "$build/presets" -type f \( -name '*.vstpreset' -o -name '*.ttl' \) -print0 | sort -z)
for file in "$bundle/LV2/Vornelle Filters.lv2"/*.ttl \
            "$bundle/VST3/Vornelle Filters.vst3/Contents/Resources/moduleinfo.json"; do
    fingerprint "${file#"$bundle"/}" "$file"
done
