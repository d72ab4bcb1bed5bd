#!/usr/bin/env bash
# Sets up everything a build needs on a Debian 12 machine: the system packages and
# the JUCE 8 source tree, taken from Debian's own juce source package (Debian 13
# suite) through apt, so apt's signature and hash checks apply.
#
# Prints the JUCE directory on its last line. Idempotent: a second run with all in
# place only checks and returns.
#
#   scripts/bootstrap.sh              packages + JUCE
#   scripts/bootstrap.sh --for-tests  the same, and what only the test suite runs (Ardour and
#                                     the other LV2 hosts, Calf, lintian, man, the web page's
#                                     Emscripten, Chromium and npm packages)
#   scripts/bootstrap.sh --for-web    only what the web page needs (Emscripten); no JUCE
#   scripts/bootstrap.sh --no-apt     JUCE only (packages already installed)
#
# Environment: VORNELLE_CACHE (default ~/.cache/vornelle) holds the JUCE tree.
set -euo pipefail

JUCE_SOURCE_PACKAGE=juce
JUCE_VERSION=8.0.6+ds-2
JUCE_SUITE=trixie
CACHE_DIR=${VORNELLE_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/vornelle}
JUCE_DIR="$CACHE_DIR/juce-$JUCE_VERSION"

BUILD_PACKAGES=(
    build-essential cmake ninja-build pkg-config dpkg-dev patch clang libclang-rt-14-dev
    libgtest-dev libgmock-dev libbenchmark-dev
    libasound2-dev libfreetype-dev libfontconfig1-dev
    libx11-dev libxext-dev libxtst-dev libxinerama-dev libxrandr-dev libxcursor-dev libgl-dev
    libjpeg-dev libpng-dev libflac-dev libvorbis-dev zlib1g-dev
    fonts-liberation xvfb xauth
    libcli11-dev nlohmann-json3-dev libsoxr-dev libebur128-dev
    liblilv-dev lv2-dev lilv-utils sordi serdi jalv jackd2 x11-utils
    desktop-file-utils imagemagick
)
# The suite also runs the plug-in in a real DAW, Debian 12's Ardour driven headless, and
# checks the .deb with Debian's own package checker.
# The LV2 build is also run in the other LV2 hosts Debian has, each beside Debian's own Calf
# plug-ins.
TEST_PACKAGES=(ardour lintian man-db chromium
               ffmpeg lv2file gstreamer1.0-tools gstreamer1.0-plugins-bad ecasound audacity calf-plugins)
# The web page: the signal chain compiled by Debian's Emscripten, run by Node.
WEB_PACKAGES=(cmake ninja-build emscripten)

log() { echo "bootstrap: $*" >&2; }
die() { echo "bootstrap: error: $*" >&2; exit 1; }

as_root() {
    if [ "$(id -u)" = 0 ]; then "$@"
    elif command -v sudo >/dev/null 2>&1; then sudo "$@"
    else die "need root (or sudo) to run: $*"; fi
}

install_packages() {
    local missing=()
    for p in "$@"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    command -v apt-get >/dev/null 2>&1 || die "apt-get not found; install by hand: ${missing[*]}"
    log "installing ${missing[*]}"
    as_root apt-get update -qq || die "apt-get update failed"
    as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}" \
        || die "could not install: ${missing[*]}"
}

