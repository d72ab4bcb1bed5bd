#!/usr/bin/env bash
# The LV2 build in the command-line hosts people use to run an LV2 effect over a file:
# FFmpeg's lv2 filter, lilv's lv2apply, lv2file, GStreamer's lv2 elements and ecasound.
# One host per run. Each host first runs Calf Saturator, a known-good LV2 effect, the
# same way: if that fails, the test setup (the host, its options, the LV2 folder) is
# broken, not the plug-in. Then, with our plug-in:
#   - settings given as control-port values render the very samples vornelle-host
#     renders through the VST3 build with the same settings, bit for bit: drive, filter
#     and shape; the LFO sweeping a filter; at 44.1 kHz as well as 48 kHz; on a sine pair
#     and on the built-in demo music;
#   - switched off through its lv2:enabled port, it passes the input through untouched;
#   - lv2file: the factory sounds are listed as presets and each renders as
#     vornelle-host's --preset does, also with a control set on top of one (lv2file sets
#     -p ports after loading -P), to another value or to the control's default; -n names
#     the twelve controls by symbol;
#   - GStreamer: our element is listed, with the twelve controls as properties;
#   - ecasound, which gives every control port a value, 0 where none is given: with no
#     values at all the plug-in is switched off and passes the input through; the ports
#     it gives 0 are taken as 0; values outside a control's range are held to the range
#     (the render equals the one with the nearest allowed values, with the band open so
#     that it is not silence); a NaN value leaves the control as it was and an infinite
#     one is held to the range's end.
# The hosts find LV2 bundles only in a scratch folder (our bundle, our preset bundle and
# Debian's bundles from /usr/lib/lv2, Calf among them), so nothing installed in ~/.lv2
# or elsewhere interferes; HOME is a scratch folder too.
#
# Usage: lv2_hosts_test.sh HOST LV2_BUNDLE_DIR LV2_PRESET_BUNDLE_DIR PLUGIN_URI VORNELLE_HOST VST3_BUNDLE
#   HOST: ffmpeg, lv2apply, lv2file, gstreamer or ecasound
# Exit status 77 (ctest: skipped) when the host or Calf is not installed, except in CI.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/test_lib.sh"

[ $# = 6 ] || die "usage: $0 HOST LV2_BUNDLE_DIR LV2_PRESET_BUNDLE_DIR PLUGIN_URI VORNELLE_HOST VST3_BUNDLE"
host=$1
bundle=$2
presets=$3
uri=$4
vhost=$5
vst3_bundle=$6
samples_pl="$here/../ardour/wav_samples.pl"
calf=http://calf.sourceforge.net/plugins/Saturator
calf_filter=http://calf.sourceforge.net/plugins/Filter
# Long enough for a loaded machine; a host that takes longer hangs.
host_limit=300

case "$host" in
    ffmpeg) tools=(ffmpeg) packages="ffmpeg" ;;
    lv2apply) tools=(lv2apply) packages="lilv-utils" ;;
    lv2file) tools=(lv2file) packages="lv2file" ;;
    gstreamer) tools=(gst-launch-1.0 gst-inspect-1.0) packages="gstreamer1.0-tools gstreamer1.0-plugins-bad" ;;
    # ecasound names controls by position: lilv's lv2info tells the ports' order.
    ecasound) tools=(ecasound lv2info) packages="ecasound lilv-utils" ;;
    *) die "HOST must be ffmpeg, lv2apply, lv2file, gstreamer or ecasound, not $host" ;;
esac

skip() {
    [ "${CI:-}" = true ] && die "$1: CI must run the LV2 host tests (Debian packages: $packages calf-plugins)"
    echo "skipped: $1 (Debian packages: $packages calf-plugins)"
    exit 77
}
for t in "${tools[@]}"; do
    command -v "$t" >/dev/null 2>&1 || skip "$t is not installed"
done
need_tools perl timeout
[ -f "$bundle/manifest.ttl" ] || die "no LV2 bundle at $bundle (build the format targets first)"
[ -f "$presets/manifest.ttl" ] || die "no LV2 preset bundle at $presets (build the format targets first)"
[ -x "$vhost" ] || die "no vornelle-host at $vhost (build it first)"
[ -d "$vst3_bundle" ] || die "no VST3 bundle at $vst3_bundle (build the format targets first)"

