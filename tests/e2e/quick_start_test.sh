#!/usr/bin/env bash
# The README's first command as a new user meets it: scripts/demo.sh run from a folder of
# their own with an empty HOME, then what they get checked: both bundles and every VST3
# and LV2 preset installed under that HOME, the app and vornelle-host with their manual
# pages, the dry demo and one file per factory sound in ./vornelle-demo/, and no sound
# that came out equal to the dry file. A second run renders every one of its files
# again, each the same as the first run's, and leaves the user's own untouched; the
# documented uninstall then leaves nothing of ours under that HOME.
#
#   tests/e2e/quick_start_test.sh
#
# Run it from a clean clone: the demo builds in build/release there. The only thing it
# shares with the caller is the JUCE source the bootstrap fetched (VORNELLE_CACHE, by
# default the caller's ~/.cache/vornelle), and the packages the machine has.
set -uo pipefail
repo=$(cd "$(dirname "$0")/../.." && pwd)
. "$repo/tests/formats/test_lib.sh"
. "$repo/tests/formats/install_lib.sh"
export VORNELLE_CACHE=${VORNELLE_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/vornelle}

home="$scratch/home"
work="$scratch/work"
mkdir -p "$home" "$work"

# A build tree keeps the install prefix its first configure chose, the HOME of that
# moment. In a work tree built before, the demo must choose its own (the empty HOME), and
# the next configure after it the caller's again: that HOME goes with the scratch folder.
forget_prefix() {
    local cache="$repo/build/release/CMakeCache.txt"
    [ ! -f "$cache" ] || perl -0pi -e 's{(?://[^\n]*\n)*CMAKE_INSTALL_PREFIX:PATH=[^\n]*\n}{}' "$cache"
}
# The uninstall below removes what every install listed in build/release wrote; a
# developer's own lists (from an earlier install into their real HOME) go aside meanwhile
# and come back.
set_user_installs_aside "$repo/build/release"
trap 'forget_prefix; restore_user_installs; cleanup' EXIT
forget_prefix

# A user's own recording, where the demo's one-file form could be pointed at it.
printf 'RIFF not really audio, but mine' >"$work/song.wav"

echo "quick start: scripts/demo.sh with HOME=$home, from $work"
(cd "$work" && env HOME="$home" bash "$repo/scripts/demo.sh") || die "scripts/demo.sh failed (status $?)"

host="$repo/build/release/tools/host/vornelle-host"
expect_executable "$host"
mapfile -t sounds < <("$host" presets --names)
[ "${#sounds[@]}" -ge 1 ] || die "vornelle-host lists no factory sounds"

vst3="$home/.vst3/Vornelle Filters.vst3"
expect_file "$vst3/Contents/x86_64-linux/Vornelle Filters.so"
expect_file "$vst3/Contents/Resources/moduleinfo.json"
lv2="$home/.lv2/Vornelle Filters.lv2"
expect_file "$lv2/manifest.ttl"
expect_file "$lv2/libVornelle Filters.so"
expect_executable "$home/.local/bin/vornelle-filters"
# What the .deb installs, per user: the tool, the sound list it reads and both manual
# pages, each SEE ALSO naming a page installed beside it.
expect_executable "$home/.local/bin/vornelle-host"
expect_file "$home/.local/share/vornelle-filters/factory.json"
for page in vornelle-filters vornelle-host; do expect_file "$home/.local/share/man/man1/$page.1.gz"; done
installed_pages_agree "$home/.local/bin" "$home/.local/share/man/man1" "the demo's install"

vst3_presets="$home/.vst3/presets/Tormi Lab/Vornelle Filters"
lv2_presets="$home/.lv2/Vornelle Filters Presets.lv2"
expect_file "$lv2_presets/manifest.ttl"
installed_labels=$(preset_bundle_labels "$lv2_presets" 2>/dev/null)
for sound in "${sounds[@]}"; do
    expect_file "$vst3_presets/$sound.vstpreset"
    grep -Fxq -- "$sound" <<<"$installed_labels" || fail "the LV2 preset bundle lacks \"$sound\""
done
vst3_count=$(find "$vst3_presets" -name '*.vstpreset' 2>/dev/null | wc -l)
[ "$vst3_count" = "${#sounds[@]}" ] || fail "$vst3_count VST3 presets installed for ${#sounds[@]} sounds"
lv2_count=$(grep -c . <<<"$installed_labels")
[ "$lv2_count" = "${#sounds[@]}" ] || fail "$lv2_count LV2 presets installed for ${#sounds[@]} sounds"

