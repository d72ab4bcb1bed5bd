#!/usr/bin/env bash
# Sets up what is missing, builds the plug-in and its tools, installs for the current
# user what the .deb installs system-wide: the VST3 and LV2 bundles with the factory
# sounds as presets (~/.vst3, ~/.lv2), the standalone app and vornelle-host
# (~/.local/bin) with their manual pages, and the copyright file and changelog,
# and renders the built-in demo through the installed bundle:
#   scripts/demo.sh                          every factory sound into vornelle-demo/NAME.wav,
#                                            the untouched demo as vornelle-demo/dry.wav
#   scripts/demo.sh [INPUT] OUTPUT.wav [--preset NAME] [--set ID=VALUE ...]   one render,
#                                            paths relative to where the script is started
set -euo pipefail
here=$(pwd)
cd "$(dirname "$0")/.."


scripts/bootstrap.sh >/dev/null
cmake --preset release
# Everything the installed components hold: each bundle with its presets, the app, the
# tool and the documents. The tool installs too, so that every manual page's SEE ALSO
# names a page that is there, as in the .deb.
cmake --build --preset release --target VornelleFilters_All vornelle-host \
    VornelleFilters_VST3_Presets VornelleFilters_LV2_Presets VornelleFilters_Documents
for component in vst3 lv2 standalone tools docs; do
    cmake --install build/release --component "$component"
done

prefix=$(cmake -L -N build/release | sed -n 's/^CMAKE_INSTALL_PREFIX:PATH=//p')
if [ "$prefix" = "$HOME" ]; then bundle="$HOME/.vst3/Vornelle Filters.vst3"
else bundle="$prefix/lib/vst3/Vornelle Filters.vst3"; fi
host=build/release/tools/host/vornelle-host

# One render, with the arguments as `vornelle-host render` takes them ([INPUT] OUTPUT.wav
# and options), every path relative to the folder the script was started in.
if [ $# -gt 0 ]; then
    host_path="$PWD/$host"
    summary=$(cd "$here" && "$host_path" render "$@" "$bundle")
    echo "$summary"
    echo
    echo "Installed: $bundle"
    echo "Rendered:  $(sed -n 's/^output    \(.*\) (WAV, .*/\1/p' <<<"$summary")"
    exit 0
fi

folder="$here/vornelle-demo"
mkdir -p "$folder"

# The output rows of a render's summary: loudness (integrated, range, true peak), then
# the sample peak of each channel.
levels() {
    awk '/^  out / { n++; sub(/^  out +/, "");
                     if (n == 1) { gsub(/ LUFS| LU| dBTP/, ""); gsub(/too short/, "short"); loud = $0 }
                     else { split($0, f, " "); print loud, f[1], f[2] } }'
}

row() { printf '%-18s %10s %8s %10s %8s %8s\n' "$@"; }
row "sound" "loudness" "range" "true peak" "peak L" "peak R"
# The demo's own folder: its files are made again on every run (a render of the built-in
# demo never replaces a file, so the old one goes first). Each render on a line of its
# own, so that a failed one stops the script.
rm -f "$folder/dry.wav"
summary=$("$host" render "$folder/dry.wav" "$bundle")
row "(dry)" $(levels <<<"$summary")
mapfile -t sounds < <("$host" presets --names)
for sound in "${sounds[@]}"; do
    rm -f "$folder/$sound.wav"
    summary=$("$host" render "$folder/$sound.wav" --preset "$sound" "$bundle")
    row "$sound" $(levels <<<"$summary")
done
echo "(loudness in LUFS, range in LU, true peak in dBTP, peaks in dBFS)"
echo
echo "Installed: $bundle"
echo "Rendered:  $folder/ (dry.wav and one file per sound; \`$PWD/$host presets\` says what each does)"
# The app and vornelle-host went to ~/.local/bin, which a fresh account may not have on
# its PATH until the next login.
if [ "$prefix" = "$HOME" ] && [[ ":$PATH:" != *":$HOME/.local/bin:"* ]]; then
    echo "To run vornelle-filters and vornelle-host by name: export PATH=\"\$HOME/.local/bin:\$PATH\""
    echo "(Debian adds ~/.local/bin to the PATH at your next login.)"
fi