# The LV2 folder: our two bundles, and every bundle of /usr/lib/lv2 except an installed
# copy of ours (two plug-ins under one URI would leave it to chance which one runs).
export HOME="$scratch/home" XDG_CONFIG_HOME="$scratch/config" XDG_CACHE_HOME="$scratch/cache"
export LV2_PATH="$scratch/lv2"
mkdir -p "$HOME" "$XDG_CONFIG_HOME" "$XDG_CACHE_HOME" "$LV2_PATH" "$scratch/out"
for b in /usr/lib/lv2/*.lv2; do
    [ -d "$b" ] || continue
    grep -qsF "<$uri>" "$b"/*.ttl && continue
    ln -s "$b" "$LV2_PATH/" || die "cannot link $b into $LV2_PATH"
done
ln -s "$(cd "$bundle" && pwd)" "$LV2_PATH/" || die "cannot link $bundle into $LV2_PATH"
ln -s "$(cd "$presets" && pwd)" "$LV2_PATH/" || die "cannot link $presets into $LV2_PATH"
grep -qsF "<$calf>" "$LV2_PATH"/*/manifest.ttl || skip "Calf Saturator is not installed in /usr/lib/lv2"

# Float WAV helpers: a test signal, the bare samples (ecasound reads raw data; it takes
# no WAVE_FORMAT_EXTENSIBLE header), and a check for samples that are not finite or
# lie outside -1..1.
cat >"$scratch/wav.pl" <<'PERL'
use strict;
use warnings;
sub wav {
    my ($path) = @_;
    open (my $in, '<:raw', $path) or die "cannot open $path: $!\n";
    local $/;
    my $bytes = <$in>;
    die "$path is not a RIFF WAVE file\n" unless substr ($bytes, 0, 4) eq 'RIFF' && substr ($bytes, 8, 4) eq 'WAVE';
    my ($format, $rate, $bits, $data);
    for (my $at = 12; $at + 8 <= length $bytes;) {
        my ($id, $size) = unpack ('a4 V', substr ($bytes, $at, 8));
        my $body = substr ($bytes, $at + 8, $size);
        if ($id eq 'fmt ') {
            ($format, undef, $rate) = unpack ('v v V', $body);
            $bits = unpack ('v', substr ($body, 14, 2));
            $format = unpack ('v', substr ($body, 24, 2)) if $format == 0xFFFE;
        } elsif ($id eq 'data') {
            $data = $body;
        }
        $at += 8 + $size + ($size % 2);
    }
    die "$path has no fmt or data chunk\n" unless defined $format && defined $data;
    return ($format, $rate, $bits, $data);
}
sub samples {
    my ($path) = @_;
    my ($format, $rate, $bits, $data) = wav ($path);
    die "$path holds format $format/$bits bits, not 32-bit float\n" unless $format == 3 && $bits == 32;
    return $data;
}
my $command = shift // '';
if ($command eq 'sine') {
    # 220 Hz on both channels, the right one quieter and a third of a cycle later, so
    # that the width stage has a side signal to work on.
    my ($path, $rate, $seconds) = @ARGV;
    my $pi = 4 * atan2 (1, 1);
    my $data = pack ('f<*', map { my $p = 2 * $pi * 220 * $_ / $rate;
                                   (0.5 * sin ($p), 0.4 * sin ($p - 2 * $pi / 3)) } 0 .. $rate * $seconds - 1);
    open (my $out, '>:raw', $path) or die "cannot write $path: $!\n";
    print $out 'RIFF', pack ('V', 36 + length $data), 'WAVE',
               'fmt ', pack ('V v v V V v v', 16, 3, 2, $rate, $rate * 8, 8, 32),
               'data', pack ('V', length $data), $data;
    close $out or die "cannot write $path: $!\n";
} elsif ($command eq 'raw') {
    my ($path, $raw) = @ARGV;
    open (my $out, '>:raw', $raw) or die "cannot write $raw: $!\n";
    print $out samples ($path);
    close $out or die "cannot write $raw: $!\n";
} elsif ($command eq 'rate') {
    print ((wav ($ARGV[0]))[1], "\n");
} elsif ($command eq 'zero') {
    # Status 0 when every sample is exactly 0.
    my @x = unpack ('f<*', samples ($ARGV[0]));
    die "no samples\n" unless @x;
    exit ((grep { $_ != 0 } @x) ? 1 : 0);
} elsif ($command eq 'sane') {
    # Status 0 when every sample is a finite number within -1..1; else says which is not.
    my @x = unpack ('f<*', samples ($ARGV[0]));
    die "no samples\n" unless @x;
    for my $i (0 .. $#x) {
        my $v = $x[$i];
        next if $v == $v && $v >= -1 && $v <= 1;
        printf "sample %d of %d is %s\n", $i, scalar @x, $v;
        exit 1;
    }
} else {
    die "usage: wav.pl sine OUT RATE SECONDS | raw IN.wav OUT.raw | rate IN.wav | sane IN.wav | zero IN.wav\n";
}
PERL
rate_of() { perl "$scratch/wav.pl" rate "$1"; }

