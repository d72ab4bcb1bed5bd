#!/usr/bin/env bash
# The LV2 build in Debian 12's Audacity (3.2.4), driven headless on a display of its own
# through Audacity's scripting module (mod-script-pipe), in four starts:
#   1. with Calf's plug-ins, Audacity writes its settings and registers them;
#   2. Calf Saturator, a plug-in known to work there, shows that this set-up works:
#      Audacity registered it as valid and enabled, imports and exports a float WAV
#      without changing a bit, applies the plug-in, a factory preset from a preset bundle
#      of its own and the factory defaults again, each with the expected effect, and
#      exits cleanly;
#   3. with our bundle and preset bundle added, Audacity registers the plug-in;
#   4. it has registered it as valid and enabled, and offers it as a command; the factory
#      defaults, each factory sound as Use_Preset="Factory Preset:NAME" one after the
#      other, and the defaults again give exactly the bits vornelle-host renders with the
#      VST3 build from the same input and settings; Audacity exits cleanly, and its log
#      names no problem with the plug-in.
# Audacity registers new plug-ins as it starts, in a child process of its own that loads
# its modules too: with scripting enabled, that child takes the script pipes over (it
# makes them anew) and commands go nowhere. So scripting is enabled only in starts that
# find no new plug-in.
# Audacity's configuration, temporary files, HOME and XDG folders live in a scratch folder.
#
# Usage: lv2_audacity_test.sh LV2_BUNDLE_DIR LV2_PRESET_BUNDLE_DIR PLUGIN_URI VORNELLE_HOST VST3_BUNDLE
# Exit status 77 (ctest: skipped) when Audacity or Calf is not installed, except in CI.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/test_lib.sh"

bundle=$1
presets=$2
uri=$3
host=$4
vst3_bundle=$5

calf_uri=http://calf.sourceforge.net/plugins/Saturator
missing=""
command -v audacity >/dev/null 2>&1 || missing="audacity"
[ -f /usr/lib/lv2/calf.lv2/manifest.ttl ] || missing="${missing:+$missing and }calf-plugins"
if [ -n "$missing" ]; then
    [ "${CI:-}" = true ] && die "$missing not installed: CI must run the Audacity test (Debian's audacity and calf-plugins)"
    echo "skipped: $missing not installed (Debian's audacity and calf-plugins run this test)"
    exit 77
fi
need_tools Xvfb xwininfo perl setsid pgrep
[ -f "$bundle/manifest.ttl" ] || die "no LV2 bundle at $bundle (build the format targets first)"
[ -f "$presets/manifest.ttl" ] || die "no LV2 preset bundle at $presets (build the format targets first)"
[ -x "$host" ] || die "no vornelle-host at $host"
[ -d "$vst3_bundle" ] || die "no VST3 bundle at $vst3_bundle"

# Until Calf Saturator has done all it should, a failure is this set-up's, not the plug-in's.
broken="the test setup is broken: "

# A busy machine slows Audacity down a lot, but a command that gets no answer for this
# long hangs (a dialog waits for a click no one gives); the same limit holds for its
# starts and exits.
limit=300

# Audacity's scripting pipes have fixed names per user, whatever TMPDIR says: a second
# Audacity of this user would answer, or take, our commands.
to_pipe=/tmp/audacity_script_pipe.to.$(id -u)
from_pipe=/tmp/audacity_script_pipe.from.$(id -u)
others=$(pgrep -u "$(id -u)" -x audacity)
[ -z "$others" ] || die "${broken}another Audacity of this user runs (process $others) and would share the script pipes $to_pipe and .from"

