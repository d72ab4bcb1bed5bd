#!/usr/bin/env bash
# `cmake --install` puts the bundles, the app and its desktop entry where hosts and
# desktops look, in the system layout under an explicit prefix or in the per-user layout
# when the prefix is $HOME; the `uninstall` target then removes them again.
# The factory sounds' VST3 presets go where VST3 hosts look for them in either layout,
# their LV2 preset bundle beside the plug-in's bundle, where lilv finds it.
# Usage: install_test.sh system|user BUILD_DIR GENERATOR MAKE_PROGRAM VST3_PRESETS_DIR LV2_PRESET_BUNDLE PLUGIN_URI
set -uo pipefail
. "$(dirname "$0")/test_lib.sh"
. "$(dirname "$0")/install_lib.sh"

layout=$1
build=$2
generator=$3
make_program=$4
vst3_presets=$5
lv2_presets=$6
uri=$7
need_tools cmake lv2info
[ -f "$build/cmake_install.cmake" ] || die "no cmake_install.cmake in $build"

set_user_installs_aside "$build"
trap 'restore_user_installs; cleanup' EXIT

home="$scratch/home"
mkdir -p "$home"
case "$layout" in
    system)
        prefix="$scratch/prefix"
        vst3_dir="$prefix/lib/vst3"; lv2_dir="$prefix/lib/lv2"
        bin_dir="$prefix/bin"; apps_dir="$prefix/share/applications"; share_dir="$prefix/share"
        doc_dir="$prefix/share/doc/vornelle-filters"; man_dir="$prefix/share/man/man1"
        presets_dir="$prefix/share/vst3/presets/Tormi Lab/Vornelle Filters"
        # Per-user places must stay empty.
        unexpected=("$prefix/.vst3" "$prefix/.lv2" "$prefix/.local" "$home/.vst3" "$home/.lv2" "$home/.local")
        ;;
    user)
        prefix="$home"
        vst3_dir="$home/.vst3"; lv2_dir="$home/.lv2"
        bin_dir="$home/.local/bin"; apps_dir="$home/.local/share/applications"; share_dir="$home/.local/share"
        doc_dir="$home/.local/share/doc/vornelle-filters"; man_dir="$home/.local/share/man/man1"
        presets_dir="$home/.vst3/presets/Tormi Lab/Vornelle Filters"
        unexpected=("$home/lib" "$home/share" "$home/bin/vornelle-filters")
        ;;
    *) die "layout must be system or user, not $layout" ;;
esac

HOME="$home" cmake --install "$build" --prefix "$prefix" >"$scratch/install.log" 2>&1 \
    || die "cmake --install failed: $(cat "$scratch/install.log")"

ours=(
    "$vst3_dir/Vornelle Filters.vst3/Contents/$(uname -m)-linux/Vornelle Filters.so"
    "$vst3_dir/Vornelle Filters.vst3/Contents/Resources/moduleinfo.json"
    "$lv2_dir/Vornelle Filters.lv2/manifest.ttl"
    "$lv2_dir/Vornelle Filters.lv2/dsp.ttl"
    "$lv2_dir/Vornelle Filters.lv2/ui.ttl"
    "$lv2_dir/Vornelle Filters.lv2/libVornelle Filters.so"
    "$apps_dir/vornelle-filters.desktop"
    "$share_dir/vornelle-filters/factory.json"
    "$doc_dir/copyright"
    "$doc_dir/changelog.gz"
    "$man_dir/vornelle-host.1.gz"
    "$man_dir/vornelle-filters.1.gz"
)
mapfile -t preset_files < <(cd "$vst3_presets" && ls -- *.vstpreset)
[ "${#preset_files[@]}" -ge 8 ] || die "no VST3 presets were built in $vst3_presets"
for f in "${preset_files[@]}"; do ours+=("$presets_dir/$f"); done
mapfile -t lv2_preset_files < <(cd "$lv2_presets" && ls -- *.ttl)
[ "${#lv2_preset_files[@]}" -ge 9 ] || die "no LV2 preset bundle was built in $lv2_presets"
for f in "${lv2_preset_files[@]}"; do ours+=("$lv2_dir/Vornelle Filters Presets.lv2/$f"); done
for f in "${ours[@]}"; do expect_file "$f"; done
expect_executable "$bin_dir/vornelle-filters"
expect_executable "$lv2_dir/Vornelle Filters.lv2/libVornelle Filters.so"
for p in "${unexpected[@]}"; do expect_no_path "$p"; done

# lilv finds the installed presets, the factory sounds and nothing else.
lv2_listed=$(lv2info_presets "$lv2_dir" "$uri")
[ "$lv2_listed" = "$(preset_bundle_labels "$lv2_presets")" ] \
    || fail "lv2info lists the installed presets [$(tr '\n' '|' <<<"$lv2_listed")]"