demo="$work/vornelle-demo"
dry="$demo/dry.wav"
# check_demo_folder WHICH: the dry demo and one render per factory sound, none of them
# equal to the dry file, and nothing else.
check_demo_folder() {
    local sound rendered rendered_count
    [ -s "$dry" ] || fail "$1: no dry demo: $dry"
    for sound in "${sounds[@]}"; do
        rendered="$demo/$sound.wav"
        if [ ! -s "$rendered" ]; then
            fail "$1: no render of \"$sound\": $rendered"
        elif cmp -s "$dry" "$rendered"; then
            fail "$1: \"$sound\" came out equal to the dry demo"
        fi
    done
    rendered_count=$(find "$demo" -name '*.wav' ! -name dry.wav | wc -l)
    [ "$rendered_count" = "${#sounds[@]}" ] || fail "$1: $rendered_count renders for ${#sounds[@]} sounds"
}
check_demo_folder "the first demo"
# What the first run rendered, to hold the second to: the chain renders the same bits every time.
first_renders="$scratch/first-renders"
mkdir -p "$first_renders"
cp -p -- "$demo"/*.wav "$first_renders/" || die "could not keep the first demo's files aside"

echo "quick start: the demo again, then its one-file form aimed at the user's file"
touch "$scratch/before-again"
(cd "$work" && env HOME="$home" bash "$repo/scripts/demo.sh" >"$scratch/again.log" 2>&1) \
    || fail "a second scripts/demo.sh failed: $(tail -n 3 "$scratch/again.log")"
# The new HOME's ~/.local/bin is not on this PATH: the demo says how to run what it installed.
grep -q -F 'export PATH="$HOME/.local/bin:$PATH"' "$scratch/again.log" \
    || fail "the demo did not say how to put ~/.local/bin on the PATH: $(tail -n 3 "$scratch/again.log")"
! grep -q 'vornelle-host:' "$scratch/again.log" || fail "the second demo reported: $(grep 'vornelle-host:' "$scratch/again.log" | head -n 1)"
check_demo_folder "the second demo"
stale=$(find "$demo" -name '*.wav' ! -newer "$scratch/before-again")
[ -z "$stale" ] || fail "the second demo did not render these again: $(tr '\n' ' ' <<<"$stale")"
for first in "$first_renders"/*.wav; do
    again="$demo/$(basename "$first")"
    [ ! -f "$again" ] || cmp -s "$first" "$again" || fail "the second demo's $(basename "$first") differs from the first's"
done
if (cd "$work" && env HOME="$home" bash "$repo/scripts/demo.sh" song.wav --preset "${sounds[0]}" >"$scratch/song.log" 2>&1); then
    fail "scripts/demo.sh song.wav replaced the user's file"
fi
grep -q "song.wav already exists" "$scratch/song.log" || fail "no word on why song.wav was kept: $(tail -n 1 "$scratch/song.log")"
if (cd "$work" && env HOME="$home" bash "$repo/scripts/demo.sh" song.wav --preset "${sounds[0]}" --overwrite \
        >"$scratch/song.log" 2>&1); then
    fail "scripts/demo.sh song.wav --overwrite replaced the user's file with the demo"
fi
[ "$(cat "$work/song.wav")" = "RIFF not really audio, but mine" ] || fail "the user's song.wav was changed"
# Its INPUT OUTPUT form reads and writes where the user is, not in the clone.
(cd "$work" && env HOME="$home" bash "$repo/scripts/demo.sh" vornelle-demo/dry.wav processed.wav \
    --preset "${sounds[0]}" >"$scratch/processed.log" 2>&1) \
    || fail "scripts/demo.sh INPUT OUTPUT failed: $(tail -n 1 "$scratch/processed.log")"
expect_file "$work/processed.wav"
expect_no_path "$repo/processed.wav"
grep -q "^Rendered:  processed.wav$" "$scratch/processed.log" || fail "the demo names another file: $(tail -n 1 "$scratch/processed.log")"

echo "quick start: cmake --build build/release --target uninstall"
# The user's own files in the same places must outlive it.
theirs=("$home/.vst3/Other.vst3/Contents/x86_64-linux/Other.so" "$home/.local/bin/mytool"
        "$home/.vst3/presets/Tormi Lab/Vornelle Filters/Mine.vstpreset")
for f in "${theirs[@]}"; do mkdir -p "$(dirname "$f")" && echo mine >"$f"; done
(cd "$repo" && env HOME="$home" cmake --build build/release --target uninstall >"$scratch/uninstall.log" 2>&1) \
    || fail "uninstall failed: $(tail -n 3 "$scratch/uninstall.log")"
for f in "${theirs[@]}"; do expect_file "$f"; rm -f "$f"; done
rmdir "$home/.vst3/presets/Tormi Lab/Vornelle Filters" "$home/.vst3/presets/Tormi Lab" 2>/dev/null
# Where the install writes; other programs keep caches of their own under HOME.
left=$(cd "$home" && find .vst3 .lv2 .local \( -type f -o -type l -o -iname '*vornelle*' -o -name 'Tormi Lab' \) \
       -print 2>/dev/null)
[ -z "$left" ] || fail "left after the uninstall, under HOME: $(tr '\n' ' ' <<<"$left")"

finish
