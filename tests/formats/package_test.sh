#!/usr/bin/env bash
# `cpack -G DEB` in the build folder makes a package with the two bundles, the factory
# sounds as VST3 presets and as an LV2 preset bundle, the app and its desktop entry in
# the system layout, vornelle-host with its sound list, the copyright file, the right
# metadata and nothing else.
# Usage: package_test.sh BUILD_DIR VERSION PLUGIN_URI VST3_PRESETS_DIR LV2_PRESET_BUNDLE COPYRIGHT_FILE
set -uo pipefail
. "$(dirname "$0")/test_lib.sh"

build=$1
version=$2
uri=$3
vst3_presets=$4
lv2_presets=$5
copyright=$6
need_tools cpack dpkg-deb dpkg desktop-file-validate lv2ls lv2info readelf tar
[ -f "$build/CPackConfig.cmake" ] || die "no CPackConfig.cmake in $build"

# Packages and CPack's staging go to the scratch folder, not into the build.
cpack -G DEB --config "$build/CPackConfig.cmake" -B "$scratch/out" >"$scratch/cpack.log" 2>&1 \
    || die "cpack failed: $(cat "$scratch/cpack.log")"

arch=$(dpkg --print-architecture)
mapfile -t debs < <(find "$scratch/out" -maxdepth 1 -name '*.deb')
[ "${#debs[@]}" = 1 ] || die "expected one .deb, got: ${debs[*]:-none}"
deb=${debs[0]}
[ "$(basename "$deb")" = "vornelle-filters_${version}_${arch}.deb" ] || fail "package file name $(basename "$deb")"

# Metadata.
control=$(dpkg-deb -I "$deb" control) || die "dpkg-deb -I failed"
echo "$control"
field() { sed -n "s/^$1: //p" <<<"$control"; }
[ "$(field Package)" = vornelle-filters ] || fail "Package: $(field Package)"
[ "$(field Version)" = "$version" ] || fail "Version: $(field Version), want $version"
[ "$(field Architecture)" = "$arch" ] || fail "Architecture: $(field Architecture)"
[ "$(field Section)" = sound ] || fail "Section: $(field Section)"
grep -qE '^[^<>]+ <[^@<>]+@[^@<>]+>$' <<<"$(field Maintainer)" || fail "Maintainer is not a name and an address: $(field Maintainer)"
# The binaries are stripped: no symbol table in any of them.
for binary in usr/bin/vornelle-filters usr/bin/vornelle-host "usr/lib/lv2/Vornelle Filters.lv2/libVornelle Filters.so" \
              "usr/lib/vst3/Vornelle Filters.vst3/Contents/$(uname -m)-linux/Vornelle Filters.so"; do
    dpkg-deb --fsys-tarfile "$deb" | tar -xO "./$binary" >"$scratch/binary" || { fail "no $binary"; continue; }
    LC_ALL=C readelf -h "$scratch/binary" >/dev/null 2>&1 || { fail "$binary is not an ELF file"; continue; }
    # Read whole before grep -q looks: piped, readelf could die of SIGPIPE once grep had
    # found a debug section, and pipefail would pass the binary as stripped.
    sections=$(LC_ALL=C readelf -S "$scratch/binary") || { fail "readelf cannot read $binary"; continue; }
    if grep -qE '\.symtab|\.debug_' <<<"$sections"; then
        fail "$binary is not stripped"
    fi
done
# Without the shared-library dependencies the app would install and then not start.
depends=$(field Depends | tr ',|' '\n' | sed 's/(.*//; s/[[:space:]]//g')
for lib in libc6 libstdc++6 libasound2 libfreetype6; do
    grep -qxF -e "$lib" -e "${lib}t64" <<<"$depends" || fail "Depends lacks $lib: $(field Depends)"
done

