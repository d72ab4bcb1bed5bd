#!/usr/bin/env bash
# Sets up what is missing, builds the plug-in and its tools, installs the VST3 and LV2
# bundles and the standalone app for the current user (~/.vst3, ~/.lv2, ~/.local/bin)
# and renders the built-in demo through the installed
# bundle into vornelle-demo.wav in the current folder (or the path given).
#   scripts/demo.sh [OUTPUT.wav] [--set ID=VALUE ...]
set -euo pipefail
here=$(pwd)
cd "$(dirname "$0")/.."

output=${1:-vornelle-demo.wav}
[ $# -gt 0 ] && shift
case "$output" in /*) ;; *) output="$here/$output" ;; esac

scripts/bootstrap.sh >/dev/null
cmake --preset release
cmake --build --preset release --target VornelleFilters_All vornelle-host
for component in vst3 lv2 standalone; do
    cmake --install build/release --component "$component"
done

prefix=$(cmake -L -N build/release | sed -n 's/^CMAKE_INSTALL_PREFIX:PATH=//p')
if [ "$prefix" = "$HOME" ]; then bundle="$HOME/.vst3/Vornelle Filters.vst3"
else bundle="$prefix/lib/vst3/Vornelle Filters.vst3"; fi
build/release/tools/host/vornelle-host render "$output" "$@" "$bundle"
echo
echo "Installed: $bundle"
echo "Rendered:  $output"
