#!/usr/bin/env bash
# Vornelle Filters in a real DAW: Debian 12's Ardour (7.3), driven headless by its Lua
# session runner on the "None (Dummy)" audio backend, one plug-in format at a time. The
# input is noise laid into the session as a region (lay_signal.pl), not recorded.
#   - the plug-in loads, with its controls under their display names;
#   - every factory preset is listed and loads within a deadline (Ardour 7.3 used to
#     freeze on it for good), and leaves the preset's values; with LV2, an instance fresh
#     with each preset sounds as vornelle-host's render of the same input with that sound;
#   - a preset file the module refuses leaves Ardour running with the previous values (VST3);
#   - a session saved and reopened keeps its settings, and its bounce equals vornelle-host's
#     render of the same input with the same settings, rate and block size, bit for bit;
#   - an automation ramp on LP FREQ opens the band over the bounced range.
# Ardour's configuration, caches and HOME live in a scratch folder.
#
# Usage: ardour_test.sh vst3|lv2 PLUGIN_BUNDLE PRESETS VORNELLE_HOST VST3_BUNDLE LV2_URI
#   PRESETS: the folder of .vstpreset files (vst3) or the LV2 preset bundle (lv2).
#   VST3_BUNDLE: what vornelle-host renders with for the comparison.
# Exit status 77 (ctest: skipped) when Ardour is not installed, except in CI.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../formats/test_lib.sh"

format=$1
bundle=$2
presets=$3
host=$4
vst3_bundle=$5
lv2_uri=$6

if ! command -v ardour7-lua >/dev/null 2>&1; then
    [ "${CI:-}" = true ] && die "ardour7-lua not installed: CI must run the Ardour tests (scripts/bootstrap.sh --for-tests)"
    echo "skipped: ardour7-lua not installed (scripts/bootstrap.sh --for-tests installs Debian's ardour)"
    exit 77
fi
need_tools perl setsid
scanner=/usr/lib/ardour7/ardour-vst3-scanner

# A busy machine slows Ardour down a lot, but a hang never ends: a step that shows no
# progress for this long hangs. Once a step is done, Ardour gets this long to exit.
quiet_limit=180
exit_limit=60

export HOME="$scratch/home" XDG_CONFIG_HOME="$scratch/config" XDG_CACHE_HOME="$scratch/cache"
mkdir -p "$HOME" "$XDG_CONFIG_HOME" "$XDG_CACHE_HOME" "$scratch/vst3" "$scratch/lv2" "$scratch/out"
# Only the format under test is in reach: Ardour would list the other one under the same name.
export VST3_PATH="$scratch/vst3" LV2_PATH="$scratch/lv2"

# Ardour takes a scan-cache entry only when it is newer than the module by whole seconds:
# copies dated a minute back are never mistaken for changed since the scan.
copy_dated_back() {
    cp -R "$1" "$2" || die "cannot copy $1"
    find "$2/$(basename "$1")" -exec touch -h -d "@$(($(date +%s) - 60))" {} + || die "cannot date $2"
}

sounds_file="$scratch/sounds"
"$host" presets --names >"$sounds_file" || die "vornelle-host presets --names failed"
mapfile -t sounds <"$sounds_file"
[ "${#sounds[@]}" -gt 0 ] || die "no factory sounds"

