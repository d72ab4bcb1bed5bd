#!/usr/bin/env bash
# Sets up what is missing, builds the plug-in and its tools, installs the VST3 bundle
# for the current user (~/.vst3) and renders the built-in demo through the installed
# bundle into vornelle-demo.wav in the current folder (or the path given).
#   scripts/demo.sh [OUTPUT.wav] [--set ID=VALUE ...]
set -euo pipefail
here=$(pwd)
cd "$(dirname "$0")/.."

build_dir=${VORNELLE_BUILD_DIR:-build/release}
output=${1:-vornelle-demo.wav}
[ $# -gt 0 ] && shift
case "$output" in /*) ;; *) output="$here/$output" ;; esac

scripts/bootstrap.sh >/dev/null
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build "$build_dir" --target VornelleFilters_VST3 vornelle-host
cmake --install "$build_dir" --component vst3

bundle=$(cmake -L -N "$build_dir" | sed -n 's/^VORNELLE_VST3_INSTALL_DIR:PATH=//p')/"Vornelle Filters.vst3"
"$build_dir/tools/host/vornelle-host" render "$output" "$@" "$bundle"
echo
echo "Installed: $bundle"
echo "Rendered:  $output"
