#!/usr/bin/env bash
# Builds the web page (the "web" preset) and runs its tests in Debian's Chromium.
#   web/tests/run_browser_tests.sh [--reference PATH] [--out DIR] [--update-docs 1]
# Exits 77 (skipped) when Emscripten, Chromium or the test's npm packages are missing,
# unless CI is set: there the setup installs them, so their absence is a failure.
set -euo pipefail
cd "$(dirname "$0")/../.."

missing=()
command -v emcc >/dev/null 2>&1 || missing+=("emscripten")
[ -x "${VORNELLE_WEB_CHROMIUM:-/usr/bin/chromium}" ] || missing+=("chromium")
command -v node >/dev/null 2>&1 || missing+=("node")
[ -d web/node_modules/playwright-core ] || missing+=("web/node_modules (npm ci --prefix web)")
if [ ${#missing[@]} -gt 0 ]; then
    echo "missing: ${missing[*]}; scripts/bootstrap.sh --for-tests installs them" >&2
    [ -n "${CI:-}" ] && exit 1
    exit 77
fi

scripts/web.sh --build-only >/dev/null
exec node web/tests/browser_test.mjs --site build/web/site "$@"