case "$format" in
    vst3)
        plugin_type=VST3
        plugin_id="Vornelle Filters"
        copy_dated_back "$bundle" "$VST3_PATH"
        preset_dir="$HOME/.vst3/presets/Tormi Lab/Vornelle Filters"
        mkdir -p "$preset_dir"
        cp "$presets"/*.vstpreset "$preset_dir/" || die "no .vstpreset files in $presets"
        # The component state of a real preset cut to nothing: the module refuses it.
        perl -e 'local $/; my $b = <STDIN>; my $list = unpack ("Q<", substr ($b, 40, 8));
                 die "the first chunk is not the component state\n" unless substr ($b, $list + 8, 4) eq "Comp";
                 substr ($b, $list + 8 + 12, 8) = pack ("Q<", 0); print $b' \
            <"$preset_dir/${sounds[0]}.vstpreset" >"$preset_dir/Refused.vstpreset" || die "cannot make the refused preset"
        # The scanner finds Ardour's libraries the way the ardour7-lua wrapper does.
        LD_LIBRARY_PATH=/usr/lib/ardour7${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH} \
            "$scanner" -f "$VST3_PATH/$(basename "$bundle")" >"$scratch/scan.log" 2>&1 \
            || die "Ardour's VST3 scanner failed: $(tail -n 5 "$scratch/scan.log")"
        ;;
    lv2)
        plugin_type=LV2
        plugin_id=$lv2_uri
        copy_dated_back "$bundle" "$LV2_PATH"
        copy_dated_back "$presets" "$LV2_PATH"
        ;;
    *) die "format must be vst3 or lv2, not $format" ;;
esac

session="$scratch/session"
# run_step STEP ARGS...: one ardour7-lua run, in a process group of its own; its "@ "
# lines go to $scratch/STEP.out. Succeeds when the step said it was done, whatever
# Ardour's exit status (7.3 can crash on its way out after the work is done). Each "@ "
# line is progress: a run that shows none for $quiet_limit seconds hangs and is stopped.
run_step() {
    local step=$1 log="$scratch/$1.log" pid lines=0 seen last=$SECONDS outcome=
    shift
    : >"$log"
    setsid ardour7-lua "$here/session.lua" "$step" "$session" "$plugin_type" "$plugin_id" "$@" >"$log" 2>&1 &
    pid=$!
    children+=("$pid")
    while [ -z "$outcome" ]; do
        seen=$(grep -c '^@ ' "$log")
        [ "$seen" != "$lines" ] && { lines=$seen; last=$SECONDS; }
        if grep -qx "@ done $step" "$log"; then outcome=done
        elif ! running "$pid"; then
            # It may have said it was done just before it went.
            if grep -qx "@ done $step" "$log"; then outcome=done; else outcome=ended; fi
        elif [ $((SECONDS - last)) -gt "$quiet_limit" ]; then outcome=hung
        else sleep 0.2
        fi
    done
    # Done or not, the process goes: Ardour may linger on its way out; a hung one goes now.
    if [ "$outcome" = hung ] || ! wait_for "$exit_limit" gone "$pid"; then
        running "$pid" && kill -KILL -- "-$pid" 2>/dev/null
    fi
    wait "$pid" 2>/dev/null
    children=()   # reaped: its number may go to another process now
    sed -n 's/^@ //p' "$log" >"$scratch/$step.out"
    step_outcome=$outcome
    case "$outcome" in
        done) return 0 ;;
        hung) echo "FAIL: Ardour showed no progress for $quiet_limit s in the step '$step'; stopped it" >&2 ;;
        *) echo "FAIL: the step '$step' did not get through (Ardour ended without finishing it)" >&2 ;;
    esac
    tail -n 15 "$log" >&2
    return 1
}

# running PID: the step's process is still one of this shell's unfinished jobs (a number
# the shell has not reaped cannot belong to anyone else).
running() { [ -n "$(jobs -pr | grep -x "$1")" ]; }
gone() { ! running "$1"; }

# values TAG STEP: "LABEL VALUE" lines that step printed for TAG.
values() { awk -F '|' -v tag="value $1" '$1 == tag { print $2 " " $3 }' "$scratch/$2.out"; }

echo "== a new session, with two seconds of noise laid on its track"
run_step create || die "no session to test with: Ardour failed while it made or saved it, before any plug-in was on the track"
audio_folders=("$session"/interchange/*/audiofiles)
[ "${#audio_folders[@]}" = 1 ] && [ -d "${audio_folders[0]}" ] || die "the new session has no single sources folder: ${audio_folders[*]}"
perl "$here/lay_signal.pl" "$session/vornelle.ardour" "${audio_folders[0]}" Input >"$scratch/signal" \
    || die "cannot lay the input into the session"
read -r signal_frames signal_position <"$scratch/signal"
run_step dry "$scratch/out" || die "Ardour cannot open the session with the input laid in, or bounce it"

echo "== inserting the $plugin_type plug-in"
run_step insert || die "Ardour cannot insert the plug-in"
sed -n 's/^control //p' "$scratch/insert.out" >"$scratch/labels"
cat "$scratch/labels"

