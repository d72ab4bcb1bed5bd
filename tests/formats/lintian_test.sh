#!/usr/bin/env bash
# The .deb that `cpack -G DEB` makes passes Debian's own package checker, lintian, with no
# error and no warning (overrides only where a tag is wrong for a plug-in, each with its
# reason), and its manual pages read cleanly: `man` finds no fault in them, and each
# lists the options its program's --help lists, no more and no fewer
# (man_pages_match_help.sh).
# Exit status 77 (ctest: skipped) when lintian is not installed, except in CI.
# Usage: lintian_test.sh BUILD_DIR VORNELLE_HOST MAN_PAGES_DIR
set -uo pipefail
. "$(dirname "$0")/test_lib.sh"

build=$1
host=$2
pages=$3
if ! command -v lintian >/dev/null 2>&1; then
    [ -n "${CI:-}" ] && die "lintian not installed: CI must check the package (scripts/bootstrap.sh --for-tests)"
    echo "skipped: lintian not installed (scripts/bootstrap.sh --for-tests installs it)"
    exit 77
fi
need_tools cpack man
[ -f "$build/CPackConfig.cmake" ] || die "no CPackConfig.cmake in $build"

cpack -G DEB --config "$build/CPackConfig.cmake" -B "$scratch/out" >"$scratch/cpack.log" 2>&1 \
    || die "cpack failed: $(cat "$scratch/cpack.log")"
mapfile -t debs < <(find "$scratch/out" -maxdepth 1 -name '*.deb')
[ "${#debs[@]}" = 1 ] || die "expected one .deb, got: ${debs[*]:-none}"

# lintian refuses to be run as root only in words; its findings are the same.
lintian --fail-on error,warning --no-tag-display-limit "${debs[0]}" >"$scratch/lintian.log" 2>&1
status=$?
grep -E '^[EW]: ' "$scratch/lintian.log" | sed 's/^/  /'
[ "$status" = 0 ] || fail "lintian reports errors or warnings (status $status): $(grep -cE '^[EW]: ' "$scratch/lintian.log") tags"

# The pages as installed: compressed, and clean for man's own checks.
root="$scratch/root"
dpkg-deb -x "${debs[0]}" "$root" || die "dpkg-deb -x failed"
for page in vornelle-host vornelle-filters; do
    installed="$root/usr/share/man/man1/$page.1.gz"
    expect_file "$installed"
    warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$installed" 2>&1 >/dev/null)
    [ -z "$warnings" ] || fail "man finds faults in $page.1: $warnings"
    # grep reads the whole page (no -q): man would die of SIGPIPE after an early match,
    # which pipefail reports as a page that does not render.
    LC_ALL=C.UTF-8 MANWIDTH=80 man -l "$installed" 2>/dev/null | grep "^NAME" >/dev/null || fail "$page.1 does not render"
done

# Both pages say what the programs' --help says, option for option; the app as packaged.
if ! bash "$(dirname "$0")/man_pages_match_help.sh" "$pages" "$host" "$root/usr/bin/vornelle-filters" \
        >"$scratch/man_pages.log" 2>&1; then
    sed -n 's/^FAIL: /  /p' "$scratch/man_pages.log" >&2
    fail "the manual pages and --help differ: $(tail -n 1 "$scratch/man_pages.log")"
fi

finish