# --- running a host ---------------------------------------------------------------
# run_in_host [--preset LABEL] [--values LIST] [--block N] URI IN OUT [SYMBOL=VALUE...]:
# runs the host over IN into OUT (32-bit float WAV) with those control values. --preset
# loads a preset first (lv2file); --values is ecasound's list of values as given on its
# command line; --block has the host run the plug-in N frames at a time (lv2apply runs
# one at a time whatever it is told). Status 0 when it succeeded; else run_error says what went
# wrong, with the end of the host's output.
run_error=
run_in_host() {
    local preset='' values=- block=
    while :; do
        case "$1" in
            --preset) preset=$2; shift 2 ;;
            --values) values=$2; shift 2 ;;
            --block) block=$2; shift 2 ;;
            *) break ;;
        esac
    done
    local plugin=$1 in=$2 out=$3 log="$scratch/host.log" status s
    shift 3
    [ -z "$preset" ] || [ "$host" = lv2file ] || die "only lv2file is run with presets here"
    [ "$values" = - ] || [ "$host" = ecasound ] || die "only ecasound is given a list of values"
    local cmd=()
    case "$host" in
        ffmpeg)
            # ffmpeg parses the filter's options twice: the quotes keep them whole in
            # the graph, the backslashes keep the URI's colons from splitting options.
            local args="p='${plugin//:/\\:}'"
            [ $# = 0 ] || args+=":c='$(IFS='|'; echo "$*")'"
            local filters="lv2=$args"
            [ -z "$block" ] || filters="asetnsamples=n=$block:p=0,$filters"
            cmd=(ffmpeg -nostdin -hide_banner -loglevel error -i "$in" -af "$filters" -c:a pcm_f32le -y "$out")
            ;;
        lv2apply)
            cmd=(lv2apply -i "$in" -o "$out")
            for s in "$@"; do cmd+=(-c "${s%%=*}" "${s#*=}"); done
            cmd+=("$plugin")
            ;;
        lv2file)
            cmd=(lv2file -i "$in" -o "$out")
            [ -z "$block" ] || cmd+=(-b "$block")
            [ -z "$preset" ] || cmd+=(-P "$preset")
            for s in "$@"; do cmd+=(-p "${s%%=*}:${s#*=}"); done
            cmd+=("$plugin")
            ;;
        gstreamer)
            local element
            element=$(gst_element "$plugin") || { run_error="GStreamer lists no element for $plugin"; return 1; }
            # gst-launch joins its arguments into one pipeline description: the quotes
            # keep a path with spaces whole. Properties are the port symbols with '-'.
            cmd=(gst-launch-1.0 -q filesrc "location=\"$in\"" ! wavparse ! audioconvert)
            # Buffers of N stereo float frames, 8 bytes each.
            [ -z "$block" ] || cmd+=(! audiobuffersplit "output-buffer-size=$((block * 8))")
            cmd+=(! "$element")
            # lv2:enabled is left unnamed unless a case names it: GStreamer 1.22 makes a
            # toggled port a boolean property that starts false whatever its default, so
            # the plug-in's enabled port must not be toggled, or every pipeline that does
            # not name it would pass its input through untouched.
            for s in "$@"; do cmd+=("$(tr _ - <<<"${s%%=*}")=${s#*=}"); done
            cmd+=(! audioconvert ! wavenc ! filesink "location=\"$out\"")
            ;;
        ecasound)
            if [ "$values" = - ]; then
                values=$(ecasound_values "$plugin" "$@") || { run_error="no list of values for ecasound"; return 1; }
            fi
            perl "$scratch/wav.pl" raw "$in" "$in.raw" || die "cannot take the samples out of $in"
            local format
            format="f32_le,2,$(rate_of "$in")" || die "cannot read the rate of $in"
            cmd=(ecasound -q ${block:+"-b:$block"} "-f:$format" -i "$in.raw" -o "$out" "-elv2:$plugin${values:+,$values}")
            ;;
    esac
    rm -f "$out"
    echo "\$ ${cmd[*]}" >"$log"
    timeout "$host_limit" "${cmd[@]}" </dev/null >>"$log" 2>&1
    status=$?
    run_error=
    if [ "$status" = 124 ]; then run_error="$host hung: stopped after $host_limit s"
    elif [ "$status" -ge 128 ]; then run_error="$host crashed (signal $((status - 128)))"
    elif [ "$status" != 0 ]; then run_error="$host exited with status $status"
    elif [ ! -s "$out" ]; then run_error="$host wrote no output"
    fi
    [ -z "$run_error" ] && return 0
    run_error+=": $(tail -n 8 "$log")"
    return 1
}