# Audacity adds these folders to LV2_PATH by itself: a copy of the plug-in or its presets
# there would be found beside the one under test.
for dir in /usr/lib/lv2 /usr/local/lib/lv2 /usr/lib64/lv2 /usr/local/lib64/lv2; do
    [ -d "$dir" ] || continue
    other=$(grep -lF "<$uri>" "$dir"/*/manifest.ttl 2>/dev/null | head -n 1)
    [ -z "$other" ] || die "${broken}$(dirname "$other") also declares $uri; Audacity would load it beside the bundle under test"
done

home="$scratch/home"
config="$scratch/config"
data="$scratch/data"
work="$scratch/work"
out="$scratch/out"
temp="$scratch/audacity-temp"
mkdir -p "$home" "$config/audacity" "$data" "$scratch/cache" "$scratch/runtime" "$temp" "$scratch/run" \
         "$scratch/lv2" "$work" "$out"
chmod 700 "$scratch/runtime"
cfg="$config/audacity/audacity.cfg"
registry="$config/audacity/pluginregistry.cfg"
lastlog="$data/audacity/lastlog.txt"
# Our bundles join this folder before the third start; Calf comes from Debian's folder.
LV2_PATH="$scratch/lv2:/usr/lib/lv2"

# A factory preset for Calf Saturator in a preset bundle of its own, as ours come: port
# values only, saturation and blend far from their defaults (5 and 10).
calf_preset="Test Hard Drive"
mkdir -p "$scratch/lv2/vornelle-test-calf-presets.lv2"
cat >"$scratch/lv2/vornelle-test-calf-presets.lv2/manifest.ttl" <<TTL
@prefix lv2: <http://lv2plug.in/ns/lv2core#> .
@prefix pset: <http://lv2plug.in/ns/ext/presets#> .
@prefix rdfs: <http://www.w3.org/2000/01/rdf-schema#> .

<urn:vornelle-test:calf-saturator:preset:hard-drive>
	a pset:Preset ;
	lv2:appliesTo <$calf_uri> ;
	rdfs:seeAlso <hard-drive.ttl> .
TTL
cat >"$scratch/lv2/vornelle-test-calf-presets.lv2/hard-drive.ttl" <<TTL
@prefix lv2: <http://lv2plug.in/ns/lv2core#> .
@prefix pset: <http://lv2plug.in/ns/ext/presets#> .
@prefix rdfs: <http://www.w3.org/2000/01/rdf-schema#> .

<urn:vornelle-test:calf-saturator:preset:hard-drive>
	a pset:Preset ;
	lv2:appliesTo <$calf_uri> ;
	rdfs:label "$calf_preset" ;
	lv2:port [
		lv2:symbol "drive" ;
		pset:value 10.0
	] , [
		lv2:symbol "blend" ;
		pset:value 0.0
	] .
TTL

# The input: vornelle-host's built-in demo, six seconds of stereo music, 48 kHz, float.
dry="$work/dry.wav"
"$host" render "$dry" --float >"$scratch/render-dry.log" 2>&1 \
    || die "vornelle-host could not render its demo: $(cat "$scratch/render-dry.log")"

# Audacity leaves SIGTERM unanswered, so the shared cleanup (TERM, then wait) would wait
# for ever: it is killed, with anything it started, and its pipes go with it.
audacity_pid=""
stop_audacity() {
    if [ -n "$audacity_pid" ]; then
        kill -KILL -- "-$audacity_pid" 2>/dev/null
        wait "$audacity_pid" 2>/dev/null
        audacity_pid=""
    fi
}
trap 'stop_audacity; rm -f "$to_pipe" "$from_pipe"; cleanup' EXIT

start_xvfb

# The settings Audacity starts with; it keeps them and adds its own:
#  - every folder it writes to in the scratch folder;
#  - new projects at 48 kHz in 32-bit float, no dither (dither is only added when
#    samples are narrowed, which a float export never does, but it must not depend on that);
#  - WAV exports in 32-bit float: Export2 picks the WAV format by the file's extension,
#    and its encoding from this setting (SF_FORMAT_FLOAT is 6), 16-bit otherwise.
# The [GUI] settings, no welcome dialog among them, it drops at its first start.
cat >"$cfg" <<CFG
[Directories]
TempDir=$temp
Open=$work
Save=$work
Import=$work
Export=$work
MacrosOut=$work
[SamplingRate]
DefaultProjectSampleRate=48000
DefaultProjectSampleFormatChoice=Format32BitFloat
[Quality]
DitherAlgorithmChoice=None
HQDitherAlgorithmChoice=None
[FileFormats/ExportFormat_SF1_Type]
WAV_10000=6
CFG

# start_audacity STEP: runs Audacity in the scratch folder's environment, in a process
# group of its own, its output in $scratch/audacity-STEP.log. Its working folder stays
# empty: Audacity also searches ./lv2 there for plug-ins (and the folder for
# translations), so whatever lay there would change what it loads.
step=""
start_audacity() {
    step=$1
    # An earlier Audacity's pipes: a command sent into them would never arrive.
    rm -f "$to_pipe" "$from_pipe"
    (
        cd "$scratch/run" || exit 1
        exec env HOME="$home" XDG_CONFIG_HOME="$config" XDG_DATA_HOME="$data" XDG_CACHE_HOME="$scratch/cache" \
            XDG_RUNTIME_DIR="$scratch/runtime" TMPDIR="$temp" LV2_PATH="$LV2_PATH" \
            DISPLAY="$display" setsid audacity
    ) >"$scratch/audacity-$step.log" 2>&1 &
    audacity_pid=$!
}
# A number the shell has not reaped cannot belong to another process.
alive() { [ -n "$audacity_pid" ] && jobs -pr | grep -qx "$audacity_pid"; }
gone() { ! alive; }
audacity_log() { tail -n 20 "$scratch/audacity-$step.log"; }

# The top-level windows Audacity shows: a dialog among them tells why it stopped answering.
audacity_windows() {
    DISPLAY=$display xwininfo -root -tree 2>/dev/null \
        | sed -n 's/^ *0x[0-9a-f]* \("[^"]*"\|(has no name)\): ("audacity" "Audacity").*/\1/p' | paste -sd ',' -
}
# grep reads to the end (no -q): xwininfo writes in pieces, and one written after an early
# match would die of SIGPIPE, which pipefail reports as no match.
main_window_shown() { DISPLAY=$display xwininfo -root -tree 2>/dev/null | grep '"Audacity": ("audacity" "Audacity")' >/dev/null; }

