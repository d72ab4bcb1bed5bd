#!/usr/bin/env bash
# Sets up what is missing, builds the plug-in and its tools, installs the VST3 bundle
# for the current user (~/.vst3) and renders the built-in demo through the installed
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
cmake --build --preset release --target VornelleFilters_VST3 vornelle-host
cmake --install build/release --component vst3

bundle=$(cmake -L -N build/release | sed -n 's/^VORNELLE_VST3_INSTALL_DIR:PATH=//p')/"Vornelle Filters.vst3"
build/release/tools/host/vornelle-host render "$output" "$@" "$bundle"
echo
echo "Installed: $bundle"
echo "Rendered:  $output"