# gst_element URI: the GStreamer element made for that plug-in, found by the plug-in's
# name among the lv2 plugin's elements (GStreamer names them after the URI).
gst_element() {
    local name
    case "$1" in
        "$calf") name="Calf Saturator" ;;
        "$uri") name="Vornelle Filters" ;;
        *) return 1 ;;
    esac
    awk -v n="$name" -F ': ' '$2 == n { sub (/^[[:space:]]+/, "", $1); print $1; exit }' "$scratch/gst-lv2.txt" | grep .
}

# control_ports URI: "INDEX SYMBOL in|out DEFAULT" for each control port, in port order.
control_ports() {
    lv2info "$1" 2>/dev/null | awk '
        function flush () { if (control) print index_, symbol, (input ? "in" : "out"), (dflt == "" ? 0 : dflt) }
        /^[[:space:]]*Port [0-9]+:$/ { flush (); index_ = $2 + 0; control = input = 0; symbol = dflt = ""; next }
        /#ControlPort/ { control = 1 }
        /#InputPort/ { input = 1 }
        /^[[:space:]]*Symbol:/ { symbol = $2 }
        /^[[:space:]]*Default:/ { dflt = $2 }
        END { flush () }'
}

# ecasound_values URI [SYMBOL=VALUE...]: ecasound's list of values, one for every
# control port in port order, outputs included: those given, else the port's default.
# With --prefix first: only up to the last port given, others before it 0, as a user
# would type it (ecasound sets the ports after the list to 0).
ecasound_values() {
    local prefix=0 plugin ports
    [ "$1" = --prefix ] && { prefix=1; shift; }
    plugin=$1
    shift
    ports=$(control_ports "$plugin")
    [ -n "$ports" ] || { echo "lv2info lists no control ports for $plugin" >&2; return 1; }
    perl -e 'my $prefix = shift; my %set = map { split /=/, $_, 2 } @ARGV; my (@v, $last);
             while (<STDIN>) { my ($i, $sym, $dir, $default) = split;
                               if (exists $set{$sym}) { push @v, delete $set{$sym}; $last = $#v }
                               else { push @v, $prefix || $dir ne "in" ? 0 : $default } }
             die "no control port " . join (", ", sort keys %set) . "\n" if %set;
             splice (@v, $last + 1) if $prefix && defined $last;
             print join (",", @v), "\n"' "$prefix" "$@" <<<"$ports"
}

# --- judging outputs --------------------------------------------------------------
# level FILE: how much sound FILE holds (dBFS of the change from sample to sample, so
# a constant offset counts as silence).
level() { perl "$samples_pl" change "$1" 1 2>&1; }
audible() { perl -e 'exit ($ARGV[0] =~ /^-?[0-9.]+$/ && $ARGV[0] > -70 ? 0 : 1)' -- "$(level "$1")"; }
same_samples() { perl "$samples_pl" same "$1" "$2" 2>&1; }

# reference OUT IN [--block N] [--preset NAME] [SYMBOL=VALUE...]: vornelle-host's render
# through the VST3 build.
reference() {
    local out=$1 in=$2 args=() s
    shift 2
    if [ "${1:-}" = --block ]; then args=(--block "$2"); shift 2; fi
    if [ "${1:-}" = --preset ]; then args+=(--preset "$2"); shift 2; fi
    for s in "$@"; do args+=(--set "$s"); done
    "$vhost" render "$in" "$out" "${args[@]}" --float "$vst3_bundle" >"$scratch/render.log" 2>&1 \
        || die "vornelle-host cannot render the reference (${args[*]}): $(tail -n 5 "$scratch/render.log")"
}

n=0
# as_reference WHAT IN REF [--closed] [OPTIONS] [SYMBOL=VALUE...]: our plug-in in the host,
# run over IN with those options and values (as for run_in_host), writes the samples REF
# holds, and they are finite and within -1..1. REF must be audible: silence equals silence
# whatever the settings did. Only with --closed, for settings that close the band (LP FREQ
# at or below 200 Hz, HP FREQ at or above 21999 Hz), must REF be digital silence instead.
# Sets $out to the host's output.
as_reference() {
    local what=$1 in=$2 ref=$3 options=() diff sane closed=0
    shift 3
    [ "${1:-}" = --closed ] && { closed=1; shift; }
    while [ $# -gt 0 ] && [[ "$1" = --* ]]; do options+=("$1" "$2"); shift 2; done
    if [ "$closed" = 1 ]; then
        if ! perl "$scratch/wav.pl" zero "$ref"; then
            fail "$what: vornelle-host's render is not digital silence, though these settings close the band"
            return 1
        fi
    elif ! audible "$ref"; then
        fail "$what: vornelle-host's render is silent ($(level "$ref") dBFS), so comparing with it proves nothing"
        return 1
    fi
    n=$((n + 1))
    out="$scratch/out/lv2-$n.wav"
    if ! run_in_host "${options[@]}" "$uri" "$in" "$out" "$@"; then
        fail "$what: $run_error"
        return 1
    fi
    sane=$(perl "$scratch/wav.pl" sane "$out" 2>&1) || fail "$what: $host's output: $sane"
    diff=$(same_samples "$out" "$ref") || fail "$what: $host's output differs from vornelle-host's: $diff"
    return 0
}

# matches WHAT IN [--block N] [--preset LABEL] [SYMBOL=VALUE...]: as_reference with
# vornelle-host's render of the same settings (and block length), which must change the
# sound (else equal samples prove nothing about the settings reaching the plug-in).
matches() {
    local what=$1 in=$2
    shift 2
    local ref="$scratch/out/ref-$((n + 1)).wav"
    reference "$ref" "$in" "$@"
    ! same_samples "$in" "$ref" >/dev/null \
        || fail "$what: vornelle-host's render equals the input, so comparing with it proves nothing"
    as_reference "$what" "$in" "$ref" "$@" || return 1
    audible "$out" || fail "$what: $host's output is silent ($(level "$out") dBFS)"
    return 0
}

# --- the test signals -------------------------------------------------------------
perl "$scratch/wav.pl" sine "$scratch/sine.wav" 48000 2 || die "cannot write the sine test signal"
perl "$scratch/wav.pl" sine "$scratch/sine44.wav" 44100 2 || die "cannot write the sine test signal"
# The built-in demo music, through the VST3 build at its default settings.
"$vhost" render "$scratch/demo.wav" --float "$vst3_bundle" >"$scratch/render.log" 2>&1 \
    || die "vornelle-host cannot render the demo: $(tail -n 5 "$scratch/render.log")"
audible "$scratch/demo.wav" || die "the demo rendered by vornelle-host is silent"

if [ "$host" = gstreamer ]; then
    # A registry of its own: GStreamer scans the LV2 folder afresh.
    export GST_REGISTRY="$scratch/registry.bin"
    timeout "$host_limit" gst-inspect-1.0 lv2 >"$scratch/gst-lv2.txt" 2>"$scratch/gst-inspect.err" \
        || skip "GStreamer has no lv2 plugin: $(tail -n 3 "$scratch/gst-inspect.err")"
fi

# --- the known-good plug-in -------------------------------------------------------
echo "== Calf Saturator in $host (proves the test setup)"
setup_broken() { die "the test setup is broken: $*"; }
calf_plain="$scratch/out/calf-defaults.wav"
calf_driven="$scratch/out/calf-driven.wav"
run_in_host "$calf" "$scratch/sine.wav" "$calf_plain" || setup_broken "Calf Saturator at its defaults: $run_error"
run_in_host "$calf" "$scratch/sine.wav" "$calf_driven" drive=9 blend=0 \
    || setup_broken "Calf Saturator with drive=9 blend=0: $run_error"
for f in "$calf_plain" "$calf_driven"; do
    sane=$(perl "$scratch/wav.pl" sane "$f" 2>&1) || setup_broken "Calf Saturator's output in $host: $sane"
    audible "$f" || setup_broken "Calf Saturator's output in $host is silent ($(level "$f") dBFS)"
done
! same_samples "$calf_plain" "$calf_driven" >/dev/null \
    || setup_broken "Calf Saturator sounds the same with drive=9 blend=0 as at its defaults: $host ignores the settings"
[ "$(rate_of "$calf_driven")" = 48000 ] || setup_broken "$host wrote Calf's output at $(rate_of "$calf_driven") Hz, not 48000"

# Where the host can run without a plug-in: it must hand float samples through untouched,
# or no comparison below could be bit for bit.
passthrough="$scratch/out/passthrough.wav"
case "$host" in
    ffmpeg) timeout "$host_limit" ffmpeg -nostdin -hide_banner -loglevel error -i "$scratch/demo.wav" \
                -c:a pcm_f32le -y "$passthrough" </dev/null >"$scratch/host.log" 2>&1 ;;
    gstreamer) timeout "$host_limit" gst-launch-1.0 -q filesrc "location=\"$scratch/demo.wav\"" ! wavparse ! audioconvert \
                   ! audioconvert ! wavenc ! filesink "location=\"$passthrough\"" </dev/null >"$scratch/host.log" 2>&1 ;;
    ecasound) perl "$scratch/wav.pl" raw "$scratch/demo.wav" "$scratch/demo.raw" \
              && timeout "$host_limit" ecasound -q -f:f32_le,2,48000 -i "$scratch/demo.raw" -o "$passthrough" \
                     </dev/null >"$scratch/host.log" 2>&1 ;;
    *) passthrough= ;;   # lv2apply and lv2file need a plug-in