# reaped_status: the status of Audacity, which has ended, in words.
reaped_status() {
    local status
    wait "$audacity_pid"
    status=$?
    audacity_pid=""
    if [ "$status" -gt 128 ]; then
        echo "signal $((status - 128)) ($(kill -l $((status - 128)) 2>/dev/null))"
    else
        echo "status $status"
    fi
}

# scan_start URI STEP: a start without scripting, in which Audacity registers the new
# plug-ins, URI's among them. It is done once the main window shows, the plug-in is in
# the registry and no child process checks plug-ins any more; then Audacity is killed.
scan_start() {
    local wanted=$1
    scanned() {
        gone || { grep -qxF "Path=$wanted" "$registry" 2>/dev/null && main_window_shown && [ -z "$(pgrep -P "$audacity_pid")" ]; }
    }
    start_audacity "$2"
    wait_for "$limit" scanned
    alive || die "${broken}Audacity ended ($(reaped_status)) while it registered the plug-ins, $wanted among them: $(audacity_log)"
    scanned || die "${broken}Audacity did not register $wanted and show its window within $limit s (windows: $(audacity_windows))"
    stop_audacity
    # Killed, it leaves its empty project behind as one to recover, which the next start
    # would offer in a dialog.
    rm -rf "${temp:?}"/*
    perl -i -ne 'if (/^\[/) { $skip = /^\[ActiveProjects\]$/ } print unless $skip;' "$cfg"
}

# scripting VALUE: mod-script-pipe's state in Audacity's settings; 1 enables it.
scripting() {
    perl -i -pe 'BEGIN { $value = shift } if (/^\[/) { $module = /^\[Module\]$/ }
                 s/^mod-script-pipe=.*/mod-script-pipe=$value/ if $module' "$1" "$cfg"
    grep -A1 -x '\[Module\]' "$cfg" | grep -qx "mod-script-pipe=$1" || die "${broken}cannot set mod-script-pipe to $1 in $cfg"
}