echo "== every factory preset, each within $quiet_limit s"
preset_args=("${sounds[@]}")
[ "$format" = vst3 ] && preset_args+=(bad Refused)
if ! run_step presets "$scratch/out" "${preset_args[@]}"; then
    hung=$(awk '$1 == "loading" { $1 = ""; name = substr ($0, 2) } $1 == "loaded" { name = "" } END { print name }' \
           "$scratch/presets.out")
    if [ -n "$hung" ] && [ "$step_outcome" = hung ]; then die "loading the preset \"$hung\" hangs Ardour"; fi
    [ -n "$hung" ] && die "Ardour ended while loading the preset \"$hung\""
    die "Ardour did not get through the presets"
fi
cat "$scratch/presets.out"

# Ardour's values are its own scale: VST3 controls are normalized (0..1), as the
# controller reads them back; vornelle-host says which normalized value each sound's
# setting has. LV2 controls are the parameters' control ports, in the parameters' own
# units: the sound's values as vornelle-host lists them, a choice as its index, which
# the VST3 build gives for its name; not the preset file's, which may be wrong itself.
# The state the plug-in saves after each load must also be the preset's own.
ids=(hp_res lp_res motion drive wide hp_freq lp_freq time gain mix type resonator)
labels=("HP RES" "LP RES" "MOTION" "DRIVE" "WIDE" "HP FREQ" "LP FREQ" "TIME" "GAIN" "MIX" "TYPE" "LFO")
mix_label="MIX" lp_label="LP FREQ"
if [ "$format" = vst3 ]; then
    expected_controls="$(printf '%s|' "${labels[@]}")Bypass"
    lp_ramp=(0 0.5 1)
else
    # Switching on and off is the enabled port, which Ardour keeps for its own bypass.
    expected_controls=$(printf '%s\n' "${labels[@]}" | paste -sd '|')
    # Ardour ramps a port in its units: 3 kHz is where the VST3 scale has its middle.
    lp_ramp=(200 3000 22000)
fi
[ "$(paste -sd '|' "$scratch/labels")" = "$expected_controls" ] \
    || fail "Ardour shows the controls $(paste -sd '|' "$scratch/labels"), not $expected_controls"