esac
if [ -n "$passthrough" ]; then
    diff=$(same_samples "$passthrough" "$scratch/demo.wav") \
        || setup_broken "$host changes float samples on their way through: $diff $(tail -n 5 "$scratch/host.log")"
fi

case "$host" in
    lv2file)
        # Presets are found by label and set the ports; a port given with -p as well
        # takes the value given, over the preset's.
        ports=(freq=193.821 res=1.37956 mode=0 inertia=74)
        run_in_host --preset Disco "$calf_filter" "$scratch/sine.wav" "$scratch/out/calf-disco.wav" \
            || setup_broken "lv2file cannot load Calf Filter's preset Disco: $run_error"
        run_in_host "$calf_filter" "$scratch/sine.wav" "$scratch/out/calf-disco-ports.wav" "${ports[@]}" \
            || setup_broken "Calf Filter with ${ports[*]}: $run_error"
        diff=$(same_samples "$scratch/out/calf-disco.wav" "$scratch/out/calf-disco-ports.wav") \
            || setup_broken "lv2file -P Disco renders Calf Filter other than its port values ${ports[*]}: $diff"
        run_in_host --preset Disco "$calf_filter" "$scratch/sine.wav" "$scratch/out/calf-disco-400.wav" freq=400 \
            || setup_broken "lv2file cannot load Calf Filter's preset Disco with freq=400: $run_error"
        run_in_host "$calf_filter" "$scratch/sine.wav" "$scratch/out/calf-400.wav" "${ports[@]:1}" freq=400 \
            || setup_broken "Calf Filter with ${ports[*]:1} freq=400: $run_error"
        diff=$(same_samples "$scratch/out/calf-disco-400.wav" "$scratch/out/calf-400.wav") \
            || setup_broken "lv2file -P Disco -p freq:400 renders Calf Filter other than its port values with freq=400: $diff"
        # lv2file -n ends with status 1 even when it listed the ports.
        named=$(timeout "$host_limit" lv2file -n "$calf" 2>&1)
        grep -qx 'drive: Saturation' <<<"$named" || setup_broken "lv2file -n does not name Calf Saturator's drive port: $named"
        ;;
    gstreamer)
        shown=$(timeout "$host_limit" gst-inspect-1.0 "$(gst_element "$calf")" 2>&1)
        grep -Eq '^[[:space:]]+blend[[:space:]]+: Blend$' <<<"$shown" \
            || setup_broken "gst-inspect-1.0 does not show Calf Saturator's blend property: $shown"
        ;;