# Contents: exactly these files, in the system layout.
root="$scratch/root"
dpkg-deb -x "$deb" "$root" || die "dpkg-deb -x failed"
vst3="usr/lib/vst3/Vornelle Filters.vst3/Contents/$(uname -m)-linux/Vornelle Filters.so"
lv2="usr/lib/lv2/Vornelle Filters.lv2"
presets="usr/share/vst3/presets/Tormi Lab/Vornelle Filters"
mapfile -t preset_files < <(cd "$vst3_presets" && ls -- *.vstpreset)
[ "${#preset_files[@]}" -ge 8 ] || die "no VST3 presets were built in $vst3_presets"
lv2_preset_bundle="usr/lib/lv2/Vornelle Filters Presets.lv2"
mapfile -t lv2_preset_files < <(cd "$lv2_presets" && ls -- *.ttl)
[ "${#lv2_preset_files[@]}" -ge 9 ] || die "no LV2 preset bundle was built in $lv2_presets"
manifest="usr/lib/vst3/Vornelle Filters.vst3/Contents/Resources/moduleinfo.json"
expected=$(printf '%s\n' "$vst3" "$manifest" "$lv2/manifest.ttl" "$lv2/dsp.ttl" "$lv2/ui.ttl" "$lv2/libVornelle Filters.so" \
                         usr/bin/vornelle-filters usr/share/applications/vornelle-filters.desktop \
                         usr/share/doc/vornelle-filters/copyright usr/share/doc/vornelle-filters/changelog.gz \
                         usr/share/man/man1/vornelle-host.1.gz usr/share/man/man1/vornelle-filters.1.gz \
                         usr/bin/vornelle-host usr/share/vornelle-filters/factory.json \
                         "${preset_files[@]/#/$presets/}" "${lv2_preset_files[@]/#/$lv2_preset_bundle/}" | sort)
actual=$(cd "$root" && find . -type f -o -type l | sed 's|^\./||' | sort)
[ "$actual" = "$expected" ] || fail "package contents differ:$(diff <(echo "$expected") <(echo "$actual") | sed 's/^/\n  /')"
expect_executable "$root/usr/bin/vornelle-filters"
installed_pages_agree "$root/usr/bin" "$root/usr/share/man/man1" "the .deb"
for f in "${preset_files[@]}"; do
    cmp -s "$vst3_presets/$f" "$root/$presets/$f" || fail "the packaged $f is not the one built"
done
for f in "${lv2_preset_files[@]}"; do
    cmp -s "$lv2_presets/$f" "$root/$lv2_preset_bundle/$f" || fail "the packaged LV2 preset file $f is not the one built"
done

# The command-line host works from the package alone: it lists the packaged sounds and
# renders one through the packaged bundle, which it finds beside itself.
packaged_host="$root/usr/bin/vornelle-host"
expect_executable "$packaged_host"
listed_sounds=$("$packaged_host" presets 2>&1) || fail "the packaged vornelle-host presets failed: $listed_sounds"
grep -qF "from $root/usr/share/vornelle-filters/factory.json)" <<<"$listed_sounds" \
    || fail "the packaged tool did not read the packaged list: $(tail -n 1 <<<"$listed_sounds")"
first_sound=$("$packaged_host" presets --names | head -n 1)
rendered=$("$packaged_host" render "$scratch/packaged.wav" --preset "$first_sound" 2>&1) \
    || fail "the packaged vornelle-host could not render \"$first_sound\": $rendered"
grep -qF "plug-in   $root/usr/lib/vst3/Vornelle Filters.vst3" <<<"$rendered" \
    || fail "the packaged tool rendered through another bundle: $(head -n 1 <<<"$rendered")"

# Debian's machine-readable copyright file, as kept in the source tree.
cmp -s "$root/usr/share/doc/vornelle-filters/copyright" "$copyright" \
    || fail "the packaged copyright file is not $copyright"

# The desktop entry is valid and starts the app the package installs.
desktop="$root/usr/share/applications/vornelle-filters.desktop"
if [ -f "$desktop" ]; then
    desktop-file-validate "$desktop" || fail "desktop-file-validate rejects the desktop entry"
    exec_line=$(sed -n 's/^Exec=//p' "$desktop")
    [ -x "$root/usr/bin/${exec_line%% *}" ] || fail "Exec=$exec_line names no program in usr/bin"
fi

# The packaged LV2 bundle is one that lilv finds, with the factory sounds as its presets.
LV2_PATH="$root/usr/lib/lv2" lv2ls | grep -qxF "$uri" || fail "lilv finds no $uri in the packaged bundle"
listed=$(lv2info_presets "$root/usr/lib/lv2" "$uri")
[ "$listed" = "$(preset_bundle_labels "$lv2_presets")" ] \
    || fail "lv2info lists the packaged presets [$(tr '\n' '|' <<<"$listed")]"

finish
