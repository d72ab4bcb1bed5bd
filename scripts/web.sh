#!/usr/bin/env bash
# Builds the web page (the signal chain compiled to WebAssembly with Emscripten, plus
# static files) into build/web/site and serves it on 127.0.0.1, printing the address.
#   scripts/web.sh                 build, then serve on port 8000
#   scripts/web.sh --port N        another port (0: any free one)
#   scripts/web.sh --build-only    build and stop; copy build/web/site to any static web server
set -euo pipefail
cd "$(dirname "$0")/.."

port=8000
serve=1
while [ $# -gt 0 ]; do
    case "$1" in
        --port)
            port=${2:-}
            [[ "$port" =~ ^[0-9]+$ ]] && [ "$port" -le 65535 ] \
                || { echo "web.sh: --port needs a number from 0 to 65535" >&2; exit 2; }
            shift 2 ;;
        --build-only) serve=0; shift ;;
        -h|--help) sed -n '2,6p' "$0"; exit 0 ;;
        *) echo "web.sh: unknown option $1 (see --help)" >&2; exit 2 ;;
    esac
done

scripts/bootstrap.sh --for-web >/dev/null
# Emscripten's own tools run on Node and look for Debian's copies of their modules there.
export NODE_PATH=${NODE_PATH:+$NODE_PATH:}/usr/share/nodejs
cmake --preset web >/dev/null
cmake --build --preset web
[ $serve = 1 ] || exit 0
exec node web/tools/serve.mjs build/web/site --port "$port"