# The installed tool reads the factory sounds installed beside it.
expect_executable "$bin_dir/vornelle-host"
HOME="$home" "$bin_dir/vornelle-host" presets >"$scratch/presets.txt" 2>&1 || fail "presets failed: $(cat "$scratch/presets.txt")"
grep -qF "from $share_dir/vornelle-filters/factory.json)" "$scratch/presets.txt" \
    || fail "the installed tool did not read the installed list: $(tail -n 1 "$scratch/presets.txt")"

# `man` finds both pages the way a user's shell does: from the bin folder on the PATH.
if command -v man >/dev/null 2>&1; then
    for page in vornelle-host vornelle-filters; do
        found=$(env -u MANPATH HOME="$home" PATH="$bin_dir:/usr/bin:/bin" man -w "$page" 2>&1)
        [ "$found" = "$man_dir/$page.1.gz" ] || fail "man -w $page finds [$found], not $man_dir/$page.1.gz"
    done
elif [ -n "${CI:-}" ]; then
    fail "man not installed: CI must check the manual pages (scripts/bootstrap.sh --for-tests)"
else
    echo "note: man not installed, the manual pages were not looked up"
fi
installed_pages_agree "$bin_dir" "$man_dir" "the $layout install"

# The install listed what it wrote, for the uninstall: the prefix first, then every file,
# each installed and under the prefix.
mapfile -t lists < <(find "$user_installs" -maxdepth 1 -name '*.txt' 2>/dev/null)
[ "${#lists[@]}" = 1 ] || die "the install wrote ${#lists[@]} lists into $user_installs, not one: ${lists[*]:-none}"
list=${lists[0]}
mapfile -t listed < <(tail -n +2 "$list")
recorded_prefix=$(head -n 1 "$list")
[ "$recorded_prefix" = "prefix=$prefix" ] || fail "$list records [$recorded_prefix], not prefix=$prefix"
# Looked up in the shell, not with `printf ... | grep -q`: grep -q leaves as soon as it
# finds the line, and when printf (one write per line) is still writing then, SIGPIPE
# ends it and pipefail turns a file that is listed into one that is not.
declare -A in_list=()
for f in "${listed[@]}"; do
    [ -z "$f" ] || in_list[$f]=1
    case "$f" in "$prefix"/*) ;; *) fail "installed outside the prefix: $f" ;; esac
    [ -e "$f" ] || fail "listed but not installed: $f"
done
unlisted=0
for f in "${ours[@]}" "$bin_dir/vornelle-filters"; do
    [ -n "${in_list[$f]:-}" ] || { fail "installed but not in the install's list: $f"; unlisted=1; }
done
# Such a file would outlive the uninstall: show what the install said and wrote.
if [ $unlisted = 1 ]; then
    echo "--- the install's log"; cat "$scratch/install.log"
    echo "--- $list (${#listed[@]} files)"; printf '%s\n' "${listed[@]}"
    echo "--- the build folder's lists now"; ls -l --time-style=full-iso "$user_installs"
fi

# A user's own files in the same places must outlive the uninstall.
theirs=("$vst3_dir/Other.vst3/Contents/x86_64-linux/Other.so" "$bin_dir/mytool" "$presets_dir/Mine.vstpreset")
for f in "${theirs[@]}"; do mkdir -p "$(dirname "$f")" && echo mine >"$f"; done

HOME="$home" run_uninstall "$build" "$generator" "$make_program" "$scratch/uninstall.log" \
    || die "uninstall failed: $(cat "$scratch/uninstall.log")"

for f in "${listed[@]}"; do expect_no_path "$f"; done
[ -z "$(find "$user_installs" -name '*.txt' 2>/dev/null)" ] || fail "the uninstall kept its lists: $(ls "$user_installs")"
expect_no_path "$vst3_dir/Vornelle Filters.vst3"
expect_no_path "$lv2_dir/Vornelle Filters.lv2"
expect_no_path "$lv2_dir/Vornelle Filters Presets.lv2"
for f in "${theirs[@]}"; do expect_file "$f"; rm -f "$f"; done
# Ours alone in it, the preset folder goes with the presets.
rmdir "$presets_dir" "$(dirname "$presets_dir")" 2>/dev/null
expect_no_path "$presets_dir"
left=$(find "$prefix" "$home" \( -type f -o -type l -o -iname '*vornelle*' -o -name 'Tormi Lab' \) -print)
[ -z "$left" ] || fail "left after the uninstall: $(tr '\n' ' ' <<<"$left")"

finish
