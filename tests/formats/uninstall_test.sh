#!/usr/bin/env bash
# The `uninstall` target removes what users' own installs wrote, and nothing else.
#   after-deb       the README's order: the demo's installs into a throwaway HOME, then
#                   `cpack -G DEB` (whose staging installs run from the same build folder),
#                   then the uninstall: nothing of ours is left in that HOME, the user's
#                   own files are, and nothing outside that HOME is named or touched (the
#                   package's staging keeps every file; the lists CPack must not write).
#                   That HOME's ~/.vst3 is a symbolic link to a folder elsewhere before
#                   the installs, as for a user who keeps plug-ins on another disk: what
#                   the installs wrote through it goes, the link and the user's files
#                   out there stay.
#   outside-prefix  a hand-made list naming files outside the prefix recorded with it, in
#                   words or through a symbolic link: each is refused and kept, while the
#                   files inside the prefix go; the list stays for another run. Beside it,
#                   a real install into that prefix (whose unbalanced `[` CMake's lists
#                   would trip on) whose preset folder is then moved and replaced by a link to another
#                   folder holding a file of the same name: that file is refused and kept,
#                   the rest of the install goes.
# Usage: uninstall_test.sh after-deb|outside-prefix BUILD_DIR GENERATOR MAKE_PROGRAM
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/test_lib.sh"
. "$here/install_lib.sh"

case_name=$1
build=$2
generator=$3
make_program=$4
need_tools cmake
[ -f "$build/cmake_install.cmake" ] || die "no cmake_install.cmake in $build"

set_user_installs_aside "$build"
trap 'restore_user_installs; cleanup' EXIT