# The first start writes Audacity's settings, mod-script-pipe's among them, in the state
# that leaves it unloaded.
echo "== first start: Audacity writes its settings and registers Calf's plug-ins"
scan_start "$calf_uri" scan-calf
grep -q '^mod-script-pipe=' "$cfg" || die "${broken}Audacity's first start wrote no mod-script-pipe setting in $cfg"
scripting_off=$(sed -n 's/^mod-script-pipe=//p' "$cfg" | head -n 1)
scripting 1
# It dropped the [GUI] settings given before it: no welcome dialog.
perl -i -pe '$_ .= "ShowSplashScreen=0\n" if /^\[GUI\]$/' "$cfg"
grep -qx '\[GUI\]' "$cfg" || printf '[GUI]\nShowSplashScreen=0\n' >>"$cfg"

# say COMMAND: one scripting command; Audacity's answer is in $answer. An answer other
# than OK fails and returns 1; no answer ends the test.
answer=""
say() {
    local status
    answer=$(perl "$here/audacity_pipe.pl" "$audacity_pid" "$limit" "$1" 2>"$scratch/pipe.err")
    status=$?
    case "$status" in
        0) return 0 ;;
        1) fail "${broken}Audacity refused '$1': $(tr '\n' ' ' <<<"$answer")"; return 1 ;;
        3) die "${broken}Audacity ended ($(reaped_status)) while it ran '$1': $(audacity_log)" ;;
        *) die "${broken}Audacity gave no answer to '$1' within $limit s ($(cat "$scratch/pipe.err")); its windows: $(audacity_windows)" ;;
    esac
}

# open_audacity STEP: starts Audacity and waits until it takes commands. A command that
# comes while Audacity is still starting is lost and never answered, so the first waits
# for the main window and the project, whose file is in the temporary folder.
open_audacity() {
    project_open() { gone || { compgen -G "$temp/*.aup3unsaved" >/dev/null && main_window_shown; }; }
    start_audacity "$1"
    wait_for "$limit" project_open
    alive || die "${broken}Audacity ended ($(reaped_status)) as it started: $(audacity_log)"
    project_open || die "${broken}Audacity showed no project within $limit s of its start (windows: $(audacity_windows))"
    say "Help: Command=Help" || die "${broken}Audacity does not answer on its script pipe"
    say "GetInfo: Type=Commands" || die "${broken}Audacity does not list its commands"
    commands=$answer
}

# close_audacity: saved, the project closes without a question, and Audacity exits,
# unloading the plug-ins on its way out. It may be gone before the end of its answer to
# Exit has been read.
close_audacity() {
    local status
    say "SaveProject2: Filename=\"$work/project-$step.aup3\"" || die "Audacity cannot save the project, so it would ask before it exits"
    perl "$here/audacity_pipe.pl" "$audacity_pid" "$limit" "Exit:" >"$scratch/exit.answer" 2>&1
    status=$?
    [ "$status" = 0 ] || [ "$status" = 3 ] || die "${broken}Audacity did not take the command Exit: $(cat "$scratch/exit.answer")"
    wait_for "$limit" gone || die "${broken}Audacity did not exit within $limit s after Exit (windows: $(audacity_windows))"
    status=$(reaped_status)
    [ "$status" = "status 0" ] || fail "${broken}Audacity exited with $status: $(audacity_log)"
}