esac
echo "Calf Saturator runs in $host and its settings change the sound"

# --- our plug-in ------------------------------------------------------------------
echo "== Vornelle Filters in $host"
ids=(hp_res lp_res motion drive wide hp_freq lp_freq time gain mix type resonator)
case "$host" in
    gstreamer)
        if ! element=$(gst_element "$uri"); then
            # GStreamer leaves out a plug-in it cannot host; a fresh scan with its log on
            # says why.
            GST_REGISTRY="$scratch/registry-log.bin" GST_DEBUG=lv2:4 GST_DEBUG_NO_COLOR=1 \
                timeout "$host_limit" gst-inspect-1.0 lv2 >/dev/null 2>"$scratch/gst-scan.log"
            die "GStreamer lists no element named Vornelle Filters; its log of the scan says of $uri: $(grep -F "$uri" "$scratch/gst-scan.log" | tail -n 10)"
        fi
        echo "GStreamer's element: $element"
        timeout "$host_limit" gst-inspect-1.0 "$element" >"$scratch/gst-element.txt" 2>&1 \
            || die "gst-inspect-1.0 $element failed: $(tail -n 5 "$scratch/gst-element.txt")"
        for id in "${ids[@]}"; do
            grep -Eq "^[[:space:]]+$(tr _ - <<<"$id")[[:space:]]+:" "$scratch/gst-element.txt" \
                || fail "GStreamer's $element has no property for the control $id"
        done
        ;;
    lv2file)
        # Status 1 again, as for Calf.
        named=$(timeout "$host_limit" lv2file -n "$uri" 2>&1)
        for id in "${ids[@]}"; do
            grep -Eq "^$id: " <<<"$named" || fail "lv2file -n does not name the control $id: $named"
        done
        ;;
esac