# lists_snapshot: every list of users' installs with its content, to compare.
lists_snapshot() {
    local list
    for list in "$user_installs"/*.txt; do
        [ -e "$list" ] || continue
        echo "== $(basename "$list")"
        cat "$list"
    done
}

after_deb() {
    need_tools cpack dpkg-deb
    local home="$scratch/home" components component list staging f
    local vst3_elsewhere="$scratch/vst3-elsewhere"
    mkdir -p "$home" "$vst3_elsewhere"
    ln -s "$vst3_elsewhere" "$home/.vst3"
    # The components the demo installs, as it installs them: per user, into $HOME.
    components=$(sed -n 's/^for component in \(.*\); do$/\1/p' "$here/../../scripts/demo.sh")
    [ -n "$components" ] || die "scripts/demo.sh names no components to install"
    # Twice, as a second demo does: each install replaces its own list.
    local round
    for round in first second; do
        for component in $components; do
            HOME="$home" cmake --install "$build" --component "$component" --prefix "$home" \
                >>"$scratch/install.log" 2>&1 || die "installing $component failed: $(cat "$scratch/install.log")"
        done
        lists_snapshot >"$scratch/lists.$round"
    done
    expect_file "$home/.vst3/Vornelle Filters.vst3/Contents/Resources/moduleinfo.json"
    expect_executable "$home/.local/bin/vornelle-filters"
    local lists=("$user_installs"/*.txt)
    [ "${#lists[@]}" = "$(wc -w <<<"$components")" ] \
        || fail "${#lists[@]} lists for the components $components: $(ls "$user_installs")"
    for list in "${lists[@]}"; do
        [ "$(head -n 1 "$list")" = "prefix=$home" ] || fail "$list records [$(head -n 1 "$list")], not prefix=$home"
    done
    cmp -s "$scratch/lists.first" "$scratch/lists.second" || fail "the second installs listed other files than the first"
    grep -qxF "$home/.local/bin/vornelle-filters" "$scratch/lists.second" || die "no list names the installed app"
    cp "$scratch/lists.second" "$scratch/lists.before"

    # A user's own files in the same places must outlive the uninstall.
    local theirs=("$home/.vst3/Other.vst3/Contents/x86_64-linux/Other.so" "$home/.local/bin/mytool"
                  "$home/.vst3/presets/Tormi Lab/Vornelle Filters/Mine.vstpreset" "$home/.local/share/doc/notes.txt")
    for f in "${theirs[@]}"; do mkdir -p "$(dirname "$f")" && echo mine >"$f"; done

    # The package, its staging and all, in the scratch folder: its installs run from the
    # same build folder, into the staging, as /usr.
    HOME="$home" cpack -G DEB --config "$build/CPackConfig.cmake" -B "$scratch/out" >"$scratch/cpack.log" 2>&1 \
        || die "cpack failed: $(cat "$scratch/cpack.log")"
    staging="$scratch/out/_CPack_Packages"
    (cd "$staging" && find . -type f -exec md5sum {} + | sort) >"$scratch/staged.before"
    grep -q '/usr/bin/vornelle-filters$' "$scratch/staged.before" \
        || die "no staged usr/bin/vornelle-filters in $staging: $(head -n 5 "$scratch/staged.before")"
    lists_snapshot >"$scratch/lists.after-cpack"
    cmp -s "$scratch/lists.before" "$scratch/lists.after-cpack" \
        || fail "cpack changed the lists of users' installs:$(diff "$scratch/lists.before" "$scratch/lists.after-cpack" | sed 's/^/\n  /')"

    HOME="$home" run_uninstall "$build" "$generator" "$make_program" "$scratch/uninstall.log" \
        || die "uninstall failed: $(cat "$scratch/uninstall.log")"
    # It says what it removed, and every one of those is in that HOME.
    local said
    said=$(grep -E '^(-- |Refused|CMake )' "$scratch/uninstall.log" | grep -v -F -e "-- Removing $home/")
    [ -z "$said" ] || fail "the uninstall named more than what it removed from $home:$(sed 's/^/\n  /' <<<"$said")"
    grep -q -F -e "-- Removing $home/.local/bin/vornelle-filters" "$scratch/uninstall.log" \
        || fail "the uninstall did not say it removed the app: $(cat "$scratch/uninstall.log")"

    for f in "${theirs[@]}"; do expect_file "$f"; rm -f "$f"; done
    rmdir "$home/.vst3/presets/Tormi Lab/Vornelle Filters" "$home/.vst3/presets/Tormi Lab" 2>/dev/null
    local left
    # Where the installs write, ~/.vst3 followed; anywhere in HOME or where ~/.vst3 leads,
    # nothing named after us.
    left=$(cd "$home" && { find -H .vst3 .lv2 .local \( -type f -o -type l \) -print; find . "$vst3_elsewhere" \( -iname '*vornelle*' -o -name 'Tormi Lab' \) -print; } 2>/dev/null)
    [ -z "$left" ] || fail "left after the uninstall, under HOME or in $vst3_elsewhere: $(tr '\n' ' ' <<<"$left")"
    [ "$(readlink "$home/.vst3")" = "$vst3_elsewhere" ] || fail "the uninstall did not leave the link $home/.vst3 as it was"
    [ -z "$(lists_snapshot)" ] || fail "the uninstall kept its lists: $(ls "$user_installs")"

    (cd "$staging" && find . -type f -exec md5sum {} + | sort) >"$scratch/staged.after"
    cmp -s "$scratch/staged.before" "$scratch/staged.after" \
        || fail "the uninstall changed CPack's staging:$(diff "$scratch/staged.before" "$scratch/staged.after" | sed 's/^/\n  /')"
    [ -n "$(find "$scratch/out" -maxdepth 1 -name '*.deb')" ] || fail "no .deb left in $scratch/out"

    # Run again, it has nothing to do, says so, and ends well.
    HOME="$home" run_uninstall "$build" "$generator" "$make_program" "$scratch/twice.log" \
        || fail "a second uninstall failed: $(cat "$scratch/twice.log")"
    grep -q "Nothing to uninstall: what the installs from .* wrote was uninstalled already" "$scratch/twice.log" \
        || fail "a second uninstall did not say it had nothing to do: $(cat "$scratch/twice.log")"
}

outside_prefix() {
    # Glob characters in the prefix, as in HOME=/home/a[1], must not make a folder of
    # ours look empty while a user's file is in it; nor may an unbalanced `[`, as in
    # /home/a[2, make CMake's list handling run the lines of a list together.
    # The prefix as it really is (TMPDIR may be a link): a hand-made list records no real
    # places, so its files count as installed where the list names them.
    local prefix status
    prefix="$(realpath "$scratch")/prefix[1]x[2"
    # Each listed path and what the uninstall may do with it: remove it, keep it, remove
    # it as the symbolic link it is (to a file outside), never what it points to, or
    # nothing, as it is gone already.
    local cases=(
        "removed|$prefix/lib/vst3/Vornelle Filters.vst3/ours.txt"
        "removed|$prefix/share/vornelle-filters/ours.txt"
        "link|$prefix/lib/vst3/Vornelle Filters.vst3/points-out.txt"
        "kept|$scratch/outside/theirs.txt"
        "kept|$prefix/../outside/climbs-out.txt"
        "kept|$prefix-sibling/shares-the-prefix-letters.txt"
        "kept|$prefix/linked/through-a-link.txt"
        "gone|$prefix/linked/Vornelle Filters Elsewhere.vst3/Contents/gone.so"
    )
    # A folder in the prefix that is a symbolic link to one outside it: the words say
    # inside, the files are not. Nor is the empty folder of our name out there.
    local elsewhere="$scratch/outside/Vornelle Filters Elsewhere.vst3"
    mkdir -p "$prefix" "$elsewhere"
    ln -s "$scratch/outside" "$prefix/linked"

    # The VST3 component installed into that prefix, its list read back line by line.
    cmake --install "$build" --component vst3 --prefix "$prefix" >"$scratch/install.log" 2>&1 \
        || die "installing vst3 into $prefix failed: $(cat "$scratch/install.log")"
    local presets="$prefix/share/vst3/presets/Tormi Lab/Vornelle Filters" installed_presets
    installed_presets=("$presets"/*.vstpreset)
    [ -f "${installed_presets[0]}" ] || die "the vst3 install put no preset in $presets"
    local preset_name
    preset_name=$(basename "${installed_presets[0]}")
    # Then its preset folder moves away and a link to another folder takes its place,
    # where a file of the same name is someone else's.
    mv "$presets" "$scratch/moved-presets"
    mkdir -p "$scratch/other-presets"
    echo theirs >"$scratch/other-presets/$preset_name"
    ln -s "$scratch/other-presets" "$presets"
    # A user's own file in a folder of ours, which is not listed.
    local user_file="$prefix/share/vornelle-filters/mine.txt"
    local entry path
    {
        echo "prefix=$prefix"
        for entry in "${cases[@]}"; do echo "${entry#*|}"; done
    } >"$scratch/hand-made.txt"
    mkdir -p "$user_installs"
    cp "$scratch/hand-made.txt" "$user_installs/hand-made.all.txt"
    # A list without its prefix line: nothing of it goes, the list included.
    printf '%s\n' "$scratch/outside/unprefixed.txt" >"$user_installs/no-prefix.all.txt"
    for entry in "${cases[@]}" "kept|$scratch/outside/unprefixed.txt" "kept|$user_file"; do
        path=${entry#*|}
        [ "${entry%%|*}" = gone ] && continue
        mkdir -p "$(dirname "$path")"
        if [ "${entry%%|*}" = link ]; then
            echo mine >"$scratch/outside/pointed-at.txt" && ln -s "$scratch/outside/pointed-at.txt" "$path"
        else
            echo mine >"$path"
        fi
    done

    run_uninstall "$build" "$generator" "$make_program" "$scratch/uninstall.log"
    status=$?
    [ "$status" != 0 ] || fail "the uninstall passed over refused entries with status 0"
    for entry in "${cases[@]}"; do
        path=${entry#*|}
        case "${entry%%|*}" in
            removed | link)
                [ ! -e "$path" ] && [ ! -L "$path" ] || fail "should not exist: $path"
                grep -q -F -e "-- Removing $path" "$scratch/uninstall.log" || fail "the uninstall did not say it removed $path"
                ;;
            kept)
                expect_file "$path"
                grep -q -F -e "Refused: $path " "$scratch/uninstall.log" || fail "no refusal of $path in: $(cat "$scratch/uninstall.log")"
                ;;
        esac
    done
    expect_file "$scratch/outside/pointed-at.txt"
    [ -d "$elsewhere" ] || fail "the uninstall removed $elsewhere, outside the prefix, through $prefix/linked"
    expect_file "$scratch/outside/unprefixed.txt"
    grep -q -F "Refused: $user_installs/no-prefix.all.txt names no prefix" "$scratch/uninstall.log" \
        || fail "no refusal of the list without a prefix in: $(cat "$scratch/uninstall.log")"
    expect_file "$user_installs/no-prefix.all.txt"
    # The bundle folder that held only our files goes with them; the folder that holds the
    # user's file stays with it, and so does the prefix itself.
    expect_no_path "$prefix/lib/vst3/Vornelle Filters.vst3"
    [ -d "$prefix/lib/vst3" ] || fail "the uninstall removed $prefix/lib/vst3, which is not ours"
    expect_file "$user_file"
    # The install's own files went with its bundle (above), but for those the new link
    # leads away.
    [ "$(cat "$scratch/other-presets/$preset_name")" = theirs ] \
        || fail "the uninstall removed or changed $scratch/other-presets/$preset_name through the link $presets"
    local leads_to
    leads_to="$(realpath "$scratch/other-presets")/$preset_name"
    grep -q -F "Refused: $presets/$preset_name now leads to $leads_to, but its install put it at $presets/$preset_name" \
        "$scratch/uninstall.log" || fail "no refusal of $presets/$preset_name in: $(cat "$scratch/uninstall.log")"
    [ "$(readlink "$presets")" = "$scratch/other-presets" ] || fail "the uninstall did not leave the link $presets as it was"
    expect_file "$scratch/moved-presets/$preset_name"

    # A list with refused entries is kept, so that the uninstall can be run again once they
    # are sorted out: the second run refuses the same entries, and finds something to do.
    expect_file "$user_installs/hand-made.all.txt"
    run_uninstall "$build" "$generator" "$make_program" "$scratch/again.log"
    status=$?
    [ "$status" != 0 ] || fail "the second uninstall passed over refused entries with status 0"
    ! grep -q "Nothing to uninstall" "$scratch/again.log" \
        || fail "the second uninstall found nothing to do: $(cat "$scratch/again.log")"
    [ "$(grep '^Refused' "$scratch/uninstall.log")" = "$(grep '^Refused' "$scratch/again.log")" ] \
        || fail "the second uninstall refused other entries than the first:$(diff <(grep '^Refused' "$scratch/uninstall.log") <(grep '^Refused' "$scratch/again.log") | sed 's/^/\n  /')"
}

case "$case_name" in
    after-deb) after_deb ;;
    outside-prefix) outside_prefix ;;
    *) die "the case must be after-deb or outside-prefix, not $case_name" ;;
esac
finish