# state_string TTL: the plug-in's state in an LV2 preset file.
state_string() { sed -n 's/.*:StateString> "\(.*\)"$/\1/p' "$1"; }
# plain_values: "LABEL VALUE" for each of the sound's $settings, in the parameters' units,
# a choice (a name) as the index the VST3 build's "state value" gives it in $scratch/param.
plain_values() {
    local i setting value
    for i in "${!ids[@]}"; do
        setting=$(printf '%s\n' "${settings[@]}" | grep "^${ids[$i]}=")
        value=${setting#*=}
        if ! perl -e 'exit ($ARGV[0] =~ /^-?[0-9.]+(e[-+]?[0-9]+)?$/i ? 0 : 1)' -- "$value"; then
            value=$(awk -v label="${labels[$i]} " -v text="text \"$value\"" \
                        'index ($0, label) == 1 && index ($0, text) { print $NF }' "$scratch/param")
        fi
        echo "${labels[$i]} $value"
    done
}
factory_preset_file() { grep -l -F "rdfs:label \"$1\" ;" "$presets"/*.ttl | head -n 1; }
# saved_state TAG STEP: the state that step had the plug-in save as a preset for TAG.
saved_state() {
    local file
    file=$(awk -F '|' -v tag="state-of $1" '$1 == tag { sub (/^file:\/\//, "", $2); print $2 }' "$scratch/$2.out")
    [ -f "$file" ] && state_string "$file"
}

for sound in "${sounds[@]}"; do
    grep -Fxq "listed $sound" "$scratch/presets.out" || fail "Ardour does not list the preset \"$sound\""
    grep -Fxq "loaded true $sound" "$scratch/presets.out" || fail "Ardour did not load the preset \"$sound\""
    mapfile -t settings < <("$host" presets --json | perl -MJSON::PP -e '
        my ($name) = @ARGV; local $/; my $list = decode_json (<STDIN>);
        for my $s (@$list) { next unless $s->{name} eq $name;
            print "$_=$s->{values}{$_}\n" for sort keys %{$s->{values}} }' "$sound")
    [ "${#settings[@]}" = "${#ids[@]}" ] || die "vornelle-host presets --json lists ${#settings[@]} values for \"$sound\""
    "$host" param --plain "${settings[@]}" --bundle "$vst3_bundle" >"$scratch/param" \
        || die "vornelle-host param --plain failed for \"$sound\": $(tail -n 5 "$scratch/param")"
    if [ "$format" = lv2 ]; then
        factory=$(state_string "$(factory_preset_file "$sound")")
        [ -n "$factory" ] || die "no state in the factory preset \"$sound\""
        [ "$(saved_state "$sound" presets)" = "$factory" ] \
            || fail "after \"$sound\", the plug-in in Ardour saves a state other than the preset's"
        plain_values >"$scratch/expected"
        [ "$(grep -cE ' -?[0-9.]+(e[-+]?[0-9]+)?$' "$scratch/expected")" = "${#ids[@]}" ] \
            || die "no plain value for every control of \"$sound\": $(paste -sd '|' "$scratch/expected")"
    else
        perl -ne 'print "$1 $2\n" if /^(\S+(?: \S+)?)\s+0x[0-9A-F]+ normalized (\S+)/' "$scratch/param" >"$scratch/expected"
        [ "$(grep -c . "$scratch/expected")" = "${#ids[@]}" ] || die "vornelle-host gave no normalized values for \"$sound\""
    fi
    values "$sound" presets >"$scratch/actual"
    while read -r line; do
        label=${line% *}
        want=${line##* }
        got=$(awk -v l="$label" 'substr ($0, 1, length (l) + 1) == l " " { print substr ($0, length (l) + 2) }' "$scratch/actual")
        perl -e 'exit (abs ($ARGV[0] - $ARGV[1]) <= 1e-6 * (1 + abs ($ARGV[1])) ? 0 : 1)' -- "${got:-nan}" "$want" \
            || fail "after \"$sound\", Ardour shows $label at ${got:-nothing}, not $want"
    done <"$scratch/expected"
done
# Ardour 7.3 reports the refused preset as loaded (its load_preset does not look at the
# module's answer), so what is checked is that the values stay those of the sound loaded
# before it, the last one, and do not become those of the sound the file was made from.
if [ "$format" = vst3 ]; then
    grep -q "^refused-load" "$scratch/presets.out" || fail "Ardour never tried the refused preset"
    ! diff <(values "${sounds[0]}" presets) <(values "${sounds[-1]}" presets) >/dev/null \
        || die "\"${sounds[0]}\" and \"${sounds[-1]}\" have the same values: the refused preset proves nothing"
    diff <(values "${sounds[-1]}" presets) <(values Refused presets) >/dev/null \
        || fail "a preset the module refuses changed the values: $(diff <(values "${sounds[-1]}" presets) <(values Refused presets))"
fi

# What the plug-in saves and what Ardour shows would pass for a plug-in that echoed the
# state it was given and kept its sound: each preset must also sound as it should. An
# instance fresh with the preset played a quarter second from where the audio starts;
# vornelle-host renders the same stretch of the input with that sound. Ardour bounces in
# blocks of 8192 frames, and the LFO moves block by block, so the render's blocks match.
if [ "$format" = lv2 ]; then
    perl "$here/wav_samples.pl" cut "$scratch/out/dry.wav" "$scratch/out/dry-start.wav" "$signal_position" $((48000 / 4)) \
        || die "cannot cut the start of the input out of dry.wav"
    for i in "${!sounds[@]}"; do
        sound=${sounds[$i]}
        played="$scratch/out/preset-$((i + 1)).wav" rendered="$scratch/out/preset-$((i + 1))-host.wav"
        grep -Fxq "bounced preset-$((i + 1)) $played" "$scratch/presets.out" \
            || { fail "Ardour did not bounce a fresh instance with \"$sound\""; continue; }
        "$host" render "$scratch/out/dry-start.wav" "$rendered" --preset "$sound" \
            --rate 48000 --block 8192 --float "$vst3_bundle" >"$scratch/render.log" 2>&1 \
            || die "vornelle-host could not render the input with \"$sound\": $(cat "$scratch/render.log")"
        perl "$here/wav_samples.pl" same "$played" "$rendered" \
            || fail "with \"$sound\" loaded, Ardour's audio differs from vornelle-host's render of that sound"
    done
fi

# A preset and one control changed on top, saved and reopened. Its settings leave the
# chain at rest on silence and have no motion: Ardour runs a plug-in all the time, also
# while the transport stands and before a bounce, so a fresh render can match it bit
# for bit only where that idle time leaves no trace (the LFO runs freely, and shapes with
# an offset charge the filters on silence).
kept_sound="Phone Line"
echo "== \"$kept_sound\" with $mix_label at 0.75 saved, reopened and bounced"
run_step keep "$kept_sound" "$mix_label=0.75" || die "Ardour could not keep the settings"
run_step bounce "$scratch/out" "$lp_label" "${lp_ramp[@]}" || die "Ardour could not bounce"
# Every control, once each: two empty lists would compare equal below.
[ "$(values kept keep | sed 's/ [^ ]*$//' | paste -sd '|')" = "$expected_controls" ] \
    || fail "after \"$kept_sound\" with $mix_label set, Ardour lists the values [$(values kept keep | paste -sd '|')], not one for each of $expected_controls"
diff <(values kept keep) <(values reopened bounce) >/dev/null \
    || fail "the reopened session holds other values: $(diff <(values kept keep) <(values reopened bounce))"
if [ "$format" = lv2 ]; then
    kept=$(saved_state kept keep)
    [ -n "$kept" ] && [ "$kept" = "$(saved_state reopened bounce)" ] \
        || fail "the plug-in in the reopened session saves another state than before"
    [ "$kept" != "$(state_string "$(factory_preset_file "$kept_sound")")" ] \
        || fail "setting $mix_label changed nothing in the plug-in's state"
fi

# The input must hold sound, and the plug-in must change it: silence would pass the
# comparison below untouched.
region=$(awk '$1 == "region" { print $2, $3 }' "$scratch/dry.out")
[ "$region" = "$signal_position $signal_frames" ] \
    || fail "Ardour plays the input as a region at [position frames] [${region:-none}], not where it was laid: [$signal_position $signal_frames]"
read -r dry_level < <(perl "$here/wav_samples.pl" change "$scratch/out/dry.wav" 1 48000)
# An empty or non-numeric reading (the measuring script failed) is no level at all.
perl -e 'exit (defined $ARGV[0] && $ARGV[0] =~ /^-?(inf|[0-9.]+(e[-+]?[0-9]+)?)$/i && $ARGV[0] > -60 ? 0 : 1)' -- "${dry_level:-}" \
    || die "the input is silent or could not be measured (${dry_level:-no reading} dBFS)"
! cmp -s "$scratch/out/dry.wav" "$scratch/out/wet.wav" || fail "the bounce with the plug-in equals the dry one"

"$host" render "$scratch/out/dry.wav" "$scratch/out/host.wav" --preset "$kept_sound" --set mix=0.75 \
    --rate 48000 --block 512 --float "$vst3_bundle" >"$scratch/render.log" 2>&1 \
    || die "vornelle-host could not render the dry bounce: $(cat "$scratch/render.log")"
perl "$here/wav_samples.pl" same "$scratch/out/wet.wav" "$scratch/out/host.wav" \
    || fail "Ardour's bounce differs from vornelle-host's render of the same input and settings"

# LP FREQ automated from closed to open across the bounce: the audio (after the second
# of silence) grows brighter from quarter to quarter, starts darker than the same
# settings without the ramp and ends brighter. Above about 5.6 kHz at 48 kHz the cutoff
# no longer moves, so the last quarters may level off.
read -r -a ramp < <(perl "$here/wav_samples.pl" change "$scratch/out/ramp.wav" 4 48000)
read -r -a fixed < <(perl "$here/wav_samples.pl" change "$scratch/out/wet.wav" 4 48000)
echo "brightness by quarter (dBFS) with the LP FREQ ramp: ${ramp[*]}; without: ${fixed[*]}"
perl -e 'my @r = @ARGV[0 .. 3]; my @f = @ARGV[4 .. 7];
         for (1 .. 3) { exit 1 if $r[$_] < $r[$_ - 1] - 1 }
         exit ($r[3] > $r[0] + 6 && $r[0] < $f[0] - 1 && $r[3] > $f[3] + 1 ? 0 : 1)' -- "${ramp[@]}" "${fixed[@]}" \
    || fail "the band does not open along the LP FREQ ramp"

finish