# The Debian mirror this machine already trusts, read from its own apt sources.
debian_mirror() {
    local uri=""
    if compgen -G "/etc/apt/sources.list.d/*.sources" >/dev/null; then
        uri=$(awk '/^URIs:/ { for (i = 2; i <= NF; i++) if ($i !~ /security/) { print $i; exit } }' \
              /etc/apt/sources.list.d/*.sources)
    fi
    if [ -z "$uri" ] && [ -f /etc/apt/sources.list ]; then
        uri=$(awk '$1 == "deb" { for (i = 2; i <= NF; i++) if ($i ~ /:\/\//) { if ($i !~ /security/) { print $i; exit } } }' \
              /etc/apt/sources.list)
    fi
    [ -n "$uri" ] || die "no Debian mirror found in /etc/apt/sources.list or /etc/apt/sources.list.d"
    echo "$uri"
}

# Our fixes to the framework, applied on top of Debian's patches; each is applied once,
# so a cached tree picks up a patch added later. A cached tree that carries an older
# version of a patch (it neither reverts nor applies cleanly) is fetched afresh.
juce_patches_apply() {
    local patch_file
    for patch_file in "$(dirname "$0")"/juce-patches/*.patch; do
        [ -e "$patch_file" ] || continue
        if patch -p1 -R --dry-run -s -f -d "$JUCE_DIR" < "$patch_file" >/dev/null 2>&1; then
            continue   # already applied
        fi
        patch -p1 --dry-run -s -f -d "$JUCE_DIR" < "$patch_file" >/dev/null 2>&1 || return 1
        patch -p1 -s -f -d "$JUCE_DIR" < "$patch_file" >&2 \
            || die "could not apply $(basename "$patch_file") to $JUCE_DIR"
        log "applied $(basename "$patch_file")"
    done
}

apply_juce_patches() {
    juce_patches_apply && return 0
    log "the cached JUCE tree carries an older version of our fixes: fetching it afresh"
    rm -rf "$JUCE_DIR"
    fetch_juce
    juce_patches_apply || die "our fixes do not apply to a fresh JUCE tree in $JUCE_DIR"
}

fetch_juce() {
    [ -f "$JUCE_DIR/CMakeLists.txt" ] && [ -d "$JUCE_DIR/modules/juce_audio_plugin_client" ] && return 0
    command -v dpkg-source >/dev/null 2>&1 || die "dpkg-source missing (package dpkg-dev)"
    local keyring=/usr/share/keyrings/debian-archive-keyring.gpg
    [ -f "$keyring" ] || die "$keyring missing (package debian-archive-keyring)"

    local mirror
    mirror=$(debian_mirror)
    mkdir -p "$CACHE_DIR"
    FETCH_DIR=$(mktemp -d "$CACHE_DIR/fetch.XXXXXX")
    trap 'rm -rf "$FETCH_DIR"' EXIT
    local work=$FETCH_DIR
    mkdir -p "$work/lists/partial" "$work/archives/partial" "$work/src"
    echo "deb-src [signed-by=$keyring] $mirror $JUCE_SUITE main" > "$work/sources.list"

    # A private apt configuration: the machine's own sources and lists stay untouched.
    local apt_opts=(
        -o "Dir::Etc::SourceList=$work/sources.list"
        -o "Dir::Etc::SourceParts=$work/none"
        -o "Dir::State::Lists=$work/lists"
        -o "Dir::Cache=$work/cache"
        -o "APT::Sandbox::User=root"
    )
    log "fetching $JUCE_SOURCE_PACKAGE $JUCE_VERSION source ($JUCE_SUITE suite)"
    apt-get "${apt_opts[@]}" update -qq >&2 || die "apt-get update of the $JUCE_SUITE source index failed"
    (cd "$work/src" && apt-get "${apt_opts[@]}" source --download-only -qq "$JUCE_SOURCE_PACKAGE=$JUCE_VERSION" >&2) \
        || die "could not download source package $JUCE_SOURCE_PACKAGE=$JUCE_VERSION"
    local dsc
    dsc=$(ls "$work"/src/*.dsc 2>/dev/null | head -n 1)
    [ -n "$dsc" ] || die "no .dsc downloaded for $JUCE_SOURCE_PACKAGE"
    # apt checked every file against the signed index; dpkg-source checks them again.
    (cd "$work/src" && dpkg-source -x "$(basename "$dsc")" tree >&2) \
        || die "could not unpack $dsc"
    [ -f "$work/src/tree/CMakeLists.txt" ] || die "unpacked JUCE tree has no CMakeLists.txt"
    rm -rf "$JUCE_DIR"
    mv "$work/src/tree" "$JUCE_DIR"
    log "JUCE ready in $JUCE_DIR"
}

# The browser tests' npm packages, exactly as web/package-lock.json pins them.
install_web_test_modules() {
    local web
    web="$(cd "$(dirname "$0")/.." && pwd)/web"
    # Already there when every package the lock names is installed at its version.
    if [ -f "$web/node_modules/.package-lock.json" ] && command -v node >/dev/null 2>&1 && node -e '
        const [lock, installed] = process.argv.slice(1).map(f => require(f).packages);
        const same = Object.keys(lock).filter(k => k).every(k => installed[k]?.integrity === lock[k].integrity);
        process.exit(same ? 0 : 1);' "$web/package-lock.json" "$web/node_modules/.package-lock.json"; then
        return 0
    fi
    command -v npm >/dev/null 2>&1 || { log "warning: npm not found; the browser tests will be skipped"; return 0; }
    log "installing the browser tests' npm packages (web/package-lock.json)"
    (cd "$web" && npm ci --no-audit --no-fund --loglevel=error >&2) \
        || log "warning: npm ci failed; the browser tests will be skipped"
}

main() {
    local do_apt=1 for_tests=0 for_web=0
    for a in "$@"; do
        case "$a" in
            --no-apt) do_apt=0 ;;
            --for-tests) for_tests=1 ;;
            --for-web) for_web=1 ;;
            -h|--help) sed -n '2,15p' "$0"; exit 0 ;;
            *) die "unknown option $a" ;;
        esac
    done
    if [ $for_web = 1 ] && [ $for_tests = 0 ]; then
        [ $do_apt = 1 ] && install_packages "${WEB_PACKAGES[@]}"
        command -v node >/dev/null 2>&1 || die "node not found (Debian package nodejs)"
        return 0
    fi
    if [ $do_apt = 1 ]; then
        install_packages "${BUILD_PACKAGES[@]}"
        # Without them the build still works; the tests that need them say they were skipped.
        if [ $for_tests = 1 ]; then
            (install_packages "${TEST_PACKAGES[@]}" "${WEB_PACKAGES[@]}") \
                || log "warning: ${TEST_PACKAGES[*]} ${WEB_PACKAGES[*]} not installed; the tests that need them will be skipped"
        fi
    fi
    [ $for_tests = 1 ] && install_web_test_modules
    fetch_juce
    apply_juce_patches
    echo "$JUCE_DIR"
}

main "$@"