# registry_entry URI: the keys Audacity keeps for the plug-in, one line.
registry_entry() {
    perl -ne 'BEGIN { $uri = shift }
              if (/^\[/) { print "@keys\n" if $found; $found = 0; @keys = (); next }
              chomp; push @keys, $_; $found = 1 if $_ eq "Path=$uri";
              END { print "@keys\n" if $found }' "$1" "$registry"
}
# registered URI: Audacity registered the plug-in as a valid, enabled effect.
registered() {
    local entry
    entry=$(registry_entry "$1")
    echo "registered: $entry"
    [ -n "$entry" ] || { fail "${broken}Audacity's plug-in registry has no entry for $1"; return 1; }
    if ! grep -qw 'Valid=1' <<<"$entry" || ! grep -qw 'Enabled=1' <<<"$entry" || ! grep -qw 'EffectType=Process' <<<"$entry"; then
        fail "${broken}Audacity registered $1 but not as a valid, enabled effect: $entry"
        return 1
    fi
}

# apply TAG COMMAND: the input imported into an empty project, COMMAND applied to all of
# it (none for "-"), and the result exported to $out/TAG.wav.
apply() {
    local result="$out/$1.wav"
    say "SelectAll:" && say "RemoveTracks:" && say "Import2: Filename=\"$dry\"" || return 1
    say "GetInfo: Type=Tracks" || return 1
    grep -q '"channels":2' <<<"$answer" || { fail "${broken}the imported input is not one stereo track: $answer"; return 1; }
    say "SelectAll:" || return 1
    if [ "$2" != - ]; then say "$2" || return 1; fi
    say "Export2: Filename=\"$result\" NumChannels=2" || return 1
    [ -s "$result" ] || { fail "${broken}Audacity exported nothing to $result: $answer"; return 1; }
}

# same A B: the two WAV files hold the same samples, bit for bit.
same() { perl "$here/../ardour/wav_samples.pl" same "$1" "$2"; }
differ() { ! same "$1" "$2" >/dev/null 2>&1; }

echo "== second start: Calf Saturator"
open_audacity calf
registered "$calf_uri" || die "${broken}Calf Saturator is not usable"
grep -q '"id":"CalfSaturator"' <<<"$commands" || die "${broken}Audacity offers no CalfSaturator command"
apply roundtrip - || die "${broken}Audacity cannot import and export the input"
same "$out/roundtrip.wav" "$dry" || die "${broken}Audacity's import and export alone change the samples"
# Use_Preset="<Factory Defaults>" sets every port to its default. Without Use_Preset,
# Audacity keeps what the last application of the effect set.
apply calf-defaults 'CalfSaturator: Use_Preset="<Factory Defaults>"' || die "${broken}Audacity cannot apply Calf Saturator"
differ "$out/calf-defaults.wav" "$dry" || die "${broken}Calf Saturator at its defaults left the input as it was"
apply calf-preset "CalfSaturator: Use_Preset=\"Factory Preset:$calf_preset\"" \
    || die "${broken}Audacity cannot apply Calf Saturator with the preset \"$calf_preset\""
differ "$out/calf-preset.wav" "$out/calf-defaults.wav" \
    || die "${broken}the preset \"$calf_preset\" from a preset bundle of its own changed nothing in Audacity"
apply calf-defaults-again 'CalfSaturator: Use_Preset="<Factory Defaults>"' || die "${broken}Audacity cannot apply Calf Saturator again"
same "$out/calf-defaults-again.wav" "$out/calf-defaults.wav" \
    || die "${broken}Calf Saturator back at its defaults gives other samples than before the preset"
close_audacity
[ "$failures" = 0 ] || die "${broken}see above"
echo "Calf Saturator: registered, applied at its defaults, with its preset and at its defaults again as expected; Audacity exited cleanly"
broken=""

echo "== third start: Audacity registers Vornelle Filters"
# Copies, so that a build running meanwhile cannot change what Audacity loads.
cp -R "$bundle" "$presets" "$scratch/lv2/" || die "cannot copy the bundles"
scripting "$scripting_off"
scan_start "$uri" scan-vornelle
scripting 1

echo "== fourth start: Vornelle Filters"
rm -f "$lastlog"
open_audacity vornelle
mapfile -t sounds < <("$host" presets --names)
[ "${#sounds[@]}" -gt 0 ] || die "vornelle-host lists no factory sounds"
command_id=""
if registered "$uri"; then
    # Audacity names the command after the plug-in, without spaces.
    command_id=$(perl -MJSON::PP -e 'local $/; my $text = <STDIN>; $text =~ s/^BatchCommand finished:.*//m;
        print join ("\n", map { $_->{id} } grep { $_->{name} eq "Vornelle Filters" } @{decode_json ($text)})' <<<"$commands")
    [ "$command_id" = VornelleFilters ] || fail "Audacity offers the plug-in as the command(s) [$command_id], not VornelleFilters"
fi

# A sound Audacity does not know stops it with a dialog: missing ones fail here instead.
mapfile -t labels < <(preset_bundle_labels "$presets")
# A plain loop: under pipefail, `printf | grep -q` fails now and then when grep leaves
# after the match while printf still writes (SIGPIPE).
known() { local label; for label in "${labels[@]}"; do [ "$label" = "$1" ] && return 0; done; return 1; }
for sound in "${sounds[@]}"; do
    known "$sound" || fail "the LV2 preset bundle has no preset labelled \"$sound\""
done

# vornelle-host renders in blocks of 8192 frames, as Audacity 3.2 runs LV2 effects (its
# default LV2 buffer size; the last block is shorter): the sounds with motion give other
# bits, in the last place, with another block size.
render() {
    local tag=$1
    shift
    "$host" render "$dry" "$out/host-$tag.wav" "$@" --block 8192 --float "$vst3_bundle" >"$scratch/render-$tag.log" 2>&1 \
        || die "vornelle-host could not render ($*): $(cat "$scratch/render-$tag.log")"
}

# compare TAG WHAT: Audacity's result equals vornelle-host's.
compare() {
    local diff
    if diff=$(same "$out/$1.wav" "$out/host-$1.wav"); then
        echo "$2: the same samples as vornelle-host"
    else
        fail "$2 in Audacity differs from vornelle-host's render: $diff"
    fi
}

if [ "$command_id" = VornelleFilters ]; then
    render defaults
    apply defaults 'VornelleFilters: Use_Preset="<Factory Defaults>"' && compare defaults "the factory defaults"
    same "$out/host-defaults.wav" "$dry" >/dev/null && echo "(at its defaults the plug-in leaves the input as it is)"
    # One sound after the other in the same Audacity: each must sound as from a fresh
    # instance, nothing a sound set staying for the next.
    for i in "${!sounds[@]}"; do
        sound=${sounds[$i]}
        known "$sound" || continue
        render "sound-$i" --preset "$sound"
        differ "$out/host-sound-$i.wav" "$dry" || die "\"$sound\" leaves the input as it is: comparing it proves nothing"
        apply "sound-$i" "VornelleFilters: Use_Preset=\"Factory Preset:$sound\"" && compare "sound-$i" "\"$sound\""
    done
    cp "$out/host-defaults.wav" "$out/host-defaults-again.wav"
    apply defaults-again 'VornelleFilters: Use_Preset="<Factory Defaults>"' \
        && compare defaults-again "the factory defaults after the last sound"
fi
close_audacity

# Its log, written as it exits, names a plug-in it could not use, and why.
if [ -f "$lastlog" ]; then
    about=$(grep -F -e "$uri" -e "Vornelle Filters" "$lastlog")
    [ -z "$about" ] || fail "Audacity's log names the plug-in: $about"
    if [ "$command_id" != VornelleFilters ]; then
        echo "--- what Audacity's log says about LV2"
        grep -F LV2 "$lastlog"
        # Audacity refuses a plug-in that requires a feature it does not give.
        if command -v lv2info >/dev/null 2>&1; then
            echo "--- the features the plug-in requires, as lilv reads them"
            LV2_PATH="$scratch/lv2" lv2info "$uri" | sed -n '/Required Features:/,/Optional Features:/p'
        fi
    fi
else
    fail "Audacity wrote no log at $lastlog"
fi

finish