first="drive, LP FREQ and Warps Fold"
first_settings=(drive=0.8 lp_freq=1200 type=3)
if ! matches "$first on the sine" "$scratch/sine.wav" "${first_settings[@]}"; then
    # The first run is where a plug-in the host cannot load shows: say what lilv reads.
    if command -v lv2info >/dev/null; then
        echo "--- lv2info $uri"
        lv2info "$uri" 2>&1 | head -n 40
    fi
    die "$host cannot run the plug-in"
fi
matches "$first on the demo" "$scratch/demo.wav" "${first_settings[@]}"
matches "$first at 44.1 kHz" "$scratch/sine44.wav" "${first_settings[@]}"
# The LFO's phase is worked out afresh from the start of each block, so with motion on
# the last bits of the output depend on where blocks start (so they do in the VST3
# build): these renders run at the same block length in the host and in vornelle-host.
# lv2file, ecasound and GStreamer are told vornelle-host's 512; lv2apply runs one frame
# at a time; FFmpeg 5.1 runs a plug-in that names buf-size's boundedBlockLength (ours
# does) 4096 frames at a time, whatever its frames hold, so it is given frames of 4096.
case "$host" in
    lv2apply) motion_block=1 ;;
    ffmpeg) motion_block=4096 ;;
    *) motion_block=512 ;;
esac
motion=(motion=0.7 time=0.3 resonator=2 lp_freq=2500 lp_res=0.6 hp_freq=80 wide=0.4 gain=6 mix=0.9 type=1)
matches "the LFO sweeping LP FREQ on the sine" "$scratch/sine.wav" --block "$motion_block" "${motion[@]}"
matches "the LFO sweeping LP FREQ on the demo" "$scratch/demo.wav" --block "$motion_block" "${motion[@]}"
# Switched off through lv2:enabled, the plug-in passes its input through untouched.
off=0
as_reference "switched off (enabled=$off) with drive, LP FREQ and Warps Fold set" "$scratch/demo.wav" \
    "$scratch/demo.wav" enabled=$off "${first_settings[@]}"

case "$host" in
    lv2file)
        mapfile -t sounds < <("$vhost" presets --names)
        [ "${#sounds[@]}" -ge 8 ] || die "vornelle-host lists ${#sounds[@]} factory sounds"
        listed=$(timeout "$host_limit" lv2file -L "$uri" 2>&1 | sed -n 's/^Preset: //p' | sort)
        [ "$listed" = "$(printf '%s\n' "${sounds[@]}" | sort)" ] \
            || fail "lv2file -L lists the presets [$(paste -sd '|' <<<"$listed")], not the factory sounds [$(printf '%s|' "${sounds[@]}")]"
        phone_line=
        for sound in "${sounds[@]}"; do
            matches "the preset \"$sound\"" "$scratch/demo.wav" --preset "$sound" && [ "$sound" = "Phone Line" ] \
                && phone_line=$out
        done
        matches "the preset \"Phone Line\" on the sine" "$scratch/sine.wav" --preset "Phone Line"
        # lv2file sets the -p ports after loading the preset (so Calf Filter takes them
        # above). Also to the control's default (HP FREQ 0, off; the preset has 600 Hz):
        # a value equal to the one the port started with is still a value set.
        for on_top in mix=0.5 hp_freq=0; do
            before=$failures
            matches "the preset \"Phone Line\" with $on_top" "$scratch/demo.wav" --preset "Phone Line" "$on_top"
            if [ "$failures" != "$before" ] && [ -n "$phone_line" ] && same_samples "$out" "$phone_line" >/dev/null; then
                echo "(with $on_top the output is the preset's own: the port value set after the preset was lost)" >&2
            fi
        done
        ;;
    ecasound)
        # With no values, every port is 0, lv2:enabled too: the plug-in is switched off,
        # and a switched-off effect passes its input through.
        as_reference "no values (switched off)" "$scratch/demo.wav" "$scratch/demo.wav" --values ""
        # Switched on and every later port 0, as a user who sets only the first ports
        # gets; all but LP FREQ, which at 0 is held at 200 Hz, where the band closes to
        # silence whatever the other ports say. At 2 kHz the band is open: MIX 0 leaves
        # the dry signal and MIX 1 the filtered one, so the two renders differ by MIX
        # alone, and the ports ecasound gives 0 after the list must be taken as 0.
        zeros=(hp_res=0 lp_res=0 motion=0 drive=0 wide=0 hp_freq=0 lp_freq=2000 time=0 gain=0 type=0 resonator=0)
        reference "$scratch/out/ref-zeros.wav" "$scratch/demo.wav" "${zeros[@]}" mix=0
        reference "$scratch/out/ref-zeros-wet.wav" "$scratch/demo.wav" "${zeros[@]}" mix=1
        ! same_samples "$scratch/out/ref-zeros.wav" "$scratch/out/ref-zeros-wet.wav" >/dev/null \
            || fail "vornelle-host renders MIX 0 as MIX 1 with LP FREQ at 2 kHz, so the cases of MIX below prove nothing"
        values=$(ecasound_values --prefix "$uri" enabled=1 lp_freq=2000) || die "no list of values for ecasound"
        as_reference "every port 0 but enabled and LP FREQ 2 kHz ($values)" "$scratch/demo.wav" "$scratch/out/ref-zeros.wav" \
            --values "$values"
        as_reference "every port 0 but enabled, LP FREQ 2 kHz and MIX 1" "$scratch/demo.wav" "$scratch/out/ref-zeros-wet.wav" \
            --values "$(ecasound_values --prefix "$uri" enabled=1 lp_freq=2000 mix=1)"
        as_reference "every port 0 but enabled, LP FREQ 2 kHz and MIX -4 (held at 0)" "$scratch/demo.wav" \
            "$scratch/out/ref-zeros.wav" --values "$(ecasound_values --prefix "$uri" enabled=1 lp_freq=2000 mix=-4)"
        # Past the ends of the ranges, each value held at the nearest end. The band stays
        # open, or the renders would be silence whatever was held: HP FREQ and LP FREQ
        # are in range above; below, the cutoffs past their open ends switch both filters
        # off, so the resonances there go unheard. MOTION is among them, so these run at
        # the LFO cases' block length.
        reference "$scratch/out/ref-above.wav" "$scratch/demo.wav" --block "$motion_block" \
            hp_res=1 lp_res=1 motion=1 drive=1 wide=1 hp_freq=150 lp_freq=5000 time=1 gain=18 mix=1 type=6 resonator=4
        as_reference "every control but the cutoffs above its range" "$scratch/demo.wav" "$scratch/out/ref-above.wav" \
            --block "$motion_block" enabled=1 hp_res=3 lp_res=2 motion=5 drive=7 wide=1.5 hp_freq=150 lp_freq=5000 time=8 \
            gain=60 mix=4 type=12 resonator=9
        reference "$scratch/out/ref-below.wav" "$scratch/demo.wav" --block "$motion_block" \
            hp_res=0 lp_res=0 motion=-1 drive=0 wide=0 hp_freq=0 lp_freq=22000 time=-1 gain=-18 mix=0.5 type=0 resonator=0
        as_reference "every control below its range (MIX 0.5), LP FREQ above it" "$scratch/demo.wav" \
            "$scratch/out/ref-below.wav" --block "$motion_block" enabled=1 hp_res=-3 lp_res=-2 motion=-5 drive=-7 wide=-1.5 \
            hp_freq=-500 lp_freq=100000 time=-8 gain=-60 mix=0.5 type=-4 resonator=-9
        # The other two ends close the band: LP FREQ below its range and HP FREQ above
        # it, held at 200 Hz and 22 kHz, must give the digital silence those ends give.
        # Each alone, since either would silence the other; silence shows only that the
        # value did not reach the filters mangled (say as a NaN from the skewed cutoff
        # range), not which closing value was held.
        reference "$scratch/out/ref-lp-bottom.wav" "$scratch/demo.wav" lp_freq=200
        as_reference "LP FREQ -100 (held at 200 Hz, the band closed)" "$scratch/demo.wav" "$scratch/out/ref-lp-bottom.wav" \
            --closed enabled=1 lp_freq=-100
        reference "$scratch/out/ref-hp-top.wav" "$scratch/demo.wav" hp_freq=22000
        as_reference "HP FREQ 90000 (held at 22 kHz, the band closed)" "$scratch/demo.wav" "$scratch/out/ref-hp-top.wav" \
            --closed enabled=1 hp_freq=90000
        # Values that are no numbers at all: a NaN leaves the control at the value it had
        # (its default here, as the first value the plug-in sees), an infinity is held at
        # the end of the range it points to. The band stays open, so the render must be
        # audible as well as equal to vornelle-host's with those values.
        reference "$scratch/out/ref-nan.wav" "$scratch/demo.wav" --block "$motion_block" \
            drive=0 lp_freq=22000 hp_freq=0 gain=18 lp_res=0 hp_res=1 motion=-1 time=0 wide=0 mix=1 type=0 resonator=4
        as_reference "NaN and infinite control values" "$scratch/demo.wav" "$scratch/out/ref-nan.wav" \
            --block "$motion_block" enabled=1 drive=nan lp_freq=inf hp_freq=-inf gain=inf lp_res=nan hp_res=inf \
            motion=-inf time=nan wide=nan mix=nan type=nan resonator=inf
        ;;
esac

finish
